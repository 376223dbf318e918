/*
 * Turns zoom percentages and time counts into the numbers the picture's texts show, clamping the
 * inputs so every part fits in 32 bits.
 */
#include "player/PictureTexts.h"

#include <algorithm>
#include <cstdio>

namespace ardeno {
namespace {

// Far beyond any recording; keeps every count inside 32 bits.
constexpr int64_t kMaxElapsedSeconds = int64_t{86400} * 1000000;
constexpr int64_t kMaxCentiseconds = int64_t{INT32_MAX} * 360000;

}  // namespace

ZoomText ZoomTextFor(int32_t zoom) {
    if (zoom <= 0) return {ZoomTextForm::kVariable, 0};
    if (zoom >= 100) return {ZoomTextForm::kWhole, zoom / 100};
    return {ZoomTextForm::kFraction, zoom};
}

ElapsedTime SplitElapsedTime(int64_t seconds) {
    seconds = std::clamp<int64_t>(seconds, 0, kMaxElapsedSeconds);
    ElapsedTime elapsed;
    // 90061 seconds is 25 hours, so withDays holds and it splits into 1 day and 1:01:01; 3725
    // seconds stays a clock of 1:02:05.
    elapsed.withDays = seconds / 3600 >= 24;
    elapsed.days = static_cast<int32_t>(seconds / 86400);
    elapsed.hours = static_cast<int32_t>(elapsed.withDays ? seconds / 3600 % 24 : seconds / 3600);
    elapsed.minutes = static_cast<int32_t>(seconds / 60 % 60);
    elapsed.seconds = static_cast<int32_t>(seconds % 60);
    return elapsed;
}

std::string ElapsedClockText(const ElapsedTime& elapsed) {
    char text[40];
    std::snprintf(text, sizeof text, "%d:%2.2d:%2.2d", elapsed.hours, elapsed.minutes, elapsed.seconds);
    return text;
}

StreamElapsed SplitCentiseconds(int64_t centiseconds) {
    // 12345 centiseconds gives 0 hours, 2 minutes, 3 seconds and 45 hundredths; the clamp keeps
    // the hours within INT32_MAX.
    int64_t t = std::clamp<int64_t>(centiseconds, 0, kMaxCentiseconds);
    return {static_cast<int32_t>(t / 360000), static_cast<int32_t>(t / 6000 % 60), static_cast<int32_t>(t / 100 % 60),
            static_cast<int32_t>(t % 100)};
}

}  // namespace ardeno
