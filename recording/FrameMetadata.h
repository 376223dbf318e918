#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/JpegSegmentSink.h"
#include "recording/LineSink.h"

namespace ardeno {

// Packed FAT/DOS date and time words: time = seconds/2 | minutes << 5 |
// hours << 11; date = day | month << 5 | (year - 1980) << 9.
struct DosDateTime {
    uint16_t date = 0;
    uint16_t time = 0;
};

// Hundredths of a second since 2004-01-01 00:00:00 camera time; 48 bits used.
using FrameTimestamp = uint64_t;

struct FrameDateTime {
    int32_t hundredths = 0;
    int32_t seconds = 0;
    int32_t minutes = 0;
    int32_t hours = 0;
    int32_t day = 0;
    int32_t month = 0;
    int32_t year = 0;
};

// The APP4 record as the camera writes it: 32 bytes, fields little-endian.
struct ExposureRecord {
    uint8_t bytes[32] = {};
    uint16_t Word(int offset) const { return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8); }
    uint16_t Expo() const { return Word(2); }
    uint16_t Lum() const { return Word(4); }
    uint16_t CamRdy() const { return Word(6); }
    uint16_t Vsyncs() const { return Word(8); }
    uint16_t Target() const { return Word(12); }
    uint16_t Flicker() const { return Word(18); }
    uint16_t Gain() const { return Word(22); }
    uint16_t PhysExp() const { return Word(26); }
};

// The 10-byte APP15 calendar record: seconds, minutes, hours, day, month,
// unused, year (16-bit little-endian), unused.
struct DateRecord {
    uint8_t bytes[10] = {};
};

// Camera data carried inside each frame, and the recording-level values built
// from it. One instance per program; the JPEG header walk hands it the
// camera's segments, the recording reader fills the recording-level values.
class FrameMetadata : public JpegSegmentSink {
public:
    // --- Program-run values (kept across recordings) ---
    bool showCaptureInterval = true;
    bool showElapsedTime = true;
    bool dateRecordSeen = false;
    DateRecord lastDateRecord;

    // --- Switches ---
    bool dumpRtcData = false;         // bDumpRTCData
    LineSink* diagnostics = nullptr;  // receives the raw clock dump lines

    // --- Per frame (cleared by every header walk) ---
    bool exposurePresent = false;
    ExposureRecord exposure;
    FrameTimestamp timestamp = 0;  // of the timestamp block or date record met last; 0 without
    bool eventFlagsPresent = false;
    uint8_t eventFlags = 0;  // the APP5 byte

    // --- Per recording (set when a recording opens) ---
    bool hasTimestamps = false;
    bool eventMode = false;
    std::vector<int32_t> eventFrameList;  // EventFrameList, ascending
    DosDateTime fileDateTime;             // last-write time of the open file

    // --- The frame shown ---
    FrameTimestamp currentTimestamp = 0;  // as reported by the last full decode
    FrameDateTime frameDateTime;

    // The header walk: APP4 exposure, APP5 event flags, APP15 date record
    // and COM (signature and timestamp block) are read, others ignored.
    void BeginHeaders() override;
    void OnSegment(const JpegSegment& segment) override;

    // Segment handlers. `payload` points at the
    // first payload byte and `payloadSize` is how many payload bytes the
    // segment's length claims AND the data holds (never more than the data).
    // `lengthLowByte` points at the low byte of the segment's length field;
    // `available` counts the bytes from there to the end of the data.
    void OnComment(const uint8_t* lengthLowByte, size_t available, const uint8_t* payload, size_t payloadSize,
                   FrameTimestamp* timestampOut);
    void OnExposure(const uint8_t* payload, size_t payloadSize);
    void OnDateRecord(const uint8_t* payload, size_t payloadSize, FrameTimestamp* timestampOut);

    // Date and time texts for the frame shown ("%d/%2.2d/%2.2d",
    // "%2.2d:%2.2d:%2.2d"); fills frameDateTime.
    void FormatFrameDateTime(int64_t elapsedSeconds, std::string& dateText, std::string& timeText);

    // Calendar helpers (epoch 2004-01-01, every year divisible by 4 a leap year).
    static bool TimestampToDateTime(FrameTimestamp timestamp, FrameDateTime& out);
    static FrameTimestamp DateRecordToTimestamp(const DateRecord& record);
};

}  // namespace ardeno
