/*
 * Turns frame timestamps into the interval between consecutive decodes and sums those intervals
 * into the elapsed time shown. Without times, elapsed time is frame number times capture interval.
 */
#include "recording/FrameTiming.h"

namespace ardeno {

int32_t FrameTiming::FrameDecoded(FrameTimestamp timestamp) {
    const uint32_t low = static_cast<uint32_t>(timestamp);
    // Low words 1000 then 1050 give 500 ms. A slightly smaller new value wraps to a negative
    // interval.
    lastIntervalMs_ = static_cast<int32_t>((low - previousTimestampLow_) * 10u);
    lastTimestampLow_ = low;
    previousTimestampLow_ = low;
    return lastIntervalMs_;
}

int64_t FrameTiming::AdvanceElapsed(const FrameMetadata& metadata, int32_t frame, int32_t captureInterval,
                                    int32_t intervalMs) {
    if (metadata.hasTimestamps || metadata.dateRecordSeen) {
        elapsedMs_ += intervalMs;
        return elapsedMs_ / 1000;
    }
    return static_cast<int64_t>(frame) * captureInterval;
}

}  // namespace ardeno
