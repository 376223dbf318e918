// The sound output on the real waveform device through the wave mapper:
// the IMA ADPCM format opens, and a run of buffers plays to the end with
// the window thread doing all the ring work on the posted reports. The
// time it took is printed beside the sound's own length (the test's audio
// output may not run at the real rate; nothing here asserts a time).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "stream/Audfuncs.h"
#include "stream/WaveOutDevice.h"

using namespace ardeno;

namespace {

struct MessageWindow {
    HWND hwnd = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ~MessageWindow() { DestroyWindow(hwnd); }
};

// Blocks of silence: each block starts with its predictor 0 and step index 0.
std::vector<uint8_t> Silence(size_t bytes) {
    return std::vector<uint8_t>(bytes, 0);
}

struct Pictures : AudioPictureSink {
    int shown = 0;
    int32_t WaitingPictureAudioCount() override { return 512; }
    void ShowNextTkmFrame() override { ++shown; }
};

bool OpensImaAdpcm(DWORD* error) {
    MessageWindow window;
    WaveOutDevice device(window.hwnd);
    int result = device.Open(AudioFormat{});
    *error = static_cast<DWORD>(result);
    return result == 0;
}

TEST(WaveOutDevice, OpensTheWaveMapperWithImaAdpcm) {
    DWORD error = 0;
    bool opened = OpensImaAdpcm(&error);
    std::printf("waveOut devices: %u; wave mapper with IMA ADPCM 16 kHz: %s (%lu)\n", waveOutGetNumDevs(),
                opened ? "opened" : "refused", static_cast<unsigned long>(error));
    if (!opened) GTEST_SKIP() << "this system's audio mapper does not open IMA ADPCM (error " << error << ")";
}

TEST(WaveOutDevice, PlaysAQueueOfBuffersToTheEndOnTheWindowThread) {
    DWORD error = 0;
    if (!OpensImaAdpcm(&error)) GTEST_SKIP() << "IMA ADPCM output does not open (error " << error << ")";

    constexpr int kBuffers = 32;
    MessageWindow window;
    Pictures pictures;
    AudioOutput audio(std::make_unique<WaveOutDevice>(window.hwnd));
    audio.SetPictureSink(&pictures);
    ASSERT_TRUE(audio.AudioInit());
    ASSERT_TRUE(audio.IsDeviceOpen());
    std::vector<uint8_t> sound = Silence(kBuffers * kAudioBufferBytes);
    audio.AudioQueuePush(sound.data(), sound.size());

    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    ASSERT_EQ(audio.AudioStart(5, 3), 5);
    int reports = 0;
    bool ranDry = false;
    double elapsedMs = 0;
    const double limitMs = kBuffers * 62.25 * 4 + 5000;
    while (!ranDry && elapsedMs < limitMs) {
        MSG msg;
        if (PeekMessageW(&msg, window.hwnd, kAudioMessage, kAudioMessage, PM_REMOVE)) {
            if (msg.wParam == static_cast<WPARAM>(kAudioBufferDone)) {
                ++reports;
                audio.AudioBufferDone();
                audio.AudioRefill();
            } else {
                ranDry = true;
            }
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_POSTMESSAGE);
        }
        QueryPerformanceCounter(&now);
        elapsedMs =
            1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
    }
    std::printf("%d buffers of 512 bytes (%.0f ms of sound) played in %.0f ms, %d buffer-done reports\n", kBuffers,
                kBuffers * 62.25, elapsedMs, reports);
    EXPECT_TRUE(ranDry) << "the device stopped reporting finished buffers";
    EXPECT_EQ(reports, kBuffers);
    // 27 pictures from their bytes (the prefilled buffers are not counted),
    // then one per buffer finished with the queue empty, up to the last
    // buffer-done, which finds nothing to play.
    EXPECT_EQ(pictures.shown, kBuffers - 5 + 4);
    EXPECT_EQ(audio.QueuedBytes(), 0u);
    audio.AudioClose();
    EXPECT_FALSE(audio.IsDeviceOpen());
}

}  // namespace
