#pragma once
#include <cstdint>
#include <string>

namespace ardeno {

// The numbers behind the texts the picture's labels and status panels show.
// The words around them ("Zoom = %d", "days: %d", "%d of %d") come from the
// string tables, so the window formats those; what is decided here is which
// form a text takes and what it says.

// Status panel 4: "Zoom = Variable" at zoom 0, "Zoom = %d" with zoom / 100
// from 100 on, "Zoom = 0.%d" with the zoom itself below (50 reads 0.50).
enum class ZoomTextForm { kVariable, kWhole, kFraction };
struct ZoomText {
    ZoomTextForm form = ZoomTextForm::kVariable;
    int32_t value = 0;
};
ZoomText ZoomTextFor(int32_t zoom);

// lblElapsedTime: below a day only the clock "%d:%2.2d:%2.2d"; from a day
// on, "days: %d" on a first line and the clock of the hours of that day on a
// second. A negative time (a camera clock set back) shows as 0.
struct ElapsedTime {
    bool withDays = false;
    int32_t days = 0;
    int32_t hours = 0;
    int32_t minutes = 0;
    int32_t seconds = 0;
};
ElapsedTime SplitElapsedTime(int64_t seconds);
std::string ElapsedClockText(const ElapsedTime& elapsed);

// A stream picture's time stamp in hundredths of a second, for
// "Elapsed: %2d:%2.2d:%2.2d.%2.2d" and for the date and time of the picture.
struct StreamElapsed {
    int32_t hours = 0;
    int32_t minutes = 0;
    int32_t seconds = 0;
    int32_t hundredths = 0;
};
StreamElapsed SplitCentiseconds(int64_t centiseconds);

}  // namespace ardeno
