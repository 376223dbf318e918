// Shared by the comparisons: the recorded frames in memory, and frames per
// second of two contenders measured in alternating rounds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct BenchFrames {
    int32_t width = 0, height = 0;
    std::vector<std::vector<uint8_t>> data;
};

// Every frame's JPEG bytes of the recording at `path`; none when it cannot
// be opened.
BenchFrames LoadFrames(const std::string& path);

// Frames per second of repeated passes for at least `seconds`; a pass
// returns how many frames it handled.
double FramesPerSecond(const std::function<size_t()>& pass, double seconds);

// Each contender in turn, round after round, best round of each, so that a
// change of load on the machine hits all alike.
std::vector<double> MeasureRounds(const std::vector<std::function<size_t()>>& passes);

// Ours and the peer in alternating rounds.
std::pair<double, double> MeasurePair(const std::function<size_t()>& ours, const std::function<size_t()>& peer);

// The same with one call per frame, passes over `frameCount` frames.
std::pair<double, double> MeasurePair(size_t frameCount, const std::function<void(size_t)>& ours,
                                      const std::function<void(size_t)>& peer);
