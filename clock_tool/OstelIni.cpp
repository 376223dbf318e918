/*
 * Reads and writes the clock tool's six values through a ProfileFile, and picks the ini file's
 * path from the program's name. Load's defaults match the struct's own initial values.
 */
#include "clock_tool/OstelIni.h"

namespace ardeno {

void ClockToolSettings::Load(const ProfileFile& file) {
    x = file.ReadInt("window", "x", -1);
    y = file.ReadInt("window", "y", -1);
    // The drive letter is kept as its character code.
    cDrive = file.ReadInt("settings", "cDrive", 'C');
    nInterval = file.ReadInt("settings", "nInterval", 3600);
    nLightCutOff = file.ReadInt("settings", "nLightCutOff", 100);
    nFlicker = file.ReadInt("settings", "nFlicker", 0);
}

void ClockToolSettings::Save(const ProfileFile& file) const {
    file.WriteInt("window", "x", x);
    file.WriteInt("window", "y", y);
    file.WriteInt("settings", "cDrive", cDrive);
    file.WriteInt("settings", "nInterval", nInterval);
    file.WriteInt("settings", "nLightCutOff", nLightCutOff);
    file.WriteInt("settings", "nFlicker", nFlicker);
}

std::wstring ChooseIniPath(const std::wstring& programPath, const std::wstring& currentDirectory,
                           const std::function<bool(const std::wstring&)>& canOpen) {
    // Example: program C:\Apps\tool.exe and current directory D:\work give D:\work\tool.ini when
    // canOpen accepts it, else C:\Apps\tool.ini.
    const size_t slash = programPath.find_last_of(L"\\/");
    const std::wstring directory = slash == std::wstring::npos ? std::wstring() : programPath.substr(0, slash + 1);
    std::wstring name = slash == std::wstring::npos ? programPath : programPath.substr(slash + 1);
    const size_t dot = name.find_last_of(L'.');
    // Only the last extension is cut; a name without a dot just gains .ini.
    if (dot != std::wstring::npos) name.resize(dot);
    name += L".ini";

    if (!currentDirectory.empty()) {
        std::wstring here = currentDirectory;
        if (here.back() != L'\\' && here.back() != L'/') here += L'\\';
        here += name;
        if (canOpen(here)) return here;
    }
    // With no slash in programPath the directory is empty, so the bare name comes back.
    return directory + name;
}

}  // namespace ardeno
