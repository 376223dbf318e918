#pragma once
#include <cstdint>

#include "platform/Profile.h"

namespace ardeno {

// The player's settings: the values every part of the player reads, their
// keys in the settings file beside the program, their defaults, the read
// order and the written order.
struct PlayerSettings {
    // "window"
    int32_t nMainWinX = -1;
    int32_t nMainWinY = -1;
    int32_t nMainWinWidth = -1;
    int32_t nMainWinHeight = -1;
    int32_t ShowDiags = 0;  // read from "window", then "settings"
    // "settings"
    int32_t nFrmRate = 0;
    int32_t nZoom = 100;
    int32_t nMotionThreshold = 50;
    bool bShowExpo = false;
    bool bShowTimes = false;
    bool bDumpRTCData = false;
    int32_t nInt1 = 1;
    int32_t nInt2 = 2;
    int32_t nInt3 = 5;
    int32_t nAVIQuant = 2;
    int32_t nFlicker = 0;
    char cDrive = 'C';
    int32_t wCamMode = 0;
    bool g_bEmbedTime = false;
    int32_t nResolution0 = 0;
    int32_t nResolution1 = 0;
    int32_t nResolution2 = 0;
    int32_t nResolution3 = 0;
    int32_t g_nDeblockMethod = 2;
    int32_t TestLanguage = 0;

    // Run-time only: true while settings are applied or a recording opens.
    bool loading = false;

    // Reads every key in the documented order (the default of each read is
    // the current value). Values outside their ranges keep their defaults.
    void Load(const ProfileFile& file);
    // Writes the keys in the written order with "%d".
    void Save(const ProfileFile& file) const;

    // The two small writers.
    static bool WriteWindowKey(const ProfileFile& file, const char* key, int32_t value);
    static bool WriteSettingsKey(const ProfileFile& file, const char* key, int32_t value);
};

}  // namespace ardeno
