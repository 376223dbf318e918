/*
 * Loads a recording's frames into memory and times contenders on them. LoadFrames reads each
 * frame's bytes through an AviRecording. FramesPerSecond repeats a pass until the given seconds
 * have run. MeasureRounds runs every contender once per round, for Pace().rounds rounds, and keeps
 * each one's best rate. The MeasurePair overloads wrap two contenders, the second turning a
 * per-frame call into a pass over all frames.
 */
#include "bench/BenchMeasure.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "bench/BenchPace.h"
#include "recording/AviRecording.h"

using namespace ardeno;
using Clock = std::chrono::steady_clock;

BenchFrames LoadFrames(const std::string& path) {
    FrameMetadata metadata;
    JpegDecoder decoder(&metadata);
    AviRecording recording(decoder, metadata);
    BenchFrames frames;
    if (recording.OpenRecording(path) != 0) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return frames;
    }
    frames.width = recording.Info().width;
    frames.height = recording.Info().height;
    for (int32_t i = 0; i < recording.Info().frameCount; ++i) {
        uint32_t offset = 0, size = 0;
        // A frame that fails to read is skipped, so data can hold fewer frames than the index
        // counts; callers compare the two.
        if (recording.ReadFrame(i, recording.FrameBuffer(), &offset, &size) == 0) {
            frames.data.emplace_back(recording.FrameBuffer(), recording.FrameBuffer() + size);
        }
    }
    return frames;
}

double FramesPerSecond(const std::function<size_t()>& pass, double seconds) {
    size_t done = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    do {
        done += pass();
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < seconds);
    // The loop ends only once elapsed reaches seconds, so a positive time never divides by zero;
    // e.g. four passes of 500 frames in 0.32 s give 6250 fps.
    return done / elapsed;
}

std::vector<double> MeasureRounds(const std::vector<std::function<size_t()>>& passes) {
    std::vector<double> best(passes.size(), 0.0);
    for (int round = 0; round < Pace().rounds; ++round) {
        for (size_t i = 0; i < passes.size(); ++i) {
            best[i] = std::max(best[i], FramesPerSecond(passes[i], Pace().roundSeconds));
        }
    }
    return best;
}

std::pair<double, double> MeasurePair(const std::function<size_t()>& ours, const std::function<size_t()>& peer) {
    const std::vector<double> best = MeasureRounds({ours, peer});
    return {best[0], best[1]};
}

std::pair<double, double> MeasurePair(size_t frameCount, const std::function<void(size_t)>& ours,
                                      const std::function<void(size_t)>& peer) {
    auto passOf = [frameCount](const std::function<void(size_t)>& one) {
        return [frameCount, &one] {
            for (size_t i = 0; i < frameCount; ++i) one(i);
            return frameCount;
        };
    };
    return MeasurePair(passOf(ours), passOf(peer));
}
