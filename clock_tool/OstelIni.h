#pragma once
// The clock tool's ini file: where it lives and the values kept in it.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Profile.h"

namespace ardeno {

// The clock tool's values kept in its ini file.
struct ClockToolSettings {
    int32_t x = -1;  // -1: the designed position
    int32_t y = -1;
    int32_t cDrive = 'C';
    int32_t nInterval = 3600;  // seconds; 65535 means 24 hours
    int32_t nLightCutOff = 100;
    int32_t nFlicker = 0;  // 0, 833 or 1000

    void Load(const ProfileFile& file);
    void Save(const ProfileFile& file) const;
};

// The ini file: the program's name with ".ini", in the current directory
// when it can be opened there, else beside the program. `canOpen` tells
// whether a file can be opened for reading.
std::wstring ChooseIniPath(const std::wstring& programPath, const std::wstring& currentDirectory,
                           const std::function<bool(const std::wstring&)>& canOpen);
// The same for this process, as a UTF-8 path (Windows).
std::string LocateIniFile();

}  // namespace ardeno
