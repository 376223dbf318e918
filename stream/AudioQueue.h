#pragma once
#include <cstddef>
#include <cstdint>

namespace ardeno {

// Where the sound bytes of a ".tkm" stream go (the player's waveform output;
// a test's recorder; the CLI's byte counter).
class AudioQueue {
public:
    virtual ~AudioQueue() = default;
    // Queues `count` bytes of IMA ADPCM sound, in stream order.
    virtual void AudioQueuePush(const uint8_t* bytes, size_t count) = 0;
};

}  // namespace ardeno
