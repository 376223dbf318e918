/*
 * Drives a whole installation from a setup package. Open reads the header front and extracts
 * inline files into a private folder; Prepare then loads the support library, resolves folder
 * placeholders, reads the previous installation and applies update rules and component choices.
 * Install reads every needed packaged file once, creates the application folder and a log, then
 * copies files, creates shortcuts, handles old files, runs the registry script, writes the
 * uninstall entry and registers file types and libraries, in that order. Those steps share the
 * work lists, placeholders, the previous installation's data and the registry records. Fatal
 * problems throw InstallError or PackageError; lesser ones collect as warnings, and a pending
 * replacement sets the restart flag.
 */
#include "installer/actions/Install.h"

#include <shellapi.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "installer/actions/AnsiText.h"
#include "installer/actions/FileActions.h"
#include "installer/actions/Registration.h"
#include "installer/actions/SelfRemoval.h"
#include "installer/actions/Shortcuts.h"
#include "installer/actions/WindowsFolders.h"
#include "installer/core/CopyRules.h"
#include "installer/core/FileTypes.h"
#include "installer/core/HeaderModel.h"
#include "installer/core/HeaderReader.h"
#include "installer/core/PackageError.h"
#include "installer/core/PackageStreams.h"
#include "installer/core/UninstallEntry.h"
#include "installer/core/UninstallPlan.h"
#include "platform/Utf16.h"

namespace ardeno::installer {

namespace {

// The value name under the installation record key that the administrator-rights test writes and
// reads back.
constexpr char kSetupValue[] = "Setup";
// The size of ReadWholeFile's stack buffer, 64 KiB.
constexpr size_t kCopyChunk = 65536;

}  // namespace

std::wstring PathW(const std::string& utf8) {
    std::wstring path;
    // Unlike the file helpers here, which return false, this throws for a path that cannot be
    // converted.
    if (!Utf8PathToUtf16(utf8, path)) throw InstallError("The path \"" + utf8 + "\" is not valid.");
    return path;
}

namespace {

bool FileExists(const std::string& utf8) {
    std::wstring path;
    if (!Utf8PathToUtf16(utf8, path)) return false;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // Folders and unconvertible paths both count as no file.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A whole file's bytes; false when it cannot be read.
bool ReadWholeFile(const std::string& utf8, std::string& bytes) {
    std::wstring path;
    if (!Utf8PathToUtf16(utf8, path)) return false;
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    bytes.clear();
    char buffer[kCopyChunk];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(handle, buffer, sizeof buffer, &got, nullptr) != 0) && got > 0) bytes.append(buffer, got);
    CloseHandle(handle);
    return ok;
}

// An existing file's content for the identical-file test.
class HandleContent final : public FileContent {
public:
    explicit HandleContent(HANDLE handle) : handle_(handle) {}
    long long Read(uint8_t* buffer, size_t count) override {
        DWORD got = 0;
        // -1 reports a read error to SameContent; 0 marks the end of the file.
        if (!ReadFile(handle_, buffer, static_cast<DWORD>(count), &got, nullptr)) return -1;
        return got;
    }

private:
    HANDLE handle_;
};

struct TargetState {
    std::optional<ExistingFile> existing;
    // Meaningful only when `existing` is set.
    uint64_t size = 0;
};

TargetState InspectTarget(const std::string& utf8) {
    TargetState state;
    std::wstring path;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // A file that cannot be queried, including one that does not exist, gives an empty state and
    // so counts as absent.
    if (!Utf8PathToUtf16(utf8, path) || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return state;
    ExistingFile existing;
    FILETIME local{};
    WORD date = 0;
    WORD time = 0;
    if (FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) && FileTimeToDosDateTime(&local, &date, &time))
        existing.date = static_cast<int32_t>(uint32_t{date} << 16 | time);
    state.size = uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
    DWORD ignored = 0;
    const DWORD infoSize = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (infoSize > 0) {
        std::vector<BYTE> info(infoSize);
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        // The root block "\\" holds VS_FIXEDFILEINFO; the length check makes sure a whole
        // structure came back.
        if (GetFileVersionInfoW(path.c_str(), 0, infoSize, info.data()) &&
            VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed &&
            length >= sizeof(VS_FIXEDFILEINFO)) {
            existing.hasVersion = true;
            existing.versionHigh = fixed->dwFileVersionMS;
            existing.versionLow = fixed->dwFileVersionLS;
        }
    }
    state.existing = existing;
    return state;
}

bool IdenticalContent(const std::string& utf8, uint64_t existingSize, const PackagedFile& file) {
    // The cheap size test comes first. Any failure to open the file means not identical, so the
    // file gets copied.
    if (existingSize != file.size) return false;
    std::wstring path;
    if (!Utf8PathToUtf16(utf8, path)) return false;
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    HandleContent content(handle);
    const bool same = SameContent(content, existingSize, file.size, file.crc);
    CloseHandle(handle);
    return same;
}

// The package's bytes going into the verified temporary file.
class ByteSinkAdapter final : public FileSink {
public:
    explicit ByteSinkAdapter(ByteSink& sink) : sink_(sink) {}
    void Write(const uint8_t* data, size_t size) override {
        // The ByteSink reports failure by returning false, and this turns it into an exception.
        // WriteInstalledFile deletes its temporary file and rethrows it.
        if (!sink_.Write(data, size)) throw InstallError("Cannot write the file: the disk may be full.");
    }

private:
    ByteSink& sink_;
};

int WindowsMajorVersion() {
    using RtlGetVersionProc = LONG(WINAPI*)(OSVERSIONINFOW*);
    // RtlGetVersion is looked up at run time. 0 is its success status, and 6 is assumed when it is
    // missing or fails.
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (ntdll) {
        auto get = reinterpret_cast<RtlGetVersionProc>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
        if (get && get(&info) == 0) return static_cast<int>(info.dwMajorVersion);
    }
    return 6;
}

// "%.2f kB" and the larger units.
std::string SizeText(uint64_t bytes) {
    char text[64];
    // The thresholds are strict: 1,048,576 bytes shows "1024.00 kB" and 1,536 bytes shows "1.50
    // kB".
    if (bytes > 1073741824ull)
        std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(bytes) / 1073741824.0);
    else if (bytes > 1048576ull)
        std::snprintf(text, sizeof text, "%.2f MB", static_cast<double>(bytes) / 1048576.0);
    else
        std::snprintf(text, sizeof text, "%.2f kB", static_cast<double>(bytes) / 1024.0);
    return text;
}

