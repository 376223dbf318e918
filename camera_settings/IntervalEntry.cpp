/*
 * Holds an hours, minutes and seconds interval for an entry dialog and answers each user action
 * with an IntervalStep. The step says which fields' texts and arrows must be shown again and
 * whether to beep. Typed or arrow values of 60 or more carry into the next larger field, and hours
 * are judged against limits_, which may allow one extra day value. After each action, KeepRules
 * zeroes minutes and seconds while IsLong holds and raises too short an interval to
 * limits_.shortestSeconds.
 */
#include "camera_settings/IntervalEntry.h"

#include "camera_settings/CameraSettingsFile.h"

namespace ardeno {

// Any field other than hours or minutes reads as seconds.
int IntervalEntry::Value(IntervalField field) const {
    switch (field) {
        case kHoursField:
            return hours_;
        case kMinutesField:
            return minutes_;
        default:
            return seconds_;
    }
}

int32_t IntervalEntry::TotalSeconds() const {
    return IntervalSeconds(hours_, minutes_, seconds_);
}

int IntervalEntry::ArrowPosition(IntervalField field, int value) const {
    // The day value takes the slot one past topHours; minutes and seconds wrap, so 75 gives
    // position 15.
    if (field == kHoursField) return value == kDayHours ? limits_.topHours + 1 : value;
    return value % 60;
}

// Splits without judging the limits, and a negative value becomes 0. 3725 gives 1, 2, 5, with
// every text and arrow refreshed and no beep.
IntervalStep IntervalEntry::Show(int32_t seconds) {
    if (seconds < 0) seconds = 0;
    hours_ = static_cast<int>(seconds / 3600);
    minutes_ = static_cast<int>(seconds / 60 % 60);
    seconds_ = static_cast<int>(seconds % 60);
    const unsigned all = kHoursField | kMinutesField | kSecondsField;
    return {all, all, false};
}

IntervalStep IntervalEntry::Load(int32_t seconds, int32_t fallback) {
    // Stored hours the limits refuse are replaced by fallback, which is then shown without being
    // judged.
    if (seconds < 0 || !HoursAllowed(static_cast<int>(seconds / 3600))) seconds = fallback;
    IntervalStep step = Show(seconds);
    KeepRules(step);
    return step;
}

IntervalStep IntervalEntry::HoursTyped(std::optional<int> value) {
    IntervalStep step;
    JudgeHours(value, step);
    return step;
}

IntervalStep IntervalEntry::HoursArrow(int position) {
    IntervalStep step;
    // Position topHours+1 stands for kDayHours, mirroring ArrowPosition.
    JudgeHours(position == limits_.topHours + 1 ? kDayHours : position, step);
    step.texts |= kHoursField;
    return step;
}

IntervalStep IntervalEntry::MinutesArrow(int position, std::optional<int> shown) {
    return Arrow(kMinutesField, position, shown);
}

IntervalStep IntervalEntry::SecondsArrow(int position, std::optional<int> shown) {
    return Arrow(kSecondsField, position, shown);
}

IntervalStep IntervalEntry::MinutesLeft(std::optional<int> value) {
    return Left(kMinutesField, value);
}

IntervalStep IntervalEntry::SecondsLeft(std::optional<int> value) {
    return Left(kSecondsField, value);
}

IntervalStep IntervalEntry::Arrow(IntervalField field, int position, std::optional<int> shown) {
    IntervalStep step;
    // While IsLong holds, minutes and seconds cannot change, so the arrow only beeps and KeepRules
    // shows the zeros again.
    if (IsLong()) {
        step.beep = true;
    } else {
        // A shown 125 minutes carries 2 into hours first. IsLong is checked again after each
        // carry, because reaching the day value leaves the field to KeepRules.
        if (shown && *shown >= 60) CarryOver(field, *shown / 60, step);
        // The arrow's 60 is one more of the next larger field.
        if (!IsLong() && position >= 60) CarryOver(field, position / 60, step);
        if (!IsLong()) SetField(field, position % 60, step);
    }
    KeepRules(step);
    return step;
}

IntervalStep IntervalEntry::Left(IntervalField field, std::optional<int> value) {
    IntervalStep step;
    // Empty, negative or blocked input leaves the value as it was.
    if (IsLong() || !value || *value < 0) {
        // Nothing to take: the edit shows the field again.
        step.texts |= field;
        step.arrows |= field;
    } else {
        // 90 typed seconds carry 1 into minutes and leave 30.
        if (*value >= 60) CarryOver(field, *value / 60, step);
        if (!IsLong()) SetField(field, *value % 60, step);
    }
    KeepRules(step);
    return step;
}

bool IntervalEntry::HoursAllowed(int hours) const {
    // Hours from 0 to topHours, plus kDayHours only when allowDay is set.
    return hours >= 0 && (hours <= limits_.topHours || (limits_.allowDay && hours == kDayHours));
}

// The hours edit now holds `value`: taken when allowed, else refused with
// the edit showing the hours again. Either way the hours were judged.
void IntervalEntry::JudgeHours(std::optional<int> value, IntervalStep& step) {
    if (value && HoursAllowed(*value)) {
        hours_ = *value;
    } else {
        step.beep = true;
        step.texts |= kHoursField;
    }
    step.arrows |= kHoursField;
    // Runs on every judgment, so hours that make the interval long clear minutes and seconds at
    // once.
    KeepRules(step);
}

// The hours edit shows the sum; a sum the hours refuse is dropped.
void IntervalEntry::CarryIntoHours(int carry, IntervalStep& step) {
    const int64_t sum = int64_t{hours_} + carry;
    // The sum is taken in 64 bits so a huge carry cannot overflow. A sum above kDayHours is
    // refused with a beep, and the hours stay as they were.
    JudgeHours(sum <= kDayHours ? std::optional<int>(static_cast<int>(sum)) : std::nullopt, step);
    step.texts |= kHoursField;
}

void IntervalEntry::CarryOver(IntervalField from, int carry, IntervalStep& step) {
    if (from == kSecondsField) {
        CarryIntoMinutes(carry, step);
    } else {
        CarryIntoHours(carry, step);
    }
}

void IntervalEntry::CarryIntoMinutes(int carry, IntervalStep& step) {
    const int64_t sum = int64_t{minutes_} + carry;
    // Minutes at 50 plus a carry of 15 make 65, so 1 goes into hours and minutes become 5.
    if (sum >= 60) {
        CarryIntoHours(static_cast<int>(sum / 60), step);
        if (IsLong()) return;
    }
    SetField(kMinutesField, static_cast<int>(sum % 60), step);
}

void IntervalEntry::SetField(IntervalField field, int value, IntervalStep& step) {
    if (field == kHoursField) hours_ = value;
    if (field == kMinutesField) minutes_ = value;
    if (field == kSecondsField) seconds_ = value;
    step.texts |= field;
    step.arrows |= field;
}

void IntervalEntry::KeepRules(IntervalStep& step) {
    if (IsLong()) {
        // Shown even when already 0: the edits may hold text not yet taken.
        SetField(kMinutesField, 0, step);
        SetField(kSecondsField, 0, step);
    }
    // With shortestSeconds at 5, 0:00:02 becomes 0:00:05; only the seconds are raised.
    if (hours_ == 0 && minutes_ == 0 && seconds_ < limits_.shortestSeconds) {
        SetField(kSecondsField, limits_.shortestSeconds, step);
    }
}

}  // namespace ardeno
