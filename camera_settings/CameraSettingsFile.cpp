/*
 * Builds and writes the byte image of a camera settings file: a settings record of eight
 * little-endian words, a clock record holding FAT-style time and date words, and, for the player
 * only, an optional resolution record. Each record opens with the two marker bytes, a 16-bit
 * payload length and a record id. Helpers turn intervals, options and cut-offs into the words each
 * writer stores. The calendar routines move a CameraClock by any number of seconds by going
 * through a day count.
 */
#include "camera_settings/CameraSettingsFile.h"

#include <string>

#include "platform/FileSystem.h"

namespace ardeno {

namespace {

constexpr uint8_t kMarker0 = 0xB6;
constexpr uint8_t kMarker1 = 0xC3;
// The record ids are 40, 41 and 42 in decimal, the numbers the header uses.
constexpr uint8_t kSettingsRecord = 0x28;
constexpr uint8_t kClockRecord = 0x29;
constexpr uint8_t kResolutionRecord = 0x2A;

// Low byte first, so 0x1234 is stored as 0x34 then 0x12.
void PutWord(std::vector<uint8_t>& out, uint16_t word) {
    out.push_back(static_cast<uint8_t>(word & 0xFF));
    out.push_back(static_cast<uint8_t>(word >> 8));
}

// The length counts only the payload, so record 40 is 5 header bytes plus 16, which gives the 21
// of kSettingsRecordSize.
void PutHeader(std::vector<uint8_t>& out, uint16_t length, uint8_t id) {
    out.push_back(kMarker0);
    out.push_back(kMarker1);
    PutWord(out, length);
    out.push_back(id);
}

// Saturates instead of truncating: 70000 gives 0xFFFF and -5 gives 0.
uint16_t ClampWord(int64_t value) {
    if (value < 0) return 0;
    if (value > 0xFFFF) return 0xFFFF;
    return static_cast<uint16_t>(value);
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years are counted from March so that the leap day falls at the end of a year, which moves
    // January and February into the previous year. Traced for 1970-01-01: y=1969, era=4, yoe=369,
    // doy=306, doe=135080, and 584388+135080-719468 = 0.
    y -= m <= 2;
    // Floors the division for negative years so the era is right before year 0.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil. Adding 719468 moves day 0 to 0000-03-01, so each 146097-day era of 400
// years starts in March.
void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // Takes out the era's leap days to get the year within the era, 0..399.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y = yoe + era * 400 + (m <= 2);
}

// Rounds toward negative infinity. FloorDiv(-1, 86400) is -1, so one second before midnight lands
// in the previous day with 86399 seconds left.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

// Seconds are halved, so odd seconds are lost. For 13:45:31 the word is 13*2048 + 45*32 + 15 =
// 28079.
uint16_t DosTimeWord(const CameraClock& clock) {
    uint32_t word = static_cast<uint32_t>(clock.hours) * 2048u + static_cast<uint32_t>(clock.minutes) * 32u +
                    static_cast<uint32_t>(clock.seconds) / 2u;
    return static_cast<uint16_t>(word);
}

// For 2004-01-01 the word is 24*512 + 1*32 + 1 = 12321.
uint16_t DosDateWord(const CameraClock& clock) {
    uint32_t word = static_cast<uint32_t>(clock.year - 1980) * 512u + static_cast<uint32_t>(clock.month) * 32u +
                    static_cast<uint32_t>(clock.day);
    return static_cast<uint16_t>(word);
}

// Converts to seconds since 1970, adds, then splits the sum back. 2004-12-31 23:59:30 plus 45
// gives 2005-01-01 00:00:15. Hours, minutes or seconds out of range come out normalised by the
// same arithmetic.
CameraClock AddSeconds(const CameraClock& clock, int64_t seconds) {
    int64_t days = DaysFromCivil(clock.year, clock.month, clock.day);
    int64_t total = days * 86400 + int64_t{clock.hours} * 3600 + int64_t{clock.minutes} * 60 + clock.seconds + seconds;
    int64_t newDays = FloorDiv(total, 86400);
    int64_t inDay = total - newDays * 86400;
    int64_t y, m, d;
    CivilFromDays(newDays, y, m, d);
    CameraClock out;
    out.year = static_cast<int32_t>(y);
    out.month = static_cast<int32_t>(m);
    out.day = static_cast<int32_t>(d);
    out.hours = static_cast<int32_t>(inDay / 3600);
    out.minutes = static_cast<int32_t>(inDay / 60 % 60);
    out.seconds = static_cast<int32_t>(inDay % 60);
    return out;
}

std::array<uint16_t, 8> DefaultWords(CameraSettingsWriter writer) {
    if (writer == CameraSettingsWriter::kPlayer) return {1, 2, 3, 180, 0, 60, 2, 0};
    return {1, 32766, 32767, 180, 0, 60, 2, 0};
}

CameraSettingsFields DefaultFields(CameraSettingsWriter writer) {
    CameraSettingsFields fields;
    std::array<uint16_t, 8> words = DefaultWords(writer);
    // Copied element by element because fields.words is a plain array.
    for (size_t i = 0; i < words.size(); ++i) fields.words[i] = words[i];
    return fields;
}

int32_t IntervalSeconds(int32_t hours, int32_t minutes, int32_t seconds) {
    return hours * 3600 + minutes * 60 + seconds;
}

uint16_t PlayerIntervalWord(int32_t seconds, bool thirdPosition) {
    if (thirdPosition && seconds == kDaySeconds) return kDayIntervalWord;
    // An interval the word cannot hold stays at its top; wrapping would hand
    // the camera a short interval nobody chose.
    return ClampWord(seconds);
}

// Keeps only bits 0 and 1; every other mode bit is dropped.
uint16_t PlayerOptionsWord(int32_t camMode) {
    return static_cast<uint16_t>(static_cast<uint32_t>(camMode) & 3u);
}

uint16_t ClockToolIntervalWord(int32_t hours, int32_t minutes, int32_t seconds) {
    // Only the hours are tested, so 24 hours with any minutes or seconds still gives
    // kDayIntervalWord.
    if (hours == kDaySeconds / 3600) return kDayIntervalWord;
    return static_cast<uint16_t>(static_cast<uint32_t>(IntervalSeconds(hours, minutes, seconds)));
}

uint16_t ClockToolCutOffWord(int32_t cutOff) {
    // Linear in the cut-off: 50 gives 4096 and each step is 82. kCutOffLowLightOn (0) gives -4,
    // which clamps to 0, and 60 gives 4916.
    return ClampWord((int64_t{cutOff} - 50) * 82 + 4096);
}

std::vector<uint8_t> BuildCameraSettingsImage(CameraSettingsWriter writer, const CameraSettingsFields& fields) {
    std::vector<uint8_t> out;
    // Reserves room for all three records, even when record 42 is left out.
    out.reserve(kSettingsRecordSize + kClockRecordSize + kResolutionRecordSize);
    PutHeader(out, 16, kSettingsRecord);
    for (uint16_t word : fields.words) PutWord(out, word);
    PutHeader(out, 4, kClockRecord);
    PutWord(out, DosTimeWord(fields.clock));
    PutWord(out, DosDateWord(fields.clock));
    // Record 42 is added only for the player with writeResolution set. The clock tool never writes
    // it, whatever writeResolution holds.
    if (writer == CameraSettingsWriter::kPlayer && fields.writeResolution) {
        PutHeader(out, 4, kResolutionRecord);
        // The four resolution bytes go out as they are, with no word ordering.
        for (uint8_t value : fields.resolution) out.push_back(value);
    }
    return out;
}

bool WriteCameraSettingsFile(char driveLetter, CameraSettingsWriter writer, const CameraSettingsFields& fields) {
    // An empty root means the drive letter gave no usable path, so nothing is written.
    std::string root = DriveRootPath(driveLetter);
    if (root.empty()) return false;
    const bool player = writer == CameraSettingsWriter::kPlayer;
    std::string dcim = NativePath(root + "DCIM");
    std::string folder = NativePath(root + (player ? "DCIM\\100tavok" : "DCIM\\100ZPX"));
    std::string file = NativePath(root + (player ? "DCIM\\100tavok\\REGISTRY.LDR" : "DCIM\\100ZPX\\registry.ldr"));
    std::vector<uint8_t> image = BuildCameraSettingsImage(writer, fields);

    // The first try assumes the folders exist. Only kNotOpened leads to creating them and trying
    // one more time; any other outcome is returned as it is.
    WriteOutcome outcome = WriteNewFile(file, image.data(), image.size());
    if (outcome == WriteOutcome::kNotOpened) {
        // The DCIM folder may already be there; only the camera folder decides.
        CreateFolder(dcim);
        if (!CreateFolder(folder)) return false;
        outcome = WriteNewFile(file, image.data(), image.size());
    }
    return outcome == WriteOutcome::kWritten;
}

}  // namespace ardeno
