/*
 * Runs the command-line commands for raw .m4v and .tkm streams: info, frame, yuv and seek.
 * StreamSession opens the stream in its constructor and owns the decoder the stream decodes with;
 * Next decodes the following picture, optionally into a bitmap and with sound counted by a
 * CountingQueue, and remembers the last nonzero elapsed time. Pictures are reached by decoding in
 * order from the start, so picture N costs N + 1 decodes. Options are claimed and checked before
 * the file is opened.
 */
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "imaging/BitmapFile.h"
#include "platform/File.h"
#include "stream/Mpeg4Decoder.h"
#include "stream/RawStream.h"

namespace ardeno::cli {
namespace {

// Counts the sound bytes the stream hands out.
class CountingQueue : public AudioQueue {
public:
    uint64_t bytes = 0;
    // Keeps only the running byte count; the sound itself is dropped.
    void AudioQueuePush(const uint8_t*, size_t count) override { bytes += count; }
};

struct StreamSession {
    Mpeg4Decoder decoder;
    // Declared after `decoder`, which it is built from, so the decoder is constructed first.
    RawStream stream{decoder};
    int32_t sizeKB = 0;
    uint32_t lastElapsed = 0;  // the last elapsed time a picture carried

    explicit StreamSession(const std::string& path) {
        sizeKB = stream.OpenRawStream(path);
        // That result carries the system's message; any other result of 0 or less is a plain
        // failure.
        if (sizeKB == kStreamFirstViewFailed) throw CliError(path + ": " + stream.SystemMessage());
        if (sizeKB <= 0) throw CliError("cannot open stream " + path);
    }

