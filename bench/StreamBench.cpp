// Stream decoding speed, ours against FFmpeg's mpeg4 decoder (libavcodec in
// this process, one thread) on the same camera stream, and the cost of the
// post-filter per picture.
extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/BenchPace.h"
#include "imaging/Deblock.h"
#include "stream/Mpeg4Decoder.h"
#include "stream/RawStream.h"

using namespace ardeno;
using Clock = std::chrono::steady_clock;

namespace {

// Elapsed seconds on the steady clock, so changes to the system clock cannot distort a
// measurement.
double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Pictures per second of whole passes over the stream, for at least one
// round's time.
template <typename Pass>
double PicturesPerSecond(Pass pass) {
    // pass runs at least once even with a zero round time. The rate is the total over all passes
    // divided by the total time: 3 passes of 300 pictures in 1.8 s give 500.
    int64_t pictures = 0;
    const auto start = Clock::now();
    do pictures += pass();
    while (Seconds(start) < Pace().roundSeconds);
    return pictures / Seconds(start);
}

// libavcodec's mpeg4 decoder on one thread. The constructor splits the stream into per-picture
// packets once, and each Pass decodes all of them.
class FfmpegDecoder {
public:
    explicit FfmpegDecoder(const std::vector<uint8_t>& stream) {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG4);
        context_ = avcodec_alloc_context3(codec);
        // Set before avcodec_open2, because the thread count is fixed when the codec opens.
        context_->thread_count = 1;
        avcodec_open2(context_, codec, nullptr);
        frame_ = av_frame_alloc();
        // Split the elementary stream into pictures once, outside the timing.
        AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_MPEG4);
        const uint8_t* data = stream.data();
        size_t left = stream.size();
        while (left > 0) {
            uint8_t* out = nullptr;
            int outSize = 0;
            // Each call consumes `used` bytes and may hand back a finished picture in out/outSize.
            // That picture is copied into packets_ before the next call.
            const int used = av_parser_parse2(parser, context_, &out, &outSize, data, static_cast<int>(left),
                                              AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            data += used;
            left -= static_cast<size_t>(used);
            if (outSize > 0) packets_.emplace_back(out, out + outSize);
        }
        // The parser holds the last picture until it is flushed.
        uint8_t* out = nullptr;
        int outSize = 0;
        // Null data with size zero marks the end of input, so the parser releases the picture it
        // still holds.
        av_parser_parse2(parser, context_, &out, &outSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (outSize > 0) packets_.emplace_back(out, out + outSize);
        av_parser_close(parser);
        // One packet serves every send; Pass only points its data and size at a stored picture.
        packet_ = av_packet_alloc();
    }
    // Frees in the reverse order of allocation; each free function also nulls the pointer it is
    // given.
    ~FfmpegDecoder() {
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        avcodec_free_context(&context_);
    }

    int Pass() {
        // Drops reference pictures and queued output from the last pass, so every pass starts as a
        // fresh decode.
        avcodec_flush_buffers(context_);
        int pictures = 0;
        for (auto& p : packets_) {
            packet_->data = p.data();
            packet_->size = static_cast<int>(p.size());
            // All frames ready after a packet are drained before the next send. A packet the
            // decoder refuses is passed over and none of its pictures are counted.
            if (avcodec_send_packet(context_, packet_) == 0) {
                while (avcodec_receive_frame(context_, frame_) == 0) ++pictures;
            }
        }
        // A null packet starts draining, which releases pictures held back for reordering, so the
        // count covers the whole stream.
        avcodec_send_packet(context_, nullptr);
        while (avcodec_receive_frame(context_, frame_) == 0) ++pictures;
        return pictures;
    }

private:
    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::vector<std::vector<uint8_t>> packets_;
};

}  // namespace

// False when a comparison could not run or the two decoders disagree on
// the number of pictures.
bool RunStreamBench(const std::string& dir) {
    // Stays true only when both streams open and each gives equal nonzero counts.
    bool ok = true;
    for (const char* name : {"vga.m4v", "hd720.m4v"}) {
        const std::string path = dir + "/" + name;
        std::ifstream f(path, std::ios::binary);
        // The whole file is read for FFmpeg's parser, while our decoder opens the same path
        // through RawStream.
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
        Mpeg4Decoder decoder;
        RawStream stream(decoder);
        if (bytes.empty() || stream.OpenRawStream(path) <= 0) {
            std::printf("cannot open %s\n", path.c_str());
            ok = false;
            continue;
        }
        // Rewinds before each call, so every call decodes the whole stream. Pictures are counted
        // until DecodeNextPicture returns a negative value.
        auto oursPass = [&] {
            stream.RewindRawStream();
            int n = 0;
            int32_t audio, quant;
            uint32_t elapsed;
            while (stream.DecodeNextPicture(nullptr, &audio, true, false, &elapsed, &quant) >= 0) ++n;
            return n;
        };
        FfmpegDecoder peer(bytes);
        double ours = 0, theirs = 0;
        // One untimed pass of each decoder gives the picture counts checked below.
        int oursCount = oursPass(), peerCount = peer.Pass();
        // Keeps the best rate of each decoder over Pace().rounds rounds, so a round slowed by
        // other load does not drag the result down.
        for (int round = 0; round < Pace().rounds; ++round) {
            ours = std::max(ours, PicturesPerSecond(oursPass));
            theirs = std::max(theirs, PicturesPerSecond([&] { return peer.Pass(); }));
        }
        char label[64];
        // Width and Height are read after the passes, once the decoder has seen the stream.
        std::snprintf(label, sizeof label, "stream decode %dx%d", decoder.Width(), decoder.Height());
        std::printf("%-34s ours %9.1f pps   FFmpeg mpeg4     %9.1f pps   ratio ours/peer %.2f  (%d/%d pictures)\n",
                    label, ours, theirs, ours / theirs, oursCount, peerCount);
        if (oursCount == 0 || oursCount != peerCount) ok = false;

        // The post-filter on a copy of the last picture, as the display does.
        const int32_t w = decoder.Width(), h = decoder.Height();
        // The planes of the last decoded picture are copied, with chroma at a quarter of the luma
        // size. For 640x480 that is 307200 bytes of Y and 76800 each of Cb and Cr.
        std::vector<uint8_t> y(decoder.PictureY(), decoder.PictureY() + static_cast<size_t>(w) * h);
        std::vector<uint8_t> u(decoder.PictureCb(), decoder.PictureCb() + static_cast<size_t>(w / 2) * (h / 2));
        std::vector<uint8_t> v(decoder.PictureCr(), decoder.PictureCr() + u.size());
        for (int method = 1; method <= 2; ++method) {
            // Each method runs at least once and for at least filterSeconds, and the mean time per
            // run is printed.
            int64_t runs = 0;
            const auto start = Clock::now();
            do {
                DeblockPicture(y.data(), u.data(), v.data(), w, h, method, 8);
                ++runs;
            } while (Seconds(start) < Pace().filterSeconds);
            std::printf("  post-filter method %d, %dx%d: %.3f ms per picture\n", method, w, h,
                        1000 * Seconds(start) / runs);
        }
    }
    return ok;
}
