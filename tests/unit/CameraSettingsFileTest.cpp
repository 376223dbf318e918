/*
 * Tests the camera settings file. This covers the encoders that turn intervals, options, cut-off
 * levels and clock values into 16-bit words, the byte image each of the two writers builds from
 * CameraSettingsFields, and writing that image under DCIM on a drive letter. Fields start from
 * DefaultFields for one writer, and the example builders overwrite chosen words and the clock.
 * BuildCameraSettingsImage turns the fields into bytes, which are compared with fixed images. The
 * drive tests map letter E to a fresh folder through ARDENO_DRIVE_E, which SetUp sets and TearDown
 * clears.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "camera_settings/CameraSettingsFile.h"

namespace ardeno {
namespace {

namespace fs = std::filesystem;

CameraClock Clock(int32_t y, int32_t mo, int32_t d, int32_t h, int32_t mi, int32_t s) {
    CameraClock c;
    c.year = y;
    c.month = mo;
    c.day = d;
    c.hours = h;
    c.minutes = mi;
    c.seconds = s;
    return c;
}

// Reads the whole file; a missing file gives an empty vector, so the comparison fails instead of
// throwing.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The player's dialog: switch intervals 10 s, 60 s and 24 hours, 60 Hz,
// looping and exposure lock, 2009-03-01 14:25:37.
CameraSettingsFields PlayerExample() {
    CameraSettingsFields f = DefaultFields(CameraSettingsWriter::kPlayer);
    // Intervals are given as hours, minutes and seconds; only the third slot passes the 24-hour
    // flag.
    f.words[0] = PlayerIntervalWord(IntervalSeconds(0, 0, 10), false);
    f.words[1] = PlayerIntervalWord(IntervalSeconds(0, 1, 0), false);
    f.words[2] = PlayerIntervalWord(IntervalSeconds(24, 0, 0), true);
    f.words[4] = kBanding60Hz;
    f.words[7] = PlayerOptionsWord(3);
    // The same clock as ClockToolExample, so both fixed images end in the same bytes.
    f.clock = Clock(2009, 3, 1, 14, 25, 37);
    return f;
}

// The clock tool: 00:00:05, 50 Hz, low light option ON.
CameraSettingsFields ClockToolExample() {
    CameraSettingsFields f = DefaultFields(CameraSettingsWriter::kClockTool);
    f.words[0] = ClockToolIntervalWord(0, 0, 5);
    f.words[2] = ClockToolCutOffWord(kCutOffLowLightOn);
    f.words[4] = kBanding50Hz;
    f.clock = Clock(2009, 3, 1, 14, 25, 37);
    return f;
}

// Compared byte for byte with the player's image; the resolution test appends its record to a
// copy.
const std::vector<uint8_t> kPlayerImage = {0xB6, 0xC3, 0x10, 0x00, 0x28, 0x0A, 0x00, 0x3C, 0x00, 0xFF,
                                           0xFF, 0xB4, 0x00, 0x41, 0x03, 0x3C, 0x00, 0x02, 0x00, 0x03,
                                           0x00, 0xB6, 0xC3, 0x04, 0x00, 0x29, 0x32, 0x73, 0x61, 0x3A};

const std::vector<uint8_t> kClockToolImage = {0xB6, 0xC3, 0x10, 0x00, 0x28, 0x05, 0x00, 0xFE, 0x7F, 0x00,
                                              0x00, 0xB4, 0x00, 0xE8, 0x03, 0x3C, 0x00, 0x02, 0x00, 0x00,
                                              0x00, 0xB6, 0xC3, 0x04, 0x00, 0x29, 0x32, 0x73, 0x61, 0x3A};

TEST(CameraSettingsImage, DosWordsRoundSecondsDownToEven) {
    CameraClock c = Clock(2009, 3, 1, 14, 25, 37);
    // The DOS time packs hours*2048 + minutes*32 + seconds/2, so 14*2048 + 25*32 + 18 = 29490.
    EXPECT_EQ(DosTimeWord(c), 29490);
    // The DOS date packs (year - 1980)*512 + month*32 + day, so 29*512 + 3*32 + 1 = 14945.
    EXPECT_EQ(DosDateWord(c), 14945);
    c.seconds = 36;
    // 36 and 37 give the same word because seconds are stored halved.
    EXPECT_EQ(DosTimeWord(c), 29490);
    // 2107 is 1980 + 127, the largest year the 7-bit field holds; 59 seconds become 29.
    EXPECT_EQ(DosTimeWord(Clock(2107, 12, 31, 23, 59, 59)), 23 * 2048 + 59 * 32 + 29);
    EXPECT_EQ(DosDateWord(Clock(2107, 12, 31, 23, 59, 59)), 127 * 512 + 12 * 32 + 31);
}

TEST(CameraSettingsImage, FieldWordsOfBothWriters) {
    // 86400 seconds is more than 65535, so the word tops out.
    EXPECT_EQ(PlayerIntervalWord(86400, true), 65535);
    // Only the third switch position carries the 24-hour code; anything else
    // the word cannot hold (a hand-edited settings file) stays at its top
    // rather than wrapping into a short interval.
    EXPECT_EQ(PlayerIntervalWord(86400, false), 65535);
    // The flag alone gives the top value, even for 86399.
    EXPECT_EQ(PlayerIntervalWord(86399, true), 65535);
    EXPECT_EQ(PlayerIntervalWord(43200, false), 43200);
    // Negative seconds clamp to 0.
    EXPECT_EQ(PlayerIntervalWord(-5, false), 0);
    EXPECT_EQ(PlayerOptionsWord(1), 1);
    EXPECT_EQ(PlayerOptionsWord(2), 2);
    // Options are limited to 3, however many bits are set.
    EXPECT_EQ(PlayerOptionsWord(0xFF), 3);

    // The clock tool sums hours*3600 + minutes*60 + seconds; 24 hours or more gives 65535, and 12
    // hours gives exactly 43200.
    EXPECT_EQ(ClockToolIntervalWord(24, 0, 0), 65535);
    EXPECT_EQ(ClockToolIntervalWord(24, 30, 15), 65535);
    EXPECT_EQ(ClockToolIntervalWord(12, 0, 0), 43200);
    EXPECT_EQ(ClockToolIntervalWord(0, 0, 5), 5);

    EXPECT_EQ(ClockToolCutOffWord(kCutOffLowLightOn), 0);
    EXPECT_EQ(ClockToolCutOffWord(kCutOffLowLightOff), 4096);
    EXPECT_EQ(ClockToolCutOffWord(30), 2456);
    EXPECT_EQ(ClockToolCutOffWord(100), 8196);
    // Out-of-range levels clamp to 0 and 65535.
    EXPECT_EQ(ClockToolCutOffWord(-1000000), 0);
    EXPECT_EQ(ClockToolCutOffWord(1000000), 65535);
}

TEST(CameraSettingsImage, ExactImagesOfBothWriters) {
    EXPECT_EQ(BuildCameraSettingsImage(CameraSettingsWriter::kPlayer, PlayerExample()), kPlayerImage);
    EXPECT_EQ(BuildCameraSettingsImage(CameraSettingsWriter::kClockTool, ClockToolExample()), kClockToolImage);

    // Untouched fields come from each writer's fixed image.
    std::vector<uint8_t> player =
        BuildCameraSettingsImage(CameraSettingsWriter::kPlayer, DefaultFields(CameraSettingsWriter::kPlayer));
    ASSERT_EQ(player.size(), 30u);
    // Eight words start at byte 5, low byte first, so word i sits at bytes 5 + 2i.
    const uint8_t playerWords[16] = {1, 0, 2, 0, 3, 0, 180, 0, 0, 0, 60, 0, 2, 0, 0, 0};
    EXPECT_TRUE(std::equal(playerWords, playerWords + 16, player.begin() + 5));
    CameraSettingsFields clockFields = DefaultFields(CameraSettingsWriter::kClockTool);
    clockFields.words[2] = ClockToolCutOffWord(kCutOffLowLightOff);
    std::vector<uint8_t> clock = BuildCameraSettingsImage(CameraSettingsWriter::kClockTool, clockFields);
    ASSERT_EQ(clock.size(), 30u);
    // words[2], the low-light-off value 4096, shows up here as 0x00, 0x10 at bytes 9 and 10.
    const uint8_t clockWords[16] = {1, 0, 0xFE, 0x7F, 0x00, 0x10, 180, 0, 0, 0, 60, 0, 2, 0, 0, 0};
    EXPECT_TRUE(std::equal(clockWords, clockWords + 16, clock.begin() + 5));
}

TEST(CameraSettingsImage, ResolutionRecordOnlyForThePlayerWhenAsked) {
    CameraSettingsFields f = PlayerExample();
    f.writeResolution = true;
    f.resolution[0] = 2;
    f.resolution[1] = 1;
    f.resolution[2] = 0;
    f.resolution[3] = 7;
    std::vector<uint8_t> expected = kPlayerImage;
    // A nine-byte record follows the 30 bytes; its last four bytes are the resolution values in
    // order.
    expected.insert(expected.end(), {0xB6, 0xC3, 0x04, 0x00, 0x2A, 2, 1, 0, 7});
    EXPECT_EQ(BuildCameraSettingsImage(CameraSettingsWriter::kPlayer, f), expected);

    CameraSettingsFields c = ClockToolExample();
    c.writeResolution = true;
    // The clock tool ignores writeResolution, and its image stays at 30 bytes.
    EXPECT_EQ(BuildCameraSettingsImage(CameraSettingsWriter::kClockTool, c), kClockToolImage);
}

TEST(CameraSettingsImage, ClockOffsetsCrossDaysMonthsAndYears) {
    auto same = [](const CameraClock& a, const CameraClock& b) {
        return a.year == b.year && a.month == b.month && a.day == b.day && a.hours == b.hours &&
               a.minutes == b.minutes && a.seconds == b.seconds;
    };
    // The cases are a zero offset, a year rollover, the 2008 leap day, 2009's missing leap day
    // (February 28 plus 300 s reaches March 1), and a negative offset back across a year.
    EXPECT_TRUE(same(AddSeconds(Clock(2009, 3, 1, 14, 25, 37), 0), Clock(2009, 3, 1, 14, 25, 37)));
    EXPECT_TRUE(same(AddSeconds(Clock(2009, 12, 31, 23, 59, 30), 60), Clock(2010, 1, 1, 0, 0, 30)));
    EXPECT_TRUE(same(AddSeconds(Clock(2008, 2, 28, 23, 59, 0), 300), Clock(2008, 2, 29, 0, 4, 0)));
    EXPECT_TRUE(same(AddSeconds(Clock(2009, 2, 28, 23, 59, 0), 300), Clock(2009, 3, 1, 0, 4, 0)));
    EXPECT_TRUE(same(AddSeconds(Clock(2010, 1, 1, 0, 0, 10), -60), Clock(2009, 12, 31, 23, 59, 10)));
}

// A temporary folder standing in for drive E:.
class CameraSettingsDrive : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Each test gets its own folder under the test work path, named after the test.
        root_ = fs::path(ARDENO_TEST_WORK) / "camera_settings" / info->name();
        std::error_code ec;
        // Write permission is restored first, because a folder left read-only, as
        // ReadOnlyDriveFails makes it, would keep remove_all from clearing it. Errors are ignored
        // because the folder may not exist yet.
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
        fs::create_directories(root_);
        // Overwrites any value left by an earlier test; here WriteCameraSettingsFile finds drive E
        // through this variable.
        ASSERT_EQ(::setenv("ARDENO_DRIVE_E", root_.c_str(), 1), 0);
    }
    void TearDown() override { ::unsetenv("ARDENO_DRIVE_E"); }

    fs::path root_;
};

TEST_F(CameraSettingsDrive, DriveWithoutDcimGetsBothFoldersThenTheFile) {
    // The clock tool writes DCIM/100ZPX/registry.ldr and creates both DCIM and the camera folder
    // on the way.
    ASSERT_TRUE(WriteCameraSettingsFile('E', CameraSettingsWriter::kClockTool, ClockToolExample()));
    EXPECT_EQ(ReadBytes(root_ / "DCIM" / "100ZPX" / "registry.ldr"), kClockToolImage);

    // The lower-case drive letter names the same drive; DCIM exists now.
    ASSERT_TRUE(WriteCameraSettingsFile('e', CameraSettingsWriter::kPlayer, PlayerExample()));
    // The player's folder and file name differ from the clock tool's, letter case included.
    EXPECT_EQ(ReadBytes(root_ / "DCIM" / "100tavok" / "REGISTRY.LDR"), kPlayerImage);
}

TEST_F(CameraSettingsDrive, ExistingFileIsTruncated) {
    fs::create_directories(root_ / "DCIM" / "100tavok");
    {
        std::ofstream old(root_ / "DCIM" / "100tavok" / "REGISTRY.LDR", std::ios::binary);
        // 100 bytes, longer than the 30-byte image, so any leftover tail would show up in the
        // comparison.
        old << std::string(100, 'x');
    }
    ASSERT_TRUE(WriteCameraSettingsFile('E', CameraSettingsWriter::kPlayer, PlayerExample()));
    EXPECT_EQ(ReadBytes(root_ / "DCIM" / "100tavok" / "REGISTRY.LDR"), kPlayerImage);
}

TEST_F(CameraSettingsDrive, DriveWithoutFolderOrNotALetterFails) {
    ::unsetenv("ARDENO_DRIVE_E");
    EXPECT_FALSE(WriteCameraSettingsFile('E', CameraSettingsWriter::kClockTool, ClockToolExample()));
    // Digits and the null character are not drive letters.
    EXPECT_FALSE(WriteCameraSettingsFile('1', CameraSettingsWriter::kClockTool, ClockToolExample()));
    EXPECT_FALSE(WriteCameraSettingsFile('\0', CameraSettingsWriter::kPlayer, PlayerExample()));
}

TEST_F(CameraSettingsDrive, FolderThatCannotBeCreatedFails) {
    // The drive's root is a plain file: no folder can be made below it.
    fs::path file = root_ / "plain";
    std::ofstream(file) << "x";
    // Drive E now points at the plain file itself.
    ASSERT_EQ(::setenv("ARDENO_DRIVE_E", file.c_str(), 1), 0);
    EXPECT_FALSE(WriteCameraSettingsFile('E', CameraSettingsWriter::kClockTool, ClockToolExample()));
}

TEST_F(CameraSettingsDrive, ExistingFolderThatStillCannotTakeTheFileFails) {
    // The file cannot be opened and the camera folder exists already, so
    // the one creation fails and no further attempt is made.
    fs::create_directories(root_ / "DCIM" / "100ZPX" / "registry.ldr");
    EXPECT_FALSE(WriteCameraSettingsFile('E', CameraSettingsWriter::kClockTool, ClockToolExample()));
}

TEST_F(CameraSettingsDrive, ReadOnlyDriveFails) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
    // Read and search only, so DCIM cannot be created.
    fs::permissions(root_, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    EXPECT_FALSE(WriteCameraSettingsFile('E', CameraSettingsWriter::kPlayer, PlayerExample()));
    // This runs even if the EXPECT above failed, so the folder can be checked and later removed.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::replace);
    // The failed write must leave no DCIM behind.
    EXPECT_FALSE(fs::exists(root_ / "DCIM"));
}

TEST_F(CameraSettingsDrive, FailedWriteIsReportedAsFailure) {
    // A full drive: the file opens but its bytes cannot be written.
    fs::create_directories(root_ / "DCIM" / "100ZPX");
    std::error_code ec;
    // On Linux, opening /dev/full succeeds but every write to it fails for lack of space.
    fs::create_symlink("/dev/full", root_ / "DCIM" / "100ZPX" / "registry.ldr", ec);
    // The test is skipped on systems where the link cannot be made.
    if (ec) GTEST_SKIP() << "no /dev/full link: " << ec.message();
    EXPECT_FALSE(WriteCameraSettingsFile('E', CameraSettingsWriter::kClockTool, ClockToolExample()));
}

}  // namespace
}  // namespace ardeno
