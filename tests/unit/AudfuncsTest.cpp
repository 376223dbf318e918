// The ".tkm" sound output over a device whose buffers finish when the test
// says so: the queue, the ring of buffers, the picture clock, running dry,
// reset, and the device closed with every header unprepared.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "stream/Audfuncs.h"

using namespace ardeno;

namespace {

struct DeviceLog {
    bool open = false;
    int opens = 0;
    int closes = 0;
    int resets = 0;
    std::array<bool, kAudioBufferCount> prepared{};
    std::array<bool, kAudioBufferCount> playing{};
    bool preparedAtClose = false;
    std::vector<int> written;  // buffer indices in order
    std::array<size_t, kAudioBufferCount> writeOrder{};
    std::vector<std::vector<uint8_t>> data;  // their bytes as written
    std::vector<int> posts;
    int failOpen = 0;
};

// Records what the output asks of it; a buffer finishes only in Finish()
// (or Reset), which also posts the buffer-done report as the system would.
class FakeDevice : public AudioDevice {
public:
    explicit FakeDevice(DeviceLog& log) : log_(log) {}
    int Open(const AudioFormat& format) override {
        ++log_.opens;
        EXPECT_EQ(format.formatTag, 0x11);
        EXPECT_EQ(format.samplesPerSec, 16000u);
        EXPECT_EQ(format.blockAlign, 128);
        EXPECT_EQ(format.samplesPerBlock, 249);
        if (log_.failOpen != 0) return log_.failOpen;
        log_.open = true;
        return 0;
    }
    bool IsOpen() const override { return log_.open; }
    int Prepare(int i, uint8_t* data, uint32_t length) override {
        if (!log_.open) return 5;
        EXPECT_FALSE(log_.prepared[i]);
        data_[i] = data;
        length_[i] = length;
        log_.prepared[i] = true;
        return 0;
    }
    int Unprepare(int i) override {
        if (log_.playing[i]) return 33;  // still playing
        log_.prepared[i] = false;
        return 0;
    }
    bool IsPrepared(int i) override { return log_.prepared[i]; }
    int Write(int i) override {
        if (!log_.open) return 5;
        EXPECT_TRUE(log_.prepared[i]);
        EXPECT_FALSE(log_.playing[i]);
        log_.playing[i] = true;
        log_.writeOrder[i] = log_.written.size();
        log_.written.push_back(i);
        log_.data.emplace_back(data_[i], data_[i] + length_[i]);
        return 0;
    }
    bool IsDone(int i) override { return !log_.playing[i]; }
    void Reset() override {
        ++log_.resets;
        for (int i = 0; i < kAudioBufferCount; ++i) {
            if (log_.playing[i]) Finish(i);
        }
    }
    void Close() override {
        for (bool p : log_.prepared) log_.preparedAtClose |= p;
        log_.open = false;
        ++log_.closes;
    }
    void Post(int param) override { log_.posts.push_back(param); }

    void Finish(int i) {
        ASSERT_TRUE(log_.playing[i]);
        EXPECT_EQ(std::vector<uint8_t>(data_[i], data_[i] + length_[i]), log_.data[log_.writeOrder[i]])
            << "buffer " << i << " changed while the device played it";
        log_.playing[i] = false;
        log_.posts.push_back(kAudioBufferDone);
    }

private:
    DeviceLog& log_;
    std::array<uint8_t*, kAudioBufferCount> data_{};
    std::array<uint32_t, kAudioBufferCount> length_{};
};

// The player's ring of pictures: one audio count per waiting picture.
struct Pictures : AudioPictureSink {
    std::vector<int32_t> counts;
    size_t shown = 0;
    std::vector<size_t> queuedAtShow;
    AudioOutput* output = nullptr;
    std::function<void()> onShow;
    int32_t WaitingPictureAudioCount() override { return shown < counts.size() ? counts[shown] : -1; }
    void ShowNextTkmFrame() override {
        queuedAtShow.push_back(output->QueuedBytes());
        ++shown;
        if (onShow) onShow();
    }
};

std::vector<uint8_t> Bytes(size_t count, uint8_t first = 0) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i * 7 + i / 251);
    return bytes;
}