// Free bytes on the drive of `path`; empty when it has no drive letter.
std::optional<uint64_t> FreeSpace(const std::string& path) {
    // Only drive-letter paths are measured. A UNC path gives no value, and CopyFiles then shows no
    // size line.
    if (path.size() < 2 || path[1] != ':') return std::nullopt;
    const std::wstring root = Wide(path.substr(0, 2) + "\\");
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(root.c_str(), &available, nullptr, nullptr)) return std::nullopt;
    // The bytes free to the calling user, which GetDiskFreeSpaceExW fills first.
    return available.QuadPart;
}

}  // namespace

bool DiskFileExistence::Exists(const std::string& path) {
    return FileExists(path);
}

// The log, written as the installation goes in the ANSI code page, so an
// installation that stops half way still leaves a log of what it did.
class InstallLogFile final : public LineSink {
public:
    explicit InstallLogFile(const std::string& pathUtf8) : path_(pathUtf8), writer_(*this) {
        // CREATE_ALWAYS empties an existing log of that name. FILE_SHARE_READ lets others read the
        // log while the installation runs.
        handle_ = CreateFileW(PathW(pathUtf8).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE)
            throw InstallError("Cannot create the installation log " + pathUtf8 + ". " +
                               SystemErrorText(GetLastError()));
    }
    ~InstallLogFile() override { Close(); }
    InstallLogFile(const InstallLogFile&) = delete;
    InstallLogFile& operator=(const InstallLogFile&) = delete;

