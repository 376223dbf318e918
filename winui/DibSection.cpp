/*
 * Creates, paints and frees a 24-bit top-down DIB section. Create sizes the rows with
 * DecodedFrame::StrideFor and keeps the header that Paint hands to StretchDIBits, and Frame
 * exposes the pixel memory. Reset runs at the start of Create and on destruction, so each object
 * owns at most one bitmap.
 */
#include "winui/DibSection.h"

#include <climits>
#include <cstring>

namespace ardeno::winui {

bool DibSection::Create(int width, int height) {
    Reset();
    if (width <= 0 || height <= 0) return false;
    // The byte count must fit the header's 32-bit size field.
    const ptrdiff_t stride = DecodedFrame::StrideFor(width);
    // The check is done by division, so stride times height is never computed when it would
    // overflow.
    if (stride > INT_MAX / height) return false;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows top-down, so row 0 starts at bits_.
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(stride * height);
    void* bits = nullptr;
    // The system allocates the pixel memory, which is freed together with the bitmap.
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        if (bitmap) DeleteObject(bitmap);
        return false;
    }
    std::memset(bits, 0, static_cast<size_t>(stride) * static_cast<size_t>(height));
    // Members are set only after every step has succeeded, so a failure leaves the object empty as
    // Reset left it.
    info_ = info;
    bitmap_ = bitmap;
    bits_ = static_cast<uint8_t*>(bits);
    width_ = width;
    height_ = height;
    return true;
}

void DibSection::Reset() {
    if (bitmap_) DeleteObject(bitmap_);
    bitmap_ = nullptr;
    bits_ = nullptr;
    width_ = height_ = 0;
    info_ = BITMAPINFO{};
}

DecodedFrame DibSection::Frame() const {
    if (!bitmap_) return {};
    return {bits_, width_, height_, DecodedFrame::StrideFor(width_)};
}

bool DibSection::Paint(HDC dc, const RECT& dest) const {
    if (!bitmap_ || !dc) return false;
    // Finish drawing queued on the bitmap before reading its bits.
    GdiFlush();
    // COLORONCOLOR drops whole rows and columns when shrinking, which gives nearest-pixel
    // sampling.
    const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
    const int lines = StretchDIBits(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, 0, 0,
                                    width_, height_, bits_, &info_, DIB_RGB_COLORS, SRCCOPY);
    // Zero means the mode query failed, so there is nothing to restore.
    if (oldMode) SetStretchBltMode(dc, oldMode);
    // StretchDIBits returns the number of lines drawn, and 0 means failure.
    return lines > 0;
}

}  // namespace ardeno::winui
