#include <gtest/gtest.h>

#include <string>

#include "camera_settings/IntervalEntry.h"

namespace ardeno {
namespace {

// The clock tool: 24 hours always, never below 5 seconds.
constexpr IntervalLimits kClockTool{12, true, 5};
// The player: 24 hours only in the third switch position, no floor.
constexpr IntervalLimits kPlayer{12, false, 0};

std::string Fields(const IntervalEntry& entry) {
    return std::to_string(entry.Hours()) + ":" + std::to_string(entry.Minutes()) + ":" +
           std::to_string(entry.Seconds());
}

IntervalEntry Entry(IntervalLimits limits, int32_t seconds) {
    IntervalEntry entry(limits);
    entry.Show(seconds);
    return entry;
}

TEST(IntervalEntry, StoredIntervalsLoadWithinTheLimits) {
    IntervalEntry entry(kClockTool);
    const IntervalStep all = entry.Load(3725, 3600);
    EXPECT_EQ(Fields(entry), "1:2:5");
    EXPECT_EQ(all.texts, kHoursField | kMinutesField | kSecondsField);
    EXPECT_EQ(all.arrows, kHoursField | kMinutesField | kSecondsField);
    EXPECT_FALSE(all.beep);

    const struct {
        int32_t stored;
        const char* shown;
    } cases[] = {
        {45000, "12:0:0"},  // 12 hours take no minutes
        {50000, "1:0:0"},   // 13 hours cannot be shown: the fallback
        {-7, "1:0:0"},     {90000, "1:0:0"}, {86400, "24:0:0"}, {87000, "24:0:0"}, {0, "0:0:5"},  // the floor
    };
    for (const auto& c : cases) {
        entry.Load(c.stored, 3600);
        EXPECT_EQ(Fields(entry), c.shown) << c.stored;
    }
    entry.Load(86400, 3600);
    EXPECT_EQ(entry.TotalSeconds(), 86400);

    // The player shows what it stored, as it is.
    IntervalEntry player(kPlayer);
    player.Show(45000);
    EXPECT_EQ(Fields(player), "12:30:0");
    player.Show(-5);
    EXPECT_EQ(Fields(player), "0:0:0");
}

TEST(IntervalEntry, HoursAreTakenOrRefusedByTheLimits) {
    IntervalEntry entry = Entry(kClockTool, 7200);
    IntervalStep step = entry.HoursTyped(13);
    EXPECT_TRUE(step.beep);
    EXPECT_EQ(step.texts & kHoursField, kHoursField) << "the edit shows the hours again";
    EXPECT_EQ(Fields(entry), "2:0:0");
    for (std::optional<int> bad : {std::optional<int>(), std::optional<int>(-1), std::optional<int>(25)}) {
        EXPECT_TRUE(entry.HoursTyped(bad).beep);
        EXPECT_EQ(entry.Hours(), 2);
    }

    // Typed hours that are taken leave the edit's text (and caret) alone.
    step = entry.HoursTyped(3);
    EXPECT_FALSE(step.beep);
    EXPECT_EQ(step.texts & kHoursField, 0u);
    EXPECT_EQ(step.arrows & kHoursField, kHoursField);

    // 12 and 24 hours drop minutes and seconds, shown in their edits.
    entry.Show(3 * 3600 + 7 * 60 + 9);
    step = entry.HoursTyped(24);
    EXPECT_FALSE(step.beep);
    EXPECT_EQ(Fields(entry), "24:0:0");
    EXPECT_EQ(step.texts, kMinutesField | kSecondsField);
    EXPECT_EQ(entry.ArrowPosition(kHoursField, 24), 13);
    EXPECT_EQ(entry.HoursArrowTop(), 13);

    // The player refuses 24 hours until its third position allows them.
    IntervalEntry player = Entry(kPlayer, 4 * 3600);
    EXPECT_EQ(player.HoursArrowTop(), 12);
    EXPECT_TRUE(player.HoursTyped(24).beep);
    EXPECT_EQ(player.Hours(), 4);
    player.AllowDay(true);
    EXPECT_EQ(player.HoursArrowTop(), 13);
    step = player.HoursArrow(13);
    EXPECT_EQ(Fields(player), "24:0:0");
    EXPECT_EQ(step.texts & kHoursField, kHoursField);
    EXPECT_EQ(player.TotalSeconds(), 86400);
    player.HoursArrow(12);
    EXPECT_EQ(Fields(player), "12:0:0");
}

TEST(IntervalEntry, LongIntervalsTakeNoMinutesOrSeconds) {
    for (IntervalLimits limits : {kClockTool, kPlayer}) {
        IntervalEntry entry = Entry(limits, 12 * 3600);
        IntervalStep step = entry.MinutesArrow(1, 0);
        EXPECT_TRUE(step.beep);
        EXPECT_EQ(step.arrows & kMinutesField, kMinutesField) << "the arrow goes back to 0";
        EXPECT_TRUE(entry.SecondsArrow(1, 0).beep);
        // Typed and left, they are not taken either; the edits show 0 again.
        step = entry.MinutesLeft(30);
        EXPECT_FALSE(step.beep);
        EXPECT_EQ(step.texts & kMinutesField, kMinutesField);
        EXPECT_FALSE(entry.MinutesLeft(75).beep) << "nothing is carried into 13 hours";
        entry.SecondsLeft(75);
        EXPECT_EQ(Fields(entry), "12:0:0");

        // Typed minutes carried into 12 hours leave nothing for the arrow.
        entry.Show(11 * 3600);
        EXPECT_FALSE(entry.MinutesArrow(60, 60).beep);
        EXPECT_EQ(Fields(entry), "12:0:0");
        entry.Show(11 * 3600 + 59 * 60);
        entry.SecondsArrow(1, 60);
        EXPECT_EQ(Fields(entry), "12:0:0");
    }
}

TEST(IntervalEntry, SixtyAndMoreCarryIntoTheNextField) {
    IntervalEntry entry = Entry(kPlayer, 3599);
    IntervalStep step = entry.SecondsArrow(60, 59);
    EXPECT_EQ(Fields(entry), "1:0:0");
    EXPECT_EQ(step.arrows, kHoursField | kMinutesField | kSecondsField);
    EXPECT_EQ(step.texts, kHoursField | kMinutesField | kSecondsField);
    entry.SecondsArrow(1, 0);
    EXPECT_EQ(Fields(entry), "1:0:1");

    entry.Show(3600 + 59 * 60);
    entry.MinutesArrow(60, 59);
    EXPECT_EQ(Fields(entry), "2:0:0");

    // Typed values carry when their edit is left.
    entry.Show(2 * 3600);
    entry.MinutesLeft(135);
    EXPECT_EQ(Fields(entry), "4:15:0");
    entry.SecondsLeft(130);
    EXPECT_EQ(Fields(entry), "4:17:10");
    entry.SecondsLeft(3600 * 2 + 60 * 43 + 50);  // 2:43:50 more
    EXPECT_EQ(Fields(entry), "7:0:50");
    // What an arrow finds typed in its edit is carried before it steps.
    entry.Show(3600);
    entry.MinutesArrow(1, 75);
    EXPECT_EQ(Fields(entry), "2:1:0");

    // A carry into 12 hours zeroes the rest; one past them is refused and
    // the hours stay, but the rest of the typed value is kept.
    entry.Show(11 * 3600 + 59 * 60);
    entry.SecondsLeft(61);
    EXPECT_EQ(Fields(entry), "12:0:0");
    entry.Show(5 * 3600);
    step = entry.MinutesLeft(600 + 7);
    EXPECT_TRUE(step.beep);
    EXPECT_EQ(Fields(entry), "5:7:0");

    // Not a number: the field is shown again.
    step = entry.MinutesLeft(std::nullopt);
    EXPECT_EQ(step.texts, kMinutesField);
    EXPECT_EQ(Fields(entry), "5:7:0");
    EXPECT_EQ(entry.ArrowPosition(kMinutesField, 75), 15);
}

TEST(IntervalEntry, TheClockToolNeverGoesBelowFiveSeconds) {
    IntervalEntry entry = Entry(kClockTool, 6);
    entry.SecondsArrow(5, 6);
    EXPECT_EQ(Fields(entry), "0:0:5");
    IntervalStep step = entry.SecondsArrow(4, 5);
    EXPECT_EQ(Fields(entry), "0:0:5");
    EXPECT_EQ(step.arrows & kSecondsField, kSecondsField) << "the arrow comes back to 5";
    entry.SecondsLeft(2);
    EXPECT_EQ(Fields(entry), "0:0:5");

    // A minute allows 0 seconds; taking it away brings the floor back.
    entry.MinutesArrow(1, 0);
    entry.SecondsLeft(0);
    EXPECT_EQ(Fields(entry), "0:1:0");
    entry.MinutesArrow(0, 1);
    EXPECT_EQ(Fields(entry), "0:0:5");
    entry.MinutesLeft(1);
    entry.SecondsLeft(0);
    entry.MinutesLeft(0);
    EXPECT_EQ(Fields(entry), "0:0:5");

    // Typing 0 hours keeps the floor, whatever the seconds were.
    entry.Show(3600);
    entry.HoursTyped(0);
    EXPECT_EQ(Fields(entry), "0:0:5");
    entry.Show(3600 + 3);
    entry.HoursTyped(0);
    EXPECT_EQ(Fields(entry), "0:0:5");
    // So does a typed carry whose hours are refused.
    step = entry.SecondsLeft(13 * 3600);
    EXPECT_TRUE(step.beep);
    EXPECT_EQ(Fields(entry), "0:0:5");

    // The player has no floor.
    IntervalEntry player = Entry(kPlayer, 3600);
    player.HoursTyped(0);
    EXPECT_EQ(Fields(player), "0:0:0");
}

}  // namespace
}  // namespace ardeno
