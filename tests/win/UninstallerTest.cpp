// The uninstaller as a user's deployment tool runs it: a real installed
// state (files, shared counts, registry values, a file type that had a type
// before), a log written by the installer's writer in the ANSI code page,
// then "UnVantleV.exe LOG /silent" as a process, checked from outside.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "installer/actions/AnsiText.h"
#include "installer/actions/TempFolder.h"
#include "installer/core/InstallLog.h"
#include "installer/core/RegistryScript.h"
#include "platform/PathWin32.h"

namespace ardeno::installer {
namespace {

// The product name appears in the log's identity, as a value name under the Hestrel key, and
// through the %s of the log's messages in the uninstaller's box titles and texts.
constexpr char kProduct[] = "ArdenoUninstallTest";
constexpr wchar_t kUserKey[] = L"Software\\ArdenoUninstallTest";
// The system's shared-library counts: one DWORD value per file path. Writing here and to the other
// HKEY_LOCAL_MACHINE keys needs administrator rights.
constexpr wchar_t kSharedDlls[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ArdenoUninstallTest";
// Holds PendingFileRenameOperations, the list of files the system moves or deletes at its next
// start.
constexpr wchar_t kSessionManager[] = L"System\\CurrentControlSet\\Control\\Session Manager";

bool Exists(const std::string& path) {
    // True for files and folders alike.
    return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WriteText(const std::string& path, const std::string& bytes) {
    // Binary mode writes the bytes unchanged, so the log keeps its ANSI bytes and line ends
    // exactly as built.
    std::ofstream(Wide(path).c_str(), std::ios::binary) << bytes;
}

void SetText(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& text) {
    // The size is in bytes and includes the terminating null; RegSetKeyValueW creates the key when
    // it is missing.
    ASSERT_EQ(RegSetKeyValueW(root, key.c_str(), name.c_str(), REG_SZ, text.c_str(),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

void SetCount(const std::string& path, DWORD count) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, kSharedDlls, Wide(path).c_str(), REG_DWORD, &count, sizeof count),
              ERROR_SUCCESS);
}

// "<none>" when the value is missing.
std::string Text(HKEY root, const std::wstring& key, const std::wstring& name) {
    wchar_t data[1024];
    DWORD size = sizeof data;
    if (RegGetValueW(root, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
        return "<none>";
    return Narrow(data);
}

// -1 when the value is missing.
long long Count(const std::string& path) {
    // Only a DWORD value is accepted; a stored 0 reads as 0, so -1 means missing.
    DWORD count = 0, size = sizeof count;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kSharedDlls, Wide(path).c_str(), RRF_RT_REG_DWORD, nullptr, &count, &size) !=
        ERROR_SUCCESS)
        return -1;
    return count;
}

bool KeyExists(HKEY root, const std::wstring& key) {
    HKEY handle = nullptr;
    // Read access is enough to tell that the key exists; the handle is closed at once.
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
    RegCloseKey(handle);
    return true;
}

std::string ProgramBesideTests() {
    std::wstring path = RunningProgramPath();
    // Cuts after the last backslash, keeping it, so the uninstaller is looked for beside the test
    // program.
    path.resize(path.find_last_of(L'\\') + 1);
    return Narrow(path + L"UnVantleV.exe");
}

// Waits for the program's message box titled `title` whose text holds
// `text`, and presses `button` in it; the box's text, empty when none came.
std::string Answer(const std::wstring& title, const std::string& text, int button) {
    // 200 tries, 100 ms apart: about 20 seconds for the box to appear.
    for (int tries = 0; tries < 200; ++tries) {
        // #32770 is the dialog window class message boxes use; the title picks the uninstaller's
        // box.
        HWND box = FindWindowW(L"#32770", title.c_str());
        wchar_t shown[2048] = {};
        // 0xFFFF is the id of a message box's text control; matching part of the text tells the
        // question from the closing message, which share a title.
        if (box && GetDlgItemTextW(box, 0xFFFF, shown, 2048) > 0 && Narrow(shown).find(text) != std::string::npos) {
            // WM_COMMAND with a button id closes the box as if that button were pressed; posting
            // does not wait for the other process.
            PostMessageW(box, WM_COMMAND, button, 0);
            return Narrow(shown);
        }
        Sleep(100);
    }
    return {};
}

// Runs the program and gives its exit code; -1 when it does not end in
// time (a window waiting for an answer). `meanwhile` runs while it runs.
long long RunProgram(const std::string& program, const std::string& arguments,
                     const std::function<void()>& meanwhile = {}) {
    // The program path is quoted so a space in the temp folder does not split it; CreateProcessW
    // may write into the command line, so it gets a writable buffer.
    std::wstring commandLine = L"\"" + Wide(program) + L"\" " + Wide(arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // -2 when the process does not start, apart from -1 for a timeout and from the program's own
    // codes.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -2;
    // meanwhile runs right after the start, before the wait, so it can answer the program's boxes
    // while the program runs.
    if (meanwhile) meanwhile();
    DWORD code = 0;
    // After 60 seconds a program still waiting, such as on an unanswered box, is ended and -1
    // returned.
    const bool ended = WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(process.hProcess, 1);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ended ? static_cast<long long>(code) : -1;
}

// The pending renames of the next start; the test puts them back.
class PendingRenames {
public:
    // Saves the list when the test starts; the destructor writes it back, undoing what the
    // uninstaller scheduled.
    PendingRenames() { saved_ = Read(); }
    ~PendingRenames() {
        HKEY handle = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &handle) != ERROR_SUCCESS) return;
        // An empty save means no value was read, so the value is deleted rather than written
        // empty.
        if (saved_.empty())
            RegDeleteValueW(handle, L"PendingFileRenameOperations");
        else
            RegSetValueExW(handle, L"PendingFileRenameOperations", 0, REG_MULTI_SZ,
                           reinterpret_cast<const BYTE*>(saved_.data()),
                           static_cast<DWORD>(saved_.size() * sizeof(wchar_t)));
        RegCloseKey(handle);
    }
    static std::wstring Read() {
        // 65536 wide characters; a longer list does not read and counts as none.
        std::vector<wchar_t> data(65536);
        DWORD size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        if (RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ,
                         nullptr, data.data(), &size) != ERROR_SUCCESS)
            return {};
        // size is in bytes and includes the nulls between and after the names, so the string keeps
        // the REG_MULTI_SZ layout and can be written back as read.
        return std::wstring(data.data(), size / sizeof(wchar_t));
    }

private:
    std::wstring saved_;
};

class UninstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own temp folder with App and Common in it.
        ASSERT_TRUE(temp_.Create());
        ASSERT_TRUE(Exists(ProgramBesideTests())) << ProgramBesideTests();
        app_ = temp_.Path() + "App";
        common_ = temp_.Path() + "Common";
        ASSERT_TRUE(CreateDirectoryW(Wide(app_).c_str(), nullptr));
        // A subfolder lets the tests check that folders left empty are removed.
        ASSERT_TRUE(CreateDirectoryW(Wide(app_ + "\\Docs").c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(Wide(common_).c_str(), nullptr));
        // A name beyond ASCII when the ANSI code page holds it: the log
        // carries it in that code page.
        const std::string accented = "Caf\xC3\xA9.txt";
        // The name is kept only when converting to the ANSI code page and back gives the same
        // bytes; otherwise an ASCII name is used, since the log could not carry it.
        docName_ = AnsiToUtf8(Utf8ToAnsi(accented)) == accented ? accented : "Cafe.txt";
        // Leftovers of an earlier run that stopped early are removed before anything is installed.
        Cleanup();
    }
    void TearDown() override { Cleanup(); }