struct Rig {
    DeviceLog log;
    FakeDevice* device;
    std::unique_ptr<AudioOutput> audio;
    Pictures pictures;
    Rig() {
        auto owned = std::make_unique<FakeDevice>(log);
        device = owned.get();
        audio = std::make_unique<AudioOutput>(std::move(owned));
        pictures.output = audio.get();
        audio->SetPictureSink(&pictures);
    }
    void Push(const std::vector<uint8_t>& bytes) { audio->AudioQueuePush(bytes.data(), bytes.size()); }
    // The window's handling of one buffer-done report.
    void Finish(int index) {
        device->Finish(index);
        audio->AudioBufferDone();
        audio->AudioRefill();
    }
    // The device plays its buffers in the order written.
    void FinishOldest() {
        int oldest = -1;
        for (int i = 0; i < kAudioBufferCount; ++i) {
            if (log.playing[i] && (oldest < 0 || log.writeOrder[i] < log.writeOrder[oldest])) oldest = i;
        }
        ASSERT_GE(oldest, 0);
        Finish(oldest);
    }
    int InDevice() const {
        int n = 0;
        for (bool p : log.playing) n += p;
        return n;
    }
};

TEST(Audfuncs, StartWithFewerBytesThanBuffersWritesWholeBuffersAndGoesOnAfterTheSkippedOne) {
    Rig rig;
    ASSERT_TRUE(rig.audio->AudioInit());
    std::vector<uint8_t> sound = Bytes(1500);
    rig.Push(sound);

    EXPECT_EQ(rig.audio->AudioStart(5, 3), 2);
    EXPECT_EQ(rig.audio->QueuedBytes(), 476u);
    EXPECT_EQ(rig.log.written, (std::vector<int>{0, 1}));
    EXPECT_EQ(rig.audio->SubmitIndex(), 3);
    EXPECT_EQ(rig.audio->FilledLength(2), 0);
    EXPECT_EQ(rig.log.data[0], std::vector<uint8_t>(sound.begin(), sound.begin() + 512));
    EXPECT_EQ(rig.log.data[1], std::vector<uint8_t>(sound.begin() + 512, sound.begin() + 1024));
    EXPECT_TRUE(rig.audio->IsPlaying());

    // The 476 bytes left go to buffer 3, the next written; nothing is lost
    // in the empty buffer 2.
    rig.Finish(0);
    EXPECT_EQ(rig.audio->QueuedBytes(), 0u);
    rig.Finish(1);
    ASSERT_EQ(rig.log.written, (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(rig.log.data[2], std::vector<uint8_t>(sound.begin() + 1024, sound.end()));
}

TEST(Audfuncs, QueueKeepsWhatFitsAndCountsTheRestDropped) {
    Rig rig;
    ASSERT_TRUE(rig.audio->AudioInit());
    std::vector<uint8_t> sound = Bytes(40000);
    EXPECT_EQ(rig.audio->AudioQueueAppend(sound.data(), sound.size()), 7232u);
    EXPECT_EQ(rig.audio->QueuedBytes(), 32768u);
    rig.Push(Bytes(10));
    EXPECT_EQ(rig.audio->DroppedBytes(), 10u);

    // What was kept is the start of the sound, in order, across the ring's
    // wrap once the reads have made room.
    rig.audio->AudioStart(5, 5);
    rig.Finish(0);  // refill moves 512 bytes into buffer 5
    std::vector<uint8_t> more = Bytes(2560, 99);
    rig.Push(more);  // 2,560 bytes freed by the start: all kept, wrapping
    EXPECT_EQ(rig.audio->DroppedBytes(), 10u);
    EXPECT_EQ(rig.audio->QueuedBytes(), 32768u - 512u);
    for (int i = 1; i < 5; ++i) rig.Finish(i);
    ASSERT_GE(rig.log.data.size(), 6u);
    EXPECT_EQ(rig.log.data[5], std::vector<uint8_t>(sound.begin() + 2560, sound.begin() + 3072));
    // Played to the end, the device got every kept byte once, in order.
    for (int guard = 0; guard < 200 && rig.audio->IsPlaying(); ++guard) rig.FinishOldest();
    EXPECT_EQ(rig.InDevice(), 0);
    std::vector<uint8_t> all;
    for (const auto& d : rig.log.data) all.insert(all.end(), d.begin(), d.end());
    std::vector<uint8_t> expected(sound.begin(), sound.begin() + 32768);
    expected.insert(expected.end(), more.begin(), more.end());
    EXPECT_EQ(all, expected);
}

TEST(Audfuncs, RefillsBeyondTheRingKeepTheBytesQueuedUntilABufferIsFree) {
    Rig rig;
    ASSERT_TRUE(rig.audio->AudioInit());
    std::vector<uint8_t> sound = Bytes(32768);
    rig.Push(sound);
    rig.audio->AudioStart(5, 3);
    // Reports the output cannot match to a finished buffer still run a
    // refill each: buffers 5..15 fill, then buffer 0 is still playing.
    for (int i = 0; i < 20; ++i) rig.audio->AudioRefill();
    EXPECT_EQ(rig.audio->QueuedBytes(), 32768u - 16u * 512u);
    for (int guard = 0; guard < 200 && rig.audio->IsPlaying(); ++guard) rig.FinishOldest();
    std::vector<uint8_t> all;
    for (const auto& d : rig.log.data) all.insert(all.end(), d.begin(), d.end());
    EXPECT_EQ(all, sound);
}

TEST(Audfuncs, EachPictureIsShownWhenItsSoundBytesHaveGoneToTheBuffers) {
    Rig rig;
    ASSERT_TRUE(rig.audio->AudioInit());
    rig.pictures.counts = {300, 700, 100, 1000000};
    rig.Push(Bytes(5 * 512 + 1200));
    ASSERT_EQ(rig.audio->AudioStart(5, 3), 5);  // the prefilled bytes are not counted
    EXPECT_EQ(rig.pictures.shown, 0u);

    rig.Finish(0);  // 512 moved: picture 0 at byte 300
    EXPECT_EQ(rig.pictures.shown, 1u);
    EXPECT_EQ(rig.pictures.queuedAtShow[0], 1200u - 300u);
    rig.Finish(1);  // 1,024 moved: picture 1 at byte 300 + 700
    EXPECT_EQ(rig.pictures.shown, 2u);
    EXPECT_EQ(rig.pictures.queuedAtShow[1], 1200u - 1000u);
    rig.Finish(2);  // the 176 left: picture 2 at byte 1,100
    // Then the queue is empty: the waiting picture's sound went out with the
    // start, so it shows at once rather than wait for bytes that never come.
    EXPECT_EQ(rig.pictures.shown, 4u);
    EXPECT_EQ(rig.pictures.queuedAtShow[2], 1200u - 1100u);
    EXPECT_EQ(rig.pictures.queuedAtShow[3], 0u);

    // A picture pushes its successor's sound while it is shown: the bytes
    // join the same refill. Pictures whose sound is short (more pictures a
    // second than the start's five buffers cover) keep the buffer full.
    Rig second;
    ASSERT_TRUE(second.audio->AudioInit());
    second.pictures.counts = {10, 1000000};
    second.pictures.onShow = [&] { second.Push(Bytes(100)); };
    second.Push(Bytes(5 * 512 + 20));
    second.audio->AudioStart(5, 3);
    const int filling = second.audio->FillIndex();
    second.Finish(0);
    // 20 + 100 + 100 + 100 + 100 + 92 bytes moved: five pictures, 8 bytes left.
    EXPECT_EQ(second.pictures.shown, 5u);
    EXPECT_EQ(second.audio->QueuedBytes(), 8u);
    EXPECT_EQ(second.audio->FilledLength(filling), 512);
}

TEST(Audfuncs, RunsDryOnceTheDeviceHasPlayedEverythingAndStartsAgain) {
    Rig rig;
    ASSERT_TRUE(rig.audio->AudioInit());
    rig.Push(Bytes(4 * 512 + 100));
    ASSERT_EQ(rig.audio->AudioStart(5, 3), 4);
    rig.log.posts.clear();
    rig.Finish(0);  // writes 3; the 100 bytes go to buffer 4
    rig.Finish(1);  // writes the partial buffer 4
    EXPECT_EQ(rig.log.written, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(rig.log.data.back().size(), 100u);
    // A picture's sound arriving now goes to the next buffer, not into the
    // one the device plays.
    rig.Push(Bytes(300, 5));
    rig.Finish(2);
    rig.Finish(3);
    EXPECT_EQ(rig.log.written.back(), 5);
    EXPECT_EQ(rig.log.data.back(), Bytes(300, 5));
    rig.Finish(4);
    EXPECT_TRUE(rig.audio->IsPlaying());  // buffer 5 still plays
    EXPECT_EQ(rig.log.posts, (std::vector<int>(5, kAudioBufferDone)));
    rig.Finish(5);
    EXPECT_FALSE(rig.audio->IsPlaying());
    EXPECT_EQ(rig.log.posts.back(), kAudioRanDry);
    EXPECT_EQ(std::count(rig.log.posts.begin(), rig.log.posts.end(), kAudioRanDry), 1);

    // A late report after running dry changes nothing.
    rig.audio->AudioBufferDone();
    rig.audio->AudioRefill();
    EXPECT_EQ(rig.log.written.size(), 6u);

    // The player decodes ahead and starts again from buffer 0.
    std::vector<uint8_t> more = Bytes(3 * 512, 42);
    rig.Push(more);
    EXPECT_EQ(rig.audio->AudioStart(5, 3), 3);
    EXPECT_EQ(std::vector<int>(rig.log.written.begin() + 6, rig.log.written.end()), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(rig.log.data[6], std::vector<uint8_t>(more.begin(), more.begin() + 512));
    EXPECT_TRUE(rig.audio->IsPlaying());
}

TEST(Audfuncs, ResetSilencesTheDeviceEmptiesQueueAndRingAndIgnoresStaleReports) {
    Rig rig;
    ASSERT_TRUE(rig.audio->AudioInit());
    rig.Push(Bytes(8 * 512));
    rig.audio->AudioStart(5, 3);
    rig.Finish(0);

    rig.audio->AudioReset();
    EXPECT_FALSE(rig.audio->IsPlaying());
    EXPECT_EQ(rig.audio->QueuedBytes(), 0u);
    EXPECT_EQ(rig.InDevice(), 0);  // the buffers came back at once
    EXPECT_EQ(rig.audio->SubmitIndex(), -1);
    for (int i = 0; i < kAudioBufferCount; ++i) EXPECT_EQ(rig.audio->FilledLength(i), 0) << i;

    // Resume: a fresh start, with the reports of the reset buffers still
    // in the window's queue; they write nothing extra.
    rig.Push(Bytes(5 * 512, 1));
    ASSERT_EQ(rig.audio->AudioStart(5, 3), 5);
    rig.Push(Bytes(2 * 512, 2));
    size_t written = rig.log.written.size();
    rig.audio->AudioBufferDone();
    rig.audio->AudioRefill();
    rig.audio->AudioBufferDone();
    EXPECT_EQ(rig.log.written.size(), written);
    EXPECT_EQ(rig.InDevice(), 3);
    rig.Finish(0);
    EXPECT_EQ(rig.log.written.back(), 3);

    // Two buffers finishing before the window sees the first report: the
    // first report writes two, the second finds nothing to do.
    rig.device->Finish(1);
    rig.device->Finish(2);
    rig.audio->AudioBufferDone();
    rig.audio->AudioRefill();
    rig.audio->AudioBufferDone();
    rig.audio->AudioRefill();
    EXPECT_EQ(rig.InDevice(), 3);
    EXPECT_TRUE(rig.audio->IsPlaying());
}

TEST(Audfuncs, TheDeviceIsClosedWithEveryHeaderUnpreparedOnCloseReopenAndDestruction) {
    Rig rig;
    ASSERT_TRUE(rig.audio->AudioInit());
    rig.Push(Bytes(6 * 512));
    rig.audio->AudioStart(5, 3);
    rig.Finish(0);  // buffers 0..3 prepared, 1..3 playing

    // Another recording opens: the old device goes first.
    ASSERT_TRUE(rig.audio->AudioInit());
    EXPECT_EQ(rig.log.closes, 1);
    EXPECT_GE(rig.log.resets, 1);
    EXPECT_FALSE(rig.log.preparedAtClose);
    EXPECT_EQ(rig.log.opens, 2);
    EXPECT_TRUE(rig.log.open);
    EXPECT_EQ(rig.audio->QueuedBytes(), 0u);

    // The recording closes while playing.
    rig.Push(Bytes(6 * 512));
    rig.audio->AudioStart(5, 3);
    rig.audio->AudioClose();
    EXPECT_EQ(rig.log.closes, 2);
    EXPECT_FALSE(rig.log.preparedAtClose);
    EXPECT_FALSE(rig.log.open);
    rig.audio->AudioClose();  // a second close does nothing
    EXPECT_EQ(rig.log.closes, 2);
    rig.audio->AudioReset();  // nor does a stop with nothing open
    EXPECT_EQ(rig.audio->AudioStart(5, 3), 0);

    // The program ends while playing.
    ASSERT_TRUE(rig.audio->AudioInit());
    rig.Push(Bytes(6 * 512));
    rig.audio->AudioStart(5, 3);
    rig.audio.reset();
    EXPECT_EQ(rig.log.closes, 3);
    EXPECT_FALSE(rig.log.preparedAtClose);
    EXPECT_EQ(rig.InDevice(), 0);
}

TEST(Audfuncs, ADeviceThatDoesNotOpenLeavesTheOutputSilentNotBroken) {
    Rig rig;
    rig.log.failOpen = 32;  // no codec for the format
    ASSERT_TRUE(rig.audio->AudioInit());
    EXPECT_FALSE(rig.audio->IsDeviceOpen());
    rig.Push(Bytes(2000));
    rig.audio->AudioStart(5, 3);
    EXPECT_TRUE(rig.log.written.empty());
    rig.audio.reset();
    EXPECT_EQ(rig.log.closes, 0);
}

}  // namespace
