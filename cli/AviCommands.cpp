/*
 * Runs the AVI-recording commands of the command line: info, meta, frame, motion and repair. Each
 * command claims its positional arguments and options from CliArgs and calls CheckAllUsed before
 * anything is opened, so a misspelled option fails without touching the file; only the frame
 * number waits until the recording is open, because it is checked against the frame count.
 * AviSession opens the recording and owns the decoder and metadata the recording reads and writes
 * while it decodes. Results go to `out`, warnings and clock dumps to stderr, and every failure is
 * thrown as a CliError.
 */
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/Commands.h"
#include "imaging/BitmapFile.h"
#include "imaging/Jpgfuncs.h"
#include "platform/File.h"
#include "recording/AviRecording.h"
#include "recording/MotionSearch.h"

namespace ardeno::cli {
namespace {

// Sends the raw clock dump and similar lines to stderr.
class StderrSink : public LineSink {
public:
    // The view is not null-terminated, so its length is passed with %.*s instead of printing up to
    // a terminator.
    void AddLine(std::string_view line) override {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    }
};

// One open recording with the decoder and metadata the player would own.
struct AviSession {
    // Declared before `recording`, which is built from references to this and to `decoder`;
    // members are constructed in declaration order, so moving `recording` above them would hand it
    // unconstructed objects.
    FrameMetadata metadata;
    JpegDecoder decoder;
    AviRecording recording{decoder, metadata};

    explicit AviSession(const std::string& path) {
        const int result = recording.OpenRecording(path);
        if (result != 0) {
            throw CliError("cannot open recording " + path + " (result " + std::to_string(result) + ")");
        }
    }

    // A 24-bit bitmap of the recording's size.
    struct Bitmap {
        std::vector<uint8_t> bytes;
        DecodedFrame frame;
    };
    // The buffer is zero-filled, stride times height bytes, and `frame.bits` points into it, so a
    // Bitmap is returned and held by moving, never copied: a copy's frame would still point at the
    // original's bytes.
    Bitmap MakeBitmap() const {
        Bitmap b;
        const RecordingInfo& info = recording.Info();
        b.frame.width = info.width;
        b.frame.height = info.height;
        b.frame.stride = DecodedFrame::StrideFor(info.width);
        b.bytes.assign(static_cast<size_t>(b.frame.stride) * static_cast<size_t>(info.height), 0);
        b.frame.bits = b.bytes.data();
        return b;
    }
};

// Unpacks DOS date and time words: year since 1980 in date bits 9-15, month in 5-8, day in 0-4;
// hour in time bits 11-15, minute in 5-10, seconds halved in 0-4. Date 20591 and time 28079 print
// as 2020-03-15 13:45:30.
std::string DosDateText(const DosDateTime& d) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", 1980 + (d.date >> 9), (d.date >> 5) & 15,
                  d.date & 31, d.time >> 11, (d.time >> 5) & 63, (d.time & 31) * 2);
    return text;
}

// Parsed first against 0 ... INT32_MAX, then against the frame count: with 100 frames, 99 is the
// last accepted, so the cast below cannot overflow.
int32_t FrameNumberArg(CliArgs& args, size_t index, const AviSession& s) {
    const int64_t n = ParseInteger(args.Positional(index, "frame number"), "frame number", 0, INT32_MAX);
    if (n >= s.recording.Info().frameCount) {
        throw CliError("no frame " + std::to_string(n) + " (the recording has " +
                       std::to_string(s.recording.Info().frameCount) + " frames)");
    }
    return static_cast<int32_t>(n);
}

}  // namespace