    // Deletes every key and value the tests create, whether or not the uninstaller removed it; in
    // SharedDLLs only the counts listed in counted_ are touched.
    void Cleanup() {
        RegDeleteTreeW(HKEY_CURRENT_USER, kUserKey);
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kUninstallKey);
        RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, L"Software\\Nalbrook\\Hestrel", Wide(kProduct).c_str());
        RegDeleteTreeW(HKEY_CLASSES_ROOT, L".ardunt");
        RegDeleteTreeW(HKEY_CLASSES_ROOT, L"ardunt.file");
        RegDeleteTreeW(HKEY_CLASSES_ROOT, L".ardnew");
        RegDeleteTreeW(HKEY_CLASSES_ROOT, L"ardnew.file");
        for (const std::string& path : counted_)
            RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kSharedDlls, Wide(path).c_str());
    }

    // The log of an installation, in the ANSI code page; `cut` bytes short
    // when given.
    std::string WriteLog(const std::vector<std::string>& files, size_t cut = 0) {
        TextSink sink;
        InstallLogWriter writer(sink);
        // The identity's first field is what the messages' %s shows: "Uninstall %s" becomes the
        // title "Uninstall Nalbrook ArdenoUninstallTest 1.0".
        LogIdentity identity{std::string("Nalbrook ") + kProduct + " 1.0", DayNumber(2026, 12, 7), "Nalbrook", kProduct,
                             "1.0"};
        // Sections come in a fixed order, each closed by EndSection: files, then registry records
        // with file types, then registered libraries.
        writer.WriteHead(identity, {"Uninstall %s", "Remove %s?", "", "", "", ""}, "", {}, {{"Main", true, false}});
        for (const std::string& path : files) writer.WriteFile(path);
        writer.EndSection();
        RegistryRecordList records;
        records.Add("HKEY_CURRENT_USER\\" + Narrow(kUserKey) + "\\Settings", "Speed");
        records.Add("HKEY_CURRENT_USER\\" + Narrow(kUserKey) + "\\Settings", "Name");
        // "*" names the whole Cache key: the first test expects it gone with its Deep subkey,
        // while the unrecorded Other key keeps its value.
        records.Add("HKEY_CURRENT_USER\\" + Narrow(kUserKey) + "\\Cache", "*");
        // Only the product's value under the Hestrel key is recorded, and only that value is
        // expected to go.
        records.Add("HKEY_LOCAL_MACHINE\\Software\\Nalbrook\\Hestrel", kProduct);
        records.Add("HKEY_LOCAL_MACHINE\\" + Narrow(kUninstallKey), "DisplayName");
        records.Add("HKEY_LOCAL_MACHINE\\" + Narrow(kUninstallKey), "UninstallString");
        writer.WriteRegistry(records.Lines());
        // .ardunt records earlier values (a description and an open command) beside the installed
        // ones, and the first test expects them back; .ardnew records none and is expected to go
        // entirely.
        writer.WriteFileType({".ardunt",
                              "Old description",
                              "Ardeno test file",
                              "",
                              app_ + "\\Ardeno.exe,1",
                              {{"open", "old.exe \"%1\"", "\"" + app_ + "\\Ardeno.exe\" \"%1\""}}});
        writer.WriteFileType(
            {".ardnew", "", "Ardeno new file", "", "", {{"open", "", "\"" + app_ + "\\Ardeno.exe\""}}});
        writer.EndSection();
        // registered_ must be set before WriteLog, since it fills the third section.
        for (const std::string& path : registered_) writer.WritePath(path);
        writer.EndSection();
        // The writer's UTF-8 text is converted to the ANSI code page, the encoding the log is
        // written in.
        std::string bytes = Utf8ToAnsi(sink.text);
        // cut drops bytes from the end; std::min keeps a cut larger than the log from wrapping the
        // unsigned size.
        bytes.resize(bytes.size() - std::min(cut, bytes.size()));
        // The log lies in App, so the folder can go only when the log goes too.
        const std::string path = app_ + "\\Vantle.log";
        WriteText(path, bytes);
        return path;
    }

    void Install() {
        // Installs the four files the log lists; missing.dll gets a count but never a file.
        for (const std::string& path : {app_ + "\\Ardeno.exe", app_ + "\\Docs\\" + docName_, Shared(2), Shared(1)})
            WriteText(path, "installed");
        // shared2.dll starts at 2, as if another product used it, and shared1.dll at 1; Shared(n)
        // is named after its starting count.
        SetCount(Shared(2), 2);
        SetCount(Shared(1), 1);
        SetCount(common_ + "\\missing.dll", 1);
        // Cleanup removes these counts after the test.
        counted_ = {Shared(2), Shared(1), common_ + "\\missing.dll"};
        const std::wstring user = kUserKey;
        SetText(HKEY_CURRENT_USER, user + L"\\Settings", L"Speed", L"2");
        SetText(HKEY_CURRENT_USER, user + L"\\Settings", L"Name", L"x");
        SetText(HKEY_CURRENT_USER, user + L"\\Cache\\Deep", L"A", L"1");
        // Other is never recorded in the log and must survive.
        SetText(HKEY_CURRENT_USER, user + L"\\Other", L"Kept", L"1");
        SetText(HKEY_LOCAL_MACHINE, L"Software\\Nalbrook\\Hestrel", Wide(kProduct), Wide(app_ + "\\Vantle.log"));
        SetText(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayName", L"Ardeno test");
        SetText(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", L"UnVantleV.exe \"log\"");
        // The file type values are the ones the log records as installed, so the uninstaller finds
        // what it expects to replace.
        SetText(HKEY_CLASSES_ROOT, L".ardunt", L"", L"ardunt.file");
        SetText(HKEY_CLASSES_ROOT, L"ardunt.file", L"", L"Ardeno test file");
        SetText(HKEY_CLASSES_ROOT, L"ardunt.file\\DefaultIcon", L"", Wide(app_ + "\\Ardeno.exe,1"));
        SetText(HKEY_CLASSES_ROOT, L"ardunt.file\\shell\\open\\command", L"",
                Wide("\"" + app_ + "\\Ardeno.exe\" \"%1\""));
        SetText(HKEY_CLASSES_ROOT, L".ardnew", L"", L"ardnew.file");
        SetText(HKEY_CLASSES_ROOT, L"ardnew.file", L"", L"Ardeno new file");
        SetText(HKEY_CLASSES_ROOT, L"ardnew.file\\shell\\open\\command", L"", Wide("\"" + app_ + "\\Ardeno.exe\""));
    }

    std::vector<std::string> Files() const {
        // In the order the log lists them, missing.dll last.
        return {app_ + "\\Ardeno.exe", app_ + "\\Docs\\" + docName_, Shared(2), Shared(1), common_ + "\\missing.dll"};
    }
    std::string Shared(int count) const { return common_ + "\\shared" + std::to_string(count) + ".dll"; }

    TempFolder temp_;
    std::string app_;
    std::string common_;
    std::string docName_;
    std::vector<std::string> counted_;
    // Libraries for the third log section; empty unless a test sets it before WriteLog.
    std::vector<std::string> registered_;
};

