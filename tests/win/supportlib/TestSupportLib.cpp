// A support library for the installer's tests. Its behaviour comes from
// "TestSupportLib.ini" beside it, section [Support]; each call is appended
// with its arguments to "calls.log" beside it.
//   Allow=0             AllowInstallation returns 0 (else -1)
//   SystemFolders=TEXT  GetSystemFolders writes TEXT
//   InstallFolders=TEXT GetInstallFolders writes TEXT
//   FillNoNul=1         GetInstallFolders fills the whole buffer, no NUL
//   Component.NAME=M,S  GetComponentSelection sets the two flags to M and S
//   Throw=ROUTINE       ROUTINE throws a C++ exception
//   Raise=ROUTINE       ROUTINE raises a system exception 0xE0424242
//   Fault=ROUTINE       ROUTINE writes through a null pointer
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

HMODULE g_module = nullptr;

std::string Beside(const char* name) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(g_module, path, MAX_PATH);
    std::string folder(path);
    folder.erase(folder.find_last_of('\\') + 1);
    return folder + name;
}

std::string Setting(const std::string& key) {
    static char value[40000];
    value[0] = '\0';
    GetPrivateProfileStringA("Support", key.c_str(), "", value, sizeof value, Beside("TestSupportLib.ini").c_str());
    return value;
}

void Record(const std::string& line) {
    FILE* file = std::fopen(Beside("calls.log").c_str(), "ab");
    if (file == nullptr) return;
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
}

void MaybeFail(const char* routine) {
    if (Setting("Throw") == routine) throw std::runtime_error(std::string(routine) + " failed on purpose");
    if (Setting("Raise") == routine) RaiseException(0xE0424242, 0, 0, nullptr);
    if (Setting("Fault") == routine) *static_cast<volatile int*>(nullptr) = 1;
}

bool AllZero(const char* buffer, int32_t size) {
    for (int32_t i = 0; i < size; ++i)
        if (buffer[i] != 0) return false;
    return true;
}

void Folders(const char* routine, const char* key, char* buffer, int32_t size) {
    char line[160];
    std::snprintf(line, sizeof line, "%s size=%d zeroed=%d", routine, static_cast<int>(size),
                  AllZero(buffer, size) ? 1 : 0);
    Record(line);
    MaybeFail(routine);
    if (std::strcmp(key, "InstallFolders") == 0 && Setting("FillNoNul") == "1") {
        std::memset(buffer, 'x', static_cast<size_t>(size));
        return;
    }
    const std::string text = Setting(key);
    std::memcpy(buffer, text.data(), text.size() < static_cast<size_t>(size) ? text.size() : size - 1);
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_module = instance;
    return TRUE;
}

int32_t WINAPI AllowInstallation(HWND window) {
    char line[80];
    std::snprintf(line, sizeof line, "AllowInstallation window=%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
    Record(line);
    MaybeFail("AllowInstallation");
    return Setting("Allow") == "0" ? 0 : -1;
}

void WINAPI GetSystemFolders(char* buffer, int32_t size) {
    Folders("GetSystemFolders", "SystemFolders", buffer, size);
}

void WINAPI GetInstallFolders(char* buffer, int32_t size) {
    Folders("GetInstallFolders", "InstallFolders", buffer, size);
}

void WINAPI GetComponentSelection(const char* name, int32_t* userMayChange, int32_t* selected,
                                  int32_t previouslyInstalled) {
    Record("GetComponentSelection name=" + std::string(name) + " mayChange=" + std::to_string(*userMayChange) +
           " selected=" + std::to_string(*selected) + " previous=" + std::to_string(previouslyInstalled));
    // Written before a failure: the caller must not take them.
    *userMayChange = 12345;
    *selected = 12345;
    MaybeFail("GetComponentSelection");
    const std::string flags = Setting("Component." + std::string(name));
    int mayChange = -1, isSelected = 0;
    if (std::sscanf(flags.c_str(), "%d,%d", &mayChange, &isSelected) != 2) {
        mayChange = -1;
        isSelected = 0;
    }
    *userMayChange = mayChange;
    *selected = isSelected;
}

void WINAPI FinishVantlement(const char* logPath) {
    Record("FinishVantlement path=" + std::string(logPath));
    MaybeFail("FinishVantlement");
}

}  // extern "C"
