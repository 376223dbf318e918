// The player's own work against the decoding it rests on, measured in the
// same run: the whole path of a shown frame (read from the file, decode into
// the player's bitmap, elapsed time, date and time texts, timestamp burn-in;
// all but the copy to the screen) against the full decode of the same frames
// from memory; the ".tkm" path (pictures decoded ahead into the ring of eight
// bitmaps as the sound asks for them, post-filtered, stamped, their status
// texts made; all but the copy to the screen) against the decode of the same
// stream into one bitmap; and the motion search over a long recording
// against the DC-image decode of its frames from memory. Target for all: at
// most 10% above the decode.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchMeasure.h"
#include "bench/BenchPace.h"
#include "imaging/Jpgfuncs.h"
#include "platform/File.h"
#include "player/BurnIn.h"
#include "player/PictureTexts.h"
#include "player/TkmRing.h"
#include "recording/AviRecording.h"
#include "recording/MotionSearch.h"
#include "stream/Audfuncs.h"
#include "stream/Mpeg4Decoder.h"
#include "stream/RawStream.h"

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

// --- .tkm: the ring of pictures paced by the sound ---------------------------

constexpr int kRingSlots = TkmRing::kSlots;  // the player's ring of bitmaps
constexpr int kTkmDeblockMethod = 2;         // the player's default post-filter

// The sound output's device: it plays the buffers written to it in order and
// hands back the oldest each time the bench's message loop asks, as a device
// playing in real time would, only without the wait.
class BenchSoundDevice : public AudioDevice {
public:
    BenchSoundDevice() { done_.fill(true); }
    int Open(const AudioFormat&) override {
        open_ = true;
        return 0;
    }
    bool IsOpen() const override { return open_; }
    int Prepare(int index, uint8_t*, uint32_t) override {
        prepared_[static_cast<size_t>(index)] = true;
        return 0;
    }
    int Unprepare(int index) override {
        prepared_[static_cast<size_t>(index)] = false;
        return 0;
    }
    bool IsPrepared(int index) override { return prepared_[static_cast<size_t>(index)]; }
    int Write(int index) override {
        done_[static_cast<size_t>(index)] = false;
        playing_.push_back(index);
        return 0;
    }
    bool IsDone(int index) override { return done_[static_cast<size_t>(index)]; }
    void Reset() override {
        for (int index : playing_) done_[static_cast<size_t>(index)] = true;
        playing_.clear();
    }
    void Close() override { open_ = false; }
    void Post(int param) override { ranDry_ = ranDry_ || param == kAudioRanDry; }

    // Finishes the oldest buffer playing; false when none plays.
    bool FinishOne() {
        if (playing_.empty()) return false;
        done_[static_cast<size_t>(playing_.front())] = true;
        playing_.pop_front();
        return true;
    }
    bool TakeRanDry() { return std::exchange(ranDry_, false); }

private:
    bool open_ = false;
    bool ranDry_ = false;
    std::array<bool, kAudioBufferCount> prepared_{};
    std::array<bool, kAudioBufferCount> done_{};
    std::deque<int> playing_;
};

// What the player does while a ".tkm" plays, but the copy to the screen: the
// calls of its ring (StartTkmRing, DecodeIntoSlot, ShowNextTkmFrame,
// ShowRingSlot, PresentStreamPicture, ShowStreamTimes) on the same stream
// reader, sound output and burn-in, in the same order, driven by the sound's
// buffer reports. The window's parts are left out or stand in: the status
// panels are strings formatted with the English texts (the window formats
// them through its string table), and the blit, the progress bar and the
// diagnostics window's quantiser are not done.
class TkmPath : public AudioPictureSink {
public:
    TkmPath() : stream_(decoder_) {
        auto device = std::make_unique<BenchSoundDevice>();
        device_ = device.get();
        sound_ = std::make_unique<AudioOutput>(std::move(device));
        sound_->SetPictureSink(this);
    }

