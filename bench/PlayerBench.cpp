// The player's own work against the decoding it rests on, measured in the
// same run: the whole path of a shown frame (read from the file, decode into
// the player's bitmap, elapsed time, date and time texts, timestamp burn-in;
// all but the copy to the screen) against the full decode of the same frames
// from memory, and the motion search over a long recording against the
// DC-image decode of its frames from memory. Target for both: at most 10%
// above the decode.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchMeasure.h"
#include "bench/BenchPace.h"
#include "imaging/Jpgfuncs.h"
#include "player/BurnIn.h"
#include "recording/AviRecording.h"
#include "recording/MotionSearch.h"

using namespace ardeno;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kTargetRatio = 1.10;
// A block mean moves by at most 255: no frame passes, the search walks all.
constexpr int32_t kNoMotionThreshold = 255;

struct Bitmap {
    std::vector<uint8_t> bytes;
    DecodedFrame frame;
};

Bitmap MakeBitmap(int32_t width, int32_t height) {
    Bitmap b;
    b.frame.width = width;
    b.frame.height = height;
    b.frame.stride = DecodedFrame::StrideFor(width);
    b.bytes.assign(static_cast<size_t>(b.frame.stride) * static_cast<size_t>(height), 0);
    b.frame.bits = b.bytes.data();
    return b;
}

// A decoder set up as the recording reader sets up its own, for decoding
// frames held in memory.
struct StandaloneDecoder {
    FrameMetadata metadata;
    JpegDecoder decoder{&metadata};
    std::vector<int32_t> luma, cb, cr;

    StandaloneDecoder(int32_t width, int32_t height) {
        decoder.PrepareDecoderTables();
        const int32_t pw = (width + 15) & ~15, ph = (height + 15) & ~15;
        luma.resize(static_cast<size_t>(pw) * ph);
        cb.resize(luma.size() / 4);
        cr.resize(luma.size() / 4);
        decoder.AttachPlanes(width, height, luma.data(), cb.data(), cr.data());
    }
};

// What the player does for each frame it shows, but the copy to the screen.
class FramePath {
public:
    FramePath() : recording_(decoder_, metadata_) {}

    bool Open(const std::string& path) {
        if (recording_.OpenRecording(path) != 0) return false;
        bitmap_ = MakeBitmap(recording_.Info().displayWidth, recording_.Info().displayHeight);
        return true;
    }
    int32_t FrameCount() const { return recording_.Info().frameCount; }
    const DecodedFrame& Shown() const { return bitmap_.frame; }

    // False when the frame could not be read or decoded. With `stages`, the
    // seconds spent in reading, decoding, the texts and the burn-in are
    // added to its four entries.
    bool Show(int32_t frame, double* stages = nullptr) {
        const auto t0 = stages ? Clock::now() : Clock::time_point{};
        recording_.SetCurrentFrame(frame);
        uint32_t offset = 0, size = 0;
        if (recording_.ReadFrame(recording_.CurrentFrame(), recording_.FrameBuffer(), &offset, &size) != 0) {
            return false;
        }
        const auto t1 = stages ? Clock::now() : Clock::time_point{};
        int32_t intervalMs = 0;
        const bool decoded = recording_.DecodeFrame(recording_.FrameBuffer(), size, bitmap_.frame, &intervalMs) == 0;
        const auto t2 = stages ? Clock::now() : Clock::time_point{};
        const int64_t elapsedSeconds = recording_.AdvanceElapsed(frame, intervalMs);
        metadata_.FormatFrameDateTime(elapsedSeconds, date_, time_);
        const std::string text = TimestampText(bitmap_.frame.width, date_, time_);
        const auto t3 = stages ? Clock::now() : Clock::time_point{};
        BurnTimestamp(bitmap_.frame, text);
        if (stages) {
            const auto t4 = Clock::now();
            stages[0] += std::chrono::duration<double>(t1 - t0).count();
            stages[1] += std::chrono::duration<double>(t2 - t1).count();
            stages[2] += std::chrono::duration<double>(t3 - t2).count();
            stages[3] += std::chrono::duration<double>(t4 - t3).count();
        }
        return decoded;
    }

private:
    FrameMetadata metadata_;
    JpegDecoder decoder_{&metadata_};
    AviRecording recording_;
    Bitmap bitmap_;
    std::string date_, time_;
};

void ReportRatio(const char* what, const char* oursName, double ours, const char* peerName, double peer) {
    // Both are frames per second: the ratio of costs is peer/ours. A quick
    // run's single short round says too little to call a miss.
    const double ratio = peer / ours;
    const bool missed = ratio > kTargetRatio && Pace().rounds > 1;
    std::printf("%-34s %s %9.1f fps   %s %9.1f fps   ratio %.2f (target <= %.2f)%s\n", what, oursName, ours, peerName,
                peer, ratio, kTargetRatio, missed ? "  MISSED" : "");
}

