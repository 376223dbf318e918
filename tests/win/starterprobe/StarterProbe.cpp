// Stands in for installer.exe inside a test starter: writes its command line
// and its own path (UTF-16, one a line) to the file named by
// ARDENO_STARTER_PROBE_OUT and ends with the code in ARDENO_STARTER_PROBE_EXIT.
#include <windows.h>

#include <cwchar>
#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    wchar_t out[MAX_PATH] = {}, code[32] = {}, self[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"ARDENO_STARTER_PROBE_OUT", out, MAX_PATH)) return 99;
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring text = std::wstring(GetCommandLineW()) + L"\n" + self + L"\n";
    HANDLE file = CreateFileW(out, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 98;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
    if (!GetEnvironmentVariableW(L"ARDENO_STARTER_PROBE_EXIT", code, 32)) return 0;
    return static_cast<int>(std::wcstoul(code, nullptr, 10));
}