    bool Open(const std::string& path) {
        uint16_t dosDate = 0, dosTime = 0;
        if (File::LastWriteDosDateTime(path, dosDate, dosTime)) {
            times_.fileDateTime.date = dosDate;
            times_.fileDateTime.time = dosTime;
        }
        // The band is off by default in the player; measured with it on.
        decoder_.embedTime = true;
        decoder_.deblockMethod = kTkmDeblockMethod;
        if (stream_.OpenRawStream(path) < 1) return false;
        for (Bitmap& slot : ring_) slot = MakeBitmap(decoder_.BitmapWidth(), decoder_.BitmapHeight());
        stream_.audioQueue = sound_.get();
        return sound_->AudioInit();
    }

    // Plays the stream from its start to its end: the pictures decoded, fewer
    // than the stream holds when the sound stopped asking for pictures. With
    // `stages`, the seconds spent decoding, burning in and making the texts
    // are added to its first three entries, the rest of the play's time (the
    // sound's buffers, the ring) to the fourth.
    size_t Play(double* stages = nullptr) {
        stages_ = stages;
        const auto start = Clock::now();
        stream_.RewindRawStream();
        ringCentiseconds_.fill(0);
        order_ = TkmRing{};
        decoded_ = 0;
        StartRing(false);
        // The window's message loop: a buffer finished, or the sound ran dry.
        while (playing_) {
            if (device_->FinishOne()) {
                sound_->AudioBufferDone();
                sound_->AudioRefill();
            } else if (device_->TakeRanDry()) {
                if (order_.Ended()) {
                    Finish();
                } else {
                    ++ranDry_;
                    StartRing(true);
                }
            } else {
                Stop();  // nothing plays and nothing will ask for a picture
            }
        }
        if (stages) {
            stages[3] +=
                std::chrono::duration<double>(Clock::now() - start).count() - stages[0] - stages[1] - stages[2];
        }
        stages_ = nullptr;
        return decoded_;
    }

    size_t Shown() const { return shown_; }
    size_t RanDry() const { return ranDry_; }
    size_t Stamped() const { return stamped_; }
    size_t DroppedSoundBytes() const { return sound_->DroppedBytes(); }
    // The picture decoded last, with the band below it, and its time.
    const DecodedFrame& LastDecoded() const { return ring_[static_cast<size_t>(lastSlot_)].frame; }
    uint32_t LastCentiseconds() const { return ringCentiseconds_[static_cast<size_t>(lastSlot_)]; }
    int32_t PictureHeight() const { return decoder_.Height(); }

    int32_t WaitingPictureAudioCount() override { return order_.WaitingAudioCount(); }

    void ShowNextTkmFrame() override {
        if (!playing_) return;
        if (!order_.Ended()) {
            int32_t count = 0;
            const int32_t position = DecodeIntoSlot(order_.DecodeSlot(), &count);
            auto since = Now();
            if (position > 0) positionPanel_ = std::to_string(static_cast<int64_t>(position) * 1024);
            Lap(2, since);
            if (position > 0) {
                order_.Decoded(count);
            } else {
                order_.EndReached(count);
            }
        }
        if (order_.HasWaiting()) ShowRingSlot(order_.TakeWaiting());
    }

private:
    Clock::time_point Now() const { return stages_ ? Clock::now() : Clock::time_point{}; }
    // Adds the time since `since` to stage `i` and moves `since` on.
    void Lap(int i, Clock::time_point& since) {
        if (!stages_) return;
        const auto now = Clock::now();
        stages_[i] += std::chrono::duration<double>(now - since).count();
        since = now;
    }

    void StartRing(bool resume) {
        playing_ = true;
        std::array<int32_t, kRingSlots> counts{};
        int decoded = resume ? 1 : 0;
        while (decoded < kRingSlots && DecodeIntoSlot(decoded, &counts[static_cast<size_t>(decoded)]) > 0) ++decoded;
        const int first = order_.Started(decoded, counts);
        if (first < 0) {
            Finish();
            return;
        }
        ShowRingSlot(first);
        sound_->AudioStart(5, 3);
    }

    // The end of the stream: the pictures still waiting pass, the sound stops.
    void Finish() {
        while (order_.HasWaiting()) ShowRingSlot(order_.TakeWaiting());
        Stop();
    }

    // The player's pause at the end of the stream: the sound stops.
    void Stop() {
        playing_ = false;
        sound_->AudioReset();
    }

