// setup.exe: the program whose bytes begin a setup package. It writes the
// installer it carries into a new private temporary folder, starts it as
// `installer.exe "<this package>" <our own arguments>`, waits and ends with
// the installer's exit code, so deployment tools see the installer's result.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cwctype>
#include <string>
#include <string_view>

#include "installer/actions/AnsiText.h"
#include "installer/actions/TempFolder.h"
#include "installer/core/ExitCodes.h"
#include "installer/starter/StarterResource.h"
#include "platform/PathWin32.h"

namespace {

using ardeno::installer::ExitCode;

constexpr wchar_t kCaption[] = L"Setup";
constexpr int kStartFailed = 1;
// ERROR_ELEVATION_REQUIRED, which mingw's headers lack.
constexpr DWORD kElevationRequired = 740;

// The command line after our own program name, exactly as we were given it
// (the program name follows the rules the C runtime uses for argv[0]: up to
// the closing quote, else up to the first blank).
std::wstring_view ArgumentsVerbatim(std::wstring_view line) {
    size_t at = 0;
    if (!line.empty() && line[0] == L'"') {
        const size_t close = line.find(L'"', 1);
        at = close == std::wstring_view::npos ? line.size() : close + 1;
    } else {
        while (at < line.size() && line[at] != L' ' && line[at] != L'\t') ++at;
    }
    while (at < line.size() && (line[at] == L' ' || line[at] == L'\t')) ++at;
    return line.substr(at);
}

bool SilentRequested() {
    int count = 0;
    LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!list) return false;
    bool silent = false;
    for (int i = 1; i < count && !silent; ++i) {
        std::wstring argument = list[i];
        for (wchar_t& c : argument) c = static_cast<wchar_t>(std::towlower(c));
        silent = argument == L"/silent";
    }
    LocalFree(list);
    return silent;
}

// A GUI program has standard error only when its starter handed one over;
// else the console of the program that started us, if there is one.
void WriteToStandardError(const std::wstring& text) {
    // The message box's line breaks (CR alone) as a console shows them.
    std::wstring lines;
    for (wchar_t c : text) lines += c == L'\r' ? std::wstring(L"\r\n") : std::wstring(1, c);
    const std::string bytes = ardeno::installer::Narrow(lines + L"\r\n");
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) {
        if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
        error = GetStdHandle(STD_ERROR_HANDLE);
        if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    }
    DWORD written = 0;
    WriteFile(error, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

int Fail(bool silent, const std::wstring& text) {
    if (silent)
        WriteToStandardError(text);
    else
        MessageBoxW(nullptr, text.c_str(), kCaption, MB_OK | MB_ICONERROR);
    return kStartFailed;
}

std::wstring SystemText(DWORD error) {
    return ardeno::installer::Wide(ardeno::installer::SystemErrorText(error));
}

// Writes the carried installer to `target`; an error text when it cannot.
std::wstring WriteInstaller(const std::wstring& target) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(IDR_INSTALLER), MAKEINTRESOURCEW(10));  // RT_RCDATA
    HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = found ? SizeofResource(nullptr, found) : 0;
    if (!bytes || size == 0) return L"This setup program is damaged: the installer it carries is missing.";
    HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return L"The installer cannot be written to " + target + L":\r" + SystemText(GetLastError());
    }
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes, size, &written, nullptr) && written == size;
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (!ok) return L"The installer cannot be written to " + target + L":\r" + SystemText(error);
    return {};
}

struct Started {
    HANDLE process = nullptr;
    DWORD error = 0;
};

Started StartInstaller(const std::wstring& installer, const std::wstring& package, std::wstring_view arguments) {
    std::wstring parameters = L"\"" + package + L"\"";
    if (!arguments.empty()) parameters += L" " + std::wstring(arguments);
    std::wstring commandLine = L"\"" + installer + L"\" " + parameters;

    // Hand our standard handles on, so a deployment tool that reads our
    // standard error also gets the installer's messages.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE), output = GetStdHandle(STD_OUTPUT_HANDLE),
                 error = GetStdHandle(STD_ERROR_HANDLE);
    const bool handOn = (output && output != INVALID_HANDLE_VALUE) || (error && error != INVALID_HANDLE_VALUE);
    if (handOn) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input;
        startup.hStdOutput = output;
        startup.hStdError = error;
    }
    PROCESS_INFORMATION info{};
    if (CreateProcessW(installer.c_str(), commandLine.data(), nullptr, nullptr, handOn ? TRUE : FALSE, 0, nullptr,
                       nullptr, &startup, &info)) {
        CloseHandle(info.hThread);
        return {info.hProcess, 0};
    }
    Started started{nullptr, GetLastError()};
    if (started.error != kElevationRequired) return started;

    // The installer asks for administrator rights, which CreateProcess
    // cannot grant: the shell asks the user.
    SHELLEXECUTEINFOW shell{};
    shell.cbSize = sizeof shell;
    shell.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    shell.lpVerb = L"runas";
    shell.lpFile = installer.c_str();
    shell.lpParameters = parameters.c_str();
    shell.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&shell) && shell.hProcess) return {shell.hProcess, 0};
    return {nullptr, GetLastError()};
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Only the system's folder is searched for libraries loaded later, not
    // the folder the download sits in.
    using SetDirectories = BOOL(WINAPI*)(DWORD);
    if (auto set = reinterpret_cast<SetDirectories>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories"))))
        set(LOAD_LIBRARY_SEARCH_SYSTEM32);

    const bool silent = SilentRequested();
    const std::wstring package = ardeno::RunningProgramPath();
    if (package.empty()) return Fail(silent, L"Setup cannot find its own file:\r" + SystemText(GetLastError()));

    ardeno::installer::TempFolder folder;
    if (!folder.Create()) {
        return Fail(silent, L"Setup cannot create a temporary folder in the system's temporary folder:\r" +
                                SystemText(GetLastError()));
    }
    const std::wstring installer = ardeno::installer::Wide(folder.Path()) + L"installer.exe";
    if (const std::wstring error = WriteInstaller(installer); !error.empty()) return Fail(silent, error);

    const Started started = StartInstaller(installer, package, ArgumentsVerbatim(GetCommandLineW()));
    if (!started.process) {
        if (started.error == ERROR_CANCELLED) return static_cast<int>(ExitCode::kCancelled);
        return Fail(silent, L"Setup cannot start the installer " + installer + L":\r" + SystemText(started.error));
    }
    WaitForSingleObject(started.process, INFINITE);
    DWORD code = kStartFailed;
    if (!GetExitCodeProcess(started.process, &code)) code = kStartFailed;
    CloseHandle(started.process);
    // The folder goes with `folder`; should the installer still hold a file
    // there, it has scheduled its own removal.
    return static_cast<int>(code);
}
