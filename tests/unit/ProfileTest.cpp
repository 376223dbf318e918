/*
 * Exercises ProfileFile, the INI reader and writer behind the settings. It checks the default
 * returned for a missing file, section or key, and how integer values are parsed. It also checks
 * that section and key names match without regard to case. Writes edit a line in place, append
 * keys or sections, and rewrite the whole file with CR LF line ends. The fixture gives each test
 * its own emptied folder and reads the file back as raw bytes, so line ends are compared exactly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Profile.h"

namespace ardeno {
namespace {

namespace fs = std::filesystem;

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(ARDENO_TEST_WORK) / "profile" / info->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "Ardeno.ini").string();
    }

    void WriteText(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
    std::string ReadText() const {
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(ProfileTest, MissingFileSectionOrKeyGivesTheDefault) {
    // The profile is made before the file exists, and each read looks at the file as it is at that
    // moment, so the text written two lines on is seen.
    ProfileFile profile(path_);
    EXPECT_EQ(profile.ReadInt("settings", "nZoom", 100), 100);
    WriteText("[window]\r\nnZoom=50\r\n[settings]\r\nnFrmRate=10\r\n");
    EXPECT_EQ(profile.ReadInt("other", "nZoom", -7), -7);
    // A key is only found in its own section: nZoom under [window] does not answer for [settings].
    EXPECT_EQ(profile.ReadInt("settings", "nZoom", 100), 100);
    EXPECT_EQ(profile.ReadInt("settings", "nFrmRate", 0), 10);
    EXPECT_EQ(profile.ReadInt("window", "nZoom", 100), 50);
}

TEST_F(ProfileTest, ValuesParseLikeTheWindowsReader) {
    // Leading spaces and a plus sign are passed over, and digits stop at the first non-digit (text
    // gives 0, 0x10 gives 0, 12abc gives 12). Quotes are stripped, an empty value or a line
    // without '=' gives the default, and 4294967295 wraps to -1.
    WriteText(
        "[s]\n"
        "neg=-1\n"
        "spaced =   +42  \n"
        "text=abc\n"
        "tail=12abc\n"
        "empty=\n"
        "quoted=\"17\"\n"
        "hex=0x10\n"
        "big=4294967295\n"
        "min=-2147483648\n"
        "bare\n");
    ProfileFile profile(path_);
    EXPECT_EQ(profile.ReadInt("s", "neg", 5), -1);
    EXPECT_EQ(profile.ReadInt("s", "spaced", 5), 42);
    EXPECT_EQ(profile.ReadInt("s", "text", 5), 0);
    EXPECT_EQ(profile.ReadInt("s", "tail", 5), 12);
    EXPECT_EQ(profile.ReadInt("s", "empty", 5), 5);
    EXPECT_EQ(profile.ReadInt("s", "quoted", 5), 17);
    EXPECT_EQ(profile.ReadInt("s", "hex", 5), 0);
    EXPECT_EQ(profile.ReadInt("s", "big", 5), -1);
    EXPECT_EQ(profile.ReadInt("s", "min", 5), INT32_MIN);
    EXPECT_EQ(profile.ReadInt("s", "bare", 5), 5);
}

TEST_F(ProfileTest, NamesAreCaseInsensitive) {
    WriteText("[ Settings ]\r\n  NZOOM = 200\r\n");
    ProfileFile profile(path_);
    EXPECT_EQ(profile.ReadInt("settings", "nZoom", 100), 200);
    ASSERT_TRUE(profile.WriteInt("SETTINGS", "nzoom", 50));
    // The write keeps the file's own spelling of the section and key but rewrites the line without
    // the spaces around '='.
    EXPECT_EQ(ReadText(), "[ Settings ]\r\nNZOOM=50\r\n");
}

TEST_F(ProfileTest, WritesCreateReplaceInPlaceAndAppend) {
    ProfileFile profile(path_);
    ASSERT_TRUE(profile.WriteInt("window", "nMainWinX", -1));
    ASSERT_TRUE(profile.WriteInt("settings", "nZoom", 100));
    ASSERT_TRUE(profile.WriteInt("window", "nMainWinY", 113));
    // A missing section is appended at the end of the file, and a new key goes after the last key
    // already in its section.
    EXPECT_EQ(ReadText(), "[window]\r\nnMainWinX=-1\r\nnMainWinY=113\r\n[settings]\r\nnZoom=100\r\n");

    // Other lines, comments and blank lines stay where they are.
    WriteText("; kept\n[window]\nnMainWinX=5\nother=1\n\n[settings]\nnZoom=50\n");
    ASSERT_TRUE(profile.WriteInt("window", "nMainWinX", 244));
    ASSERT_TRUE(profile.WriteInt("window", "nMainWinHeight", 720));
    ASSERT_TRUE(profile.WriteInt("settings", "nZoom", 0));
    // nMainWinHeight lands after other=1 but before the blank line, and every line now ends in CR
    // LF.
    EXPECT_EQ(ReadText(),
              "; kept\r\n[window]\r\nnMainWinX=244\r\nother=1\r\nnMainWinHeight=720\r\n\r\n[settings]\r\nnZoom=0\r\n");
    EXPECT_EQ(profile.ReadInt("window", "nMainWinX", 0), 244);
    EXPECT_EQ(profile.ReadInt("window", "nMainWinHeight", 0), 720);
}

TEST_F(ProfileTest, WriteIntoMissingFolderFails) {
    ProfileFile profile((dir_ / "missing" / "Ardeno.ini").string());
    // The folder is not created, so the write fails and later reads still find no file.
    EXPECT_FALSE(profile.WriteInt("settings", "nZoom", 100));
    EXPECT_EQ(profile.ReadInt("settings", "nZoom", 7), 7);
}

}  // namespace
}  // namespace ardeno
