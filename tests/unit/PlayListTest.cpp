/*
 * Tests PlayList, which keeps entries sorted by creation time from an injected CreationTimeSource
 * while holding the current index on the same entry. FakeTimes serves times from a map so the
 * order can be set exactly. Further tests cover the entry limit, duplicates, wrap-around of
 * SetCurrent, extension-based RecordingKindOfPath, FileNameOfPath and HoveredEntry, and a
 * real-file run through SystemCreationTimes. The last test checks PlanSpeed's timer and frame
 * step.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileSystem.h"
#include "player/PlayList.h"
#include "player/Speed.h"
#include "player/RecordingKind.h"

namespace ardeno {
namespace {

namespace fs = std::filesystem;

// One hour in Windows file time units.
constexpr int64_t kHour = 36000000000;

// Paths missing from the map report failure, which Add records as creation time 0.
class FakeTimes final : public CreationTimeSource {
public:
    std::map<std::string, int64_t> times;
    bool CreationTime(const std::string& pathUtf8, int64_t& fileTime) override {
        auto found = times.find(pathUtf8);
        if (found == times.end()) return false;
        fileTime = found->second;
        return true;
    }
};

// Strips folders so expectations compare only file names.
std::vector<std::string> Names(const PlayList& list) {
    std::vector<std::string> names;
    for (const PlayListEntry& entry : list.Entries()) names.emplace_back(FileNameOfPath(entry.path));
    return names;
}

TEST(PlayList, SortsByCreationTimeAndKeepsThePlayingEntryCurrent) {
    FakeTimes times;
    // Order by time: d 8h, a 9h, b and e both 10h, c 11h, f 12h.
    times.times = {{"D:\\b.avi", 10 * kHour}, {"D:\\a.avi", 9 * kHour},  {"D:\\c.avi", 11 * kHour},
                   {"D:\\d.avi", 8 * kHour},  {"D:\\e.avi", 10 * kHour}, {"D:\\f.avi", 12 * kHour}};
    PlayList list(times);
    ASSERT_EQ(list.Add("D:\\b.avi"), AddOutcome::kAdded);
    ASSERT_EQ(list.Add("D:\\a.avi"), AddOutcome::kAdded);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a.avi", "b.avi"})) << "the earlier file first";
    // SetCurrent returns the index it settled on.
    ASSERT_EQ(list.SetCurrent(0), 0);
    EXPECT_EQ(list.Entry(list.Current()).path, "D:\\a.avi");

    list.Add("D:\\c.avi");
    ASSERT_EQ(list.SetCurrent(1), 1);  // b.avi plays
    list.Add("D:\\d.avi");             // earlier: goes in before the playing entry
    list.Add("D:\\e.avi");             // same time as b.avi: goes before it
    list.Add("D:\\f.avi");             // later: the index stays
    list.Add("D:\\no-time.avi");       // time unreadable: counts as 0, first
    EXPECT_EQ(Names(list),
              (std::vector<std::string>{"no-time.avi", "d.avi", "a.avi", "e.avi", "b.avi", "c.avi", "f.avi"}));
    // b.avi was at index 1; no-time, d and e were inserted before it, so 1 + 3 = 4.
    EXPECT_EQ(list.Current(), 4);
    EXPECT_EQ(list.Entry(list.Current()).path, "D:\\b.avi");
    EXPECT_EQ(list.Entry(0).creationTime, 0);

    list.Clear();
    EXPECT_TRUE(list.Empty());
    // Clear also resets the current index to 0.
    EXPECT_EQ(list.Current(), 0);
}

TEST(PlayList, IgnoresOtherFilesDuplicatesAndEntriesPastTheLimit) {
    FakeTimes times;
    PlayList list(times);
    EXPECT_EQ(list.Add("D:\\clip.mov"), AddOutcome::kNotARecording);
    // Only the final extension counts, so ".avi" followed by ".txt" is no recording.
    EXPECT_EQ(list.Add("D:\\clip.avi.txt"), AddOutcome::kNotARecording);
    EXPECT_EQ(list.Add("D:\\clip.avi"), AddOutcome::kAdded);
    EXPECT_EQ(list.Add("D:\\clip.avi"), AddOutcome::kAlreadyListed);
    // Paths compare exactly: letter case makes another entry.
    EXPECT_EQ(list.Add("D:\\CLIP.AVI"), AddOutcome::kAdded);
    // The exact duplicate was refused and the upper-case path accepted, leaving 2.
    EXPECT_EQ(list.Count(), 2);

    list.Clear();
    for (int i = 0; i < PlayList::kMaxEntries; ++i) {
        std::string path = "E:\\rec" + std::to_string(i) + ".tkm";
        // Times fall with each path, so every new entry sorts to the front, shifting the whole
        // list and the current index.
        times.times[path] = (PlayList::kMaxEntries - i) * kHour;  // each before the last: worst case
        ASSERT_EQ(list.Add(path), AddOutcome::kAdded) << i;
    }
    // A recording kind that would otherwise be accepted is refused with kFull once the limit is
    // reached.
    EXPECT_EQ(list.Add("E:\\one-more.m4v"), AddOutcome::kFull);
    EXPECT_EQ(list.Count(), PlayList::kMaxEntries);
    // The last path added has the earliest time, so it sits first; kMaxEntries - 1 here is 999.
    EXPECT_EQ(list.Entry(0).path, "E:\\rec999.tkm");
    EXPECT_EQ(list.Entry(PlayList::kMaxEntries - 1).path, "E:\\rec0.tkm");
    // The first entry added was current and stayed so through every insert.
    EXPECT_EQ(list.Entry(list.Current()).path, "E:\\rec0.tkm");
}

TEST(PlayList, WrapsAroundAndTellsWhenPreviousOrNextHasNoEntry) {
    FakeTimes times;
    PlayList list(times);
    // Nothing to open on an empty list, not even entry 0.
    EXPECT_EQ(list.Wrap(0), -1);
    EXPECT_EQ(list.SetCurrent(1), -1);
    EXPECT_FALSE(list.HasPrevious());
    EXPECT_FALSE(list.HasNext());

    for (const char* path : {"a.avi", "b.avi", "c.avi"}) list.Add(path);
    EXPECT_EQ(list.SetCurrent(3), 0) << "forwards past the last entry continues with entry 0";
    EXPECT_EQ(list.SetCurrent(-1), 2) << "backwards past entry 0 continues with the last";
    EXPECT_EQ(list.SetCurrent(7), 0) << "past the end is entry 0, not a remainder";
    // Previous and next do not wrap, so at entry 0 there is no previous.
    EXPECT_FALSE(list.HasPrevious());
    EXPECT_TRUE(list.HasNext());
    list.SetCurrent(2);
    EXPECT_TRUE(list.HasPrevious());
    EXPECT_FALSE(list.HasNext());
}

TEST(PlayList, KindsComeFromTheExtensionInAnyLetterCase) {
    EXPECT_EQ(RecordingKindOfPath("D:\\DCIM\\CLIP.AVI"), rkAvi);
    EXPECT_EQ(RecordingKindOfPath("clip.M4v"), rkM4v);
    EXPECT_EQ(RecordingKindOfPath("/media/cam/a.b.TKM"), rkTkm);
    // A name that is only the extension still counts.
    EXPECT_EQ(RecordingKindOfPath(".avi"), rkAvi);
    EXPECT_EQ(RecordingKindOfPath("clip.mov"), rkNone);
    // A trailing space is not trimmed, so the extension no longer matches.
    EXPECT_EQ(RecordingKindOfPath("clip.avi "), rkNone);
    EXPECT_EQ(RecordingKindOfPath("clip.avii"), rkNone);
    EXPECT_EQ(RecordingKindOfPath("clip"), rkNone);
    // A dot in a folder name does not make an extension; only the last path component is examined.
    EXPECT_EQ(RecordingKindOfPath("D:\\rec.avi\\clip"), rkNone);
    EXPECT_EQ(RecordingKindOfPath("/rec.tkm/clip"), rkNone);
    EXPECT_EQ(RecordingKindOfPath(""), rkNone);
}

TEST(PlayList, ListNamesAndTheHoveredEntry) {
    EXPECT_EQ(FileNameOfPath("D:\\DCIM\\clip.avi"), "clip.avi");
    EXPECT_EQ(FileNameOfPath("/media/cam/clip.tkm"), "clip.tkm");
    // A drive-relative path splits at the colon as well.
    EXPECT_EQ(FileNameOfPath("C:clip.avi"), "clip.avi");
    EXPECT_EQ(FileNameOfPath("clip.avi"), "clip.avi");

    // Items 13 pixels high in a list 200 x 120, three entries.
    EXPECT_EQ(HoveredEntry(50, 14, 13, 0, 200, 120, 3), 1);
    // Row 0 plus top index 2 gives entry 2.
    EXPECT_EQ(HoveredEntry(50, 5, 13, 2, 200, 120, 5), 2) << "the top index scrolls";
    EXPECT_EQ(HoveredEntry(50, 3 * 13 + 5, 13, 0, 200, 120, 3), -1) << "below the last item";
    // Points within a few pixels of the left, top or bottom edge count as no entry, as at x 3, y 3
    // and y 117 in this and the next lines.
    EXPECT_EQ(HoveredEntry(3, 14, 13, 0, 200, 120, 3), -1);
    EXPECT_EQ(HoveredEntry(185, 14, 13, 0, 200, 120, 3), -1) << "over the scroll bar";
    EXPECT_EQ(HoveredEntry(50, 3, 13, 0, 200, 120, 3), -1);
    EXPECT_EQ(HoveredEntry(50, 117, 13, 0, 200, 120, 20), -1);
    // An item height of 0 gives -1 rather than a division.
    EXPECT_EQ(HoveredEntry(50, 14, 0, 0, 200, 120, 3), -1);
}

// Real files with non-ASCII names, in a folder deeper than 260 characters,
// through the file system's own creation times.
TEST(PlayList, TakesLongAndNonAsciiPathsOfRealFiles) {
    fs::path dir = fs::path(ARDENO_TEST_WORK) / "playlist";
    fs::remove_all(dir);
    // Five levels of 60 letters plus six bytes each, with separators, push the folder well past
    // 260 characters.
    for (int i = 0; i < 5; ++i) dir /= std::string(60, static_cast<char>('a' + i)) + "\xE9\x8C\xB2\xE7\x94\xBB";
    fs::create_directories(dir);
    const std::string later = (dir / "\xEB\x85\xB9\xED\x99\x94-2.avi").string();
    const std::string earlier = (dir / "\xE9\x8C\xB2\xE7\x94\xBB-1.AVI").string();
    ASSERT_GT(later.size(), 300u);
    std::ofstream(earlier) << "x";
    // Creation times are kept in ticks of a few milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::ofstream(later) << "x";

    SystemCreationTimes system;
    PlayList list(system);
    // The later file is added first, so sorting must move the earlier one in front of it.
    ASSERT_EQ(list.Add(later), AddOutcome::kAdded);
    ASSERT_EQ(list.Add(earlier), AddOutcome::kAdded);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Entry(0).path, earlier);
    EXPECT_EQ(list.Entry(1).path, later);
    EXPECT_EQ(FileNameOfPath(list.Entry(1).path), "\xEB\x85\xB9\xED\x99\x94-2.avi");
    EXPECT_LT(list.Entry(0).creationTime, list.Entry(1).creationTime);

    // A Windows file time of now: after 2020 and not in the future.
    auto sinceUnixEpoch = std::chrono::system_clock::now().time_since_epoch();
    // Windows file time counts 100-ns ticks from 1601; 11644473600 seconds separate that epoch
    // from the Unix one, and 10000000 converts seconds to ticks.
    int64_t now = (std::chrono::duration_cast<std::chrono::seconds>(sinceUnixEpoch).count() + 11644473600) * 10000000;
    // The lower bound counts 369 plus 50 years of 365 days in hours past the 1601 epoch, scaled by
    // kHour (3600 s of 10^7 ticks).
    EXPECT_GT(list.Entry(1).creationTime, (int64_t{50} * 365 * 24 + 369 * 365 * 24) * kHour);
    // One second of slack covers now having been truncated to whole seconds.
    EXPECT_LE(list.Entry(1).creationTime, now + 10000000);

    int64_t time = 0;
    // Both a missing file and an empty path must report failure.
    EXPECT_FALSE(FileCreationTime((dir / "missing.avi").string(), time));
    EXPECT_FALSE(FileCreationTime("", time));
    fs::remove_all(fs::path(ARDENO_TEST_WORK) / "playlist");
}

}  // namespace
}  // namespace ardeno

namespace ardeno {

// The speed: a slow frame widens the timer and jumps frames, so the
// apparent speed holds; speed 0 stops the stepping.
TEST(PlanSpeed, SlowFramesWidenTheTimerAndTheStep) {
    // At speed 10 the frame period is 1000 / 10 = 100 ms; a 250 ms frame gives a step of 2 and a
    // timer equal to the frame time.
    const SpeedPlan slow = PlanSpeed(10, 250);
    EXPECT_EQ(100, slow.framePeriod);
    EXPECT_EQ(2, slow.step);
    EXPECT_EQ(250, slow.timerInterval);
    // At speed 30 the period is 1000 / 30 = 33 ms; a 20 ms frame needs no skipping, so the step is
    // 1 and the timer stays 33.
    const SpeedPlan fast = PlanSpeed(30, 20);
    EXPECT_EQ(33, fast.framePeriod);
    EXPECT_EQ(1, fast.step);
    EXPECT_EQ(33, fast.timerInterval);
    // Before the first frame the frame time is taken as 100 ms.
    const SpeedPlan first = PlanSpeed(30, -1);
    EXPECT_EQ(100, first.frameTime);
    EXPECT_EQ(3, first.step);
    EXPECT_EQ(100, first.timerInterval);
    // Speed 0 gives step 0 and timer 0, which stops the stepping.
    const SpeedPlan stopped = PlanSpeed(0, 20);
    EXPECT_EQ(0, stopped.step);
    EXPECT_EQ(0, stopped.timerInterval);
}

}  // namespace ardeno
