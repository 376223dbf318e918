#pragma once
#include <cstdint>

#include "recording/FrameMetadata.h"

namespace ardeno {

// Time between decoded frames, from the timestamps their headers carry, and
// the elapsed time the player shows for a frame. One instance per program
// (the recording reader's): the interval is measured from the frame decoded
// before in decode order, also after a jump or across recordings.
class FrameTiming {
public:
    // A frame whose headers were read: its interval from the frame before in
    // milliseconds (low words of the hundredths, difference wrapped to 32 bits).
    int32_t FrameDecoded(FrameTimestamp timestamp);
    int32_t LastIntervalMs() const { return lastIntervalMs_; }
    uint32_t LastTimestampLow() const { return lastTimestampLow_; }

    // Elapsed time of a recording: the sum restarts at every open.
    void ResetElapsed() { elapsedMs_ = 0; }
    int64_t ElapsedMs() const { return elapsedMs_; }
    // Elapsed seconds of `frame`, just shown with `intervalMs`: while the
    // frames carry a time (timestamps, or a date record seen) the intervals
    // are summed, otherwise frame x capture interval.
    int64_t AdvanceElapsed(const FrameMetadata& metadata, int32_t frame, int32_t captureInterval, int32_t intervalMs);

private:
    uint32_t previousTimestampLow_ = 0;
    int32_t lastIntervalMs_ = 0;
    uint32_t lastTimestampLow_ = 0;
    int64_t elapsedMs_ = 0;
};

}  // namespace ardeno
