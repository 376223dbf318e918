// A stand-in for a prerequisite's installer in the installer's tests:
//   TestPrereq.exe OUTPUT EVENT CODE
// writes its command line (UTF-8) to OUTPUT, waits until the named event is
// set (at most a minute), and exits with CODE.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 100;
    const wchar_t* commandLine = GetCommandLineW();
    char text[4096];
    const int length = WideCharToMultiByte(CP_UTF8, 0, commandLine, -1, text, sizeof text, nullptr, nullptr);
    HANDLE output = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE || length < 1) return 101;
    DWORD written = 0;
    WriteFile(output, text, static_cast<DWORD>(length - 1), &written, nullptr);
    CloseHandle(output);
    HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, argv[2]);
    if (event != nullptr) {
        WaitForSingleObject(event, 60000);
        CloseHandle(event);
    }
    return static_cast<int>(std::wcstol(argv[3], nullptr, 10));
}
