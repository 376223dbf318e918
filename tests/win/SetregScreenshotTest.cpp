// A picture of the camera settings dialog as it appears on screen, kept as
// build/artifacts/setreg*.png (or in $ARDENO_ARTIFACTS) for a look by eye, one
// picture per language.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "player/Setreg.h"
#include "player/SetregResource.h"
#include "player/strings/PlayerStrings.h"
#include "tests/win/Canvas.h"
#include "tests/win/WindowDriver.h"

using namespace ardeno;

namespace {

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutBig32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBig32(out, Crc32(out.data() + start, out.size() - start));
}

// An RGB PNG with the picture data in stored (uncompressed) deflate blocks.
std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& rgb, int width, int height) {
    std::vector<uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        const auto row = rgb.begin() + static_cast<ptrdiff_t>(y) * width * 3;
        raw.insert(raw.end(), row, row + width * 3);
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    for (size_t pos = 0; pos < raw.size() || pos == 0;) {
        const size_t n = std::min<size_t>(65535, raw.size() - pos);
        z.push_back(pos + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<ptrdiff_t>(pos), raw.begin() + static_cast<ptrdiff_t>(pos + n));
        pos += n;
        if (n == 0) break;
    }
    PutBig32(z, (b << 16) | a);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBig32(header, static_cast<uint32_t>(width));
    PutBig32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", z);
    PutChunk(png, "IEND", {});
    return png;
}

// The folder for pictures: $ARDENO_ARTIFACTS (a Linux path), else the
// "artifacts" folder beside the build folders (…/build/<dir>/bin/win_tests.exe).
std::wstring ArtifactsFolder() {
    if (const char* dir = std::getenv("ARDENO_ARTIFACTS"); dir && *dir) {
        std::wstring path = L"Z:";
        for (const char* c = dir; *c; ++c) path += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
        return path;
    }
    wchar_t exe[MAX_PATH] = {};
    if (!GetModuleFileNameW(nullptr, exe, MAX_PATH)) return {};
    std::wstring path = exe;
    for (int i = 0; i < 3; ++i) {
        const size_t slash = path.find_last_of(L'\\');
        if (slash == std::wstring::npos) return {};
        path.resize(slash);
    }
    return path + L"\\artifacts";
}

// Shows the dialog in the active language and saves what the screen shows as `name`.
void PaintAndSave(const std::wstring& name) {
    SetCursorPos(0, 0);
    PlayerSettings settings;
    settings.nInt1 = 30;
    settings.nInt2 = 300;
    settings.nInt3 = 3600;
    settings.nFlicker = 1000;
    settings.wCamMode = 1;
    settings.cDrive = 'E';
    TfrmSetCamReg dialog(settings);
    ASSERT_NE(dialog.Create(nullptr), nullptr);
    const HWND hwnd = dialog.Handle();
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    SetFocus(GetDlgItem(hwnd, IDC_edtSeconds));
    // Let the window and its controls paint.
    for (int i = 0; i < 20; ++i) {
        wintest::PumpMessages();
        UpdateWindow(hwnd);
        Sleep(25);
    }

    RECT rc{};
    GetWindowRect(hwnd, &rc);
    const int width = rc.right - rc.left, height = rc.bottom - rc.top;
    ASSERT_GT(width, 100);
    ASSERT_GT(height, 100);
    wintest::Canvas canvas(width, height);
    ASSERT_TRUE(canvas.Valid());
    // What the screen shows (PrintWindow leaves the controls out under Wine).
    HDC screen = GetDC(nullptr);
    BitBlt(canvas.Dc(), 0, 0, width, height, screen, rc.left, rc.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    std::set<uint32_t> colours;
    const uint32_t* pixels = canvas.Pixels();
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        rgb[i * 3] = static_cast<uint8_t>(pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
        colours.insert(pixels[i] & 0xFFFFFF);
    }
    DestroyWindow(hwnd);

    // Text, frames and controls give many colours; a blank grab gives one.
    EXPECT_GT(colours.size(), 8u);

    const std::wstring folder = ArtifactsFolder();
    ASSERT_FALSE(folder.empty());
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring path = folder + L"\\" + name;
    const std::vector<uint8_t> png = EncodePng(rgb, width, height);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    const BOOL ok = WriteFile(file, png.data(), static_cast<DWORD>(png.size()), &written, nullptr);
    CloseHandle(file);
    EXPECT_TRUE(ok);
    EXPECT_EQ(written, png.size());
}

// setreg.png in English, setreg-<language>.png in each translation.
TEST(SetregScreenshot, DialogIsPaintedAndSavedInEachLanguage) {
    for (const auto& [language, name] :
         {std::pair{1, L"setreg.png"}, std::pair{2, L"setreg-zh-TW.png"}, std::pair{3, L"setreg-zh-CN.png"},
          std::pair{4, L"setreg-ja.png"}, std::pair{5, L"setreg-ko.png"}}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(PlayerStrings().SetLanguage(language));
        PaintAndSave(name);
    }
    PlayerStrings().SetLanguage(1);
}

}  // namespace
