/*
 * Reads the camera's data out of the JPEG segments that a frame's header walk reports, and turns
 * camera times into calendar dates. BeginHeaders clears the per-frame values before each walk.
 * OnSegment then routes APP4, APP5, APP15 and COM segments to handlers that fill the exposure
 * record, the event flags, the date record and the frame timestamp, and that may set the
 * recording's display options. Timestamps count hundredths of a second from 2004-01-01 on a
 * calendar where every fourth year is a leap year. FormatFrameDateTime builds the shown date from
 * the current timestamp, the last date record, or the file's DOS time plus the elapsed seconds.
 */
#include "recording/FrameMetadata.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace ardeno {

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kMaxTimestampDays = 35040;  // the camera clock's horizon
constexpr int kEpochYear = 2004;

// The camera's calendar: every year divisible by 4 is a leap year.
bool IsLeapYear(int year) {
    // There is no century rule, so 2100 has 366 days here.
    return year % 4 == 0;
}

int DaysInYear(int year) {
    return IsLeapYear(year) ? 366 : 365;
}

int DaysInMonth(int month, int year) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 31;  // damaged DOS dates still roll over
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool Contains(std::string_view text, std::string_view word) {
    return text.find(word) != std::string_view::npos;
}

}  // namespace

void FrameMetadata::BeginHeaders() {
    exposurePresent = false;
    timestamp = 0;
    eventFlagsPresent = false;
    eventFlags = 0;
}

// Both timestamp handlers write into `timestamp`. When a frame carries a date record and a
// timestamp block, the segment that comes later in the header decides the value.
void FrameMetadata::OnSegment(const JpegSegment& segment) {
    switch (segment.marker) {
        case 0xE4:
            OnExposure(segment.payload, segment.payloadSize);
            break;
        case 0xE5:
            if (segment.payloadSize >= 1) {
                eventFlagsPresent = true;
                eventFlags = segment.payload[0];
            }
            break;
        case 0xEF:
            OnDateRecord(segment.payload, segment.payloadSize, &timestamp);
            break;
        case 0xFE:
            OnComment(segment.lengthLowByte, segment.available, segment.payload, segment.payloadSize, &timestamp);
            break;
        default:
            break;
    }
}

void FrameMetadata::OnComment(const uint8_t* lengthLowByte, size_t available, const uint8_t* payload,
                              size_t payloadSize, FrameTimestamp* timestampOut) {
    // The signature is read as a C string starting at the length's low byte;
    // it ends at the first NUL or at the end of the data.
    if (lengthLowByte != nullptr && available > 0) {
        const void* nul = std::memchr(lengthLowByte, 0, available);
        size_t length = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - lengthLowByte) : available;
        std::string_view text(reinterpret_cast<const char*>(lengthLowByte), length);
        // The signature can only turn the elapsed-time display on. The capture interval is shown
        // unless a second marker word is also in the text. These are program-run values, so a
        // later recording without a signature keeps them.
        if (Contains(text, "Tavoke")) {
            showElapsedTime = true;
            showCaptureInterval = !Contains(text, "MAC");
        }
    }

    // A timestamp block needs the letter T and six bytes after it. Shorter COM payloads only had
    // their signature checked.
    if (payloadSize < 7 || payload[0] != 'T') return;
    // A signature whose text begins with the T of "Tavoke" is not a
    // timestamp block: its letters would read as a date decades away.
    if (Contains(std::string_view(reinterpret_cast<const char*>(payload), payloadSize), "Tavoke")) return;
    // The six bytes after the T form a 48-bit little-endian count of hundredths. For T 10 27 00 00
    // 00 00 (hex) the value is 0x2710 = 10000, which is 100 seconds after the epoch.
    FrameTimestamp value =
        static_cast<FrameTimestamp>(payload[1]) | static_cast<FrameTimestamp>(payload[2]) << 8 |
        static_cast<FrameTimestamp>(payload[3]) << 16 | static_cast<FrameTimestamp>(payload[4]) << 24 |
        static_cast<FrameTimestamp>(payload[5]) << 32 | static_cast<FrameTimestamp>(payload[6]) << 40;
    if (timestampOut) *timestampOut = value;

    // Raw clock dump: only a complete 32-byte block is shown.
    if (dumpRtcData && diagnostics && payloadSize >= 11 + 32 && std::memcmp(payload + 7, "RTCD", 4) == 0) {
        // The dump needs 43 payload bytes: the T, six timestamp bytes, the four-byte tag, then 32
        // bytes from offset 11, shown as two lines of 16.
        for (int line = 0; line < 2; ++line) {
            char text[16 * 3 + 1];
            // Two upper-case hex digits and a space per byte.
            for (int i = 0; i < 16; ++i) std::snprintf(text + i * 3, 4, "%02X ", payload[11 + line * 16 + i]);
            // Each snprintf writes three characters and a NUL, and the last NUL lands in the 49th
            // byte. The view takes only the 48 characters, trailing space included.
            diagnostics->AddLine(std::string_view(text, 16 * 3));
        }
    }
}

