// The installer's support library under Wine: our own test library, copied
// into a private temporary folder as the installer extracts it, driven by
// its control file and checked through the calls it records.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "installer/actions/AnsiText.h"
#include "installer/actions/SelfRemoval.h"
#include "installer/actions/SupportLibrary.h"
#include "installer/actions/TempFolder.h"
#include "tests/win/TestProgramFolder.h"

namespace ardeno::installer {
namespace {

// Tests the installer's support-library wrapper against a test DLL copied into a fresh TempFolder.
// The fixture steers the DLL by writing keys into the [Support] section of TestSupportLib.ini,
// before loading and between calls, and the tests expect each call to read them anew. Each routine
// the DLL runs appends a line to calls.log, read back through Lines, which yields the lines as
// stored and an empty vector when the file is missing. Routine errors come back through the
// callback handed to SupportLibrary and are collected in messages_. Further tests cover
// RemoveInstallerFiles and TempFolder's creation, unique names and removal.
std::vector<std::string> Lines(const std::string& pathUtf8) {
    std::ifstream file(Wide(pathUtf8).c_str(), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

// One message the library asked to show, kept so tests can compare its text and caption.
struct Message {
    std::string text, caption;
};

class SupportLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.Create());
        // The copy is told to fail if the file already exists, so each test starts from a folder
        // that holds only these two freshly copied DLLs.
        for (const char* name : {"TestSupportLib.dll", "TestSupportPart.dll"})
            ASSERT_TRUE(CopyFileW(Wide(TestProgramFolder() + name).c_str(), Wide(temp_.Path() + name).c_str(), TRUE))
                << name;
    }
    void TearDown() override {
        // The DLL must be unloaded before the folder is removed, since Windows keeps a loaded
        // module's file from being deleted.
        library_.Unload();
        EXPECT_TRUE(temp_.Remove());
    }
    void Set(const char* key, const std::string& value) {
        // The ANSI API needs the path in the code page, hence Utf8ToAnsi; keys and values pass
        // through as raw bytes, which lets a code-page key such as Component.\xE9xtra reach the
        // file unchanged.
        ASSERT_TRUE(WritePrivateProfileStringA("Support", key, value.c_str(),
                                               Utf8ToAnsi(temp_.Path() + "TestSupportLib.ini").c_str()));
    }
    std::vector<std::string> Calls() const { return Lines(temp_.Path() + "calls.log"); }
    // Builds the exact text the wrapper is expected to show: a fixed lead naming the routine, a
    // lone carriage return, then the error text.
    std::string Error(const char* routine, const std::string& text) const {
        return "An error occurred while calling the routine " + std::string(routine) + "() in the support DLL: \r" +
               text;
    }

