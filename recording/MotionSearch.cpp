/*
 * Looks for the first frame, walking forward or backward, whose DC image differs from the frame
 * examined just before it. Each frame is read into the recording's frame buffer and DC-decoded
 * into one of two signature vectors. The two vectors swap roles as previous and current, so each
 * frame is decoded once. Buffers are sized from the recording's width and height and reused while
 * those stay the same. Examine also hands an optional preview to the caller's callback, and a stop
 * request can arrive through it.
 */
#include "recording/MotionSearch.h"

#include <cstdlib>
#include <new>

namespace ardeno {

MotionSearch::MotionSearch(AviRecording& recording, JpegDecoder& decoder) : recording_(recording), decoder_(decoder) {}

bool MotionSearch::PrepareBuffers() {
    const RecordingInfo& info = recording_.Info();
    // Sizes round up to whole 8x8 blocks: 641 x 480 gives 81 x 60 blocks. Chroma gets half of
    // each, rounded up, which is 41 x 30.
    const int32_t perRow = (info.width + 7) / 8;
    const int32_t rows = (info.height + 7) / 8;
    if (perRow <= 0 || rows <= 0) return false;
    if (perRow == blocksPerRow_ && rows == blockRows_ && !signature_[0].empty()) return true;
    try {
        const size_t blocks = static_cast<size_t>(perRow) * static_cast<size_t>(rows);
        const size_t chroma = static_cast<size_t>((perRow + 1) / 2) * static_cast<size_t>((rows + 1) / 2);
        signature_[0].assign(blocks, 0);
        signature_[1].assign(blocks, 0);
        cbDc_.assign(chroma, 0);
        crDc_.assign(chroma, 0);
        preview_.assign(static_cast<size_t>(DecodedFrame::StrideFor(perRow)) * static_cast<size_t>(rows), 0);
    } catch (const std::bad_alloc&) {
        // On failure every buffer is released and the sizes are zeroed, so the next call allocates
        // again from scratch.
        for (auto* v : {&signature_[0], &signature_[1], &cbDc_, &crDc_}) std::vector<int32_t>().swap(*v);
        std::vector<uint8_t>().swap(preview_);
        blocksPerRow_ = blockRows_ = 0;
        return false;
    }
    blocksPerRow_ = perRow;
    blockRows_ = rows;
    return true;
}

void MotionSearch::Examine(int32_t frame, std::vector<int32_t>& signature, const std::vector<int32_t>* fallback) {
    uint32_t offset = 0, size = 0;
    bool good = recording_.ReadFrame(frame, recording_.FrameBuffer(), &offset, &size) == 0;
    good = good && decoder_.DecodeFrameDCImage(recording_.FrameBuffer(), size, signature.data(), cbDc_.data(),
                                               crDc_.data(), blocksPerRow_, blockRows_) == 0;
    // A frame that cannot be read or parsed counts as unchanged: stale
    // buffer contents must not look like motion.
    if (!good && fallback) signature = *fallback;
    // Converting the preview costs a good part of a DC decode; only a
    // caller that draws it needs it (the command-line search does not).
    if (!onFrame || (previewDue && !previewDue(frame))) return;
    decoder_.ConvertDCImageToPreview(preview_.data(), signature.data(), cbDc_.data(), crDc_.data(), blocksPerRow_,
                                     blockRows_, PreviewStride());
    onFrame(preview_.data(), blocksPerRow_, blockRows_, frame);
}

int32_t MotionSearch::FindMotion(int32_t first, int32_t limit, int32_t threshold) {
    if (!PrepareBuffers()) return -1;
    if (first == limit) return -1;
    stopRequest_ = false;
    int previous = 0;
    Examine(first, signature_[previous], nullptr);
    const int32_t step = first < limit ? 1 : -1;
    int32_t frame = first + step;
    const size_t blocks = signature_[0].size();
    // The limit frame itself is never examined, because the walk stops one step before it.
    while (frame != limit) {
        const int current = 1 - previous;
        Examine(frame, signature_[current], &signature_[previous]);
        const int32_t* a = signature_[previous].data();
        const int32_t* b = signature_[current].data();
        int32_t changed = 0;
        for (size_t i = 0; i < blocks; ++i) {
            // Motion means a single block whose DC value moved by more than threshold. The
            // differences are counted per block, not summed.
            if (std::abs(b[i] - a[i]) > threshold) ++changed;
        }
        // A stop request ends the search at the current frame, just as motion would.
        if (changed > 0 || stopRequest_) return frame;
        previous = current;
        frame += step;
    }
    return 0;
}

}  // namespace ardeno
