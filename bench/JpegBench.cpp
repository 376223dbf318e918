// Frame decoding speed, ours against libjpeg-turbo on the same frames:
// full decode (libjpeg-turbo with the fast integer DCT, fast upsampling and
// BGR output) and the DC-only decode of the motion search (libjpeg-turbo's
// 1/8-scaled decode), plus opening a 100,000-frame event recording.
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchMeasure.h"
#include "bench/BenchPace.h"
#include "imaging/Jpgfuncs.h"
#include "recording/AviRecording.h"
#include "tools/JpegLib.h"

using namespace ardeno;
using Clock = std::chrono::steady_clock;

namespace {

// pub comes first so that the jpeg_error_mgr pointer libjpeg hands to error_exit can be cast to
// the whole ErrorManager to reach jump.
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// libjpeg-turbo decoding from memory into a reused BGR buffer.
class PeerDecoder {
public:
    PeerDecoder() {
        cinfo_.err = jpeg_std_error(&error_.pub);
        // On a libjpeg error, jumps back to the setjmp in Decode instead of letting the library
        // exit.
        error_.pub.error_exit = [](j_common_ptr c) { longjmp(reinterpret_cast<ErrorManager*>(c->err)->jump, 1); };
        jpeg_create_decompress(&cinfo_);
    }
    ~PeerDecoder() { jpeg_destroy_decompress(&cinfo_); }

    bool Decode(const std::vector<uint8_t>& jpeg, int scaleDenom) {
        // Nonzero only after error_exit jumped here; aborting resets the decompressor so the next
        // Decode can start on it.
        if (setjmp(error_.jump)) {
            jpeg_abort_decompress(&cinfo_);
            return false;
        }
        jpeg_mem_src(&cinfo_, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&cinfo_, TRUE);
        cinfo_.out_color_space = JCS_EXT_BGR;
        cinfo_.dct_method = JDCT_IFAST;
        cinfo_.do_fancy_upsampling = FALSE;
        cinfo_.scale_num = 1;
        cinfo_.scale_denom = static_cast<unsigned>(scaleDenom);
        jpeg_start_decompress(&cinfo_);
        // Rows are rounded up to a multiple of four bytes: width 641 needs 1923 bytes, 1924 after
        // rounding.
        const size_t stride = (static_cast<size_t>(cinfo_.output_width) * 3 + 3) & ~size_t{3};
        // The buffer only grows, so after the first full-size frame no decode allocates.
        if (buffer_.size() < stride * cinfo_.output_height) buffer_.resize(stride * cinfo_.output_height);
        while (cinfo_.output_scanline < cinfo_.output_height) {
            JSAMPROW rows[16];
            JDIMENSION n = 0;
            // Up to 16 row pointers per call, fewer at the bottom so that none points past the
            // last output row.
            for (; n < 16 && cinfo_.output_scanline + n < cinfo_.output_height; ++n)
                rows[n] = buffer_.data() + (cinfo_.output_scanline + n) * stride;
            jpeg_read_scanlines(&cinfo_, rows, n);
        }
        jpeg_finish_decompress(&cinfo_);
        return true;
    }

private:
    jpeg_decompress_struct cinfo_{};
    ErrorManager error_{};
    std::vector<uint8_t> buffer_;
};

// A ratio above 1 means ours decoded more frames per second.
void Report(const char* what, double ours, double peer) {
    std::printf("%-34s ours %9.1f fps   libjpeg-turbo %9.1f fps   ratio ours/peer %.2f\n", what, ours, peer,
                ours / peer);
}

bool BenchFullAndDc(const std::string& path, const char* label) {
    BenchFrames frames = LoadFrames(path);
    if (frames.data.empty()) return false;
    FrameMetadata metadata;
    JpegDecoder decoder(&metadata);
    decoder.PrepareDecoderTables();
    // Planes are padded to multiples of 16: height 1000 becomes 1008; each chroma plane gets a
    // quarter of the luma size.
    const int32_t pw = (frames.width + 15) & ~15, ph = (frames.height + 15) & ~15;
    std::vector<int32_t> luma(static_cast<size_t>(pw) * ph), cb(luma.size() / 4), cr(luma.size() / 4);
    decoder.AttachPlanes(frames.width, frames.height, luma.data(), cb.data(), cr.data());
    const ptrdiff_t stride = DecodedFrame::StrideFor(frames.width);
    std::vector<uint8_t> pixels(static_cast<size_t>(stride) * frames.height);
    DecodedFrame bitmap{pixels.data(), frames.width, frames.height, stride};
    PeerDecoder peer;

    int bad = 0;
    const auto [ours, theirs] = MeasurePair(
        frames.data.size(),
        [&](size_t i) {
            const auto& f = frames.data[i];
            // A nonzero return counts as a failed decode; both sides add to the same bad.
            if (decoder.DecodeFrameToBitmap(f.data(), f.size(), bitmap)) ++bad;
        },
        [&](size_t i) {
            if (!peer.Decode(frames.data[i], 1)) ++bad;
        });
    Report((std::string("full decode ") + label).c_str(), ours, theirs);

    // One DC value per 8x8 block: 640x480 gives 80 by 60. The chroma arrays below get half of
    // each, rounded up, which is 40 by 30.
    const int32_t perRow = (frames.width + 7) / 8, rows = (frames.height + 7) / 8;
    std::vector<int32_t> dc(static_cast<size_t>(perRow) * rows);
    std::vector<int32_t> cbDc(static_cast<size_t>((perRow + 1) / 2) * ((rows + 1) / 2)), crDc(cbDc.size());
    const auto [oursDc, theirsDc] = MeasurePair(
        frames.data.size(),
        [&](size_t i) {
            const auto& f = frames.data[i];
            if (decoder.DecodeFrameDCImage(f.data(), f.size(), dc.data(), cbDc.data(), crDc.data(), perRow, rows))
                ++bad;
        },
        [&](size_t i) {
            // The peer's nearest counterpart: libjpeg-turbo scaling the output to 1/8, one pixel
            // per 8x8 block.
            if (!peer.Decode(frames.data[i], 8)) ++bad;
        });
    Report((std::string("DC image ") + label + " (peer 1/8)").c_str(), oursDc, theirsDc);
    if (bad) std::printf("  %d decodes failed\n", bad);
    // Both comparisons still report before a failure makes this false.
    return bad == 0;
}

bool BenchOpen(const std::string& path) {
    FrameMetadata metadata;
    JpegDecoder decoder(&metadata);
    AviRecording recording(decoder, metadata);
    int opens = 0;
    int32_t frames = 0;
    size_t events = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    do {
        // Each pass opens the same recording anew; frames and events keep the last open's counts
        // for the report.
        if (recording.OpenRecording(path) != 0) {
            std::printf("OpenRecording failed on %s\n", path.c_str());
            return false;
        }
        frames = recording.Info().frameCount;
        events = metadata.eventFrameList.size();
        ++opens;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < Pace().openSeconds);
    std::printf("OpenRecording, %d-frame event recording (%zu events): %.1f ms per open, %.0f frames/s\n", frames,
                events, 1000 * elapsed / opens, frames * opens / elapsed);
    return true;
}

}  // namespace

// False when a comparison could not run.
bool RunJpegBench(const std::string& dir) {
    // &= keeps running the remaining comparisons after one fails.
    bool ok = BenchFullAndDc(dir + "/vga.avi", "640x480");
    ok &= BenchFullAndDc(dir + "/sxga.avi", "1280x1024");
    ok &= BenchOpen(dir + "/events100k.avi");
    return ok;
}
