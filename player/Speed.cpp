/*
 * Turns a playback speed in frames per second and the last frame's display time into a timer
 * interval and a frame step.
 */
#include "player/Speed.h"

#include <algorithm>

namespace ardeno {

SpeedPlan PlanSpeed(int32_t speed, int32_t frameTime) {
    SpeedPlan plan;
    plan.frameTime = frameTime;
    if (speed <= 0) return plan;
    if (plan.frameTime == -1) plan.frameTime = 100;
    plan.framePeriod = 1000 / speed;
    // Speed 25 and frameTime 100 give framePeriod 40, step 2 and timerInterval 100.
    plan.step = std::max(1, plan.frameTime / plan.framePeriod);
    plan.timerInterval = std::max(plan.framePeriod, plan.frameTime);
    return plan;
}

}  // namespace ardeno