int AviInfo(CliArgs& args, FILE* out) {
    const std::string& path = args.Positional(1, "recording path");
    const bool json = args.Flag("--json");
    args.CheckAllUsed();
    AviSession s(path);
    const RecordingInfo& info = s.recording.Info();
    const FrameMetadata& m = s.metadata;
    std::string events;
    // The separator goes before every entry but the first, ", " for the JSON array and a space in
    // text; an empty list prints as [] or -.
    for (size_t i = 0; i < m.eventFrameList.size(); ++i) {
        events += (i ? (json ? ", " : " ") : "") + std::to_string(m.eventFrameList[i]);
    }
    const char* no = "false";
    const char* yes = "true";
    if (json) {
        std::fprintf(out,
                     "{\n  \"kind\": \"avi\",\n  \"frames\": %d,\n  \"width\": %d,\n  \"height\": %d,\n"
                     "  \"captureInterval\": %d,\n  \"rate\": %d,\n  \"moviStart\": %u,\n  \"indexStart\": %u,\n"
                     "  \"hasTimestamps\": %s,\n  \"eventMode\": %s,\n  \"events\": [%s],\n"
                     "  \"fileDate\": \"%s\",\n  \"showCaptureInterval\": %s,\n  \"showElapsedTime\": %s,\n"
                     "  \"recovered\": %s\n}\n",
                     info.frameCount, info.width, info.height, info.captureInterval, info.rate, info.moviStart,
                     info.indexStart, m.hasTimestamps ? yes : no, m.eventMode ? yes : no, events.c_str(),
                     DosDateText(m.fileDateTime).c_str(), m.showCaptureInterval ? yes : no,
                     m.showElapsedTime ? yes : no, info.recovered ? yes : no);
    } else {
        std::fprintf(out,
                     "kind:                  avi\nframes:                %d\nsize:                  %d x %d\n"
                     "capture interval:      %d s\nrate:                  %d\nmovi start:            %u\n"
                     "index start:           %u\nhas timestamps:        %s\nevent mode:            %s\n"
                     "events:                %s\nfile date:             %s\nshow capture interval: %s\n"
                     "show elapsed time:     %s\nrecovered index:       %s\n",
                     info.frameCount, info.width, info.height, info.captureInterval, info.rate, info.moviStart,
                     info.indexStart, m.hasTimestamps ? "yes" : "no", m.eventMode ? "yes" : "no",
                     events.empty() ? "-" : events.c_str(), DosDateText(m.fileDateTime).c_str(),
                     m.showCaptureInterval ? "yes" : "no", m.showElapsedTime ? "yes" : "no",
                     info.recovered ? "yes" : "no");
    }
    return 0;
}

int AviMeta(CliArgs& args, FILE* out) {
    const std::string& path = args.Positional(1, "recording path");
    // Accepted and marked used so CheckAllUsed passes; it changes nothing.
    args.Flag("--csv");  // the only format
    const bool dump = args.Flag("--dump-rtc");
    args.CheckAllUsed();
    AviSession s(path);
    StderrSink sink;
    // Set before any frame is decoded; the sink lives on the stack until the loop ends, so the
    // dump lines reach stderr through it.
    s.metadata.dumpRtcData = dump;
    s.metadata.diagnostics = &sink;
    AviSession::Bitmap bitmap = s.MakeBitmap();
    const RecordingInfo& info = s.recording.Info();
    // Seventeen columns: eight per-frame fields, eight exposure values and the result.
    std::fprintf(out,
                 "frame,offset,size,timestamp,date,time,interval_ms,event_flags,expo,lum,camrdy,vsyncs,target,"
                 "flicker,gain,physexp,result\n");
    for (int32_t i = 0; i < info.frameCount; ++i) {
        uint32_t offset = 0, size = 0;
        // A failed read skips decoding: the row keeps timestamp 0, empty event flags and 0 ms, and
        // exposurePresent is cleared so the previous frame's exposure is not printed again.
        int result = s.recording.ReadFrame(i, s.recording.FrameBuffer(), &offset, &size);
        FrameTimestamp timestamp = 0;
        std::string eventFlags;
        int32_t intervalMs = 0;
        if (result == 0) {
            result = s.recording.DecodeFrame(s.recording.FrameBuffer(), size, bitmap.frame, &intervalMs);
            timestamp = s.metadata.timestamp;
            if (s.metadata.eventFlagsPresent) eventFlags = std::to_string(s.metadata.eventFlags);
        } else {
            s.metadata.exposurePresent = false;
        }
        // Called for every index in order, failed reads included with 0 ms; its result feeds the
        // row's date and time.
        const int64_t elapsedSeconds = s.recording.AdvanceElapsed(i, intervalMs);
        std::string date, time;
        s.metadata.FormatFrameDateTime(elapsedSeconds, date, time);
        // Seven commas make eight empty cells, keeping the column count when a frame has no
        // exposure record.
        std::string expo(",,,,,,,");
        if (s.metadata.exposurePresent) {
            const ExposureRecord& e = s.metadata.exposure;
            char text[96];
            std::snprintf(text, sizeof text, "%u,%u,%u,%u,%u,%u,%u,%u", e.Expo(), e.Lum(), e.CamRdy(), e.Vsyncs(),
                          e.Target(), e.Flicker(), e.Gain(), e.PhysExp());
            expo = text;
        }
        std::fprintf(out, "%d,%u,%u,%" PRIu64 ",%s,%s,%d,%s,%s,%d\n", i, offset, size, timestamp, date.c_str(),
                     time.c_str(), intervalMs, eventFlags.c_str(), expo.c_str(), result);
    }
    return 0;
}

