// A library the uninstaller test registers by hand: its unregistration
// routine removes the value that stands for its registration.
#include <windows.h>

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer() {
    const LONG status = RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\ArdenoUninstallTest\\Server", L"Registered");
    return status == ERROR_SUCCESS ? S_OK : E_FAIL;
}
