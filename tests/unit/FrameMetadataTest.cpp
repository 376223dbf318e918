/*
 * Checks FrameMetadata's calendar conversions, its parsing of the camera's comment, exposure and
 * date segments, and how FormatFrameDateTime chooses among timestamp, date record and file time.
 * Helpers build each segment payload byte by byte, in the layouts the camera writes, and feed them
 * to the On* methods. Timestamps count hundredths of a second from 2004/01/01 00:00:00, where 0
 * converts to. Most tests reuse one FrameMetadata across several calls, so results depend on the
 * state the earlier calls left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording/FrameMetadata.h"

using namespace ardeno;

namespace {

// One day in hundredths: 8,640,000.
constexpr FrameTimestamp kDay = 100ull * 86400;

// Collects diagnostic lines so tests can count and inspect them.
struct VectorSink : LineSink {
    std::vector<std::string> lines;
    void AddLine(std::string_view line) override { lines.emplace_back(line); }
};

// FAT packing: day in bits 0-4, month in bits 5-8, years since 1980 from bit 9. Time stores
// seconds halved, so 30 s is stored as 15 and an odd second loses one.
DosDateTime MakeDos(int year, int month, int day, int hours, int minutes, int seconds) {
    DosDateTime d;
    d.date = static_cast<uint16_t>(day | month << 5 | (year - 1980) << 9);
    d.time = static_cast<uint16_t>(seconds / 2 | minutes << 5 | hours << 11);
    return d;
}

// Record layout: seconds, minutes, hour, day, month at 0 to 4, and the year little-endian at 6 and
// 7. Byte 5 and bytes 8 and 9 are not set here.
DateRecord MakeDateRecord(int year, int month, int day, int hours, int minutes, int seconds) {
    DateRecord r;
    r.bytes[0] = static_cast<uint8_t>(seconds);
    r.bytes[1] = static_cast<uint8_t>(minutes);
    r.bytes[2] = static_cast<uint8_t>(hours);
    r.bytes[3] = static_cast<uint8_t>(day);
    r.bytes[4] = static_cast<uint8_t>(month);
    r.bytes[6] = static_cast<uint8_t>(year & 0xFF);
    r.bytes[7] = static_cast<uint8_t>(year >> 8);
    return r;
}

// APP15 payload as the camera writes it: "ts" at 31, the record at 33.
std::vector<uint8_t> DatePayload(const DateRecord& r) {
    // 43 bytes is the 33 bytes before the record plus the 10-byte record.
    std::vector<uint8_t> p(43, 0);
    p[31] = 't';
    p[32] = 's';
    std::copy(r.bytes, r.bytes + 10, p.begin() + 33);
    return p;
}

// COM segment from the length field on: length (2 bytes), then the payload.
std::vector<uint8_t> CommentSegment(const std::vector<uint8_t>& payload) {
    // The big-endian length counts its own two bytes, so a 10-byte payload gives length 12.
    std::vector<uint8_t> s;
    const size_t length = payload.size() + 2;
    s.push_back(static_cast<uint8_t>(length >> 8));
    s.push_back(static_cast<uint8_t>(length & 0xFF));
    s.insert(s.end(), payload.begin(), payload.end());
    return s;
}

// Passes two views that both end at the segment end: the first starts one byte in, at the length's
// low byte, and the second starts at the payload.
void OnCommentSegment(FrameMetadata& m, const std::vector<uint8_t>& segment, FrameTimestamp* timestamp) {
    m.OnComment(segment.data() + 1, segment.size() - 1, segment.data() + 2, segment.size() - 2, timestamp);
}

// A 'T' tag, the timestamp in 6 little-endian bytes, and optionally the "RTCD" tag with 32 raw
// bytes 0xA0 to 0xBF.
std::vector<uint8_t> TimestampPayload(FrameTimestamp ts, bool rtcd) {
    std::vector<uint8_t> p = {'T'};
    for (int i = 0; i < 6; ++i) p.push_back(static_cast<uint8_t>(ts >> (8 * i)));
    if (rtcd) {
        p.insert(p.end(), {'R', 'T', 'C', 'D'});
        for (int i = 0; i < 32; ++i) p.push_back(static_cast<uint8_t>(0xA0 + i));
    }
    return p;
}

// Formats the date and time as one string for comparison; hundredths are not shown.
std::string Date(const FrameDateTime& d) {
    char text[64];
    std::snprintf(text, sizeof(text), "%d/%02d/%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hours, d.minutes,
                  d.seconds);
    return text;
}

}  // namespace

TEST(FrameMetadataCalendar, LeapYearsAndBoundaries) {
    FrameDateTime d;
    // Timestamp 0 is the start of the calendar.
    ASSERT_TRUE(FrameMetadata::TimestampToDateTime(0, d));
    EXPECT_EQ(Date(d), "2004/01/01 00:00:00");
    ASSERT_TRUE(FrameMetadata::TimestampToDateTime(kDay * 366, d));
    EXPECT_EQ(Date(d), "2005/01/01 00:00:00");
    ASSERT_TRUE(FrameMetadata::TimestampToDateTime(kDay * 365, d));
    EXPECT_EQ(Date(d), "2004/12/31 00:00:00");
    // Day 59 counts 31 January days and 28 February days, so it lands on February 29.
    ASSERT_TRUE(FrameMetadata::TimestampToDateTime(kDay * 59, d));  // 2004 is a leap year
    EXPECT_EQ(Date(d), "2004/02/29 00:00:00");
    // 2005-03-01 12:34:56.78: 366 + 31 + 28 days later.
    ASSERT_TRUE(FrameMetadata::TimestampToDateTime(kDay * (366 + 59) + (12 * 3600 + 34 * 60 + 56) * 100 + 78, d));
    EXPECT_EQ(Date(d), "2005/03/01 12:34:56");
    // 2100 is a leap year for the camera (every fourth year).
    ASSERT_TRUE(FrameMetadata::TimestampToDateTime(kDay * 35040, d));
    FrameDateTime before = d;
    EXPECT_FALSE(FrameMetadata::TimestampToDateTime(kDay * 35041, d));
    EXPECT_EQ(Date(d), Date(before));  // a failed conversion keeps the previous date
}

TEST(FrameMetadataCalendar, DateRecordRoundTrip) {
    const int dates[][6] = {{2004, 1, 1, 0, 0, 0},   {2004, 2, 29, 23, 59, 59}, {2004, 12, 31, 1, 2, 3},
                            {2005, 3, 1, 12, 0, 0},  {2008, 2, 29, 6, 7, 8},    {2037, 11, 30, 18, 45, 1},
                            {2099, 1, 1, 23, 59, 58}};
    for (const auto& t : dates) {
        const FrameTimestamp ts =
            FrameMetadata::DateRecordToTimestamp(MakeDateRecord(t[0], t[1], t[2], t[3], t[4], t[5]));
        FrameDateTime d;
        ASSERT_TRUE(FrameMetadata::TimestampToDateTime(ts, d));
        EXPECT_EQ(d.year, t[0]);
        EXPECT_EQ(d.month, t[1]);
        EXPECT_EQ(d.day, t[2]);
        EXPECT_EQ(d.hours, t[3]);
        EXPECT_EQ(d.minutes, t[4]);
        EXPECT_EQ(d.seconds, t[5]);
    }
    // 2005-01-01 lies exactly one leap year of 366 days after the calendar start.
    EXPECT_EQ(FrameMetadata::DateRecordToTimestamp(MakeDateRecord(2005, 1, 1, 0, 0, 0)), kDay * 366);
    // Dates the calendar cannot place give no timestamp.
    EXPECT_EQ(FrameMetadata::DateRecordToTimestamp(MakeDateRecord(2009, 13, 1, 0, 0, 0)), 0u);
    // Month 0 and day 0 are rejected the same way as month 13.
    EXPECT_EQ(FrameMetadata::DateRecordToTimestamp(MakeDateRecord(2009, 0, 1, 0, 0, 0)), 0u);
    EXPECT_EQ(FrameMetadata::DateRecordToTimestamp(MakeDateRecord(2009, 5, 0, 0, 0, 0)), 0u);
}

TEST(FrameMetadataSegments, CommentSignatureSetsRecordingModeFlags) {
    FrameMetadata m;
    // Both flags are cleared first, so the test proves the signature sets them.
    m.showCaptureInterval = false;
    m.showElapsedTime = false;
    const std::string text = "Tavoke camera";
    // The signature prefix alone sets both flags.
    OnCommentSegment(m, CommentSegment({text.begin(), text.end()}), nullptr);
    EXPECT_TRUE(m.showElapsedTime);
    EXPECT_TRUE(m.showCaptureInterval);

    const std::string mac = "Tavoke MAC";
    // "MAC" after the prefix clears the capture-interval flag but keeps the elapsed-time flag.
    OnCommentSegment(m, CommentSegment({mac.begin(), mac.end()}), nullptr);
    EXPECT_TRUE(m.showElapsedTime);
    EXPECT_FALSE(m.showCaptureInterval);

    // "MAC" alone, or after the string's terminating NUL, changes nothing.
    const std::string other = "MAC only";
    OnCommentSegment(m, CommentSegment({other.begin(), other.end()}), nullptr);
    EXPECT_FALSE(m.showCaptureInterval);
    std::vector<uint8_t> cut = {'T', 'a', 'v', 'o', 'k', 'e', 0, 'M', 'A', 'C'};
    OnCommentSegment(m, CommentSegment(cut), nullptr);
    // The NUL ends the string before "MAC", so only the prefix counts and the capture-interval
    // flag is set again.
    EXPECT_TRUE(m.showCaptureInterval);
}

TEST(FrameMetadataSegments, SignatureAfterTheTimestampKeepsTheTimestamp) {
    FrameMetadata m;
    FrameTimestamp ts = 0;
    // The timestamp is stored first; the signature comment that follows has no 'T' tag and leaves
    // it alone.
    OnCommentSegment(m, CommentSegment(TimestampPayload(0x1234567, false)), &ts);
    const std::string text = "Tavoke ZPX";
    OnCommentSegment(m, CommentSegment({text.begin(), text.end()}), &ts);
    EXPECT_EQ(ts, 0x1234567u);
    EXPECT_TRUE(m.showCaptureInterval);
}

TEST(FrameMetadataSegments, SignatureIsBoundedByTheData) {
    FrameMetadata m;
    m.showElapsedTime = false;
    // No NUL anywhere: the search stops at the end of what it was given.
    std::vector<uint8_t> bytes = {0, 10, 'x', 'T', 'a', 'v', 'o', 'k', 'e'};
    // The payload view holds only five bytes, "xTavo", which is too short to contain the whole
    // prefix.
    m.OnComment(bytes.data() + 1, 6, bytes.data() + 2, 5, nullptr);  // sees "\nxTavo"
    EXPECT_FALSE(m.showElapsedTime);
    // The full view reaches the last prefix byte, so the signature is found.
    m.OnComment(bytes.data() + 1, bytes.size() - 1, bytes.data() + 2, bytes.size() - 2, nullptr);
    EXPECT_TRUE(m.showElapsedTime);
}

TEST(FrameMetadataSegments, TimestampBlockAndRawClockDump) {
    FrameMetadata m;
    VectorSink sink;
    m.diagnostics = &sink;
    FrameTimestamp ts = 0;
    const FrameTimestamp value = 0x123456789ABCull;
    // The tag and raw bytes are present, but nothing is dumped while dumpRtcData is false.
    OnCommentSegment(m, CommentSegment(TimestampPayload(value, true)), &ts);
    EXPECT_EQ(ts, value);
    EXPECT_TRUE(sink.lines.empty());  // dump option off

    m.dumpRtcData = true;
    OnCommentSegment(m, CommentSegment(TimestampPayload(value, true)), &ts);
    ASSERT_EQ(sink.lines.size(), 2u);
    // The 32 raw bytes are dumped as two lines of 16, each byte written as two hex digits and a
    // space, giving 48 characters.
    EXPECT_EQ(sink.lines[0].size(), 48u);
    EXPECT_EQ(sink.lines[1].size(), 48u);
    EXPECT_EQ(sink.lines[0].substr(0, 9), "A0 A1 A2 ");
    // Characters 42 to 47 hold the last two bytes of the second line.
    EXPECT_EQ(sink.lines[1].substr(42), "BE BF ");

    // Without the tag nothing is dumped; a block cut short gives no timestamp.
    sink.lines.clear();
    OnCommentSegment(m, CommentSegment(TimestampPayload(value, false)), &ts);
    EXPECT_TRUE(sink.lines.empty());
    auto shortBlock = TimestampPayload(value, false);
    // Five bytes are the tag plus four timestamp bytes, short of the seven needed, so ts keeps its
    // earlier value.
    shortBlock.resize(5);
    ts = 7;
    OnCommentSegment(m, CommentSegment(shortBlock), &ts);
    EXPECT_EQ(ts, 7u);
}

TEST(FrameMetadataSegments, ExposureRecordCopiesAtMost32Bytes) {
    FrameMetadata m;
    std::vector<uint8_t> payload(40);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i + 1);
    m.OnExposure(payload.data(), payload.size());
    EXPECT_TRUE(m.exposurePresent);
    // Expo is read little-endian from bytes 2 and 3 (values 3 and 4), and PhysExp from bytes 26
    // and 27.
    EXPECT_EQ(m.exposure.Expo(), 3 | 4 << 8);
    EXPECT_EQ(m.exposure.PhysExp(), 27 | 28 << 8);
    // Only the first 32 of the 40 bytes are copied.
    EXPECT_EQ(m.exposure.bytes[31], 32);

    // A short record: what is there, the rest zero.
    m.OnExposure(payload.data() + 10, 4);
    EXPECT_EQ(m.exposure.bytes[0], 11);
    EXPECT_EQ(m.exposure.bytes[3], 14);
    EXPECT_EQ(m.exposure.bytes[4], 0);
    EXPECT_EQ(m.exposure.Gain(), 0);

    m.BeginHeaders();
    // BeginHeaders resets the per-frame exposure state.
    EXPECT_FALSE(m.exposurePresent);
}

TEST(FrameMetadataSegments, DateRecordNeedsTagAndWholeRecord) {
    FrameMetadata m;
    FrameTimestamp ts = 0;
    auto payload = DatePayload(MakeDateRecord(2005, 1, 1, 0, 0, 1));
    // A wrong second tag byte rejects the record and leaves ts untouched.
    payload[32] = 'x';
    m.OnDateRecord(payload.data(), payload.size(), &ts);
    EXPECT_FALSE(m.dateRecordSeen);
    EXPECT_EQ(ts, 0u);

    payload[32] = 's';
    // At 42 bytes the record's last byte is missing, so it is rejected.
    m.OnDateRecord(payload.data(), payload.size() - 1, &ts);  // cut short
    EXPECT_FALSE(m.dateRecordSeen);

    m.OnDateRecord(payload.data(), payload.size(), &ts);
    EXPECT_TRUE(m.dateRecordSeen);
    // 2005-01-01 00:00:01 is 366 days plus 100 hundredths.
    EXPECT_EQ(ts, kDay * 366 + 100);

    // The later segment of a frame sets the timestamp.
    OnCommentSegment(m, CommentSegment(TimestampPayload(555, false)), &ts);
    EXPECT_EQ(ts, 555u);
    m.OnDateRecord(payload.data(), payload.size(), &ts);
    EXPECT_EQ(ts, kDay * 366 + 100);
}

TEST(FrameMetadataFormat, SourcesInOrder) {
    FrameMetadata m;
    std::string date, time;
    // 30 seconds is stored exactly, since it is even.
    m.fileDateTime = MakeDos(2010, 6, 15, 10, 20, 30);

    // No timestamps, no date record: file time plus elapsed seconds.
    m.FormatFrameDateTime(65, date, time);
    EXPECT_EQ(date, "2010/06/15");
    EXPECT_EQ(time, "10:21:35");

    // A date record seen earlier is shown unchanged.
    m.lastDateRecord = MakeDateRecord(2007, 8, 9, 1, 2, 3);
    m.dateRecordSeen = true;
    m.FormatFrameDateTime(65, date, time);
    EXPECT_EQ(date, "2007/08/09");
    EXPECT_EQ(time, "01:02:03");

    // Timestamps win over both.
    m.hasTimestamps = true;
    // 04:05:06.99; the 99 hundredths are not shown and come out as 0.
    m.currentTimestamp = kDay * 366 + 4 * 360000 + 5 * 6000 + 6 * 100 + 99;
    m.FormatFrameDateTime(65, date, time);
    EXPECT_EQ(date, "2005/01/01");
    EXPECT_EQ(time, "04:05:06");
    EXPECT_EQ(m.frameDateTime.hundredths, 0);
}

TEST(FrameMetadataFormat, MonthAbove12FallsBackToFileTime) {
    FrameMetadata m;
    std::string date, time;
    m.fileDateTime = MakeDos(2009, 2, 28, 23, 0, 0);
    m.lastDateRecord = MakeDateRecord(2009, 13, 1, 0, 0, 0);
    m.dateRecordSeen = true;
    // Month 13 cannot be converted, so file time is used: 2009 is not a leap year, and 23:00 plus
    // two hours on February 28 gives March 1, 01:00.
    m.FormatFrameDateTime(7200, date, time);
    EXPECT_EQ(date, "2009/03/01");
    EXPECT_EQ(time, "01:00:00");
}

TEST(FrameMetadataFormat, FileTimeRollsOverMonthsAndYears) {
    FrameMetadata m;
    std::string date, time;
    m.fileDateTime = MakeDos(2008, 12, 31, 23, 30, 0);
    // 23:30 plus one hour crosses both the month and the year.
    m.FormatFrameDateTime(3600, date, time);
    EXPECT_EQ(date, "2009/01/01");
    EXPECT_EQ(time, "00:30:00");

    m.fileDateTime = MakeDos(2008, 2, 28, 12, 0, 0);  // leap February
    m.FormatFrameDateTime(86400, date, time);
    EXPECT_EQ(date, "2008/02/29");
    m.FormatFrameDateTime(2 * 86400, date, time);
    EXPECT_EQ(date, "2008/03/01");
    // Starting 2008-02-28, 366 days pass through February 29, 2008, and reach 2009-02-28.
    m.FormatFrameDateTime(366 * 86400 + 1, date, time);  // a whole leap year on
    EXPECT_EQ(date, "2009/02/28");
    EXPECT_EQ(time, "12:00:01");

    // A damaged file date still yields a date, and huge elapsed times end.
    m.fileDateTime = DosDateTime{static_cast<uint16_t>(0 | 15 << 5), 0};
    m.FormatFrameDateTime(40 * 86400, date, time);
    EXPECT_FALSE(date.empty());
    // Elapsed INT64_MAX must return rather than loop over years.
    m.FormatFrameDateTime(INT64_MAX, date, time);
    EXPECT_FALSE(date.empty());
}
