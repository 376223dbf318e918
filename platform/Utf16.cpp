/*
 * Converts between UTF-8 and UTF-16 by hand, decoding each sequence to a code point and
 * re-encoding it with AppendUtf16 or AppendUtf8. Both converters keep going past bad input, append
 * U+FFFD for each bad piece, and report through their result whether anything was replaced.
 * Utf8PathToUtf16 turns that report into a refusal and leaves no text behind.
 */
#include "platform/Utf16.h"

#include <cstdint>

namespace ardeno {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// c must be at most U+10FFFF. U+1F600 becomes 0xF600 after the subtraction, then 0xD83D (0xD800 +
// 0x3D) and 0xDE00 (0xDC00 + 0x200).
void AppendUtf16(std::wstring& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<wchar_t>(c));
        return;
    }
    c -= 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
}

// U+00E9 takes two bytes: 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | c >> 18));
        out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

bool Utf8ToUtf16(std::string_view utf8, std::wstring& utf16) {
    utf16.clear();
    // Each UTF-16 unit needs at least one input byte, so this size is an upper bound.
    utf16.reserve(utf8.size());
    bool valid = true;
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        const auto lead = static_cast<uint8_t>(utf8[i]);
        if (lead < 0x80) {
            utf16.push_back(static_cast<wchar_t>(lead));
            ++i;
            continue;
        }
        // The range of the first continuation byte shuts out overlong forms,
        // surrogates and values above U+10FFFF.
        int count;
        char32_t c;
        uint8_t low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            count = 1;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            count = 2;
            c = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            count = 3;
            c = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            // Continuation bytes 0x80 to 0xBF, 0xC0, 0xC1 and 0xF5 to 0xFF cannot start a
            // sequence, and each becomes one replacement.
            valid = false;
            utf16.push_back(static_cast<wchar_t>(kReplacement));
            ++i;
            continue;
        }
        size_t j = i + 1;
        int got = 0;
        for (; got < count && j < n; ++got, ++j) {
            const auto b = static_cast<uint8_t>(utf8[j]);
            if (b < low || b > high) break;
            c = c << 6 | (b & 0x3F);
            // Only the first continuation byte has a narrowed range; later ones take any value
            // from 0x80 to 0xBF.
            low = 0x80;
            high = 0xBF;
        }
        if (got < count) {
            // One replacement for the valid start of a sequence; the byte
            // that broke it starts over.
            valid = false;
            // For E0 80, the 0x80 is below 0xA0, so the E0 gives one U+FFFD. The 0x80 is then read
            // as a lead byte and gives another.
            c = kReplacement;
        }
        AppendUtf16(utf16, c);
        i = j;
    }
    return valid;
}

bool Utf16ToUtf8(std::wstring_view utf16, std::string& utf8) {
    utf8.clear();
    utf8.reserve(utf16.size());
    bool valid = true;
    const size_t n = utf16.size();
    for (size_t i = 0; i < n; ++i) {
        const auto unit = static_cast<uint32_t>(utf16[i]);
        char32_t c = unit;
        // A unit above 0xFFFF (only where wchar_t is wider) or a surrogate
        // without its partner is invalid.
        bool invalid = unit > 0xFFFF || (unit >= 0xDC00 && unit <= 0xDFFF);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // At the end of the input the missing partner reads as 0, which is not a low
            // surrogate.
            const uint32_t next = i + 1 < n ? static_cast<uint32_t>(utf16[i + 1]) : 0;
            if (next >= 0xDC00 && next <= 0xDFFF) {
                // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
                c = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
                ++i;
            } else {
                invalid = true;
            }
        }
        if (invalid) {
            valid = false;
            c = kReplacement;
        }
        AppendUtf8(utf8, c);
    }
    return valid;
}

bool IsPathText(std::string_view pathUtf8) {
    return !pathUtf8.empty() && pathUtf8.find('\0') == std::string_view::npos;
}

bool Utf8PathToUtf16(std::string_view pathUtf8, std::wstring& path) {
    if (!IsPathText(pathUtf8) || !Utf8ToUtf16(pathUtf8, path)) {
        // Without the clear, the text with replacements would be left in path.
        path.clear();
        return false;
    }
    return true;
}

}  // namespace ardeno
