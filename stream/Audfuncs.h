#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "stream/AudioQueue.h"

namespace ardeno {

// The sound of a ".tkm" recording: IMA ADPCM, mono, 16 kHz, 128-byte blocks
// of 249 samples, decoded by the system's audio mapper.
struct AudioFormat {
    uint16_t formatTag = 0x0011;
    uint16_t channels = 1;
    uint32_t samplesPerSec = 16000;
    uint32_t avgBytesPerSec = 8110;
    uint16_t blockAlign = 128;
    uint16_t bitsPerSample = 4;
    uint16_t extraSize = 2;
    uint16_t samplesPerBlock = 249;
};

// The main window's private message of the sound output (WM_USER + 257) and
// its first parameter.
inline constexpr unsigned kAudioMessage = 0x0501;
inline constexpr int kAudioBufferDone = 0;
inline constexpr int kAudioRanDry = 1;

inline constexpr int kAudioBufferCount = 16;
inline constexpr int kAudioBufferBytes = 512;  // four blocks, 996 samples, 62.25 ms
inline constexpr size_t kAudioQueueBytes = 32768;

// The waveform output under AudioOutput, one buffer slot per index
// 0..kAudioBufferCount-1. Every call comes from the window thread. Results:
// 0 for success, the system's error number otherwise.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual int Open(const AudioFormat& format) = 0;
    virtual bool IsOpen() const = 0;
    // The slot's header now describes `length` bytes at `data` (which stay
    // valid until Unprepare).
    virtual int Prepare(int index, uint8_t* data, uint32_t length) = 0;
    virtual int Unprepare(int index) = 0;
    virtual bool IsPrepared(int index) = 0;
    virtual int Write(int index) = 0;
    // The device has finished with a written slot (or the slot was never
    // written).
    virtual bool IsDone(int index) = 0;
    // Returns every written slot at once, finished.
    virtual void Reset() = 0;
    virtual void Close() = 0;
    // Posts kAudioMessage with `param` to the window. The device itself posts
    // kAudioBufferDone for each finished slot, from whatever thread the
    // system reports on, and does nothing else there.
    virtual void Post(int param) = 0;
};

// What the sound's progress drives: the ".tkm" ring of the player.
class AudioPictureSink {
public:
    virtual ~AudioPictureSink() = default;
    // The audio byte count of the picture now waiting to be shown.
    virtual int32_t WaitingPictureAudioCount() = 0;
    // Shows the waiting picture and decodes one more ahead (which may push
    // sound into the queue and may call AudioReset).
    virtual void ShowNextTkmFrame() = 0;
};

// The sound output of a ".tkm" recording and the clock of its pictures: a
// 32 KiB queue fed by the stream reader, a ring of 16 buffers handed to the
// device, and a byte count that asks for the next picture once the bytes of
// the waiting one have gone to the buffers.
//
// All of it runs on the window thread. The player:
//   AudioOutput audio(std::make_unique<WaveOutDevice>(hwnd));
//   audio.SetPictureSink(&ring);            // once
//   rawStream.audioQueue = &audio;
//   audio.AudioInit();                      // a ".tkm" opens
//   audio.AudioStart(5, 3);                 // start / resume / after running dry
//   audio.AudioReset();                     // pause, stop
//   on kAudioMessage, wParam kAudioBufferDone while playing:
//       audio.AudioBufferDone(); audio.AudioRefill();
//   on kAudioMessage, wParam kAudioRanDry: decode ahead, AudioStart again
//   audio.AudioClose();                     // the recording closes
class AudioOutput : public AudioQueue {
public:
    explicit AudioOutput(std::unique_ptr<AudioDevice> device);
    ~AudioOutput() override;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    void SetPictureSink(AudioPictureSink* sink) { sink_ = sink; }

    // Allocates the queue and the buffers and opens the device, closing a
    // device left open by the previous recording first. False only when
    // memory runs out; a device that does not open leaves IsDeviceOpen()
    // false and the sound silent (no buffer will ever finish).
    bool AudioInit();
    // Resets and closes the device (every prepared buffer unprepared) and
    // frees the buffers.
    void AudioClose();

    // Appends what fits below 32,768 queued bytes; returns the bytes dropped.
    size_t AudioQueueAppend(const uint8_t* bytes, size_t count);
    void AudioQueuePush(const uint8_t* bytes, size_t count) override {
        droppedBytes_ += AudioQueueAppend(bytes, count);
    }

    // When not playing: fills up to `prefill` buffers with whole 512-byte
    // pieces of the queue, writes buffers 0..startCount-1 (empty ones are
    // skipped) and plays. Returns the number of buffers filled; with 0
    // nothing was written, so no buffer-done will come.
    int AudioStart(int prefill, int startCount);
    // Stops the sound at once, empties the queue and the ring.
    void AudioReset();
    // One buffer finished: writes the next filled one. Once the device has
    // nothing left and no filled buffer waits, playing ends and
    // kAudioRanDry is posted. Stale reports (after a reset) are ignored.
    void AudioBufferDone();
    // Moves at most 512 queued bytes into the buffers, asking the sink for
    // the next picture whenever the waiting picture's bytes have gone.
    void AudioRefill();

    bool IsPlaying() const { return playing_; }
    bool IsDeviceOpen() const { return device_->IsOpen(); }
    size_t QueuedBytes() const { return queueCount_; }
    size_t DroppedBytes() const { return droppedBytes_; }
    int SubmitIndex() const { return submitIndex_; }
    int FillIndex() const { return fillIndex_; }
    int FilledLength(int index) const { return filled_[index]; }

private:
    uint8_t* Data(int index) const;
    int Submit(int index);
    void ClearRing();
    // Collects written buffers the device has finished with; how many.
    int CollectFinished();
    bool AnyInDevice() const;
    bool SlotFree(int index) const;

    std::unique_ptr<AudioDevice> device_;
    AudioPictureSink* sink_ = nullptr;
    std::unique_ptr<uint8_t[]> buffers_;  // the 16 data areas
    std::unique_ptr<uint8_t[]> queue_;
    size_t queueRead_ = 0;
    size_t queueWrite_ = 0;
    size_t queueCount_ = 0;
    size_t droppedBytes_ = 0;
    std::array<int, kAudioBufferCount> filled_{};
    std::array<bool, kAudioBufferCount> inDevice_{};
    int submitIndex_ = -1;
    int fillIndex_ = 0;
    int32_t pictureBytes_ = 0;
    bool playing_ = false;
};

}  // namespace ardeno
