// UnVantleV.exe LOG [/silent] (also UnVantle.exe): removes what an
// installation log records. The log is read whole before anything is
// removed; a damaged one removes nothing.
// clang-format off
#include <windows.h>
#include <oleauto.h>
#include <shellapi.h>
// clang-format on

#include <cwctype>
#include <string>
#include <vector>

#include "installer/actions/AnsiText.h"
#include "installer/actions/FileActions.h"
#include "installer/actions/Registration.h"
#include "installer/actions/RegistryTarget.h"
#include "installer/core/InstallLog.h"
#include "installer/core/UninstallPlan.h"
#include "platform/PathWin32.h"

namespace {

using namespace ardeno::installer;

// A log larger than this is no log of ours.
constexpr LONGLONG kMaxLogSize = 64LL << 20;

// Holds the log path, which is the first argument that is not "/silent" in any letter case, and
// the silent flag. The path is empty when no such argument was given.
struct CommandLine {
    std::wstring logPath;
    bool silent = false;
};

// Later non-switch arguments are ignored, so "LOG other /SILENT" gives LOG and silent. When
// CommandLineToArgvW fails, the result is empty and not silent, which wWinMain reports as no log
// given.
CommandLine ParseCommandLine() {
    CommandLine parsed;
    int count = 0;
    LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!list) return parsed;
    for (int i = 1; i < count; ++i) {
        std::wstring argument = list[i];
        std::wstring lower = argument;
        for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
        if (lower == L"/silent")
            parsed.silent = true;
        else if (parsed.logPath.empty())
            parsed.logPath = argument;
    }
    LocalFree(list);
    return parsed;
}

std::wstring FullPath(const std::wstring& path) {
    // The first call, with no buffer, returns the size the buffer needs, including the terminator.
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    // A result of size or more means the buffer was too small, so the path given is used
    // unchanged.
    if (written == 0 || written >= size) return path;
    // The written count excludes the terminator, so resizing drops it.
    full.resize(written);
    return full;
}

bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
    // FILE_SHARE_READ lets others read the log but not write it while it is loaded.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    // The limit keeps the size within both size_t and the DWORD passed to ReadFile.
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= kMaxLogSize;
    if (ok) {
        bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
        size_t done = 0;
        while (ok && done < bytes.size()) {
            DWORD got = 0;
            // A read of zero bytes before the end (a file shortened meanwhile) fails the whole
            // read instead of looping.
            ok = ReadFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got, nullptr) && got > 0;
            done += got;
        }
    }
    CloseHandle(file);
    return ok;
}

// Every path counts as present: a file gone already still has its shared
// count lowered, and its deletion finds nothing to do.
class EveryPath final : public FileExistence {
public:
    bool Exists(const std::string&) override { return true; }
};

// Deployment tools read the outcome from standard error when they gave one.
void ToStandardError(const std::string& text) {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    // Unlike the starter, this never attaches to a console; without a handed-over handle nothing
    // is written.
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    std::string line = text + "\r\n";
    DWORD written = 0;
    WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

int Finish(UninstallExit code) {
    return static_cast<int>(code);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const CommandLine command = ParseCommandLine();
    // The path is made absolute once, and the same string is used for reading, for the messages
    // and for the final deletion.
    const std::wstring logPath = command.logPath.empty() ? std::wstring() : FullPath(command.logPath);
    const std::string logPathUtf8 = Narrow(logPath);

    std::string bytes;
    PreviousInstallation log;
    // When there is no path or the read fails, log keeps its default value and log.complete below
    // decides the outcome.
    if (!logPath.empty() && ReadWholeFile(logPath, bytes)) {
        EveryPath everyPath;
        // The ANSI bytes are converted to UTF-8 before parsing.
        log = ReadInstallLog(AnsiToUtf8(bytes), everyPath);
    }
    const UninstallTexts texts = MakeUninstallTexts(log.uninstallerTexts, log.identity.productTitle, logPathUtf8);
    if (!log.complete) {
        // Without a path, a fixed English text is used instead of the log's texts.
        const std::string message = logPath.empty() ? std::string("No installation log was given.") : texts.unreadable;
        ToStandardError(message);
        if (!command.silent)
            MessageBoxW(nullptr, Wide(message).c_str(), Wide(texts.title).c_str(), MB_OK | MB_ICONERROR);
        return Finish(UninstallExit::kLogUnreadable);
    }
    // A silent run skips the question; any answer but Yes removes nothing.
    if (!command.silent && MessageBoxW(nullptr, Wide(texts.confirm).c_str(), Wide(texts.title).c_str(),
                                       MB_YESNO | MB_ICONQUESTION) != IDYES)
        return Finish(UninstallExit::kCancelled);

    // Libraries' unregistration routines may use COM.
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    Win32Registry registry;
    SystemFileRemover remover;
    UninstallReport report = Uninstall(log, Narrow(ardeno::RunningProgramPath()), registry, remover);
    // The log goes last: while anything above fails half way, it still
    // names what the installation did.
    switch (remover.Remove(logPathUtf8)) {
        // A log that is already gone counts as removed.
        case RemoveOutcome::kDeleted:
        case RemoveOutcome::kMissing:
            break;
        case RemoveOutcome::kDeletedAtRestart:
            // A deletion at restart is added to the report, where ExitFor and ClosingMessage take
            // it into account.
            report.atRestart.push_back(logPathUtf8);
            break;
        case RemoveOutcome::kFailed:
            report.failures.push_back("Cannot delete " + logPathUtf8);
            break;
    }

    // CoInitializeEx counts S_FALSE as success too, and each success needs this balancing call.
    if (com) CoUninitialize();

    const UninstallExit code = ExitFor(report);
    const std::string message = ClosingMessage(texts, report);
    // Standard error gets the message only for outcomes other than kRemoved; the message box shows
    // it for every outcome unless silent, with a warning icon only for kIncomplete.
    if (code != UninstallExit::kRemoved) ToStandardError(message);
    if (!command.silent)
        MessageBoxW(nullptr, Wide(message).c_str(), Wide(texts.title).c_str(),
                    MB_OK | (code == UninstallExit::kIncomplete ? MB_ICONWARNING : MB_ICONINFORMATION));
    return Finish(code);
}
