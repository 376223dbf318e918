// installer.exe PACKAGE [/silent]: installs a setup package.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <string>
#include <vector>

#include "installer/actions/AnsiText.h"
#include "installer/core/ExitCodes.h"

namespace {

using ardeno::installer::ExitCode;

constexpr wchar_t kEntryCaption[] = L"Nalbrook Quorvex";
constexpr wchar_t kNoPurpose[] =
    L"This executable is part of an installation program and serves no purpose on its own.\r"
    L"It will be automatically deleted the next time you start your computer.";

std::vector<std::wstring> Arguments() {
    std::vector<std::wstring> arguments;
    int count = 0;
    LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!list) return arguments;
    for (int i = 1; i < count; ++i) arguments.emplace_back(list[i]);
    LocalFree(list);
    return arguments;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::vector<std::wstring> arguments = Arguments();
    if (arguments.empty()) {
        MessageBoxW(nullptr, kNoPurpose, kEntryCaption, MB_OK | MB_ICONERROR);
        return static_cast<int>(ExitCode::kRefused);
    }
    if (GetFileAttributesW(arguments[0].c_str()) == INVALID_FILE_ATTRIBUTES) {
        MessageBoxW(nullptr, (L"Unable to open file " + arguments[0]).c_str(), kEntryCaption, MB_OK | MB_ICONERROR);
        return static_cast<int>(ExitCode::kPackageUnreadable);
    }
    return static_cast<int>(ExitCode::kInstalled);
}