    int32_t DecodeIntoSlot(int slot, int32_t* audioCount) {
        auto since = Now();
        DecodedFrame& bitmap = ring_[static_cast<size_t>(slot)].frame;
        int32_t count = 0, quant = 0;
        uint32_t centiseconds = 0;
        const int32_t position = stream_.DecodeNextPicture(&bitmap, &count, true, true, &centiseconds, &quant);
        if (audioCount) *audioCount = count;
        Lap(0, since);
        if (position > 0) {
            ++decoded_;
            lastSlot_ = slot;
            ringCentiseconds_[static_cast<size_t>(slot)] = centiseconds;
            PresentStreamPicture(bitmap, centiseconds);
            Lap(1, since);
        }
        return position;
    }

    void PresentStreamPicture(const DecodedFrame& bits, uint32_t centiseconds) {
        if (centiseconds == 0) {
            FillTextBand(bits);
            return;
        }
        ++stamped_;
        std::string date, time;
        times_.FormatFrameDateTime(centiseconds / 100, date, time);
        BurnTimestamp(bits, TimestampText(bits.width, date, time));
    }

    void ShowRingSlot(int slot) {
        auto since = Now();
        ++shown_;
        ShowStreamTimes(ringCentiseconds_[static_cast<size_t>(slot)]);
        Lap(2, since);
    }

    void ShowStreamTimes(uint32_t centiseconds) {
        if (centiseconds == 0) return;
        const StreamElapsed t = SplitCentiseconds(centiseconds);
        char text[48];
        std::snprintf(text, sizeof text, "Elapsed: %2d:%2.2d:%2.2d.%2.2d", t.hours, t.minutes, t.seconds, t.hundredths);
        elapsedPanel_ = text;
        std::string date, time;
        times_.FormatFrameDateTime(centiseconds / 100, date, time);
        dateTimePanel_ = date + "  " + time;
    }

    Mpeg4Decoder decoder_;
    RawStream stream_;
    BenchSoundDevice* device_ = nullptr;
    std::unique_ptr<AudioOutput> sound_;
    FrameMetadata times_;
    std::array<Bitmap, kRingSlots> ring_;
    TkmRing order_;
    std::array<uint32_t, kRingSlots> ringCentiseconds_{};
    int lastSlot_ = 0;
    bool playing_ = false;
    size_t decoded_ = 0, shown_ = 0, ranDry_ = 0, stamped_ = 0;
    double* stages_ = nullptr;
    std::string positionPanel_, elapsedPanel_, dateTimePanel_;
};

// The same stream decoded alone into bitmaps without the band, its sound
// passed over, post-filtered with `method` (0: none): into one bitmap, or
// into `bitmaps` in turn as into the player's ring.
class StreamDecode {
public:
    explicit StreamDecode(int method, int bitmaps = 1) : stream_(decoder_), bitmaps_(static_cast<size_t>(bitmaps)) {
        decoder_.deblockMethod = method;
    }
    bool Open(const std::string& path) {
        if (stream_.OpenRawStream(path) < 1) return false;
        for (Bitmap& b : bitmaps_) b = MakeBitmap(decoder_.BitmapWidth(), decoder_.BitmapHeight());
        return true;
    }
    size_t Pass() {
        stream_.RewindRawStream();
        size_t pictures = 0;
        int32_t quant = 0;
        while (stream_.DecodeNextPicture(&bitmaps_[next_].frame, nullptr, true, false, nullptr, &quant) > 0) {
            ++pictures;
            last_ = next_;
            next_ = (next_ + 1) % bitmaps_.size();
        }
        return pictures;
    }
    const DecodedFrame& Picture() const { return bitmaps_[last_].frame; }

private:
    Mpeg4Decoder decoder_;
    RawStream stream_;
    std::vector<Bitmap> bitmaps_;
    size_t next_ = 0, last_ = 0;
};

