/*
 * Takes a picture of a window as the screen shows it, keeps it as RGB bytes with a count of
 * distinct colours, and saves it as a PNG in an artifacts folder. GrabWindow copies the window's
 * screen rectangle through a Canvas. SavePicture finds the folder with ArtifactsFolder, encodes
 * the picture with EncodePng, and writes the file. EncodePng builds the zlib stream and its
 * Adler-32 by hand, then wraps it in chunks through PutChunk, which checksums each chunk with
 * Crc32.
 */
#pragma once
// Pictures of windows as they appear on screen, kept as PNG files under
// build/artifacts/ (or in $ARDENO_ARTIFACTS) for a look by eye.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/win/Canvas.h"

namespace ardeno::wintest {

namespace png {

// Bitwise reflected CRC-32 with no table. The mask 0u - (crc & 1u) is all ones when the low bit is
// set and zero otherwise, so the polynomial is XORed in only on a set bit.
inline uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// The length covers only the data. The CRC covers the four type bytes and the data but not the
// length, which is why start is taken after the length is written.
inline void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutBig32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBig32(out, Crc32(out.data() + start, out.size() - start));
}

}  // namespace png

// An RGB PNG with the picture data in stored (uncompressed) deflate blocks.
inline std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& rgb, int width, int height) {
    // Every row gets filter byte 0 ahead of its pixels, so raw holds height * (1 + width * 3)
    // bytes; a 2x1 picture gives 7.
    std::vector<uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        const auto row = rgb.begin() + static_cast<ptrdiff_t>(y) * width * 3;
        raw.insert(raw.end(), row, row + width * 3);
    }
    // The zlib header for deflate: 0x7801 is 30721 = 31 * 991, which meets zlib's rule that the
    // header be a multiple of 31.
    std::vector<uint8_t> z = {0x78, 0x01};
    // Adler-32 of the uncompressed bytes, modulo 65521. It is appended after the blocks as (b <<
    // 16) | a.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    // Stored blocks hold at most 65535 bytes each, and the first byte is 1 only on the final
    // block. For 70000 raw bytes this gives a block of 65535 then a final one of 4465. With empty
    // raw, the pos == 0 test still writes one empty final block, and the n == 0 break ends the
    // loop.
    for (size_t pos = 0; pos < raw.size() || pos == 0;) {
        const size_t n = std::min<size_t>(65535, raw.size() - pos);
        z.push_back(pos + n == raw.size() ? 1 : 0);
        // LEN little-endian, then NLEN as its one's complement, as deflate requires.
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<ptrdiff_t>(pos), raw.begin() + static_cast<ptrdiff_t>(pos + n));
        pos += n;
        if (n == 0) break;
    }
    png::PutBig32(z, (b << 16) | a);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    png::PutBig32(header, static_cast<uint32_t>(width));
    png::PutBig32(header, static_cast<uint32_t>(height));
    // Bit depth 8, colour type 2 (truecolour), then compression, filter and interlace all 0.
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
    png::PutChunk(out, "IHDR", header);
    png::PutChunk(out, "IDAT", z);
    png::PutChunk(out, "IEND", {});
    return out;
}

// The folder for pictures: $ARDENO_ARTIFACTS (a Linux path), else the
// "artifacts" folder beside the build folders (…/build/<dir>/bin/win_tests.exe).
inline std::wstring ArtifactsFolder() {
    // The variable's path is turned into a drive path, so /tmp/art becomes Z:\tmp\art.
    if (const char* dir = std::getenv("ARDENO_ARTIFACTS"); dir && *dir) {
        std::wstring path = L"Z:";
        for (const char* c = dir; *c; ++c) path += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
        return path;
    }
    wchar_t exe[MAX_PATH] = {};
    if (!GetModuleFileNameW(nullptr, exe, MAX_PATH)) return {};
    std::wstring path = exe;
    // Three cuts take off the exe name, bin and <dir>: …\build\x\bin\win_tests.exe becomes
    // …\build.
    for (int i = 0; i < 3; ++i) {
        const size_t slash = path.find_last_of(L'\\');
        if (slash == std::wstring::npos) return {};
        path.resize(slash);
    }
    return path + L"\\artifacts";
}

// A window's rectangle as the screen shows it (PrintWindow leaves the
// controls out under Wine).
struct WindowPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    size_t colours = 0;  // distinct colours: text and frames give many, a blank grab one
};

// Copies from the screen DC, so anything covering the window is in the picture too. It returns an
// empty picture when the size is not positive or the canvas fails. Pixels are read as 0x00RRGGBB,
// so red comes from bits 16 to 23.
inline WindowPicture GrabWindow(HWND hwnd) {
    WindowPicture picture;
    RECT rc{};
    GetWindowRect(hwnd, &rc);
    picture.width = rc.right - rc.left;
    picture.height = rc.bottom - rc.top;
    if (picture.width <= 0 || picture.height <= 0) return {};
    Canvas canvas(picture.width, picture.height);
    if (!canvas.Valid()) return {};
    HDC screen = GetDC(nullptr);
    BitBlt(canvas.Dc(), 0, 0, picture.width, picture.height, screen, rc.left, rc.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    const size_t count = static_cast<size_t>(picture.width) * picture.height;
    picture.rgb.resize(count * 3);
    std::set<uint32_t> colours;
    const uint32_t* pixels = canvas.Pixels();
    for (size_t i = 0; i < count; ++i) {
        picture.rgb[i * 3] = static_cast<uint8_t>(pixels[i] >> 16);
        picture.rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        picture.rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
        colours.insert(pixels[i] & 0xFFFFFF);
    }
    picture.colours = colours.size();
    return picture;
}

// Writes the picture as `name` in the artifacts folder; false on failure.
inline bool SavePicture(const WindowPicture& picture, const std::wstring& name) {
    const std::wstring folder = ArtifactsFolder();
    if (folder.empty() || picture.rgb.empty()) return false;
    // Its result is not checked, so an already existing folder is no error.
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring path = folder + L"\\" + name;
    const std::vector<uint8_t> data = EncodePng(picture.rgb, picture.width, picture.height);
    // CREATE_ALWAYS replaces any earlier picture of that name. Success needs the write, the close
    // and the full byte count.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
    const BOOL closed = CloseHandle(file);
    return ok && closed && written == data.size();
}

}  // namespace ardeno::wintest