void FrameMetadata::OnExposure(const uint8_t* payload, size_t payloadSize) {
    // A payload shorter than the record leaves the remaining bytes zero, so the accessors read 0
    // for fields the segment did not carry.
    size_t count = payloadSize < sizeof(exposure.bytes) ? payloadSize : sizeof(exposure.bytes);
    std::memset(exposure.bytes, 0, sizeof(exposure.bytes));
    if (count > 0) std::memcpy(exposure.bytes, payload, count);
    exposurePresent = true;
}

void FrameMetadata::OnDateRecord(const uint8_t* payload, size_t payloadSize, FrameTimestamp* timestampOut) {
    constexpr size_t kRecordOffset = 33;
    // The record follows 33 payload bytes, so 43 bytes are needed, and bytes 31 and 32 must read
    // "ts".
    if (payloadSize < kRecordOffset + sizeof(DateRecord::bytes)) return;  // a cut record is not used
    if (payload[31] != 't' || payload[32] != 's') return;
    std::memcpy(lastDateRecord.bytes, payload + kRecordOffset, sizeof(lastDateRecord.bytes));
    // This flag and lastDateRecord are never cleared by BeginHeaders. Once any frame carried a
    // record, FormatFrameDateTime and FrameTiming treat later frames as timed.
    dateRecordSeen = true;
    if (timestampOut) *timestampOut = DateRecordToTimestamp(lastDateRecord);
}

bool FrameMetadata::TimestampToDateTime(FrameTimestamp timestamp, FrameDateTime& out) {
    // Example: 3,162,240,000 hundredths give 31,622,400 seconds, which is 366 days. The year loop
    // takes 2004's 366 days and leaves 0, so the result is 2005-01-01 00:00:00.
    int64_t seconds = static_cast<int64_t>(timestamp / 100);
    int64_t days = seconds / kSecondsPerDay;
    // Past the horizon, false is returned and `out` is left unchanged.
    if (days > kMaxTimestampDays) return false;

    FrameDateTime result;  // hundredths are dropped
    result.seconds = static_cast<int32_t>(seconds % 60);
    result.minutes = static_cast<int32_t>(seconds / 60 % 60);
    result.hours = static_cast<int32_t>(seconds / 3600 % 24);

    int year = kEpochYear;
    int remaining = static_cast<int>(days);
    while (remaining >= DaysInYear(year)) {
        remaining -= DaysInYear(year);
        ++year;
    }
    int month = 1;
    while (remaining >= DaysInMonth(month, year)) {
        remaining -= DaysInMonth(month, year);
        ++month;
    }
    result.year = year;
    result.month = month;
    result.day = remaining + 1;
    out = result;
    return true;
}

FrameTimestamp FrameMetadata::DateRecordToTimestamp(const DateRecord& record) {
    const uint8_t* b = record.bytes;
    // Bytes 5, 8 and 9 are not read. The year is a 16-bit little-endian word.
    int seconds = b[0], minutes = b[1], hours = b[2], day = b[3], month = b[4];
    int year = b[6] | b[7] << 8;
    // A date the calendar cannot place gives no timestamp.
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < kEpochYear) return 0;

    // Example: 2005-03-01 00:00:10 counts 366 days for 2004 plus 31 and 28 for January and
    // February 2005. That gives 425 days, 36,720,010 seconds and 3,672,001,000 hundredths.
    int64_t days = 0;
    for (int y = kEpochYear; y < year; ++y) days += DaysInYear(y);
    for (int m = 1; m < month; ++m) days += DaysInMonth(m, year);
    days += day - 1;
    int64_t total = seconds + 60 * minutes + 3600 * hours + kSecondsPerDay * days;
    return static_cast<FrameTimestamp>(total) * 100;
}