TEST_F(UninstallerTest, SilentRemovesWhatTheLogRecords) {
    Install();
    // A registered library: its unregistration routine runs before it goes.
    std::wstring library = RunningProgramPath();
    library.resize(library.find_last_of(L'\\') + 1);
    const std::string server = app_ + "\\Server.dll";
    ASSERT_TRUE(CopyFileW((library + L"UnregisterTestLib.dll").c_str(), Wide(server).c_str(), FALSE));
    // This value is not among the log's registry records, so its removal is expected from the
    // library's unregistration.
    SetText(HKEY_CURRENT_USER, std::wstring(kUserKey) + L"\\Server", L"Registered", L"1");
    registered_ = {server};
    std::vector<std::string> files = Files();
    // The library is also listed as a file, so it is deleted too.
    files.push_back(server);
    const std::string log = WriteLog(files);
    // 0 for a complete silent removal; the switch is matched in upper case here and lower case
    // elsewhere.
    ASSERT_EQ(RunProgram(ProgramBesideTests(), "\"" + log + "\" /SILENT"), 0);

    // Files of this product alone go, their emptied folders with them.
    EXPECT_FALSE(Exists(app_ + "\\Ardeno.exe"));
    EXPECT_FALSE(Exists(server));
    EXPECT_EQ(Text(HKEY_CURRENT_USER, std::wstring(kUserKey) + L"\\Server", L"Registered"), "<none>");
    EXPECT_FALSE(Exists(app_ + "\\Docs"));
    // The log itself goes, which leaves App empty to be removed.
    EXPECT_FALSE(Exists(log));
    EXPECT_FALSE(Exists(app_));
    // The shared file another product still uses stays with one user less;
    // the last user's count and file go, a missing file's count too.
    EXPECT_TRUE(Exists(Shared(2)));
    // A count of 2 drops to 1 and the file stays.
    EXPECT_EQ(Count(Shared(2)), 1);
    EXPECT_FALSE(Exists(Shared(1)));
    // A count of 1 drops to none: the value is deleted and the file goes.
    EXPECT_EQ(Count(Shared(1)), -1);
    // A count for a file that is not there is removed as well.
    EXPECT_EQ(Count(common_ + "\\missing.dll"), -1);

    const std::wstring user = kUserKey;
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, user + L"\\Settings"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, user + L"\\Cache"));
    EXPECT_EQ(Text(HKEY_CURRENT_USER, user + L"\\Other", L"Kept"), "1");
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, L"Software\\Nalbrook\\Hestrel", Wide(kProduct)), "<none>");
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    // Removing the product's uninstall key leaves its parent.
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"));

    // The type that was there before gets its values back; the new one goes.
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, L".ardunt", L""), "ardunt.file");
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, L"ardunt.file", L""), "Old description");
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"ardunt.file\\DefaultIcon"));
    // The earlier open command is back, and DefaultIcon is gone.
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, L"ardunt.file\\shell\\open\\command", L""), "old.exe \"%1\"");
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"ardnew.file"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L".ardnew"));
}

