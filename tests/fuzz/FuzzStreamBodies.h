#pragma once
// Bodies of the raw-stream fuzz targets, shared with the unit test that
// replays their seeds and past findings.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "stream/Mpeg4Decoder.h"
#include "stream/RawStream.h"

namespace ardeno {

namespace fuzzing {

class NullQueue : public AudioQueue {
public:
    size_t bytes = 0;
    void AudioQueuePush(const uint8_t* data, size_t count) override {
        // Touch every byte so that ASan sees a piece outside the view.
        for (size_t i = 0; i < count; ++i) bytes += data[i] & 1;
    }
};

inline std::string WriteTemp(const uint8_t* data, size_t size, const char* suffix) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("ardeno-fuzz-" + std::to_string(getpid()) + suffix)).string();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return {};
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}

// Pictures small enough to draw in every run.
inline bool Drawable(const Mpeg4Decoder& d) {
    return static_cast<int64_t>(d.BitmapWidth()) * d.BitmapHeight() <= (1 << 20);
}

}  // namespace fuzzing

// Arbitrary files opened as streams and decoded picture by picture to the
// end, with sound queued and every post-filter used in turn.
inline void FuzzRawStream(const uint8_t* data, size_t size) {
    const std::string path = fuzzing::WriteTemp(data, size, ".tkm");
    if (path.empty()) return;
    Mpeg4Decoder decoder;
    RawStream stream(decoder);
    fuzzing::NullQueue queue;
    stream.audioQueue = &queue;
    stream.SetWindowSizeForTesting(4096 * 2);  // many window moves on small inputs
    decoder.embedTime = (size & 1) != 0;
    if (stream.OpenRawStream(path) > 0 && fuzzing::Drawable(decoder)) {
        std::vector<uint8_t> pixels(static_cast<size_t>(decoder.BitmapStride()) * decoder.BitmapHeight());
        DecodedFrame bitmap{pixels.data(), decoder.BitmapWidth(), decoder.BitmapHeight(), decoder.BitmapStride()};
        for (int i = 0; i < 64; ++i) {
            decoder.deblockMethod = i % 3;
            decoder.forceMonochrome = (i & 4) != 0;
            int32_t audio = 0, quant = 0;
            uint32_t elapsed = 0;
            if (stream.DecodeNextPicture(i % 2 ? &bitmap : nullptr, &audio, (i & 2) != 0, true, &elapsed, &quant) < 0)
                break;
        }
        if (stream.RewindRawStream()) {
            int32_t audio = 0, quant = 0;
            uint32_t elapsed = 0;
            stream.DecodeNextPicture(&bitmap, &audio, true, false, &elapsed, &quant);
        }
    }
    stream.CloseRawStream();
    std::remove(path.c_str());
}

// Key-picture seeks from positions and in directions taken from the input's
// last bytes, each followed by a decode, as the player's slider does.
inline void FuzzStreamSeek(const uint8_t* data, size_t size) {
    if (size < 4) return;
    const uint8_t* tail = data + size - 4;
    const std::string path = fuzzing::WriteTemp(data, size - 4, ".m4v");
    if (path.empty()) return;
    Mpeg4Decoder decoder;
    RawStream stream(decoder);
    stream.SetWindowSizeForTesting(4096);
    if (stream.OpenRawStream(path) > 0) {
        for (int i = 0; i < 4; ++i) {
            const int32_t position = static_cast<int8_t>(tail[i]);
            const int32_t unit = 1 + (tail[(i + 1) % 4] & 3);
            const int32_t direction = (tail[i] & 1) ? -1 : 1;
            if (stream.SeekKeyPicture(position, unit, direction) < 0) continue;
            int32_t audio = 0, quant = 0;
            uint32_t elapsed = 0;
            stream.DecodeNextPicture(nullptr, &audio, true, false, &elapsed, &quant);
        }
        stream.SeekKeyPicture(INT32_MAX / 1024, 1024, 1);  // target beyond 2 GiB
        // The walk over every key picture moves strictly forward.
        for (int32_t key = -1, next; (next = stream.NextKeyPicture(key)) >= 0; key = next) {
            if (next <= key) __builtin_trap();
        }
    }
    stream.CloseRawStream();
    std::remove(path.c_str());
}

}  // namespace ardeno
