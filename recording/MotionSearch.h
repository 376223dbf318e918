#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "imaging/Jpgfuncs.h"
#include "recording/AviRecording.h"

namespace ardeno {

// Motion search over the open AVI recording: compares the 8x8 block means
// of consecutive frames (DC-only decode) and stops at the first frame where
// a block changed by more than the threshold.
class MotionSearch {
public:
    MotionSearch(AviRecording& recording, JpegDecoder& decoder);

    // Called for every examined frame with its one-pixel-per-block preview
    // (top-down 24-bit rows of PreviewStride() bytes). The player draws it
    // and lets pending messages run, which is how a stop request arrives.
    std::function<void(const uint8_t* preview, int32_t blocksPerRow, int32_t blockRows, int32_t frame)> onFrame;
    // When set, onFrame is called only for the frames it accepts (a window
    // redraws at the screen's pace, not at the search's).
    std::function<bool(int32_t frame)> previewDue;

    // The frame where motion was found; 0 when the limit was reached
    // without motion; -1 when first equals limit or the buffers cannot be
    // allocated.
    int32_t FindMotion(int32_t first, int32_t limit, int32_t threshold);

    void RequestStop() { stopRequest_ = true; }

    int32_t BlocksPerRow() const { return blocksPerRow_; }
    int32_t BlockRows() const { return blockRows_; }
    ptrdiff_t PreviewStride() const { return DecodedFrame::StrideFor(blocksPerRow_); }

private:
    bool PrepareBuffers();
    void Examine(int32_t frame, std::vector<int32_t>& signature, const std::vector<int32_t>* fallback);

    AviRecording& recording_;
    JpegDecoder& decoder_;
    int32_t blocksPerRow_ = 0;
    int32_t blockRows_ = 0;
    std::vector<int32_t> signature_[2];
    std::vector<int32_t> cbDc_, crDc_;
    std::vector<uint8_t> preview_;
    bool stopRequest_ = false;
};

}  // namespace ardeno
