#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ardeno {

// The two programs that write the camera's settings file; they differ in
// the fixed image, the folder, the file name's letter case and record 42.
enum class CameraSettingsWriter { kPlayer, kClockTool };

// Local date and time as the camera's clock should be set.
struct CameraClock {
    int32_t year = 2004, month = 1, day = 1, hours = 0, minutes = 0, seconds = 0;
};

// The values a writer patches into its fixed image.
struct CameraSettingsFields {
    uint16_t words[8] = {};        // record 40; start from DefaultWords(writer)
    CameraClock clock;             // record 41
    bool writeResolution = false;  // record 42 (player only)
    uint8_t resolution[4] = {};
};

// Sizes of the records with their headers.
constexpr size_t kSettingsRecordSize = 21;
constexpr size_t kClockRecordSize = 9;
constexpr size_t kResolutionRecordSize = 9;

// 24 hours: the interval in seconds, and the word that stands for it (word
// 0 of the clock tool, word 2 of the player).
constexpr int32_t kDaySeconds = 86400;
constexpr uint16_t kDayIntervalWord = 0xFFFF;

// Banding filter values of word 4.
constexpr uint16_t kBandingNone = 0;
constexpr uint16_t kBanding60Hz = 833;
constexpr uint16_t kBanding50Hz = 1000;

// The clock tool's low-light cut-off settings: option ON and OFF.
constexpr int32_t kCutOffLowLightOn = 0;
constexpr int32_t kCutOffLowLightOff = 50;

// FAT/DOS words: hours*2048 + minutes*32 + seconds/2; (year-1980)*512 + month*32 + day.
uint16_t DosTimeWord(const CameraClock& clock);
uint16_t DosDateWord(const CameraClock& clock);

// The clock moved on by `seconds` (may be negative), across days, months and years.
CameraClock AddSeconds(const CameraClock& clock, int64_t seconds);

// The initial eight words of record 40 for each writer.
std::array<uint16_t, 8> DefaultWords(CameraSettingsWriter writer);
// Fields holding the writer's initial words and nothing else.
CameraSettingsFields DefaultFields(CameraSettingsWriter writer);

// hours*3600 + minutes*60 + seconds.
int32_t IntervalSeconds(int32_t hours, int32_t minutes, int32_t seconds);
// Player, words 0..2: the interval of a switch position; exactly 24 hours is
// stored as kDayIntervalWord in the third position only.
uint16_t PlayerIntervalWord(int32_t seconds, bool thirdPosition);
// Player, word 7: bit 0 looping and bit 1 exposure lock of wCamMode.
uint16_t PlayerOptionsWord(int32_t camMode);
// Clock tool, word 0: 24 hours is stored as kDayIntervalWord whatever the
// minutes and seconds.
uint16_t ClockToolIntervalWord(int32_t hours, int32_t minutes, int32_t seconds);
// Clock tool, word 2: max(0, (cutOff - 50) * 82 + 4096).
uint16_t ClockToolCutOffWord(int32_t cutOff);

// The file's bytes: record 40 (21 bytes), record 41 (9), record 42 (9) when asked (player only).
std::vector<uint8_t> BuildCameraSettingsImage(CameraSettingsWriter writer, const CameraSettingsFields& fields);

// Writes "X:\DCIM\100tavok\REGISTRY.LDR" (player) or "X:\DCIM\100ZPX\registry.ldr"
// (clock tool) on drive `driveLetter`, creating the two folders once when
// the file cannot be opened. True only when every byte was written and the
// file closed.
bool WriteCameraSettingsFile(char driveLetter, CameraSettingsWriter writer, const CameraSettingsFields& fields);

}  // namespace ardeno
