#pragma once
#include <cstdint>
#include <optional>

namespace ardeno {

// What differs between the dialogs that edit a capture interval.
struct IntervalLimits {
    int topHours = 12;            // the longest interval below a day; it takes no minutes or seconds
    bool allowDay = true;         // 24 hours may be chosen (also no minutes or seconds)
    int32_t shortestSeconds = 0;  // the interval never goes below this (0: no floor)
};

// The three fields of an interval, as bits of IntervalStep's masks.
enum IntervalField : unsigned { kHoursField = 1u, kMinutesField = 2u, kSecondsField = 4u };

// What one entry step asks the dialog to show.
struct IntervalStep {
    unsigned texts = 0;   // fields whose edit shows the new value
    unsigned arrows = 0;  // fields whose up-down moves to the new value; hours: they were judged
    bool beep = false;    // something was refused
};

// The hours, minutes and seconds of a capture interval as a dialog edits
// them: values typed or stepped with the arrows, carries of 60 and more into
// the next larger field, refused hours and the limits' rules. The dialog
// reads its edits and arrows, calls the step for the event and shows what
// the step names; the rules themselves live here.
//
// Rules kept after every step: the top hours and 24 hours take no minutes or
// seconds; an interval of less than `shortestSeconds` is raised to it.
// Typed minutes and seconds count only once their edit is left.
class IntervalEntry {
public:
    static constexpr int kDayHours = 24;

    explicit IntervalEntry(IntervalLimits limits) : limits_(limits) {}

    // The player's third switch position allows 24 hours, the others do not.
    void AllowDay(bool allowed) { limits_.allowDay = allowed; }

    int Hours() const { return hours_; }
    int Minutes() const { return minutes_; }
    int Seconds() const { return seconds_; }
    int Value(IntervalField field) const;
    // hours*3600 + minutes*60 + seconds (24 hours: 86400).
    int32_t TotalSeconds() const;
    // The top hours or 24 hours: minutes and seconds stay at 0.
    bool IsLong() const { return hours_ == limits_.topHours || hours_ == kDayHours; }

    // The hours arrow runs 0 ... top, and one more position for 24 hours
    // when they are allowed.
    int HoursArrowTop() const { return limits_.allowDay ? limits_.topHours + 1 : limits_.topHours; }
    // The arrow position that shows `value` of a field: 24 hours above the
    // top hours, minutes and seconds modulo 60.
    int ArrowPosition(IntervalField field, int value) const;

    // A stored interval split as it is (negative shows as 0), every field shown.
    IntervalStep Show(int32_t seconds);
    // A stored interval within the limits: one the fields cannot show
    // becomes `fallback`; the rules above then apply. Every field shown.
    IntervalStep Load(int32_t seconds, int32_t fallback);

    // The hours edit's text changed to `value` (nothing: not a number).
    // A refused value beeps and the edit shows the hours again.
    IntervalStep HoursTyped(std::optional<int> value);
    // An hours arrow step to `position`.
    IntervalStep HoursArrow(int position);
    // A minutes or seconds arrow step to `position`; `shown` is what the
    // field's edit holds, carried first when it is 60 or more. At the top
    // hours or 24 hours the arrows beep and stay at 0.
    IntervalStep MinutesArrow(int position, std::optional<int> shown);
    IntervalStep SecondsArrow(int position, std::optional<int> shown);
    // The minutes or seconds edit was left holding `value` (nothing: not a
    // number, the edit shows the field again).
    IntervalStep MinutesLeft(std::optional<int> value);
    IntervalStep SecondsLeft(std::optional<int> value);

private:
    // The steps of the minutes and seconds fields.
    IntervalStep Arrow(IntervalField field, int position, std::optional<int> shown);
    IntervalStep Left(IntervalField field, std::optional<int> value);
    bool HoursAllowed(int hours) const;
    void JudgeHours(std::optional<int> value, IntervalStep& step);
    void CarryIntoHours(int carry, IntervalStep& step);
    void CarryIntoMinutes(int carry, IntervalStep& step);
    // `carry` more of the field next larger than `from`.
    void CarryOver(IntervalField from, int carry, IntervalStep& step);
    void SetField(IntervalField field, int value, IntervalStep& step);
    void KeepRules(IntervalStep& step);

    IntervalLimits limits_;
    int hours_ = 0;
    int minutes_ = 0;
    int seconds_ = 0;
};

}  // namespace ardeno