    int32_t Next(DecodedFrame* bitmap, CountingQueue* audio = nullptr) {
        // Set on every call, so a call without a queue also clears one an earlier call left.
        stream.audioQueue = audio;
        uint32_t elapsed = 0;
        int32_t audioCount = 0, quant = 0;
        const int32_t position =
            stream.DecodeNextPicture(bitmap, &audioCount, true, audio != nullptr, &elapsed, &quant);
        // A picture with elapsed time 0 leaves the last value standing.
        if (elapsed != 0) lastElapsed = elapsed;
        return position;
    }
};

const char* StreamKind(const std::string& path) {
    return EndsWithNoCase(path, ".tkm") ? "tkm" : "m4v";
}

}  // namespace

bool IsStreamPath(const std::string& path) {
    return EndsWithNoCase(path, ".m4v") || EndsWithNoCase(path, ".tkm");
}

int StreamInfo(CliArgs& args, FILE* out) {
    const std::string& path = args.Positional(1, "recording path");
    const bool json = args.Flag("--json");
    args.CheckAllUsed();
    StreamSession s(path);

    // Key pictures as the player's single step forward meets them.
    std::vector<int32_t> keys;
    // Starts from -1 and follows each key picture to the next until a negative result.
    for (int32_t key = s.stream.NextKeyPicture(-1); key >= 0; key = s.stream.NextKeyPicture(key)) keys.push_back(key);
    // Rewound so the picture count starts at the first picture, whatever position the key walk
    // left.
    s.stream.RewindRawStream();
    CountingQueue audio;
    int64_t pictures = 0;
    while (s.Next(nullptr, &audio) >= 0) ++pictures;
    const uint32_t elapsed = s.lastElapsed;
    std::string keyList;
    for (size_t i = 0; i < keys.size(); ++i) keyList += (i ? ", " : "") + std::to_string(keys[i]);
    if (json) {
        std::fprintf(out,
                     "{\n  \"kind\": \"%s\",\n  \"sizeKB\": %d,\n  \"width\": %d,\n  \"height\": %d,\n"
                     "  \"pictures\": %" PRId64
                     ",\n  \"keyPictures\": [%s],\n  \"elapsedCentiseconds\": %u,\n"
                     "  \"audioBytes\": %" PRIu64 "\n}\n",
                     StreamKind(path), s.sizeKB, s.decoder.Width(), s.decoder.Height(), pictures, keyList.c_str(),
                     elapsed, audio.bytes);
    } else {
        std::fprintf(out,
                     "kind:                 %s\nsize:                 %d KB\nsize (pixels):        %d x %d\n"
                     "pictures:             %" PRId64
                     "\nkey pictures (KB):    %s\nelapsed (1/100 s):    %u\n"
                     "audio bytes:          %" PRIu64 "\n",
                     StreamKind(path), s.sizeKB, s.decoder.Width(), s.decoder.Height(), pictures,
                     keyList.empty() ? "-" : keyList.c_str(), elapsed, audio.bytes);
    }
    return 0;
}

int StreamFrame(CliArgs& args, FILE* out) {
    const std::string& path = args.Positional(1, "recording path");
    const int64_t n = ParseInteger(args.Positional(2, "picture number"), "picture number", 0, INT32_MAX);
    const std::string& target = args.Positional(3, "output path");
    const int deblock = static_cast<int>(args.IntValue("--deblock", 2, 0, 2));
    const bool grey = args.Flag("--bw");
    args.CheckAllUsed();
    if (!EndsWithNoCase(target, ".bmp")) throw CliError("output must end in .bmp: " + target);
    StreamSession s(path);
    s.decoder.deblockMethod = deblock;
    s.decoder.forceMonochrome = grey;
    std::vector<uint8_t> pixels(static_cast<size_t>(s.decoder.BitmapStride()) * s.decoder.BitmapHeight());
    DecodedFrame bitmap{pixels.data(), s.decoder.BitmapWidth(), s.decoder.BitmapHeight(), s.decoder.BitmapStride()};
    for (int64_t i = 0; i <= n; ++i) {
        // Every picture up to n is decoded, only the last into the bitmap: n = 3 decodes four
        // pictures and draws the fourth; a failure at i means i pictures were decoded before it.
        if (s.Next(i == n ? &bitmap : nullptr) < 0) {
            throw CliError("picture " + std::to_string(i) + " cannot be decoded (the stream has " + std::to_string(i) +
                           " decodable pictures before it)");
        }
    }
    const std::vector<uint8_t> bytes = EncodeBitmapFile(bitmap, s.decoder.Height());
    if (!WriteWholeFile(target, bytes.data(), bytes.size())) throw CliError("cannot write " + target);
    std::fprintf(out, "picture %" PRId64 ": %zu bytes written to %s\n", n, bytes.size(), target.c_str());
    return 0;
}

int StreamYuv(CliArgs& args, FILE* out) {
    const std::string& path = args.Positional(1, "recording path");
    const std::string& target = args.Positional(2, "output path");
    // No limit when absent; --frames 0 writes an empty file.
    const int64_t limit = args.IntValue("--frames", INT64_MAX, 0, INT64_MAX);
    args.CheckAllUsed();
    StreamSession s(path);
    const size_t lumaSize = static_cast<size_t>(s.decoder.Width()) * s.decoder.Height();
    // Each chroma plane is a quarter of the luma: 352 x 288 gives 101376 luma bytes and 25344 per
    // chroma plane, 152064 per picture; odd sizes round the halves down.
    const size_t chromaSize = static_cast<size_t>(s.decoder.Width() / 2) * (s.decoder.Height() / 2);
    std::vector<uint8_t> planes;
    int64_t count = 0;
    // Decoded without a bitmap; the planes are copied from the decoder's current picture, and
    // every picture is held in memory until the single write.
    while (count < limit && s.Next(nullptr) >= 0) {
        planes.insert(planes.end(), s.decoder.PictureY(), s.decoder.PictureY() + lumaSize);
        planes.insert(planes.end(), s.decoder.PictureCb(), s.decoder.PictureCb() + chromaSize);
        planes.insert(planes.end(), s.decoder.PictureCr(), s.decoder.PictureCr() + chromaSize);
        ++count;
    }
    if (!WriteWholeFile(target, planes.data(), planes.size())) throw CliError("cannot write " + target);
    std::fprintf(out, "%" PRId64 " pictures of %dx%d written to %s\n", count, s.decoder.Width(), s.decoder.Height(),
                 target.c_str());
    return 0;
}

int StreamSeek(CliArgs& args, FILE* out) {
    const std::string& path = args.Positional(1, "recording path");
    const int64_t position = ParseInteger(args.Positional(2, "position"), "position", INT32_MIN, INT32_MAX);
    // At least 1, 1 when absent; --backward passes direction -1, otherwise 1.
    const int32_t unit = static_cast<int32_t>(args.IntValue("--unit", 1, 1, INT32_MAX));
    const bool backward = args.Flag("--backward");
    args.CheckAllUsed();
    StreamSession s(path);
    std::fprintf(out, "%d\n", s.stream.SeekKeyPicture(static_cast<int32_t>(position), unit, backward ? -1 : 1));
    return 0;
}

}  // namespace ardeno::cli