bool BenchTkmPath(const std::string& path, const char* label) {
    TkmPath player;
    StreamDecode filtered(kTkmDeblockMethod), plain(0), ringed(kTkmDeblockMethod, kRingSlots);
    if (!player.Open(path) || !filtered.Open(path) || !plain.Open(path) || !ringed.Open(path)) {
        std::printf("cannot open %s\n", path.c_str());
        return false;
    }
    const size_t pictures = filtered.Pass();
    // Every pass's count, each to be the whole stream.
    std::vector<size_t> counts;
    auto counted = [&counts](size_t n) {
        counts.push_back(n);
        return n;
    };
    const std::vector<double> fps = MeasureRounds({
        [&] { return counted(player.Play()); },
        [&] { return counted(filtered.Pass()); },
        [&] { return counted(plain.Pass()); },
        [&] { return counted(ringed.Pass()); },
    });
    ReportRatio((std::string("tkm path ") + label + " (path/decode)").c_str(), "path", fps[0], "decode", fps[1]);
    // The same decode without the post-filter, and into a ring of bitmaps:
    // the path's cost against each.
    std::printf("  against decode without post-filter %.1f fps: %.2f; into %d bitmaps in turn %.1f fps: %.2f\n", fps[2],
                fps[2] / fps[0], kRingSlots, fps[3], fps[3] / fps[0]);

    // Where the path's time goes, from one timed play.
    double stages[4] = {};
    const size_t shownBefore = player.Shown(), ranDryBefore = player.RanDry(), stampedBefore = player.Stamped();
    counted(player.Play(stages));
    const double perPicture = 1e6 / static_cast<double>(pictures);
    std::printf(
        "  per picture: decode, post-filter and sound queued %.1f us, burn-in %.1f us, texts %.2f us, "
        "sound buffers and ring %.1f us\n",
        stages[0] * perPicture, stages[1] * perPicture, stages[2] * perPicture, stages[3] * perPicture);
    // Every picture but the first (on screen before the start) shows; a run
    // dry would decode over the waiting ones.
    const size_t ranDry = player.RanDry() - ranDryBefore;
    const size_t shownNow = player.Shown() - shownBefore;
    std::printf("  %zu of %zu pictures shown, %zu stamped with their time; the sound ran dry %zu times%s\n", shownNow,
                pictures, player.Stamped() - stampedBefore, ranDry,
                ranDry ? " (pictures decoded ahead were replaced unseen)" : "");

    bool ok = pictures > 0 && shownNow + 1 == pictures;
    for (size_t n : counts) {
        if (n != pictures) {
            std::printf("  a pass decoded %zu of the stream's %zu pictures\n", n, pictures);
            ok = false;
            break;
        }
    }
    if (player.DroppedSoundBytes() != 0) {
        std::printf("  %zu sound bytes dropped by a full queue\n", player.DroppedSoundBytes());
        ok = false;
    }
    // The last picture of the path and of the decode alone: the same above
    // the band.
    const DecodedFrame& shown = player.LastDecoded();
    const DecodedFrame& decoded = filtered.Picture();
    const size_t rowBytes = static_cast<size_t>(decoded.width) * 3;
    for (int32_t y = 0; y < player.PictureHeight() && ok; ++y) {
        if (std::memcmp(shown.Row(y), decoded.Row(y), rowBytes) != 0) {
            std::printf("  the path's picture differs from the decode at row %d\n", y);
            ok = false;
        }
    }
    // The band: white text on black for a picture with a time, else filled.
    const bool stamped = player.LastCentiseconds() != 0;
    bool bandDrawn = false;
    for (int32_t y = player.PictureHeight(); y < shown.height && !bandDrawn; ++y) {
        const uint8_t* row = shown.Row(y);
        bandDrawn = stamped ? std::memchr(row, 255, rowBytes) != nullptr
                            : std::any_of(row, row + rowBytes, [](uint8_t b) { return b != 0; });
    }
    if (ok && (!bandDrawn || player.Stamped() == 0)) {
        std::printf("  the path's band below the picture holds no %s\n", stamped ? "time" : "fill");
        ok = false;
    }
    return ok;
}

}  // namespace

// False when a comparison could not run.
bool RunPlayerBench(const std::string& dir) {
    bool ok = BenchFramePath(dir + "/vga.avi", "640x480");
    ok &= BenchFramePath(dir + "/sxga.avi", "1280x1024");
    ok &= BenchTkmPath(dir + "/vga25.tkm", "640x480");
    ok &= BenchTkmPath(dir + "/qvga25.tkm", "320x240");
    ok &= BenchMotion(dir + "/" + Pace().motionRecording);
    return ok;
}