    TempFolder temp_;
    std::vector<Message> messages_;
    // Declared after messages_, so the vector already exists when the callback can first run, and
    // library_ is destroyed before it.
    SupportLibrary library_{[this](const std::string& text, const std::string& caption) {
        messages_.push_back({text, caption});
    }};
};

TEST_F(SupportLibraryTest, EveryRoutineGetsItsArgumentsAndItsResultsAreTaken) {
    const std::string systemFolders = "%TOOLS%C:\\Tools%DATA%*D:\\Data";
    const std::string installFolders = "%DATA%|Data folder|*C:\\Data|";
    // Allow=0 makes the routine answer no, so the wrapper must return false.
    Set("Allow", "0");
    Set("SystemFolders", systemFolders);
    Set("InstallFolders", installFolders);
    Set("Component.Main", "0,-1");
    // A component name in code-page bytes reaches the routine unchanged.
    Set("Component.\xE9xtra", "1,0");
    ASSERT_TRUE(library_.Load(temp_.Path() + "TestSupportLib.dll"));

    // The handle reaches the routine as given; the log prints it in hex without a prefix, hence
    // window=1234.
    EXPECT_FALSE(library_.AllowInstallation(reinterpret_cast<HWND>(0x1234)));
    EXPECT_EQ(library_.GetSystemFolders(), systemFolders);
    EXPECT_EQ(library_.GetInstallFolders(), installFolders);
    bool mayChange = true, selected = false;
    library_.GetComponentSelection("Main", mayChange, selected, true);
    EXPECT_FALSE(mayChange);
    EXPECT_TRUE(selected);
    mayChange = false;
    selected = true;
    library_.GetComponentSelection("\xE9xtra", mayChange, selected, false);
    EXPECT_TRUE(mayChange);  // any value but 0 is true
    EXPECT_FALSE(selected);
    library_.FinishVantlement("C:\\Program Files\\Tool\\Vantle.log");

    // The log shows both folder routines get a zeroed 32768-byte buffer, and the flags arrive as
    // -1 for true and 0 for false: Main was called with mayChange true, selected false and
    // previous true.
    const std::vector<std::string> expected = {"AllowInstallation window=1234",
                                               "GetSystemFolders size=32768 zeroed=1",
                                               "GetInstallFolders size=32768 zeroed=1",
                                               "GetComponentSelection name=Main mayChange=-1 selected=0 previous=-1",
                                               "GetComponentSelection name=\xE9xtra mayChange=0 selected=-1 previous=0",
                                               "FinishVantlement path=C:\\Program Files\\Tool\\Vantle.log"};
    EXPECT_EQ(Calls(), expected);
    EXPECT_TRUE(messages_.empty());

    // Changed after loading, so the second call shows the routine reads its answer anew each time.
    Set("Allow", "1");
    EXPECT_TRUE(library_.AllowInstallation(nullptr));
}

TEST_F(SupportLibraryTest, AnErrorInARoutineIsShownAndTheInstallationGoesOn) {
    Set("SystemFolders", "%TOOLS%C:\\Tools");
    Set("InstallFolders", "%DATA%|Data|C:\\Data|");
    Set("Allow", "0");
    ASSERT_TRUE(library_.Load(temp_.Path() + "TestSupportLib.dll"));

    Set("Throw", "AllowInstallation");
    EXPECT_TRUE(library_.AllowInstallation(nullptr));  // as if allowed
    Set("Throw", "GetSystemFolders");
    // A failing folder routine yields an empty string rather than whatever the buffer held.
    EXPECT_EQ(library_.GetSystemFolders(), "");
    Set("Throw", "GetInstallFolders");
    EXPECT_EQ(library_.GetInstallFolders(), "");
    Set("Throw", "GetComponentSelection");
    bool mayChange = true, selected = false;
    // The routine wrote the flags before it failed: they are not taken.
    library_.GetComponentSelection("Main", mayChange, selected, false);
    EXPECT_TRUE(mayChange);
    EXPECT_FALSE(selected);
    Set("Throw", "FinishVantlement");
    library_.FinishVantlement("C:\\x.log");

    // One message per failing routine, in call order, all under the installer's caption.
    ASSERT_EQ(messages_.size(), 5u);
    const char* routines[] = {"AllowInstallation", "GetSystemFolders", "GetInstallFolders", "GetComponentSelection",
                              "FinishVantlement"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(messages_[i].text, Error(routines[i], std::string(routines[i]) + " failed on purpose"));
        EXPECT_EQ(messages_[i].caption, "Quorvex Setup");
    }
    // Each routine was still called and logged once before it failed.
    EXPECT_EQ(Calls().size(), 5u);

    // A system exception raised inside a routine is caught as well.
    Set("Throw", "");
    Set("Raise", "GetSystemFolders");
    EXPECT_EQ(library_.GetSystemFolders(), "");
    ASSERT_EQ(messages_.size(), 6u);
    // For a raised exception the message shows its code in hex.
    EXPECT_EQ(messages_[5].text, Error("GetSystemFolders", "Exception 0xE0424242."));
    Set("Raise", "");
    Set("Fault", "AllowInstallation");
    EXPECT_TRUE(library_.AllowInstallation(nullptr));
    ASSERT_EQ(messages_.size(), 7u);
    // 0xC0000005 is the Windows access-violation code, so even a memory fault inside the DLL is
    // caught and reported.
    EXPECT_EQ(messages_[6].text, Error("AllowInstallation", "Exception 0xC0000005."));
    // And the library still answers afterwards.
    Set("Fault", "");
    // The previous faults left the library usable: this call returns the configured folders.
    EXPECT_EQ(library_.GetInstallFolders(), "%DATA%|Data|C:\\Data|");
}

TEST_F(SupportLibraryTest, ATextWithoutItsEndIsTakenAsEmpty) {
    // The DLL fills the whole buffer with no terminating NUL; the wrapper returns an empty string
    // for it and shows no message.
    Set("FillNoNul", "1");
    ASSERT_TRUE(library_.Load(temp_.Path() + "TestSupportLib.dll"));
    EXPECT_EQ(library_.GetInstallFolders(), "");
    EXPECT_TRUE(messages_.empty());
}

TEST_F(SupportLibraryTest, MissingRoutinesAndMissingLibrariesMakeNoCalls) {
    Set("Allow", "0");
    Set("SystemFolders", "%TOOLS%C:\\Tools");
    Set("InstallFolders", "%DATA%|Data|C:\\Data|");
    Set("Component.Main", "0,-1");
    // Exports GetSystemFolders and FinishVantlement only.
    ASSERT_TRUE(library_.Load(temp_.Path() + "TestSupportPart.dll"));
    // A routine the DLL does not export counts as allowing the installation.
    EXPECT_TRUE(library_.AllowInstallation(nullptr));
    EXPECT_EQ(library_.GetSystemFolders(), "%TOOLS%C:\\Tools");
    EXPECT_EQ(library_.GetInstallFolders(), "");
    bool mayChange = true, selected = false;
    library_.GetComponentSelection("Main", mayChange, selected, true);
    // Without the routine the caller's flags are left as they were.
    EXPECT_TRUE(mayChange);
    EXPECT_FALSE(selected);
    library_.FinishVantlement("C:\\x.log");
    const std::vector<std::string> expected = {"GetSystemFolders size=32768 zeroed=1",
                                               "FinishVantlement path=C:\\x.log"};
    EXPECT_EQ(Calls(), expected);

    // A library that cannot be loaded has no routines.
    EXPECT_FALSE(library_.Load(temp_.Path() + "Missing.dll"));
    EXPECT_FALSE(library_.IsLoaded());
    EXPECT_TRUE(library_.AllowInstallation(nullptr));
    // After the failed load, every routine behaves as missing, and calls.log stays exactly as
    // before.
    EXPECT_EQ(library_.GetSystemFolders(), "");
    library_.GetComponentSelection("Main", mayChange, selected, true);
    EXPECT_TRUE(mayChange);
    library_.FinishVantlement("C:\\x.log");
    EXPECT_EQ(Calls(), expected);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(SupportLibraryTest, TheLibraryIsLoadedByItsFullPathOnly) {
    Set("Allow", "0");
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    // The current folder holds a library of the name asked for.
    ASSERT_TRUE(SetCurrentDirectoryW(Wide(temp_.Path()).c_str()));
    // Refused even though the current folder holds a DLL of that name, so a bare name is never
    // resolved through the search path.
    const bool relative = library_.Load("TestSupportLib.dll");
    // The subfolder does not exist, so this full path fails to load.
    const bool elsewhere = library_.Load(temp_.Path() + "sub\\TestSupportLib.dll");
    // Restored before the checks so the process no longer sits in the temporary folder, which
    // would keep TearDown from removing it.
    SetCurrentDirectoryW(previous);
    EXPECT_FALSE(relative);
    EXPECT_FALSE(elsewhere);
    // Neither attempt left the module loaded under any path.
    EXPECT_EQ(GetModuleHandleW(L"TestSupportLib.dll"), nullptr);

    ASSERT_TRUE(library_.Load(temp_.Path() + "TestSupportLib.dll"));
    HMODULE module = GetModuleHandleW(L"TestSupportLib.dll");
    ASSERT_NE(module, nullptr);
    wchar_t loaded[MAX_PATH] = {};
    GetModuleFileNameW(module, loaded, MAX_PATH);
    // Ordinal comparison ignoring case confirms the module came from the temporary folder and not
    // from elsewhere.
    EXPECT_EQ(CompareStringOrdinal(loaded, -1, Wide(temp_.Path() + "TestSupportLib.dll").c_str(), -1, TRUE), CSTR_EQUAL)
        << Narrow(loaded);
    EXPECT_FALSE(library_.AllowInstallation(nullptr));
    // Unloaded before the temporary files go.
    library_.Unload();
    EXPECT_EQ(GetModuleHandleW(L"TestSupportLib.dll"), nullptr);
}

TEST_F(SupportLibraryTest, AtTheEndNothingStaysButTheProgramScheduledForDeletion) {
    ASSERT_TRUE(library_.Load(temp_.Path() + "TestSupportLib.dll"));
    TempFolder starter;
    ASSERT_TRUE(starter.Create());
    const std::string program = starter.Path() + "installer.exe";
    // Only a file to hold open; its content does not matter.
    std::ofstream(Wide(program).c_str()) << "MZ";
    // Running, as the installer is.
    HANDLE running =
        CreateFileW(Wide(program).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(running, INVALID_HANDLE_VALUE);
    std::vector<std::wstring> delayed;
    RestartSchedule schedule;
    // Records the delayed moves instead of scheduling them, and reports success.
    schedule.delayMove = [&](const std::wstring& from, const std::wstring& to) {
        delayed.push_back(from + L">" + to);
        return true;
    };
    // Taken now because the folder object's path is cleared once it is removed.
    const std::wstring folder = Wide(temp_.Path());

    const SelfRemovalResult result = RemoveInstallerFiles(library_, temp_, program, schedule);
    CloseHandle(running);
    EXPECT_FALSE(library_.IsLoaded());
    EXPECT_EQ(GetModuleHandleW(L"TestSupportLib.dll"), nullptr);
    EXPECT_TRUE(result.temporaryFilesRemoved);
    EXPECT_EQ(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(result.program, DeleteOutcome::kDeletedAtRestart);
    wchar_t shortPath[MAX_PATH] = {};
    GetShortPathNameW(Wide(program).c_str(), shortPath, MAX_PATH);
    // A single entry: the program's short path with an empty target, which schedules deletion at
    // restart rather than a move.
    EXPECT_EQ(delayed, std::vector<std::wstring>{std::wstring(shortPath) + L">"});

    const std::string own = OwnProgramPath();
    // 14 is the length of \win_tests.exe, the name of this test program.
    EXPECT_EQ(own.substr(own.size() - 14), "\\win_tests.exe");
}

TEST(InstallerTempFolder, IsNewPrivateAndGivesUniqueNames) {
    TempFolder first, second;
    ASSERT_TRUE(first.Create());
    ASSERT_TRUE(second.Create());
    EXPECT_NE(first.Path(), second.Path());
    wchar_t system[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, system);
    for (const TempFolder* folder : {&first, &second}) {
        // rfind with position 0 tests for a prefix: each folder lies inside the system temporary
        // folder.
        EXPECT_EQ(folder->Path().rfind(Narrow(system), 0), 0u) << folder->Path();
        EXPECT_EQ(folder->Path().back(), '\\');
        const DWORD attributes = GetFileAttributesW(Wide(folder->Path()).c_str());
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    auto touch = [](const std::string& path) { std::ofstream(Wide(path).c_str()) << "x"; };
    // A free name is returned as is; once taken, 2 and then 3 are inserted before the extension,
    // as readme2.txt and readme3.txt show.
    EXPECT_EQ(first.UniquePath("readme.txt"), first.Path() + "readme.txt");
    touch(first.Path() + "readme.txt");
    EXPECT_EQ(first.UniquePath("readme.txt"), first.Path() + "readme2.txt");
    touch(first.Path() + "readme2.txt");
    EXPECT_EQ(first.UniquePath("readme.txt"), first.Path() + "readme3.txt");
    touch(first.Path() + "LICENSE");
    // A name without an extension gets the number at its end.
    EXPECT_EQ(first.UniquePath("LICENSE"), first.Path() + "LICENSE2");
    // Free, so it comes back unchanged even with two dots.
    EXPECT_EQ(first.UniquePath("a.b.txt"), first.Path() + "a.b.txt");

    // Everything in it goes, read-only files and folders too.
    SetFileAttributesW(Wide(first.Path() + "readme.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(CreateDirectoryW(Wide(first.Path() + "sub").c_str(), nullptr));
    touch(first.Path() + "sub\\inner.bin");
    const std::wstring path = Wide(first.Path());
    EXPECT_TRUE(first.Remove());
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    // Remove also clears the stored path, so the object no longer names the deleted folder.
    EXPECT_TRUE(first.Path().empty());
}

}  // namespace
}  // namespace ardeno::installer
