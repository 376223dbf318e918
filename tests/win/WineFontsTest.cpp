// The fonts the programs' windows are drawn with must be there under Wine:
// Tahoma for the dialogs, Marlett for the caption buttons, and CJK text in
// Tahoma (the player's translations) through the prefix's font link.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/win/Canvas.h"

namespace {

int CALLBACK CollectType(const LOGFONTW*, const TEXTMETRICW*, DWORD type, LPARAM found) {
    *reinterpret_cast<DWORD*>(found) |= type | 0x80000000u;
    return 1;
}

// The font types installed under this face name; 0 when there is none
// (a substitute does not count).
DWORD InstalledTypes(const wchar_t* face, BYTE charset) {
    LOGFONTW query{};
    query.lfCharSet = charset;
    wcscpy_s(query.lfFaceName, face);
    DWORD found = 0;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesExW(dc, &query, CollectType, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    return found;
}

// The face GDI really selects for a request by name.
std::wstring SelectedFace(const wchar_t* face, BYTE charset) {
    HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, charset, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, face);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    wchar_t name[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, name);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    return name;
}

TEST(WineFonts, TahomaAndMarlettAreInstalled) {
    for (const auto& [face, charset] : {std::pair{L"Tahoma", DEFAULT_CHARSET}, std::pair{L"Marlett", SYMBOL_CHARSET}}) {
        SCOPED_TRACE(testing::Message() << "face " << std::string(face, face + wcslen(face)));
        const DWORD types = InstalledTypes(face, static_cast<BYTE>(charset));
        EXPECT_NE(types, 0u);
        EXPECT_TRUE(types & TRUETYPE_FONTTYPE);
        EXPECT_EQ(SelectedFace(face, static_cast<BYTE>(charset)), face);
    }
}

// Each character drawn alone in Tahoma on white: a hash of the pixels of
// every glyph, and whether it left any ink.
std::vector<uint64_t> DrawEach(const std::wstring& text, std::vector<bool>* inked) {
    constexpr int kSize = 40;
    ardeno::wintest::Canvas canvas(kSize, kSize);
    const HDC dc = canvas.Dc();
    HFONT font = CreateFontW(-28, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, L"Tahoma");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    const RECT all{0, 0, kSize, kSize};
    std::vector<uint64_t> glyphs;
    for (wchar_t c : text) {
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        TextOutW(dc, 4, 4, &c, 1);
        const uint32_t* p = canvas.Pixels();
        uint64_t hash = 14695981039346656037ull;  // FNV-1a
        bool ink = false;
        for (int i = 0; i < kSize * kSize; ++i) {
            const uint32_t pixel = p[i] & 0xFFFFFF;
            hash = (hash ^ pixel) * 1099511628211ull;
            ink |= pixel != 0xFFFFFF;
        }
        glyphs.push_back(hash);
        inked->push_back(ink);
    }
    SelectObject(dc, oldFont);
    DeleteObject(font);
    return glyphs;
}

// Without a linked CJK font Tahoma draws every one of these as the same
// box (or nothing at all).
TEST(WineFonts, CjkTextInTahomaDrawsRealGlyphs) {
    const std::wstring text = L"日本語かな中文繁體한국어";
    std::vector<bool> inked;
    const auto glyphs = DrawEach(text, &inked);
    for (size_t i = 0; i < text.size(); ++i) EXPECT_TRUE(inked[i]) << "character " << i << " drew nothing";
    const std::set<uint64_t> distinct(glyphs.begin(), glyphs.end());
    EXPECT_EQ(distinct.size(), text.size());
}

}  // namespace
