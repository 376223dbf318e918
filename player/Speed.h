#pragma once
// The playback speed's arithmetic: how often Timer1 ticks and how many
// frames each tick moves, so the apparent speed holds when showing a frame
// takes longer than a frame period.
#include <cstdint>

namespace ardeno {

struct SpeedPlan {
    int32_t framePeriod = 0;    // ms, 1000 / speed
    int32_t step = 0;           // frames per tick; 0 at speed 0 (the ticks do nothing)
    int32_t timerInterval = 0;  // ms; 0 leaves the timer as it is
    int32_t frameTime = -1;     // the frame time used (-1 taken as 100)
};

// `frameTime` is what the last frame shown took, -1 before the first.
SpeedPlan PlanSpeed(int32_t speed, int32_t frameTime);

}  // namespace ardeno