TEST_F(UninstallerTest, ADamagedOrMissingLogRemovesNothing) {
    Install();
    // Cut inside the registry section: the files section reads whole, but
    // nothing may go on a log that does not read to its end.
    const std::string full = WriteLog(Files());
    std::ifstream in(Wide(full).c_str(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // The first such record is the uninstall key's, after the files section and the earlier
    // registry records.
    const size_t registry = bytes.find("HKEY_LOCAL_MACHINE\\Software\\Microsoft");
    ASSERT_NE(registry, std::string::npos);
    // Rewrites the same log cut just before that record: with the record at byte 600 of 900, 300
    // bytes are dropped and 600 kept.
    const std::string log = WriteLog(Files(), bytes.size() - registry);

    // Exit code 1 both for a log that does not read to its end and for one that is not there.
    EXPECT_EQ(RunProgram(ProgramBesideTests(), "\"" + log + "\" /silent"), 1);
    EXPECT_EQ(RunProgram(ProgramBesideTests(), "\"" + app_ + "\\NoSuch.log\" /silent"), 1);
    EXPECT_TRUE(Exists(log));
    // missing.dll never had a file, so it is skipped.
    for (const std::string& path : Files())
        if (path.find("missing") == std::string::npos) {
            EXPECT_TRUE(Exists(path)) << path;
        }
    // Counts, registry values and file type are all as installed.
    EXPECT_EQ(Count(Shared(2)), 2);
    EXPECT_EQ(Count(Shared(1)), 1);
    EXPECT_EQ(Text(HKEY_CURRENT_USER, std::wstring(kUserKey) + L"\\Settings", L"Speed"), "2");
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayName"), "Ardeno test");
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, L"ardunt.file", L""), "Ardeno test file");
}

