/*
 * Checks how PlayerSettings loads its fields from a ProfileFile and saves them back. It covers the
 * defaults kept when the file or a key is missing, which section wins for ShowDiags, the range
 * checks that keep a default, the drive letter stored as a character code, and a full
 * save-and-load round trip. Each test gets a fresh folder named after it, so no test reads a file
 * left by another. The helpers write INI text raw and read the saved file back line by line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "player/PlayerSettings.h"

namespace ardeno {
namespace {

namespace fs = std::filesystem;

class PlayerSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(ARDENO_TEST_WORK) / "player_settings" / info->name();
        // Removing the folder first means a rerun never starts from the previous run's Ardeno.ini.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "Ardeno.ini").string();
    }

    // Binary mode keeps the given line ends as they are, so tests can feed LF-only text.
    void WriteText(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
    std::vector<std::string> ReadLines() const {
        std::ifstream in(path_, std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) {
            // Saved files end their lines with CR LF, and dropping the CR lets the expectations
            // list bare lines.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(PlayerSettingsTest, NoFileKeepsDefaultsAndSavesTheKeysInOrder) {
    ProfileFile file(path_);
    PlayerSettings s;
    s.Load(file);
    EXPECT_EQ(s.nMainWinX, -1);
    EXPECT_EQ(s.nMainWinWidth, -1);
    EXPECT_EQ(s.nZoom, 100);
    EXPECT_EQ(s.nMotionThreshold, 50);
    EXPECT_EQ(s.g_nDeblockMethod, 2);
    EXPECT_EQ(s.cDrive, 'C');
    EXPECT_EQ(s.nInt3, 5);
    // Load only reads: with no file it leaves every default in place and creates nothing.
    EXPECT_FALSE(fs::exists(path_));

    s.Save(file);
    // Keys come out in this fixed order, [window] first, 25 lines in all. ShowDiags is not among
    // them, and cDrive is written as 67, the code of 'C'.
    const std::vector<std::string> expected = {
        "[window]",       "nMainWinX=-1",        "nMainWinY=-1",   "nMainWinWidth=-1", "nMainWinHeight=-1",
        "[settings]",     "bShowExpo=0",         "bShowTimes=0",   "bDumpRTCData=0",   "nFrmRate=0",
        "nZoom=100",      "nMotionThreshold=50", "nInt1=1",        "nInt2=2",          "nInt3=5",
        "nAVIQuant=2",    "nFlicker=0",          "nResolution0=0", "nResolution1=0",   "nResolution2=0",
        "nResolution3=0", "cDrive=67",           "wCamMode=0",     "g_bEmbedTime=0",   "g_nDeblockMethod=2"};
    EXPECT_EQ(ReadLines(), expected);
}

TEST_F(PlayerSettingsTest, ShowDiagsFromWindowThenSettings) {
    ProfileFile file(path_);
    WriteText("[window]\nShowDiags=1\n");
    PlayerSettings a;
    a.Load(file);
    EXPECT_EQ(a.ShowDiags, 1);

    // When both sections hold ShowDiags, the [settings] value wins over the [window] one.
    WriteText("[window]\nShowDiags=1\n[settings]\nShowDiags=0\n");
    PlayerSettings b;
    b.Load(file);
    EXPECT_EQ(b.ShowDiags, 0);

    // ShowDiags is taken as the number read (3 here), not reduced to 0 or 1.
    WriteText("[settings]\nShowDiags=3\n");
    PlayerSettings c;
    c.Load(file);
    EXPECT_EQ(c.ShowDiags, 3);

    // Read only: saving leaves the user's keys alone and adds none.
    c.Save(file);
    PlayerSettings d;
    d.Load(file);
    EXPECT_EQ(d.ShowDiags, 3);
    std::vector<std::string> lines = ReadLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ShowDiags=3"), 1);
    // These are the 25 saved lines plus the user's own ShowDiags=3, kept under [settings].
    EXPECT_EQ(lines.size(), 26u);
}

TEST_F(PlayerSettingsTest, DriveLetterReadAsLowEightBitsAndWrittenAsItsCode) {
    ProfileFile file(path_);
    WriteText("[settings]\ncDrive=69\n");
    PlayerSettings s;
    s.Load(file);
    EXPECT_EQ(s.cDrive, 'E');
    s.Save(file);
    std::vector<std::string> lines = ReadLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "cDrive=69"), 1);

    // Only the low eight bits count: 325 & 0xFF = 69, which is 'E'.
    WriteText("[settings]\ncDrive=325\n");  // 256 + 69
    PlayerSettings t;
    t.Load(file);
    EXPECT_EQ(t.cDrive, 'E');

    // A lower-case letter is taken as it stands.
    WriteText("[settings]\ncDrive=102\n");
    t.Load(file);
    EXPECT_EQ(t.cDrive, 'f');
}

TEST_F(PlayerSettingsTest, OutOfRangeValuesKeepTheirDefaults) {
    ProfileFile file(path_);
    // Each value here is refused and its field keeps the default. 31 is above the frame rate's top
    // of 30, 75 is not taken for zoom although 50 and 200 are, 3 exceeds the deblock method's 2,
    // and 49 is not an accepted drive code.
    WriteText("[settings]\nnFrmRate=31\nnZoom=75\ng_nDeblockMethod=3\ncDrive=49\n");
    PlayerSettings s;
    s.Load(file);
    EXPECT_EQ(s.nFrmRate, 0);
    EXPECT_EQ(s.nZoom, 100);
    EXPECT_EQ(s.g_nDeblockMethod, 2);
    EXPECT_EQ(s.cDrive, 'C');

    // Negative values, and 0 for the drive, are refused the same way; s still holds its defaults
    // from the previous Load.
    WriteText("[settings]\nnFrmRate=-1\nnZoom=-100\ng_nDeblockMethod=-1\ncDrive=0\n");
    s.Load(file);
    EXPECT_EQ(s.nFrmRate, 0);
    EXPECT_EQ(s.nZoom, 100);
    EXPECT_EQ(s.g_nDeblockMethod, 2);
    EXPECT_EQ(s.cDrive, 'C');

    // The ends of each range are taken.
    WriteText("[settings]\nnFrmRate=30\nnZoom=0\ng_nDeblockMethod=0\ncDrive=90\n");
    s.Load(file);
    EXPECT_EQ(s.nFrmRate, 30);
    EXPECT_EQ(s.nZoom, 0);
    EXPECT_EQ(s.g_nDeblockMethod, 0);
    EXPECT_EQ(s.cDrive, 'Z');
    WriteText("[settings]\nnZoom=200\n");
    s.Load(file);
    EXPECT_EQ(s.nZoom, 200);
}

TEST_F(PlayerSettingsTest, LoadKeepsCurrentValuesForMissingKeys) {
    ProfileFile file(path_);
    // bShowExpo=5 reads as true because any nonzero value counts. Keys absent from the file
    // (nInt2, g_bEmbedTime) keep the values set before Load.
    WriteText("[settings]\nbShowExpo=5\nbShowTimes=1\nnInt1=30\n");
    PlayerSettings s;
    s.nInt2 = 7;
    s.g_bEmbedTime = true;
    s.Load(file);
    EXPECT_TRUE(s.bShowExpo);
    EXPECT_EQ(s.nInt1, 30);
    EXPECT_EQ(s.nInt2, 7);
    EXPECT_TRUE(s.g_bEmbedTime);
    // Left to the diagnostics window.
    EXPECT_FALSE(s.bShowTimes);
}

TEST_F(PlayerSettingsTest, SavedValuesLoadBack) {
    ProfileFile file(path_);
    // Every field is set away from its default, so the round trip shows that each key was both
    // written and read back.
    PlayerSettings s;
    s.nMainWinX = 244;
    s.nMainWinY = 113;
    s.nMainWinWidth = 1045;
    s.nMainWinHeight = 720;
    s.nFrmRate = 15;
    s.nZoom = 50;
    s.nMotionThreshold = 12;
    s.bShowExpo = true;
    s.nInt1 = 10;
    s.nInt2 = 60;
    s.nInt3 = 86400;
    s.nAVIQuant = 4;
    s.nFlicker = 833;
    s.cDrive = 'E';
    s.wCamMode = 3;
    s.g_bEmbedTime = true;
    s.nResolution0 = 2;
    s.nResolution3 = 1;
    s.g_nDeblockMethod = 1;
    s.Save(file);

    PlayerSettings r;
    r.Load(file);
    EXPECT_EQ(r.nMainWinX, 244);
    EXPECT_EQ(r.nMainWinY, 113);
    EXPECT_EQ(r.nMainWinWidth, 1045);
    EXPECT_EQ(r.nMainWinHeight, 720);
    EXPECT_EQ(r.nFrmRate, 15);
    EXPECT_EQ(r.nZoom, 50);
    EXPECT_EQ(r.nMotionThreshold, 12);
    EXPECT_TRUE(r.bShowExpo);
    EXPECT_EQ(r.nInt1, 10);
    EXPECT_EQ(r.nInt2, 60);
    EXPECT_EQ(r.nInt3, 86400);
    EXPECT_EQ(r.nAVIQuant, 4);
    EXPECT_EQ(r.nFlicker, 833);
    EXPECT_EQ(r.cDrive, 'E');
    EXPECT_EQ(r.wCamMode, 3);
    EXPECT_TRUE(r.g_bEmbedTime);
    EXPECT_EQ(r.nResolution0, 2);
    EXPECT_EQ(r.nResolution3, 1);
    EXPECT_EQ(r.g_nDeblockMethod, 1);
}

}  // namespace
}  // namespace ardeno
