#pragma once
#include <windows.h>
// after windows.h
#include <mmsystem.h>

#include <array>

#include "stream/Audfuncs.h"

namespace ardeno {

// The sound output's device on Windows: waveform audio through the wave
// mapper (which decodes the IMA ADPCM). Each finished buffer posts
// kAudioMessage with kAudioBufferDone to the window given; that is all the
// audio system's thread does, so nothing is shared with the window thread
// but the headers' done flags.
class WaveOutDevice : public AudioDevice {
public:
    explicit WaveOutDevice(HWND window) : window_(window) {}
    ~WaveOutDevice() override;
    WaveOutDevice(const WaveOutDevice&) = delete;
    WaveOutDevice& operator=(const WaveOutDevice&) = delete;

    int Open(const AudioFormat& format) override;
    bool IsOpen() const override { return handle_ != nullptr; }
    int Prepare(int index, uint8_t* data, uint32_t length) override;
    int Unprepare(int index) override;
    bool IsPrepared(int index) override;
    int Write(int index) override;
    bool IsDone(int index) override;
    void Reset() override;
    void Close() override;
    void Post(int param) override;

private:
    DWORD Flags(int index);

    HWND window_;
    HWAVEOUT handle_ = nullptr;
    std::array<WAVEHDR, kAudioBufferCount> headers_{};
};

}  // namespace ardeno
