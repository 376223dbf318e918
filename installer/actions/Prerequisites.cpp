/*
 * Finds a prerequisite's installer and runs it. FindPrerequisiteInstaller looks for the named file
 * in the package's folder first. Failing that, it streams the stored bytes into a new temporary
 * file through NewFileSink, which deletes that file unless Finish succeeded. PrerequisiteProcess
 * then starts the installer with CreateProcessW and names the program explicitly, using msiexec
 * from the system folder for .msi files. It keeps only the process handle and answers polls about
 * whether the process still runs and how it ended.
 */
#include "installer/actions/Prerequisites.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "installer/actions/AnsiText.h"
#include "installer/actions/FileActions.h"
#include "installer/core/PackageNames.h"
#include "installer/core/PackageStreams.h"
#include "platform/Utf16.h"

namespace ardeno::installer {

namespace {

// False for a missing path and for a folder, so a folder with the installer's name beside the
// package is not taken.
bool IsFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Compares only the last tail.size() characters, ordinally and ignoring case, so "SETUP.MSI" ends
// with ".msi".
bool EndsWithNoCase(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() &&
           CompareStringOrdinal(text.c_str() + text.size() - tail.size(), static_cast<int>(tail.size()), tail.c_str(),
                                static_cast<int>(tail.size()), TRUE) == CSTR_EQUAL;
}

std::string ExtractionError(const std::string& pathUtf8, const std::string& why) {
    return "An error occurred while trying to extract " + pathUtf8 + " from the setup package:\r" + why;
}

// A new file in the temporary folder; a failed write throws the extraction
// message with the system's text.
class NewFileSink final : public FileSink {
public:
    explicit NewFileSink(std::string pathUtf8) : pathUtf8_(std::move(pathUtf8)) {
        if (!Utf8PathToUtf16(pathUtf8_, path_))
            throw std::runtime_error(ExtractionError(pathUtf8_, SystemErrorText(ERROR_INVALID_NAME)));
        file_ = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file_ == INVALID_HANDLE_VALUE) throw std::runtime_error(ExtractionError(pathUtf8_, LastErrorText()));
    }
    // Unless Finish succeeded, the partly written file is deleted, so a thrown write or close
    // leaves nothing behind.
    ~NewFileSink() override {
        Close();
        if (!complete_) DeleteFileW(path_.c_str());
    }
    NewFileSink(const NewFileSink&) = delete;
    NewFileSink& operator=(const NewFileSink&) = delete;

    void Write(const uint8_t* data, size_t size) override {
        while (size > 0) {
            // WriteFile takes a DWORD count, so data goes in pieces of at most 1 MiB; a 3.5 MiB
            // buffer takes four calls, and a short write just loops for the rest.
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 20));
            DWORD written = 0;
            if (!WriteFile(file_, data, chunk, &written, nullptr) || written == 0)
                throw std::runtime_error(ExtractionError(pathUtf8_, LastErrorText()));
            data += written;
            size -= written;
        }
    }
    // Closes the file and keeps it.
    void Finish() {
        // The handle is marked closed before throwing so the destructor does not close it again;
        // complete_ stays false, so the file is then deleted.
        if (!CloseHandle(file_)) {
            file_ = INVALID_HANDLE_VALUE;
            throw std::runtime_error(ExtractionError(pathUtf8_, LastErrorText()));
        }
        file_ = INVALID_HANDLE_VALUE;
        complete_ = true;
    }

private:
    static std::string LastErrorText() { return SystemErrorText(GetLastError()); }
    void Close() {
        if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
    }

    std::string pathUtf8_;
    std::wstring path_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    bool complete_ = false;
};

std::wstring SystemProgram(const wchar_t* name) {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return name;
    return std::wstring(folder, length) + L"\\" + name;
}

}  // namespace

PrerequisiteInstaller FindPrerequisiteInstaller(const std::string& fileName, int32_t offset, int32_t size,
                                                const std::string& packagePath, PackageReader& reader,
                                                TempFolder& temp) {
    // The name comes from the package: it must not lead out of either folder.
    if (!IsSafeName(fileName)) return {};
    const std::string packageFolder = FolderOf(packagePath);
    if (!packageFolder.empty()) {
        const std::string beside = packageFolder + (packageFolder.back() == '\\' ? "" : "\\") + fileName;
        std::wstring path;
        if (Utf8PathToUtf16(beside, path) && IsFile(path)) return {beside, false};
    }
    // With nothing stored (offset below 1) or no temporary folder, no installer is at hand; a
    // failed copy throws and the sink's destructor removes the partial file.
    if (offset < 1 || temp.Path().empty()) return {};
    const std::string target = temp.UniquePath(fileName);
    NewFileSink sink(target);
    CopyRaw(reader, offset, size, sink);
    sink.Finish();
    return {target, true};
}

std::wstring PrerequisiteCommandLine(const std::wstring& installerPath, const std::wstring& parameters) {
    // Parameters are dropped for .msi files: "C:\p\a.msi" gives msiexec /i "C:\p\a.msi", while
    // "C:\p\a.exe" with "/q" gives "C:\p\a.exe" /q.
    if (EndsWithNoCase(installerPath, L".msi")) return L"msiexec /i \"" + installerPath + L"\"";
    return L"\"" + installerPath + L"\" " + parameters;
}

PrerequisiteProcess::~PrerequisiteProcess() {
    Close();
}

// Closes this object's own handle before taking the other's, and leaves the other empty so the
// handle is closed by one object only.
PrerequisiteProcess& PrerequisiteProcess::operator=(PrerequisiteProcess&& other) noexcept {
    if (this != &other) {
        Close();
        process_ = other.process_;
        other.process_ = nullptr;
    }
    return *this;
}

void PrerequisiteProcess::Close() {
    if (process_ != nullptr) CloseHandle(process_);
    process_ = nullptr;
}

std::string PrerequisiteProcess::Start(const std::string& installerPath, const std::string& parameters) {
    Close();
    std::wstring path;
    if (!Utf8PathToUtf16(installerPath, path)) return SystemErrorText(ERROR_INVALID_NAME);
    const std::wstring program = EndsWithNoCase(path, L".msi") ? SystemProgram(L"msiexec.exe") : path;
    std::wstring commandLine = PrerequisiteCommandLine(path, Wide(parameters));
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    // commandLine must be a writable buffer because CreateProcessW may modify it; the thread
    // handle is not needed and is closed at once.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info))
        return SystemErrorText(GetLastError());
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    return {};
}

bool PrerequisiteProcess::Running() const {
    // A zero timeout only polls; any wait result other than WAIT_TIMEOUT, failure included, reads
    // as not running.
    return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

bool PrerequisiteProcess::Wait(unsigned milliseconds) {
    return process_ == nullptr || WaitForSingleObject(process_, milliseconds) == WAIT_OBJECT_0;
}

std::optional<uint32_t> PrerequisiteProcess::ExitCode() const {
    DWORD code = 0;
    // Nothing is reported while the process runs, so STILL_ACTIVE is never returned as an exit
    // code.
    if (process_ == nullptr || Running() || !GetExitCodeProcess(process_, &code)) return std::nullopt;
    return code;
}

}  // namespace ardeno::installer
