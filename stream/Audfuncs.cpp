#include "stream/Audfuncs.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace ardeno {

AudioOutput::AudioOutput(std::unique_ptr<AudioDevice> device) : device_(std::move(device)) {}

AudioOutput::~AudioOutput() {
    AudioClose();
}

uint8_t* AudioOutput::Data(int index) const {
    return buffers_.get() + static_cast<size_t>(index) * kAudioBufferBytes;
}

bool AudioOutput::AudioInit() {
    AudioClose();
    buffers_.reset(new (std::nothrow) uint8_t[kAudioBufferCount * kAudioBufferBytes]());
    queue_.reset(new (std::nothrow) uint8_t[kAudioQueueBytes]());
    if (!buffers_ || !queue_) {
        buffers_.reset();
        queue_.reset();
        return false;
    }
    queueRead_ = queueWrite_ = queueCount_ = 0;
    ClearRing();
    device_->Open(AudioFormat{});
    return true;
}

void AudioOutput::AudioClose() {
    playing_ = false;
    if (device_->IsOpen()) {
        device_->Reset();
        for (int i = 0; i < kAudioBufferCount; ++i) {
            if (device_->IsPrepared(i)) device_->Unprepare(i);
        }
        device_->Close();
    }
    inDevice_.fill(false);
    buffers_.reset();
    queue_.reset();
    queueRead_ = queueWrite_ = queueCount_ = 0;
}

size_t AudioOutput::AudioQueueAppend(const uint8_t* bytes, size_t count) {
    if (!queue_) return count;
    size_t taken = std::min(count, kAudioQueueBytes - queueCount_);
    for (size_t i = 0; i < taken; ++i) {
        queue_[queueWrite_] = bytes[i];
        queueWrite_ = (queueWrite_ + 1) % kAudioQueueBytes;
    }
    queueCount_ += taken;
    return count - taken;
}

void AudioOutput::ClearRing() {
    submitIndex_ = -1;
    fillIndex_ = 0;
    filled_.fill(0);
}

int AudioOutput::Submit(int index) {
    if (filled_[index] < 1) return 0;
    if (device_->IsPrepared(index)) {
        if (int result = device_->Unprepare(index); result != 0) return result;
    }
    if (int result = device_->Prepare(index, Data(index), static_cast<uint32_t>(filled_[index])); result != 0) {
        return result;
    }
    int result = device_->Write(index);
    if (result == 0) inDevice_[index] = true;
    return result;
}

int AudioOutput::CollectFinished() {
    int finished = 0;
    for (int i = 0; i < kAudioBufferCount; ++i) {
        if (inDevice_[i] && device_->IsDone(i)) {
            inDevice_[i] = false;
            ++finished;
        }
    }
    return finished;
}

bool AudioOutput::AnyInDevice() const {
    return std::any_of(inDevice_.begin(), inDevice_.end(), [](bool b) { return b; });
}

// A buffer may take new bytes unless the device still holds it or it is the
// next one to be written.
bool AudioOutput::SlotFree(int index) const {
    return index != submitIndex_ && !inDevice_[index];
}

int AudioOutput::AudioStart(int prefill, int startCount) {
    if (playing_ || !buffers_) return 0;
    ClearRing();
    int n =
        std::clamp(std::min<int>(prefill, static_cast<int>(queueCount_ / kAudioBufferBytes)), 0, kAudioBufferCount - 1);
    for (int i = 0; i < n; ++i) {
        uint8_t* data = Data(i);
        for (int b = 0; b < kAudioBufferBytes; ++b) {
            data[b] = queue_[queueRead_];
            queueRead_ = (queueRead_ + 1) % kAudioQueueBytes;
        }
        filled_[i] = kAudioBufferBytes;
    }
    queueCount_ -= static_cast<size_t>(n) * kAudioBufferBytes;
    pictureBytes_ = 0;
    startCount = std::clamp(startCount, 0, kAudioBufferCount - 1);
    for (submitIndex_ = 0; submitIndex_ < startCount; ++submitIndex_) Submit(submitIndex_);
    // Filling goes on after the last buffer written; the empty ones skipped
    // on the way stay unused until the ring comes round.
    fillIndex_ = std::max(n, submitIndex_) % kAudioBufferCount;
    filled_[fillIndex_] = 0;
    playing_ = true;
    return n;
}

void AudioOutput::AudioReset() {
    playing_ = false;
    queueRead_ = queueWrite_ = queueCount_ = 0;
    if (device_->IsOpen() && AnyInDevice()) device_->Reset();
    inDevice_.fill(false);
    ClearRing();
}

void AudioOutput::AudioBufferDone() {
    if (!playing_ || !buffers_) return;
    // One buffer written for each one finished: two reports handled as one
    // message still keep the device as full, and reports of buffers taken
    // back by a reset find nothing finished.
    for (int finished = CollectFinished(); finished > 0; --finished) {
        int index = submitIndex_;
        if (filled_[index] < 1 || Submit(index) != 0) break;
        filled_[index] = 0;
        submitIndex_ = (index + 1) % kAudioBufferCount;
        // The partly filled buffer went out: filling moves on to the next,
        // never into bytes the device is playing.
        if (index == fillIndex_) {
            fillIndex_ = submitIndex_;
            filled_[fillIndex_] = 0;
        }
    }
    if (filled_[submitIndex_] < 1 && !AnyInDevice()) {
        playing_ = false;
        device_->Post(kAudioRanDry);
    }
}

void AudioOutput::AudioRefill() {
    if (!playing_ || !buffers_) return;
    int position = filled_[fillIndex_];
    for (int moved = 0; moved < kAudioBufferBytes; ++moved) {
        if (queueCount_ == 0) {
            // Every byte decoded so far is in the buffers, the waiting
            // picture's too: the start moved its sound out uncounted. Show it
            // now, which decodes one more and queues that picture's sound;
            // waiting for a count the queue can no longer reach would let
            // the device run dry while pictures wait.
            if (sink_ == nullptr) break;
            pictureBytes_ = 0;
            sink_->ShowNextTkmFrame();
            if (!playing_) return;
            if (queueCount_ == 0) break;
        }
        if (position == kAudioBufferBytes) {
            int next = (fillIndex_ + 1) % kAudioBufferCount;
            if (!SlotFree(next)) break;  // every buffer is full or playing: the bytes stay queued
            fillIndex_ = next;
            filled_[fillIndex_] = 0;
            position = 0;
        }
        Data(fillIndex_)[position++] = queue_[queueRead_];
        queueRead_ = (queueRead_ + 1) % kAudioQueueBytes;
        --queueCount_;
        filled_[fillIndex_] = position;
        if (sink_ != nullptr && ++pictureBytes_ == sink_->WaitingPictureAudioCount()) {
            pictureBytes_ = 0;
            sink_->ShowNextTkmFrame();
            if (!playing_) return;  // the last picture stopped playback
        }
    }
    // A full buffer hands over to the next at once, so that the next
    // buffer-done finds whole buffers waiting.
    if (position == kAudioBufferBytes) {
        int next = (fillIndex_ + 1) % kAudioBufferCount;
        if (SlotFree(next)) {
            fillIndex_ = next;
            filled_[fillIndex_] = 0;
        }
    }
}

}  // namespace ardeno