TEST_F(UninstallerTest, WithoutSilentItAsksFirstAndSaysWhenDone) {
    Install();
    const std::string log = WriteLog(Files());
    // The title is the log's "Uninstall %s" filled with the identity's name.
    const std::wstring title = Wide(std::string("Uninstall Nalbrook ") + kProduct + " 1.0");
    std::string question;
    // Answering No to the question ends the program with 2 and removes nothing.
    EXPECT_EQ(
        RunProgram(ProgramBesideTests(), "\"" + log + "\"", [&] { question = Answer(title, "Remove Nalbrook", IDNO); }),
        2);
    EXPECT_EQ(question, std::string("Remove Nalbrook ") + kProduct + " 1.0?");
    EXPECT_TRUE(Exists(log));
    EXPECT_TRUE(Exists(app_ + "\\Ardeno.exe"));
    EXPECT_EQ(Count(Shared(2)), 2);

    // Answering Yes removes the product; the closing box must be answered too before the program
    // exits with 0.
    std::string closing;
    EXPECT_EQ(RunProgram(ProgramBesideTests(), "\"" + log + "\"",
                         [&] {
                             Answer(title, "Remove Nalbrook", IDYES);
                             closing = Answer(title, "has been removed", IDOK);
                         }),
              0);
    EXPECT_EQ(closing, std::string("Nalbrook ") + kProduct + " 1.0 has been removed from this computer.");
    EXPECT_FALSE(Exists(log));
    // Shared counts change only on the confirmed run.
    EXPECT_EQ(Count(Shared(2)), 1);
}

TEST_F(UninstallerTest, FilesInUseGoAtTheNextStartAndItsOwnCopyAsksNoRestart) {
    // The uninstaller may schedule renames for the next start; keep writes the saved list back
    // when the test ends.
    PendingRenames keep;
    // The uninstaller as installed: a shared file of its own, counted.
    const std::string self = common_ + "\\UnVantle.exe";
    // The uninstaller's own copy, counted once as a shared file, is the only file in its log.
    ASSERT_TRUE(CopyFileW(Wide(ProgramBesideTests()).c_str(), Wide(self).c_str(), FALSE));
    SetCount(self, 1);
    counted_ = {self};
    const std::string log = WriteLog({self});
    // It removes itself while running and exits 0, not with the restart code.
    EXPECT_EQ(RunProgram(self, "\"" + log + "\" /silent"), 0);
    EXPECT_EQ(Count(self), -1);
    // The copy is gone, or its deletion waits in the pending renames.
    EXPECT_TRUE(!Exists(self) || PendingRenames::Read().find(L"UnVantle") != std::wstring::npos);

    // Another file in use: removed at the next start, exit 3010.
    const std::string busy = app_ + "\\busy.dll";
    WriteText(busy, "in use");
    const std::string second = WriteLog({busy});
    // Opened with FILE_SHARE_READ only, so the file cannot be deleted while the handle is open.
    HANDLE open = CreateFileW(Wide(busy).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);
    const long long code = RunProgram(ProgramBesideTests(), "\"" + second + "\" /silent");
    // The handle stays open for the whole run and is closed only after the program ends.
    CloseHandle(open);
    // 3010 is the system's code for success with a restart needed.
    EXPECT_EQ(code, 3010);
    // The log is still removed though one file waits for the next start.
    EXPECT_FALSE(Exists(second));
}

}  // namespace
}  // namespace ardeno::installer
