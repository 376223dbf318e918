// A self-registering library for the installer's tests. DllRegisterServer
// counts its calls in HKEY_CURRENT_USER "Software\ArdenoTests\RegLib",
// value "Calls", notes its own path in "Loaded", and returns the DWORD
// "Result" of that key (0 when there is none). TestRegLibNone.def leaves
// the routine out.
#include <windows.h>

namespace {

constexpr wchar_t kKey[] = L"Software\\ArdenoTests\\RegLib";
HMODULE g_module = nullptr;

DWORD ReadDword(HKEY key, const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return 0;
    return value;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_module = instance;
    return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return E_FAIL;
    const DWORD calls = ReadDword(key, L"Calls") + 1;
    const DWORD result = ReadDword(key, L"Result");
    RegSetValueExW(key, L"Calls", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&calls), sizeof calls);
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(g_module, path, MAX_PATH);
    RegSetValueExW(key, L"Loaded", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), (length + 1) * sizeof(wchar_t));
    RegCloseKey(key);
    return static_cast<HRESULT>(result);
}

// Exported by both, so TestRegLibNone is a library with exports but
// without the routine.
extern "C" int WINAPI TestRegLibVersion() {
    return 1;
}