void FrameMetadata::FormatFrameDateTime(int64_t elapsedSeconds, std::string& dateText, std::string& timeText) {
    bool useFileTime = true;
    // Order of preference: the current timestamp when the recording has timestamps, else the last
    // date record copied field by field, else the file's last-write time moved on by
    // `elapsedSeconds`.
    if (hasTimestamps) {
        TimestampToDateTime(currentTimestamp, frameDateTime);  // on failure the previous date stays
        useFileTime = false;
    } else if (dateRecordSeen) {
        const uint8_t* b = lastDateRecord.bytes;
        frameDateTime.hundredths = 0;
        frameDateTime.seconds = b[0];
        frameDateTime.minutes = b[1];
        frameDateTime.hours = b[2];
        frameDateTime.day = b[3];
        frameDateTime.month = b[4];
        frameDateTime.year = b[6] | b[7] << 8;
        useFileTime = false;
    }
    // A month above 12, from a date record or from a date kept from before, falls back to the file
    // time.
    if (!useFileTime && frameDateTime.month > 12) useFileTime = true;

    if (useFileTime) {
        // Example: a time word of 20644 gives 4 x 2 = 8 seconds, minutes (20644 >> 5) & 63 = 5 and
        // hours 20644 >> 11 = 10, so the time is 10:05:08.
        int fileSeconds = (fileDateTime.time & 0x1F) * 2;
        int fileMinutes = (fileDateTime.time >> 5) & 0x3F;
        int fileHours = fileDateTime.time >> 11;
        int day = fileDateTime.date & 0x1F;
        int month = (fileDateTime.date >> 5) & 0x0F;
        int year = (fileDateTime.date >> 9) + 1980;

        // Keep the month walk short whatever the caller passes (200 years).
        constexpr int64_t kMaxElapsed = 200 * 366 * kSecondsPerDay;
        if (elapsedSeconds < 0) elapsedSeconds = 0;
        if (elapsedSeconds > kMaxElapsed) elapsedSeconds = kMaxElapsed;
        int64_t seconds = fileSeconds + 60 * fileMinutes + 3600 * fileHours + elapsedSeconds;
        int64_t days = seconds / kSecondsPerDay;
        seconds %= kSecondsPerDay;
        // Example: January 30, 2005 plus 3 days. Here left is 1, so days drops by 2 to 1 and the
        // walk moves to February 1. Then 1 <= 27 gives February 2.
        while (days > 0) {
            int64_t left = DaysInMonth(month, year) - day;  // days to the month's end
            // A damaged day past the month's end, such as 31 in February, makes left negative.
            // Clamping it to 0 moves the next day into the following month.
            if (left < 0) left = 0;
            if (days <= left) {
                day += static_cast<int>(days);
                break;
            }
            days -= left + 1;
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
        frameDateTime.hundredths = 0;
        frameDateTime.seconds = static_cast<int32_t>(seconds % 60);
        frameDateTime.minutes = static_cast<int32_t>(seconds / 60 % 60);
        // Hours need no modulo because seconds was reduced below one day above.
        frameDateTime.hours = static_cast<int32_t>(seconds / 3600);
        frameDateTime.day = day;
        frameDateTime.month = month;
        frameDateTime.year = year;
    }

    char text[48];
    // The month and day are zero-padded, as in 2005/02/02.
    std::snprintf(text, sizeof(text), "%d/%2.2d/%2.2d", frameDateTime.year, frameDateTime.month, frameDateTime.day);
    dateText = text;
    std::snprintf(text, sizeof(text), "%2.2d:%2.2d:%2.2d", frameDateTime.hours, frameDateTime.minutes,
                  frameDateTime.seconds);
    timeText = text;
}

}  // namespace ardeno
