/*
 * Loads and saves the player's options as integers in a profile file, with window placement under
 * the "window" section and everything else under "settings". Load passes each member's current
 * value as the default, so a key missing from the file leaves that member as it was. Frame rate,
 * zoom, drive letter and deblock method are first read into a local and kept only when they fall
 * in range. Save writes each value back through WriteWindowKey and WriteSettingsKey, which only
 * choose the section, and stores booleans as 1 or 0.
 */
#include "player/PlayerSettings.h"

namespace ardeno {

namespace {

constexpr const char* kWindow = "window";
constexpr const char* kSettings = "settings";

int32_t ReadBoolAsInt(const ProfileFile& file, const char* key, bool current) {
    // The bool becomes 1 or 0 for the default; callers treat any nonzero value read as true.
    return file.ReadInt(kSettings, key, current ? 1 : 0);
}

bool IsDriveLetter(char c) {
    // Only ASCII letters pass; digits and punctuation are refused.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsZoom(int32_t zoom) {
    return zoom == 0 || zoom == 50 || zoom == 100 || zoom == 200;
}

}  // namespace

void PlayerSettings::Load(const ProfileFile& file) {
    nMainWinX = file.ReadInt(kWindow, "nMainWinX", nMainWinX);
    nMainWinY = file.ReadInt(kWindow, "nMainWinY", nMainWinY);
    nMainWinWidth = file.ReadInt(kWindow, "nMainWinWidth", nMainWinWidth);
    nMainWinHeight = file.ReadInt(kWindow, "nMainWinHeight", nMainWinHeight);

    // Values the rest of the player cannot use keep the ones already held.
    int32_t rate = file.ReadInt(kSettings, "nFrmRate", nFrmRate);
    // A rate outside 0 to 30 keeps the rate already held.
    if (rate >= 0 && rate <= 30) nFrmRate = rate;
    int32_t zoom = file.ReadInt(kSettings, "nZoom", nZoom);
    // Only 0, 50, 100 and 200 are accepted; any other value keeps the held zoom.
    if (IsZoom(zoom)) nZoom = zoom;
    nMotionThreshold = file.ReadInt(kSettings, "nMotionThreshold", nMotionThreshold);

    ShowDiags = file.ReadInt(kWindow, "ShowDiags", ShowDiags);
    bShowExpo = ReadBoolAsInt(file, "bShowExpo", bShowExpo) != 0;
    // A value in "settings" wins over the one in "window".
    ShowDiags = file.ReadInt(kSettings, "ShowDiags", ShowDiags);

    nInt1 = file.ReadInt(kSettings, "nInt1", nInt1);
    nInt2 = file.ReadInt(kSettings, "nInt2", nInt2);
    nInt3 = file.ReadInt(kSettings, "nInt3", nInt3);
    nAVIQuant = file.ReadInt(kSettings, "nAVIQuant", nAVIQuant);
    nFlicker = file.ReadInt(kSettings, "nFlicker", nFlicker);
    int32_t drive = file.ReadInt(kSettings, "cDrive", static_cast<uint8_t>(cDrive));
    // Only the low byte counts: a stored 0x143 gives 0x43, the letter C, which is kept, while a
    // non-letter byte leaves cDrive unchanged.
    char driveLetter = static_cast<char>(static_cast<uint8_t>(static_cast<uint32_t>(drive) & 0xFFu));
    if (IsDriveLetter(driveLetter)) cDrive = driveLetter;
    wCamMode = file.ReadInt(kSettings, "wCamMode", wCamMode);
    g_bEmbedTime = ReadBoolAsInt(file, "g_bEmbedTime", g_bEmbedTime) != 0;
    nResolution0 = file.ReadInt(kSettings, "nResolution0", nResolution0);
    nResolution1 = file.ReadInt(kSettings, "nResolution1", nResolution1);
    nResolution2 = file.ReadInt(kSettings, "nResolution2", nResolution2);
    nResolution3 = file.ReadInt(kSettings, "nResolution3", nResolution3);

    int32_t deblock = file.ReadInt(kSettings, "g_nDeblockMethod", g_nDeblockMethod);
    // A method outside 0 to 2 keeps the one already held.
    if (deblock >= 0 && deblock <= 2) g_nDeblockMethod = deblock;
    TestLanguage = file.ReadInt(kSettings, "TestLanguage", TestLanguage);
}

void PlayerSettings::Save(const ProfileFile& file) const {
    // Nothing is reported: a read-only location keeps the old file.
    WriteWindowKey(file, "nMainWinX", nMainWinX);
    WriteWindowKey(file, "nMainWinY", nMainWinY);
    WriteWindowKey(file, "nMainWinWidth", nMainWinWidth);
    WriteWindowKey(file, "nMainWinHeight", nMainWinHeight);

    WriteSettingsKey(file, "bShowExpo", bShowExpo ? 1 : 0);
    WriteSettingsKey(file, "bShowTimes", bShowTimes ? 1 : 0);
    WriteSettingsKey(file, "bDumpRTCData", bDumpRTCData ? 1 : 0);
    WriteSettingsKey(file, "nFrmRate", nFrmRate);
    WriteSettingsKey(file, "nZoom", nZoom);
    WriteSettingsKey(file, "nMotionThreshold", nMotionThreshold);
    WriteSettingsKey(file, "nInt1", nInt1);
    WriteSettingsKey(file, "nInt2", nInt2);
    WriteSettingsKey(file, "nInt3", nInt3);
    WriteSettingsKey(file, "nAVIQuant", nAVIQuant);
    WriteSettingsKey(file, "nFlicker", nFlicker);
    WriteSettingsKey(file, "nResolution0", nResolution0);
    WriteSettingsKey(file, "nResolution1", nResolution1);
    WriteSettingsKey(file, "nResolution2", nResolution2);
    WriteSettingsKey(file, "nResolution3", nResolution3);
    // The drive is written as an unsigned byte, so Load's low-byte mask reads the same letter
    // back.
    WriteSettingsKey(file, "cDrive", static_cast<uint8_t>(cDrive));
    WriteSettingsKey(file, "wCamMode", wCamMode);
    WriteSettingsKey(file, "g_bEmbedTime", g_bEmbedTime ? 1 : 0);
    WriteSettingsKey(file, "g_nDeblockMethod", g_nDeblockMethod);
}

bool PlayerSettings::WriteWindowKey(const ProfileFile& file, const char* key, int32_t value) {
    // Both helpers only choose the section; the key and value go to WriteInt unchanged.
    return file.WriteInt(kWindow, key, value);
}

bool PlayerSettings::WriteSettingsKey(const ProfileFile& file, const char* key, int32_t value) {
    return file.WriteInt(kSettings, key, value);
}

}  // namespace ardeno
