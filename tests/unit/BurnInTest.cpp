/*
 * Checks the timestamp the player burns into decoded frames: the font's glyph rows, how the text
 * is chosen by frame width, the black band with white glyphs near the bottom right, clipping at
 * every frame edge, and the grey band drawn when there is no time. TestFrame gives each case a
 * frame whose byte vector is exactly stride times height. ExpectBurnt works out every expected
 * pixel on its own from the same glyph table and compares it with what BurnTimestamp wrote. The
 * last test saves a few burnt frames as bitmap files so they can be checked by eye.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/BitmapFile.h"
#include "player/BurnIn.h"
#include "player/TimestampFont.h"

namespace ardeno {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t kOld = 0x5A;  // what the decoder left in the frame

// A frame in a buffer of exactly its size, so ASan sees any write past it.
struct TestFrame {
    std::vector<uint8_t> bytes;
    // frame.bits points into bytes, so bytes must not be resized or reassigned after the
    // constructor has run.
    DecodedFrame frame;
    TestFrame(int32_t width, int32_t height, uint8_t fill = kOld) {
        frame.width = width;
        frame.height = height;
        frame.stride = DecodedFrame::StrideFor(width);
        // The fill value marks every byte the burner must leave alone, including the row padding
        // from width*3 up to stride.
        bytes.assign(static_cast<size_t>(frame.stride * height), fill);
        frame.bits = bytes.data();
    }
    // Three bytes per pixel, reached through the frame's own row addressing so that stride is
    // honoured.
    const uint8_t* Pixel(int32_t x, int32_t y) const { return frame.Row(y) + x * 3; }
};

TEST(TimestampFontTest, DrawnGlyphsAreTheCameraFontsBitForBit) {
    // Each glyph is 12 one-byte rows; ExpectBurnt reads bit n of a row as pixel column n from the
    // left.
    struct Expected {
        char c;
        uint8_t rows[12];
    };
    const Expected kExpected[] = {
        {'0', {0x5C, 0x22, 0x51, 0x51, 0x49, 0x49, 0x45, 0x45, 0x22, 0x1D, 0x00, 0x00}},
        {'1', {0x04, 0x06, 0x05, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x1F, 0x00, 0x00}},
        {'2', {0x1E, 0x21, 0x40, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x7F, 0x00, 0x00}},
        {'3', {0x1C, 0x22, 0x41, 0x40, 0x40, 0x3C, 0x40, 0x40, 0x41, 0x22, 0x1C, 0x00}},
        {'4', {0x10, 0x18, 0x14, 0x12, 0x11, 0x3F, 0x10, 0x10, 0x10, 0x10, 0x00, 0x00}},
        {'5', {0x7F, 0x01, 0x01, 0x01, 0x1F, 0x20, 0x40, 0x40, 0x20, 0x1F, 0x00, 0x00}},
        {'6', {0x3E, 0x41, 0x01, 0x01, 0x3D, 0x43, 0x41, 0x41, 0x41, 0x3E, 0x00, 0x00}},
        {'7', {0x7F, 0x40, 0x40, 0x20, 0x20, 0x10, 0x10, 0x08, 0x08, 0x04, 0x00, 0x00}},
        {'8', {0x3E, 0x41, 0x41, 0x41, 0x3E, 0x41, 0x41, 0x41, 0x41, 0x3E, 0x00, 0x00}},
        {'9', {0x3E, 0x41, 0x41, 0x41, 0x3E, 0x40, 0x40, 0x41, 0x41, 0x3E, 0x00, 0x00}},
        {'/', {0x10, 0x10, 0x08, 0x08, 0x04, 0x04, 0x02, 0x02, 0x01, 0x01, 0x00, 0x00}},
        {':', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x04, 0x00, 0x00}},
        {' ', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const Expected& e : kExpected) {
        // Casting through unsigned char keeps characters above 0x7F from becoming negative
        // indices.
        const Glyph& glyph = TimestampGlyph(static_cast<unsigned char>(e.c));
        for (int r = 0; r < 12; ++r) EXPECT_EQ(glyph[r], e.rows[r]) << "'" << e.c << "' row " << r;
    }
    // Every other character draws something: a stray one in a text is seen.
    for (int c = 0; c < 256; ++c) {
        // Space alone may be blank, because it separates the date from the time.
        if (c == ' ') continue;
        const Glyph& glyph = TimestampGlyph(static_cast<unsigned char>(c));
        EXPECT_TRUE(std::any_of(glyph.begin(), glyph.end(), [](uint8_t row) { return row != 0; })) << c;
    }
}

TEST(BurnInTest, TextIsTheTimeAloneUpTo160PixelsWide) {
    // A width of 160 or less gets only the time; one more pixel adds the date and two spaces, 20
    // characters in all.
    EXPECT_EQ(TimestampText(160, "2026/12/07", "14:05:09"), "14:05:09");
    EXPECT_EQ(TimestampText(161, "2026/12/07", "14:05:09"), "2026/12/07  14:05:09");
}

// Checks every byte of a frame the time was burnt into: above the band the
// decoder's bytes, in the band black with the glyphs in white from
// (max(width - 10 x length, 8), height - 14), the row padding never written.
void ExpectBurnt(const TestFrame& t, const std::string& text) {
    const DecodedFrame& f = t.frame;
    // Done in 64 bits because the difference goes far negative for long text. For example, 160
    // wide with 8 characters gives 80, while 17 wide with 20 characters gives -183, which clamps
    // to 8.
    int64_t left = std::max<int64_t>(int64_t{f.width} - 10 * static_cast<int64_t>(text.size()), 8);
    int32_t top = f.height - 14;
    // Caps the reports: once five pixels have failed, the current row is still finished and then
    // the outer loop stops.
    int failures = 0;
    for (int32_t y = 0; y < f.height && failures < 5; ++y) {
        for (int32_t x = 0; x < f.width; ++x) {
            uint8_t expected = kOld;
            // The band is the bottom 16 rows, so a frame 16 rows high or less is band from its
            // top. A 1x1 frame is all black because its only row gives r = 0 - (1 - 14) = 13,
            // which is outside the glyph.
            if (y >= f.height - 16) {
                expected = 0;
                int64_t cx = x - left;
                int32_t r = y - top;
                // Each character has a 10-pixel cell in which only the first 8 columns and 12 rows
                // can be lit; the 2-column gap and the rows below the glyph stay black.
                if (cx >= 0 && cx / 10 < static_cast<int64_t>(text.size()) && cx % 10 < 8 && r >= 0 && r < 12) {
                    uint8_t bits = TimestampGlyph(static_cast<unsigned char>(text[cx / 10]))[r];
                    if (bits >> (cx % 10) & 1) expected = 255;
                }
            }
            const uint8_t* p = t.Pixel(x, y);
            if (p[0] != expected || p[1] != expected || p[2] != expected) {
                ADD_FAILURE() << f.width << "x" << f.height << " pixel " << x << "," << y << " is " << int{p[0]}
                              << " not " << int{expected};
                ++failures;
            }
        }
        for (ptrdiff_t i = f.width * 3; i < f.stride; ++i) {
            EXPECT_EQ(f.Row(y)[i], kOld) << "padding of row " << y;
        }
    }
}

TEST(BurnInTest, BurnsTheTimeIntoFramesOfEverySizeWithinTheirBytes) {
    // The sizes cover frames narrower than one glyph, frames shorter than and exactly as tall as
    // the 16-row band, and both sides of the 160-pixel text switch.
    const int32_t kSizes[][2] = {{1, 1},   {3, 5},    {7, 13},   {9, 16},    {17, 17},  {45, 14},
                                 {81, 30}, {160, 40}, {161, 20}, {323, 241}, {640, 480}};
    for (const auto& size : kSizes) {
        TestFrame t(size[0], size[1]);
        std::string text = TimestampText(size[0], "2026/12/07", "14:05:09");
        BurnTimestamp(t.frame, text);
        ExpectBurnt(t, text);
    }

    // Hand-checked: on a 160-wide frame "14:05:09" starts at 80; the top of
    // its '1' is pixel 2 of glyph row 0, the slash of the '0' in "05" reaches
    // pixel 6 of row 0 of the fourth character.
    TestFrame t(160, 40);
    BurnTimestamp(t.frame, "14:05:09");
    EXPECT_EQ(t.Pixel(82, 26)[0], 255);
    EXPECT_EQ(t.Pixel(81, 26)[0], 0);
    // 30 + 6 is column 6 of the cell at index 3.
    EXPECT_EQ(t.Pixel(30 + 6 + 80, 26)[0], 255);
    // Row 23 is just above the band, which starts at 40 - 16 = 24; glyph row 0 lies at 40 - 14 =
    // 26.
    EXPECT_EQ(t.Pixel(80, 23)[0], kOld);  // above the band
}

TEST(BurnInTest, TextFarOutsideTheFrameOnlyClearsTheBand) {
    TestFrame t(33, 20);
    // x near INT32_MAX with y = -100 puts the first text wholly off the frame, y near INT32_MAX
    // does the same for the second, and the third has no characters. Any coordinate that wrapped
    // back into range would leave a white pixel, which the check below rejects.
    BurnText(t.frame, "2026/12/07  14:05:09", INT32_MAX - 5, -100);
    BurnText(t.frame, "88888888", 8, INT32_MAX - 3);
    BurnText(t.frame, "", 0, 6);
    // With empty text, ExpectBurnt expects a plain black band and everything above it untouched.
    ExpectBurnt(t, "");

    DecodedFrame none;
    BurnTimestamp(none, "14:05:09");  // no bitmap yet: nothing to draw into
    FillTextBand(none);
}

TEST(BurnInTest, PictureWithoutTimeGetsTheGreyBand) {
    // The heights fall below, at and above the 16-row band.
    for (int32_t height : {5, 16, 40}) {
        TestFrame t(13, height);
        FillTextBand(t.frame);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < 13; ++x) {
                const uint8_t* p = t.Pixel(x, y);
                bool band = y >= height - 16;
                // Each byte of a pixel gets its own grey level: 200, 208 and 212 in memory order.
                EXPECT_EQ(p[0], band ? 200 : kOld);
                EXPECT_EQ(p[1], band ? 208 : kOld);
                EXPECT_EQ(p[2], band ? 212 : kOld);
            }
            // 39 is 13 pixels times 3 bytes, where the padding starts.
            for (ptrdiff_t i = 39; i < t.frame.stride; ++i) EXPECT_EQ(t.frame.Row(y)[i], kOld);
        }
    }
}

// The burnt-in time as the player shows it, for a look by eye:
// build/artifacts/burn-in-*.bmp (or in $ARDENO_ARTIFACTS).
TEST(BurnInTest, WritesPicturesOfTheBurntInTime) {
    const char* env = std::getenv("ARDENO_ARTIFACTS");
    // Without the variable, the pictures go two levels above the test work folder, into artifacts.
    fs::path dir = env ? fs::path(env) : fs::path(ARDENO_TEST_WORK) / ".." / ".." / "artifacts";
    fs::create_directories(dir);
    struct Picture {
        const char* name;
        int32_t width;
        std::string text;
    };
    const Picture kPictures[] = {
        {"burn-in-320x60.bmp", 320, TimestampText(320, "2026/12/07", "14:05:09")},
        {"burn-in-160x60.bmp", 160, TimestampText(160, "2026/12/07", "14:05:09")},
        {"burn-in-capitals.bmp", 270, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},  // our own glyphs
        {"burn-in-other-glyphs.bmp", 160, "-1.5 0O ~\x01"},
    };
    for (const Picture& p : kPictures) {
        // The mid-grey fill makes the black band stand out in the saved pictures.
        TestFrame t(p.width, 60, 0x80);
        BurnTimestamp(t.frame, p.text);
        std::vector<uint8_t> file = EncodeBitmapFile(t.frame, t.frame.height);
        // The stream is a temporary that closes at the end of this statement, so the size read
        // below is the final one.
        std::ofstream(dir / p.name, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        EXPECT_TRUE(fs::file_size(dir / p.name) == file.size()) << p.name;
    }
}

}  // namespace
}  // namespace ardeno