bool BenchFramePath(const std::string& path, const char* label) {
    const BenchFrames frames = LoadFrames(path);
    FramePath player;
    if (frames.data.empty() || !player.Open(path)) return false;
    if (player.FrameCount() != static_cast<int32_t>(frames.data.size())) {
        std::printf("%s: %d frames in the index, %zu readable\n", path.c_str(), player.FrameCount(),
                    frames.data.size());
        return false;
    }
    StandaloneDecoder alone(frames.width, frames.height);
    Bitmap decoded = MakeBitmap(frames.width, frames.height);

    int bad = 0;
    const auto [pathFps, decodeFps] = MeasurePair(
        frames.data.size(),
        [&](size_t i) {
            if (!player.Show(static_cast<int32_t>(i))) ++bad;
        },
        [&](size_t i) {
            const auto& f = frames.data[i];
            if (alone.decoder.DecodeFrameToBitmap(f.data(), f.size(), decoded.frame) != 0) ++bad;
        });
    ReportRatio((std::string("frame path ") + label + " (path/decode)").c_str(), "path", pathFps, "decode", decodeFps);

    // Where the path's time goes, from one timed pass.
    double stages[4] = {};
    for (size_t i = 0; i < frames.data.size(); ++i) {
        if (!player.Show(static_cast<int32_t>(i), stages)) ++bad;
    }
    const double perFrame = 1e6 / static_cast<double>(frames.data.size());
    std::printf("  per frame: read %.1f us, decode %.1f us, elapsed and texts %.2f us, burn-in %.1f us\n",
                stages[0] * perFrame, stages[1] * perFrame, stages[2] * perFrame, stages[3] * perFrame);

    // The last frame shown and decoded alone: the same picture above the band.
    const DecodedFrame& shown = player.Shown();
    const size_t rowBytes = static_cast<size_t>(frames.width) * 3;
    for (int32_t y = 0; y < frames.height - kTextBandRows; ++y) {
        if (std::memcmp(shown.Row(y), decoded.frame.Row(y), rowBytes) != 0) {
            std::printf("  the path's picture differs from the decode at row %d\n", y);
            return false;
        }
    }
    // ... and the band below holds the burnt-in text: white pixels on black.
    bool textSeen = false;
    for (int32_t y = std::max(frames.height - kTextBandRows, 0); y < frames.height && !textSeen; ++y) {
        textSeen = std::memchr(shown.Row(y), 255, rowBytes) != nullptr;
    }
    if (!textSeen) {
        std::printf("  no timestamp burnt into the path's picture\n");
        return false;
    }
    if (bad) std::printf("  %d frames failed\n", bad);
    return bad == 0;
}

bool BenchMotion(const std::string& path) {
    const BenchFrames frames = LoadFrames(path);
    FrameMetadata metadata;
    JpegDecoder decoder(&metadata);
    AviRecording recording(decoder, metadata);
    if (frames.data.empty() || recording.OpenRecording(path) != 0) return false;
    const int32_t count = recording.Info().frameCount;
    if (count != static_cast<int32_t>(frames.data.size())) {
        std::printf("%s: %d frames in the index, %zu readable\n", path.c_str(), count, frames.data.size());
        return false;
    }
    MotionSearch search(recording, decoder);
    // The player's search: a preview made and handed on every 30 ms, as the
    // window draws it (drawing it is the window's part, left out here).
    MotionSearch playerSearch(recording, decoder);
    int32_t previews = 0;
    playerSearch.onFrame = [&previews](const uint8_t*, int32_t, int32_t, int32_t) { ++previews; };
    auto lastPreview = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    playerSearch.previewDue = [&lastPreview](int32_t) {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastPreview < std::chrono::milliseconds(30)) return false;
        lastPreview = now;
        return true;
    };

    StandaloneDecoder alone(frames.width, frames.height);
    const int32_t perRow = (frames.width + 7) / 8, rows = (frames.height + 7) / 8;
    std::vector<int32_t> dc(static_cast<size_t>(perRow) * rows);
    std::vector<int32_t> cbDc(static_cast<size_t>((perRow + 1) / 2) * ((rows + 1) / 2)), crDc(cbDc.size());

    int bad = 0;
    // 0: the limit was reached without motion, every frame examined.
    auto walk = [&](MotionSearch& s) {
        if (s.FindMotion(0, count, kNoMotionThreshold) != 0) ++bad;
        return static_cast<size_t>(count);
    };
    const std::vector<double> fps = MeasureRounds({
        [&] { return walk(search); },
        [&] { return walk(playerSearch); },
        [&] {
            for (const auto& f : frames.data) {
                if (alone.decoder.DecodeFrameDCImage(f.data(), f.size(), dc.data(), cbDc.data(), crDc.data(), perRow,
                                                     rows) != 0)
                    ++bad;
            }
            return frames.data.size();
        },
    });
    char what[80];
    std::snprintf(what, sizeof what, "motion search %d frames %dx%d", count, frames.width, frames.height);
    ReportRatio(what, "search", fps[0], "DC image", fps[2]);
    ReportRatio("  with the player's preview", "search", fps[1], "DC image", fps[2]);
    if (previews == 0) {
        std::printf("  no preview in %d-frame searches\n", count);
        return false;
    }
    if (bad) std::printf("  %d searches or decodes failed\n", bad);
    return bad == 0;
}

}  // namespace

// False when a comparison could not run.
bool RunPlayerBench(const std::string& dir) {
    bool ok = BenchFramePath(dir + "/vga.avi", "640x480");
    ok &= BenchFramePath(dir + "/sxga.avi", "1280x1024");
    ok &= BenchMotion(dir + "/" + Pace().motionRecording);
    return ok;
}
