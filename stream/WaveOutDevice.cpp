/*
 * Plays sound on Windows through the waveform wave mapper, with a fixed array of headers addressed
 * by buffer index. Open builds an IMA ADPCM format block from the AudioFormat and registers a
 * callback that only posts kAudioBufferDone to the window. The caller then calls Prepare, then
 * Write, and polls IsDone before Unprepare. Flags are read atomically because the system sets them
 * on its own thread. The destructor resets the device, unprepares every prepared header and then
 * closes.
 */
#include "stream/WaveOutDevice.h"

#include <atomic>

namespace ardeno {

namespace {

#pragma pack(push, 1)
// Packed so samplesPerBlock sits right after the WAVEFORMATEX bytes, with no padding between them.
struct ImaAdpcmFormat {
    WAVEFORMATEX wave;
    WORD samplesPerBlock;
};
#pragma pack(pop)

// Runs on the audio system's thread: it only posts.
void CALLBACK WaveOutCallback(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
    // The instance value is the window handle that Open passed to waveOutOpen.
    if (message == WOM_DONE) PostMessageW(reinterpret_cast<HWND>(instance), kAudioMessage, kAudioBufferDone, 0);
}

}  // namespace

WaveOutDevice::~WaveOutDevice() {
    if (handle_ == nullptr) return;
    // Reset first: it hands queued buffers back, so that unpreparing their headers can succeed.
    Reset();
    for (int i = 0; i < kAudioBufferCount; ++i) {
        if (IsPrepared(i)) Unprepare(i);
    }
    Close();
}

int WaveOutDevice::Open(const AudioFormat& format) {
    // A second Open returns 0 and keeps the existing handle and format.
    if (handle_ != nullptr) return 0;
    ImaAdpcmFormat wf{};
    wf.wave.wFormatTag = format.formatTag;
    wf.wave.nChannels = format.channels;
    wf.wave.nSamplesPerSec = format.samplesPerSec;
    wf.wave.nAvgBytesPerSec = format.avgBytesPerSec;
    wf.wave.nBlockAlign = format.blockAlign;
    wf.wave.wBitsPerSample = format.bitsPerSample;
    wf.wave.cbSize = format.extraSize;
    wf.samplesPerBlock = format.samplesPerBlock;
    headers_ = {};
    HWAVEOUT handle = nullptr;
    MMRESULT result = waveOutOpen(&handle, WAVE_MAPPER, &wf.wave, reinterpret_cast<DWORD_PTR>(&WaveOutCallback),
                                  reinterpret_cast<DWORD_PTR>(window_), CALLBACK_FUNCTION);
    // On failure the MMRESULT is returned and handle_ stays null, so IsOpen stays false.
    if (result != MMSYSERR_NOERROR) return static_cast<int>(result);
    handle_ = handle;
    return 0;
}

// The system sets the flags on its own thread.
DWORD WaveOutDevice::Flags(int index) {
    return std::atomic_ref<DWORD>(headers_[index].dwFlags).load();
}

int WaveOutDevice::Prepare(int index, uint8_t* data, uint32_t length) {
    if (handle_ == nullptr) return MMSYSERR_INVALHANDLE;
    WAVEHDR& header = headers_[index];
    header = {};
    header.lpData = reinterpret_cast<LPSTR>(data);
    header.dwBufferLength = length;
    return static_cast<int>(waveOutPrepareHeader(handle_, &header, sizeof(WAVEHDR)));
}

int WaveOutDevice::Unprepare(int index) {
    if (handle_ == nullptr) return MMSYSERR_INVALHANDLE;
    return static_cast<int>(waveOutUnprepareHeader(handle_, &headers_[index], sizeof(WAVEHDR)));
}

bool WaveOutDevice::IsPrepared(int index) {
    return (Flags(index) & WHDR_PREPARED) != 0;
}

int WaveOutDevice::Write(int index) {
    if (handle_ == nullptr) return MMSYSERR_INVALHANDLE;
    return static_cast<int>(waveOutWrite(handle_, &headers_[index], sizeof(WAVEHDR)));
}

bool WaveOutDevice::IsDone(int index) {
    return (Flags(index) & WHDR_DONE) != 0;
}

void WaveOutDevice::Reset() {
    if (handle_ != nullptr) waveOutReset(handle_);
}

void WaveOutDevice::Close() {
    if (handle_ == nullptr) return;
    waveOutClose(handle_);
    handle_ = nullptr;
}

void WaveOutDevice::Post(int param) {
    PostMessageW(window_, kAudioMessage, static_cast<WPARAM>(param), 0);
}

}  // namespace ardeno
