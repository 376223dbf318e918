/*
 * Checks conversions between UTF-8 std::string and UTF-16 std::wstring. Valid text, including
 * embedded NULs and surrogate pairs, converts unit for unit in both directions. Invalid input
 * returns false but still yields text, with U+FFFD in place of each bad piece. Utf8PathToUtf16
 * adds rules for paths and clears its output on failure.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Utf16.h"

namespace ardeno {
namespace {

TEST(PlatformUtf16, ValidTextRoundTripsUnitForUnit) {
    // ASCII with a NUL, two-, three- and four-byte sequences, the largest
    // code point, and U+FFFD itself, which is valid text.
    const std::string utf8("a\0b \xC3\xA9 \xE4\xB8\xAD\xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF \xEF\xBF\xBD", 27);
    // Each four-byte sequence becomes a high and low surrogate pair.
    const std::wstring utf16{L'a', L'\0',  L'b',   L' ', 0x00E9, L' ',   0x4E2D, 0x20AC,
                             L' ', 0xD83D, 0xDE00, L' ', 0xDBFF, 0xDFFF, L' ',   0xFFFD};
    // Presetting "old" shows the output is replaced, not appended to.
    std::wstring wide = L"old";
    EXPECT_TRUE(Utf8ToUtf16(utf8, wide));
    EXPECT_EQ(wide, utf16);
    std::string back = "old";
    EXPECT_TRUE(Utf16ToUtf8(utf16, back));
    EXPECT_EQ(back, utf8);
    // Empty input is valid and gives an empty result.
    EXPECT_TRUE(Utf8ToUtf16("", wide));
    EXPECT_TRUE(wide.empty());
}

// One U+FFFD for each maximal invalid piece; the byte that breaks a
// sequence starts over.
TEST(PlatformUtf16, InvalidUtf8BecomesReplacementCharacters) {
    // Lead bytes C0, C1 and F5-FF never start a sequence, and E0, ED and F4 restrict their second
    // byte. So in the overlong, surrogate and out-of-range cases each byte is its own invalid
    // piece.
    struct Case {
        const char* name;
        std::string utf8;
        std::wstring utf16;
    } cases[] = {
        {"truncated before ASCII",
         "a\xC3"
         "b",
         {L'a', 0xFFFD, L'b'}},
        {"truncated at the end", "\xF0\x9F\x98", {0xFFFD}},
        {"three-byte start before ASCII", "\xE2\x82x", {0xFFFD, L'x'}},
        {"overlong two bytes", "\xC0\xAF", {0xFFFD, 0xFFFD}},
        {"overlong three bytes", "\xE0\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"encoded surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"stray continuation and bad leads", "\x80\xFE\xFF", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"good after bad", "\xC3\xC3\xA9", {0xFFFD, 0x00E9}},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE labels any failure with the case name.
        SCOPED_TRACE(c.name);
        std::wstring wide;
        // False is returned, yet the converted text is still checked.
        EXPECT_FALSE(Utf8ToUtf16(c.utf8, wide));
        EXPECT_EQ(wide, c.utf16);
    }
}

TEST(PlatformUtf16, LoneSurrogatesBecomeReplacementCharacters) {
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::wstring utf16;
        std::string utf8;
    } cases[] = {
        {"high at the end", {L'a', 0xD83D}, "a" + replacement},
        {"high before ASCII", {0xD83D, L'a'}, replacement + "a"},
        {"low alone", {0xDE00}, replacement},
        {"pair reversed", {0xDE00, 0xD83D}, replacement + replacement},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string utf8;
        // Each unpaired surrogate becomes the three-byte UTF-8 form of U+FFFD, and the result is
        // false.
        EXPECT_FALSE(Utf16ToUtf8(c.utf16, utf8));
        EXPECT_EQ(utf8, c.utf8);
    }
}

TEST(PlatformUtf16, PathsMustBeValidNonEmptyAndWithoutNul) {
    std::wstring path;
    EXPECT_TRUE(Utf8PathToUtf16("C:\\Fotos\\\xE4\xB8\xAD.tkm", path));
    EXPECT_EQ(path, L"C:\\Fotos\\\x4E2D.tkm");
    // Rejected paths are an empty string, an embedded NUL kept by the length 3, and a truncated
    // two-byte sequence.
    for (const std::string& bad : {std::string(), std::string("a\0b", 3), std::string("a\xC3.avi")}) {
        path = L"old";
        EXPECT_FALSE(Utf8PathToUtf16(bad, path));
        // On failure the output is cleared, not left holding "old".
        EXPECT_TRUE(path.empty());
    }
}

}  // namespace
}  // namespace ardeno