    void WriteLine(std::string_view line) override {
        // Characters the code page lacks become its default character. Each line ends in CRLF, and
        // a failed or short write throws.
        const std::string bytes = Utf8ToAnsi(line) + "\r\n";
        DWORD written = 0;
        if (!::WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
            written != bytes.size())
            throw InstallError("Cannot write the installation log " + path_ + ". " + SystemErrorText(GetLastError()));
    }
    InstallLogWriter& Writer() { return writer_; }
    // Safe to call twice, since the handle is reset after closing. Install closes the log itself,
    // and the destructor closes it when an exception ends the installation early.
    void Close() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    std::string path_;
    InstallLogWriter writer_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

namespace {

// The registry script's names are code-page bytes; its string values come
// through the placeholder expansion already in UTF-8.
class CodePageRegistry final : public RegistryTarget {
public:
    explicit CodePageRegistry(RegistryTarget& registry) : registry_(registry) {}
    bool CreateKey(RegistryRoot root, const std::string& subkey) override {
        // Key and value names go from the code page to UTF-8 because the wrapped target takes
        // UTF-8. String values pass unchanged, since they arrive already expanded in UTF-8.
        return registry_.CreateKey(root, AnsiToUtf8(subkey));
    }
    bool SetString(RegistryRoot root, const std::string& subkey, const std::string& name,
                   const std::string& value) override {
        return registry_.SetString(root, AnsiToUtf8(subkey), AnsiToUtf8(name), value);
    }
    bool SetDword(RegistryRoot root, const std::string& subkey, const std::string& name, uint32_t value) override {
        return registry_.SetDword(root, AnsiToUtf8(subkey), AnsiToUtf8(name), value);
    }
    bool SetBinary(RegistryRoot root, const std::string& subkey, const std::string& name,
                   const std::vector<uint8_t>& value) override {
        return registry_.SetBinary(root, AnsiToUtf8(subkey), AnsiToUtf8(name), value);
    }
    std::string LastError() const override { return registry_.LastError(); }

private:
    RegistryTarget& registry_;
};

}  // namespace

Installation::Installation(InstallUi& ui, HWND window)
    : ui_(ui),
      window_(window),
      reader_(files_),
      library_([&ui](const std::string& text, const std::string& caption) { ui.ReportError(text, caption); }) {}

Installation::~Installation() = default;

std::string Installation::Text(size_t n, const std::vector<std::string>& args) const {
    // The package's text number `n`, with `args` filled into it by FormatPackageText.
    return FormatPackageText(header_.Text(n), args);
}

void Installation::Open(const std::string& packagePath) {
    packagePath_ = packagePath;
    // The private folder must exist before the settings fields are read, because inline files are
    // extracted into it while they are read.
    if (!temp_.Create())
        throw PackageError("Cannot create a temporary folder for the setup package " + packagePath + ".");
    reader_.SetMissingVolumeHandler(
        [this](uint32_t volume, const std::string&) { return ui_.AskForVolume(Text(50, {std::to_string(volume)})); });
    reader_.Open(packagePath);
    ReadHeaderFront(reader_, header_);
    ReadSettingsFields(reader_, header_, [this](int, const std::string& name, const std::vector<uint8_t>& content) {
        // Inline files go into the private folder under their own names,
        // numbered when a name repeats.
        const std::string path = temp_.UniquePath(AnsiToUtf8(name));
        HANDLE handle =
            CreateFileW(PathW(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        const bool ok = handle != INVALID_HANDLE_VALUE &&
                        ::WriteFile(handle, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
                        written == content.size();
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        if (!ok) throw PackageError("Cannot extract " + path + " from the setup package " + packagePath_ + ".");
        // Kept in the order the fields are read. Prepare and ReadInlineFile both find files by
        // their position in this list.
        inlinePaths_.push_back(path);
    });
    // Only the front texts are converted now; Prepare converts the rest after reading them.
    ConvertFrontTexts(header_, [](const std::string& text) { return AnsiToUtf8(text); });
}

bool Installation::HasAdministratorRights() {
    const std::string own = OwnProgramPath();
    std::string back;
    // Rights are tested by writing this program's path under HKEY_LOCAL_MACHINE and reading it
    // back. The write, the read and the comparison must all succeed, and the value stays written.
    return registry_.SetString(RegistryRoot::kLocalMachine, kInstallationRecordKey, kSetupValue, own) &&
           registry_.ReadString(RegistryRoot::kLocalMachine, kInstallationRecordKey, kSetupValue, back) ==
               RegistryRead::kFound &&
           back == own;
}

Preparation Installation::Prepare() {
    const std::string& libraryName = header_.Setting(kSupportLibraryFile);
    if (!libraryName.empty()) {
        // The support library is the fourth inline file when fields 8 to 10
        // are set, fewer otherwise.
        size_t index = 0;
        // For example, with an icon and a licence set but no readme, the library is the third
        // inline file, at index 2.
        for (int field : {kIconFile, kReadmeFile, kLicenceFile})
            if (!header_.Setting(field).empty()) ++index;
        // When fewer files were extracted, the library is not loaded, and it is still asked
        // whether the installation may go on.
        if (index < inlinePaths_.size()) library_.Load(inlinePaths_[index]);
        if (!library_.AllowInstallation(window_)) return Preparation::kRefusedByLibrary;
    }

    WindowsSystemFolders system;
    placeholders_.ComputeBuiltins(system, packagePath_);
    // The rest of the header is read from where ReadHeaderFront stopped, after the built-in
    // placeholders are computed.
    ReadHeaderRest(reader_, header_);
    ConvertRestTexts(header_, [](const std::string& text) { return AnsiToUtf8(text); });
    placeholders_.AddOrUpdate({"%APPFOLDER%", Text(31), header_.Setting(kAppFolder), false});
    placeholders_.AddOrUpdate({"%APPCOMMONFOLDER%", Text(32), header_.Setting(kAppCommonFolder), true});
    placeholders_.AddOrUpdate({"%APPMENU%", Text(33), header_.Setting(kAppMenuFolder), false});
    // Settings fields that are empty define no placeholder.
    std::erase_if(placeholders_.List(), [](const SpecialFolder& folder) { return folder.path.empty(); });
    if (library_.IsLoaded()) {
        // The library's folder lists go in before paths are resolved, so they can take part in
        // resolving.
        placeholders_.SetSupportSystemFolders(AnsiToUtf8(library_.GetSystemFolders()));
        placeholders_.AddSupportInstallFolders(AnsiToUtf8(library_.GetInstallFolders()));
    }
    // Runs after every placeholder is in place, since paths may refer to other placeholders.
    placeholders_.ResolveListPaths();

    components_ = ComponentsFromHeader(header_.components);
    packagedFiles_ = PackagedFilesFromHeader(header_.files);
    // Runs once the components exist, so the earlier choices can be applied to them. It also runs
    // before the update rules, which need the previous identity.
    ReadPreviousInstallation();
    if (UpdateRulesRefuse()) return Preparation::kRefusedByUpdateRules;
    if (library_.IsLoaded()) {
        for (Component& component : components_) {
            library_.GetComponentSelection(Utf8ToAnsi(component.name), component.userMayChange, component.selected,
                                           component.previouslyInstalled);
        }
    }
    ComputeRequired(components_);
    ResolveFolderNames(components_, placeholders_);
    return Preparation::kReady;
}

void Installation::ReadPreviousInstallation() {
    std::string logPath;
    // The value named after the product under the record key holds the previous log's path.
    if (registry_.ReadString(RegistryRoot::kLocalMachine, kInstallationRecordKey, header_.Setting(kProductName),
                             logPath) != RegistryRead::kFound ||
        logPath.empty())
        return;
    std::string bytes;
    // An unreadable log means no previous installation at all: previousLogPath_ stays empty and
    // nothing below is applied.
    if (!ReadWholeFile(logPath, bytes)) return;
    previousLogPath_ = logPath;
    DiskFileExistence existence;
    // The log is held in the ANSI code page, as InstallLogFile writes it, so it is converted
    // before parsing.
    previous_ = ReadInstallLog(AnsiToUtf8(bytes), existence);
    // Folders from the earlier installation replace the package's, so an update goes where the
    // previous one went.
    for (const SpecialFolder& folder : previous_.folders) placeholders_.AddOrUpdate(folder);
    ApplyPreviousComponents(components_, previous_.components);
    SelectPreviouslyRegistered(header_.fileTypes, previous_.fileTypes);
    // Earlier registry records are carried into the new log, so an uninstall still removes them.
    for (const std::string& line : previous_.registryLines) records_.AddLine(line);
}

bool Installation::UpdateRulesRefuse() {
    if ((header_.update.flags & 2) == 0) return false;
    // Only when bit 2 of the update flags is set; the previous installation must then exist and be
    // recent enough. With a minimum day of 100, a previous release day of 90 is refused and 100
    // passes.
    if (previous_.identityRead && previous_.identity.releaseDay >= header_.update.minimumDay) return false;
    // The second and third texts only when the package has them.
    refusal_.clear();
    for (size_t i = 0; i < header_.update.refusedTexts.size(); ++i)
        if (i == 0 || !header_.update.refusedTexts[i].empty()) refusal_.push_back(header_.update.refusedTexts[i]);
    return true;
}

FolderErrorTexts Installation::FolderTexts() const {
    // Text 74 names the folder that cannot be created; text 70 is the hint after it.
    return {[this](const std::string& folder) { return Text(74, {folder}); }, Text(70)};
}

void Installation::Warn(const std::string& text) {
    warnings_.push_back(text);
}

InstallResult Installation::Install() {
    if (!PrerequisitesPresent()) return InstallResult::kPrerequisiteMissing;
    running_ = true;
    portable_ = false;

    ResolvedPath app = placeholders_.Resolve("%APPFOLDER%");
    std::string appFolder = app.known ? app.path : std::string();
    WindowsSystemFolders system;
    const std::string windowsFolder = WithoutTrailingBackslash(system.WindowsFolder());
    // An unknown application folder falls back to the Windows folder, or to "C:\Windows". The
    // log's place and the first created folder both depend on it.
    if (appFolder.empty()) appFolder = windowsFolder.empty() ? "C:\\Windows" : windowsFolder;
    DiskFileExistence existence;
    const LogPathChoice choice = ChooseLogPath(previousLogPath_, appFolder, existence);
    logPath_ = choice.path;
    // ChooseLogPath may move the log, and then the previous log is deleted.
    if (choice.deletePrevious) DeleteInstalledFile(previousLogPath_);

    lists_ = BuildWorkLists(components_, packagedFiles_, false);
    // The uninstaller is added only to lists built without error. An error from either step ends
    // the installation as a damaged package.
    if (lists_.error.empty()) AddUninstaller(lists_, packagedFiles_, windowsFolder, WindowsMajorVersion());
    if (!lists_.error.empty()) ThrowDamaged(packagePath_, lists_.error);
    const std::string productName = header_.Setting(kProductName);
    if (header_.uninstall.menuShortcut)
        AddUninstallShortcut(lists_, placeholders_, logPath_,
                             {header_.Text(65), header_.Text(59), productName, header_.ProductTitle()});

    // Reads every needed packaged file before any file is written.
    VerifyPackagedFiles();

    const FolderErrorTexts folderTexts = FolderTexts();
    const std::string folderError = CreateFolders(appFolder, folderTexts);
    // The application folder is created before the log, which may be inside it.
    if (!folderError.empty()) throw InstallError(folderError);
    InstallLogFile log(logPath_);
    LogIdentity identity;
    identity.productTitle = header_.ProductTitle();
    const std::string& day = header_.Setting(kReleaseDay);
    // A release day that does not start with digits leaves releaseDay unchanged; trailing text is
    // ignored.
    std::from_chars(day.data(), day.data() + day.size(), identity.releaseDay);
    identity.publisher = header_.Setting(kPublisherName);
    identity.product = productName;
    identity.version = header_.Setting(kProductVersion);
    std::vector<std::string> uninstallerTexts;
    // Texts 59 to 64, six in all, go into the log head.
    for (size_t n = 59; n <= 64; ++n) uninstallerTexts.push_back(header_.Text(n));
    std::string uninstallCommand;
    // Program 0 means no uninstall program. An index outside the destinations, or a file that was
    // not installed, also gives no command.
    if (header_.uninstall.program != 0 && header_.uninstall.program < lists_.destinations.size() &&
        !lists_.Destination(header_.uninstall.program).empty())
        uninstallCommand =
            UninstallCommandLine(lists_.Destination(header_.uninstall.program), header_.uninstall.parameters);
    log.Writer().WriteHead(identity, uninstallerTexts, uninstallCommand, placeholders_.List(),
                           LogComponents(components_));

    // The order matters. HandlePreviousFiles needs the paths CopyFiles installed,
    // WriteUninstallEntry logs the records the registry script added, and RegisterLibraries
    // registers the files CopyFiles wrote.
    CopyFiles(log);
    CreateShortcuts(log);
    HandlePreviousFiles(log);
    RunRegistryScriptStep();
    WriteUninstallEntry(log);
    RegisterTypes(log);
    RegisterLibraries(log);
    // Closed before returning. An exception in any step leaves the log written so far, closed by
    // the destructor.
    log.Close();
    running_ = false;
    // restartNeeded_ is set by WriteFile and HandlePreviousFiles when something waits for the next
    // start of Windows.
    return restartNeeded_ ? InstallResult::kRestartNeeded : InstallResult::kInstalled;
}

bool Installation::WriteFile(size_t index, const std::string& target, bool replaceInUse) {
    const PackagedFile& file = packagedFiles_.at(index);
    // Captures by reference. It is only called inside WriteInstalledFile below, while `file` and
    // `index` are still valid.
    const ContentProducer produce = [&](ByteSink& sink) -> std::string {
        ByteSinkAdapter adapter(sink);
        // A dataOffset of -1 marks an inline file, which is read from the private folder instead
        // of the package stream.
        if (file.dataOffset != -1) {
            ExtractPackagedFile(reader_, header_, index, adapter);
            return {};
        }
        const std::string bytes = ReadInlineFile(index);
        adapter.Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        return {};
    };
    const FolderErrorTexts folderTexts = FolderTexts();
    const FileWriteResult result = WriteInstalledFile(target, static_cast<uint32_t>(file.date), produce, folderTexts,
                                                      replaceInUse ? SystemRestartSchedule() : RestartSchedule{});
    switch (result.outcome) {
        case FileWriteOutcome::kWritten:
            return true;
        case FileWriteOutcome::kReplacedAtRestart:
            // A file waiting for a restart is not in its final place, so it is not queued for
            // registration.
            restartNeeded_ = true;
            return false;
        case FileWriteOutcome::kFailed:
            break;
    }
    throw InstallError(result.message);
}

namespace {

class DiscardingSink final : public FileSink {
public:
    void Write(const uint8_t*, size_t) override {}
};

}  // namespace

std::string Installation::ReadInlineFile(size_t index) const {
    // An inline file was extracted into the temporary folder while the
    // header was read.
    const PackagedFile& file = packagedFiles_.at(index);
    std::string bytes;
    // The packaged file index is also used as the position in inlinePaths_. An index past the
    // extracted files, or a file that cannot be read, throws text 73 with the hint.
    if (index >= inlinePaths_.size() || !ReadWholeFile(inlinePaths_[index], bytes))
        throw InstallError(Text(73, {index < inlinePaths_.size() ? inlinePaths_[index] : file.name}) + "\r\r" +
                           Text(70));
    // The file is checked against its size and CRC-32 on every read, not only during verification.
    if (bytes.size() != file.size || Crc32(0, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) != file.crc)
        ThrowDamaged(packagePath_, "the content of " + file.name + " does not match its size and CRC-32");
    return bytes;
}

void Installation::VerifyPackagedFiles() {
    // Every file the installation needs is read through once before anything
    // is written, so a damaged package or a missing volume leaves the
    // system as it was rather than half installed.
    const ScriptResult script = CheckRegistryScript(
        std::string_view(reinterpret_cast<const char*>(header_.registryScript.data()), header_.registryScript.size()));
    // The registry script is checked before any file is read, so a damaged script stops the
    // installation before anything changes.
    if (script.status == ScriptStatus::kDamaged) ThrowDamaged(packagePath_, script.message);

    ui_.BeginPhase(Text(40, {placeholders_.Resolve("%APPFOLDER%").path}), lists_.totalSize);
    // A file copied to several targets is read and counted only once.
    std::vector<bool> checked(packagedFiles_.size(), false);
    uint64_t done = 0;
    for (const CopyWork& copy : lists_.copies) {
        if (checked.at(copy.fileIndex)) continue;
        checked[copy.fileIndex] = true;
        const PackagedFile& file = packagedFiles_[copy.fileIndex];
        if (file.dataOffset == -1) {
            ReadInlineFile(copy.fileIndex);
        } else {
            DiscardingSink sink;
            // The bytes are dropped; only reading them through matters here.
            ExtractPackagedFile(reader_, header_, copy.fileIndex, sink);
        }
        done += file.size;
        ui_.SetProgress(done);
    }
}

bool Installation::ShouldCopy(const CopyWork& copy, bool& existed) const {
    const PackagedFile& file = packagedFiles_.at(copy.fileIndex);
    const TargetState state = InspectTarget(copy.target);
    existed = state.existing.has_value();
    // `existed` is set even when no copy follows, because the shared-library count needs it. A
    // target whose content already matches is left alone.
    return RuleAllowsCopy(copy.replaceRule, file, state.existing) &&
           !(existed && IdenticalContent(copy.target, state.size, file));
}

void Installation::CopyFiles(InstallLogFile& log) {
    const std::string appPath = placeholders_.Resolve("%APPFOLDER%").path;
    const auto free = FreeSpace(appPath);
    if (free) {
        const long percent =
            *free == 0 ? 100 : std::lround(100.0 * static_cast<double>(lists_.totalSize) / static_cast<double>(*free));
        ui_.ShowSizeLine(Text(37, {SizeText(lists_.totalSize), std::to_string(percent)}), percent >= 91);
    }
    ui_.BeginPhase(Text(40, {appPath}), lists_.totalSize);
    uint64_t done = 0;
    for (const CopyWork& copy : lists_.copies) {
        const PackagedFile& file = packagedFiles_.at(copy.fileIndex);
        ui_.SetCaption(Text(40, {copy.target}));
        bool existed = false;
        const bool copyIt = ShouldCopy(copy, existed);
        bool finalPlace = false;
        // Files in use may be replaced at the next start of Windows.
        if (copyIt) finalPlace = WriteFile(copy.fileIndex, copy.target, true);
        done += file.size;
        ui_.SetProgress(done);

        uint32_t stored = 0;
        // The shared count is handled for every copy, including files that were not copied.
        const RegistryRead read = ReadSharedDllCount(registry_, copy.target, stored);
        const SharedCount count = DecideSharedCount(
            copy.shared, existed,
            read == RegistryRead::kFound ? std::optional<uint32_t>(stored) : std::optional<uint32_t>());
        if (count.write && !WriteSharedDllCount(registry_, copy.target, count.count))
            Warn("Cannot write the shared-library count of " + copy.target + ". " + registry_.LastError());

        if (copy.noLog) {
            // A file kept out of the log is also struck from the previous file list, compared
            // without case, so HandlePreviousFiles does not remove it.
            std::erase_if(previous_.files, [&](const std::string& path) { return EqualNoCase(path, copy.target); });
        } else {
            installed_.push_back(copy.target);
            log.Writer().WriteFile(copy.target);
        }
        // Registered later only when it was written now and is already in its final place.
        if (copyIt && finalPlace && copy.registerAfter) written_.push_back(copy.target);
    }
}

void Installation::CreateShortcuts(InstallLogFile& log) {
    const size_t total = lists_.shortcuts.size() + lists_.urls.size();
    ui_.BeginPhase(Text(41, {placeholders_.Resolve("%APPFOLDER%").path}), total);
    const FolderErrorTexts folderTexts = FolderTexts();
    uint64_t done = 0;
    // The pointer points into lists_.destinations. It is null for no file, an index out of range,
    // or a file that was not installed.
    auto installedIcon = [this](uint16_t index) -> const std::string* {
        if (index == kNoFileIndex || index >= lists_.destinations.size() || lists_.destinations[index].empty())
            return nullptr;
        return &lists_.destinations[index];
    };
    for (const ShortcutWork& work : lists_.shortcuts) {
        // Progress moves on before any skip, so skipped shortcuts still count toward the total.
        ui_.SetProgress(++done);
        // A shortcut whose target was not installed is skipped without a message.
        if (work.targetIndex >= lists_.destinations.size()) continue;
        const std::string& target = lists_.Destination(work.targetIndex);
        if (target.empty()) continue;
        ui_.SetCaption(Text(41, {work.path}));
        const std::string folderError = CreateFolders(work.folder, folderTexts);
        if (!folderError.empty()) throw InstallError(folderError);
        ShellLink link;
        link.linkPath = work.path;
        link.targetPath = target;
        link.arguments = placeholders_.Expand(work.arguments);
        link.workingFolder = WorkingFolder(target);
        link.description = work.description;
        const ShortcutIcon icon =
            ChooseShortcutIcon(work.iconFileIndex, work.iconIndex, target, installedIcon(work.iconFileIndex));
        link.iconPath = icon.path;
        link.iconIndex = icon.index;
        const std::string error = CreateShellLink(link);
        if (!error.empty()) throw InstallError(error);
        log.Writer().WritePath(work.path);
    }
    for (const UrlWork& work : lists_.urls) {
        ui_.SetProgress(++done);
        ui_.SetCaption(Text(41, {work.path}));
        const std::string folderError = CreateFolders(FolderOf(work.path), folderTexts);
        if (!folderError.empty()) throw InstallError(folderError);
        const std::string* icon = installedIcon(work.iconFileIndex);
        const std::string error =
            WriteInternetShortcut(work.path, work.url, icon ? *icon : std::string(), icon ? work.iconIndex : 0);
        if (!error.empty()) throw InstallError(error);
        log.Writer().WritePath(work.path);
    }
}

void Installation::HandlePreviousFiles(InstallLogFile& log) {
    // The files the previous installation logged that this one did not install.
    const std::vector<std::string> left = PreviousFilesLeft(previous_.files, installed_);
    if (DeletePreviousFiles(header_.update.flags)) {
        // As the uninstaller removes them: a shared file that another
        // product still counts stays, counted once less.
        ui_.BeginPhase(Text(44), left.size());
        SystemFileRemover remover;
        UninstallReport report;
        // Removes the left-over files the way the uninstaller does. Failures become warnings, and
        // files removed only at restart set the restart flag.
        RemoveFiles(left, previous_.registered, OwnProgramPath(), registry_, remover, report);
        ui_.SetProgress(left.size());
        for (const std::string& failure : report.failures) Warn(failure);
        if (!report.atRestart.empty()) restartNeeded_ = true;
    } else {
        // Files that are kept are logged again, so a later uninstall still removes them.
        for (const std::string& path : left) log.Writer().WritePath(path);
    }
    // Ends the files section in either branch.
    log.Writer().EndSection();
}

void Installation::RunRegistryScriptStep() {
    const std::string_view script(reinterpret_cast<const char*>(header_.registryScript.data()),
                                  header_.registryScript.size());
    ui_.BeginPhase(Text(42), script.size());
    CodePageRegistry target(registry_);
    RegistryRecordList scriptRecords;
    // Values are converted from the code page and their placeholders expanded. Progress follows
    // the byte position in the script.
    const ScriptResult result = RunRegistryScript(
        script, target, scriptRecords,
        [this](const std::string& value) { return placeholders_.Expand(AnsiToUtf8(value)); },
        [this](size_t position) { ui_.SetProgress(position); });
    if (result.status == ScriptStatus::kDamaged) ThrowDamaged(packagePath_, result.message);
    // The script's records join those from the previous installation, converted to UTF-8.
    for (const std::string& line : scriptRecords.Lines()) records_.AddLine(AnsiToUtf8(line));
    for (const std::string& failure : result.failures)
        Warn("Cannot write the registry value " + AnsiToUtf8(failure) + ".");
}

void Installation::WriteUninstallEntry(InstallLogFile& log) {
    const std::string productName = header_.Setting(kProductName);
    UninstallEntryInput input;
    input.productName = productName;
    input.productTitle = header_.ProductTitle();
    input.version = header_.Setting(kProductVersion);
    input.publisher = header_.Setting(kPublisherName);
    input.productAddress = header_.Setting(kProductUrl);
    input.publisherAddress = header_.Setting(kPublisherUrl);
    // The first copy's target is used as the uninstaller's path.
    input.uninstallerPath = lists_.copies.empty() ? std::string() : lists_.copies.front().target;
    input.logPath = logPath_;
    input.appFolder = placeholders_.Resolve("%APPFOLDER%").path;
    input.displayIcon = DisplayIcon(lists_);
    input.totalSize = lists_.totalSize;
    SYSTEMTIME today{};
    GetLocalTime(&today);
    input.year = today.wYear;
    input.month = today.wMonth;
    input.day = today.wDay;

    const auto machine = RegistryRoot::kLocalMachine;
    // This record maps the product name to the log path, which ReadPreviousInstallation reads on
    // the next run.
    if (!registry_.SetString(machine, kInstallationRecordKey, productName, logPath_))
        Warn("Cannot write the installation record HKEY_LOCAL_MACHINE\\" + std::string(kInstallationRecordKey) + "\\" +
             productName + ". " + registry_.LastError());
    const std::string key = std::string(kUninstallKey) + productName;
    for (const RegistryValue& value : UninstallEntryValues(input)) {
        const bool ok = value.isDword ? registry_.SetDword(machine, key, value.name, value.dword)
                                      : registry_.SetString(machine, key, value.name, value.text);
        // Uninstall entry values that cannot be written only warn; the installation goes on.
        if (!ok)
            Warn("Cannot write the uninstall entry value HKEY_LOCAL_MACHINE\\" + key + "\\" + value.name + ". " +
                 registry_.LastError());
    }
    // The entry's values are added to the records before all records are written to the log.
    RecordUninstallEntry(input, records_);
    log.Writer().WriteRegistry(records_.Lines());
}

void Installation::RegisterTypes(InstallLogFile& log) {
    ui_.BeginPhase(Text(43), header_.fileTypes.size());
    const FileTypesResult result = RegisterFileTypes(
        header_.fileTypes, previous_.fileTypes,
        [this](uint16_t index) {
            // An index outside the destinations gives an empty path.
            return index < lists_.destinations.size() ? lists_.destinations[index] : std::string();
        },
        registry_);
    for (const LogFileType& type : result.records) log.Writer().WriteFileType(type);
    for (const std::string& failure : result.failures) Warn(failure);
    log.Writer().EndSection();
}

void Installation::RegisterLibraries(InstallLogFile& log) {
    // Holds only files marked for registration that CopyFiles wrote into their final place. A
    // registered file is logged, a failure with a message throws, and a failure without one is
    // skipped.
    for (const std::string& path : written_) {
        const LibraryRegistration registration = RegisterLibrary(path);
        if (registration.registered)
            log.Writer().WritePath(path);
        else if (!registration.error.empty())
            throw InstallError(registration.error);
    }
    log.Writer().EndSection();
}

void Installation::RunDoneAction() {
    const uint8_t flags = header_.finish.flags;
    if (flags & 2) {
        const std::string folder = portable_ ? portableFolder_ : placeholders_.Resolve("%APPMENU%").path;
        // Bit 2 opens the portable folder or the application's menu folder. A path still starting
        // with '%' is an unresolved placeholder and is not opened.
        if (!folder.empty() && !folder.starts_with('%'))
            ShellExecuteW(window_, L"open", Wide(folder).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }
    const uint16_t program = header_.finish.program;
    // Bit 4 runs the chosen installed program, with its expanded parameters, in the program's own
    // folder.
    if ((flags & 4) && program < lists_.destinations.size() && !lists_.destinations[program].empty()) {
        const std::string& path = lists_.destinations[program];
        ShellExecuteW(window_, nullptr, Wide(path).c_str(),
                      Wide(placeholders_.Expand(header_.finish.parameters)).c_str(), Wide(FolderOf(path)).c_str(),
                      SW_SHOWNORMAL);
    }
    // Clearing the flags makes a second call do nothing.
    header_.finish.flags = 0;
}

void Installation::Finish() {
    // The library is given the portable marker or the installation log's path.
    const std::string path = portable_ ? PortableMarkerPath(portableFolder_) : logPath_;
    library_.FinishVantlement(path);
}

void Installation::RemoveInstallerFiles() {
    // The reader is closed first, so the package is no longer held open while the installer's
    // files are removed.
    reader_.Close();
    ardeno::installer::RemoveInstallerFiles(library_, temp_, OwnProgramPath());
}

}  // namespace ardeno::installer