int AviFrame(CliArgs& args, FILE* out) {
    const std::string& path = args.Positional(1, "recording path");
    const std::string& target = args.Positional(3, "output path");
    const bool grey = args.Flag("--bw");
    args.CheckAllUsed();
    AviSession s(path);
    const int32_t n = FrameNumberArg(args, 2, s);
    uint32_t offset = 0, size = 0;
    const int read = s.recording.ReadFrame(n, s.recording.FrameBuffer(), &offset, &size);
    if (read != 0) throw CliError("cannot read frame " + std::to_string(n) + " (result " + std::to_string(read) + ")");
    std::vector<uint8_t> bytes;
    // .jpg and .jpeg take the frame's recorded bytes unchanged, with no decode, so --bw matters
    // only for .bmp; the extension is checked only after the frame has been read.
    if (EndsWithNoCase(target, ".jpg") || EndsWithNoCase(target, ".jpeg")) {
        bytes.assign(s.recording.FrameBuffer(), s.recording.FrameBuffer() + size);
    } else if (EndsWithNoCase(target, ".bmp")) {
        AviSession::Bitmap bitmap = s.MakeBitmap();
        s.decoder.forceGrey = grey;
        const int result = s.recording.DecodeFrame(s.recording.FrameBuffer(), size, bitmap.frame, nullptr);
        // A negative result refuses the frame; a positive one is where decoding stopped, and the
        // partial picture is still written.
        if (result < 0)
            throw CliError("frame " + std::to_string(n) + " cannot be decoded (result " + std::to_string(result) + ")");
        if (result > 0) std::fprintf(stderr, "frame %d: decoding stopped after %d bytes\n", n, result);
        bytes = EncodeBitmapFile(bitmap.frame, bitmap.frame.height);
    } else {
        throw CliError("output must end in .bmp or .jpg: " + target);
    }
    if (!WriteWholeFile(target, bytes.data(), bytes.size())) throw CliError("cannot write " + target);
    std::fprintf(out, "frame %d: %zu bytes written to %s\n", n, bytes.size(), target.c_str());
    return 0;
}

int AviMotion(CliArgs& args, FILE* out) {
    const std::string& path = args.Positional(1, "recording path");
    const int32_t threshold = static_cast<int32_t>(args.IntValue("--threshold", 50, 0, 255));
    const bool backward = args.Flag("--backward");
    auto from = args.Value("--from");
    args.CheckAllUsed();
    AviSession s(path);
    const int32_t count = s.recording.Info().frameCount;
    int32_t first = 0;
    // With an empty recording the range is 0 ... -1, which refuses any --from.
    if (from) first = static_cast<int32_t>(ParseInteger(*from, "--from", 0, count - 1));
    MotionSearch search(s.recording, s.decoder);
    // The second bound is 0 when searching backward and the frame count when searching forward.
    const int32_t found = search.FindMotion(first, backward ? 0 : count, threshold);
    // Only a positive frame number counts as found; 0 and negative results print none.
    if (found > 0) {
        std::fprintf(out, "found %d\n", found);
    } else {
        std::fprintf(out, "none\n");
    }
    return 0;
}

int AviRepair(CliArgs& args, FILE* out) {
    const std::string& path = args.Positional(1, "recording path");
    const std::string& target = args.Positional(2, "output path");
    args.CheckAllUsed();
    // Before the recording is opened: on Windows the open file cannot be
    // looked at by another handle. Writing the target truncates it first,
    // so it must never be the recording under any other name.
    std::error_code error;
    // Built from the UTF-8 bytes as a u8string so a non-ASCII name is not read through the
    // system's narrow code page.
    const auto asPath = [](const std::string& utf8) {
        return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
    };
    // The error_code overload does not throw and returns false when the comparison fails, so a
    // target that does not exist yet passes.
    if (std::filesystem::equivalent(asPath(path), asPath(target), error)) {
        throw CliError("the output names the recording itself: " + target);
    }
    AviSession s(path);
    const RecordingInfo& info = s.recording.Info();
    // Only a recording whose index was recovered on open is repaired.
    if (!info.recovered) throw CliError(path + " has a complete index: nothing to repair");
    std::vector<uint8_t> bytes;
    // The whole copy is built in memory and written in one call, so nothing reaches the target
    // unless every frame was read.
    if (!s.recording.BuildRepairedCopy(bytes)) throw CliError("cannot read the frames of " + path);
    if (!WriteWholeFile(target, bytes.data(), bytes.size())) throw CliError("cannot write " + target);
    std::fprintf(out, "%d frames: %zu bytes written to %s\n", info.frameCount, bytes.size(), target.c_str());
    return 0;
}

}  // namespace ardeno::cli
