#pragma once
#include <windows.h>

#include "imaging/DecodedFrame.h"

namespace ardeno::winui {

// A 24-bit top-down DIB section: the bitmap the decoders draw a frame into
// (through Frame()) and the window paints, stretched to any rectangle.
class DibSection {
public:
    DibSection() = default;
    ~DibSection() { Reset(); }
    DibSection(const DibSection&) = delete;
    DibSection& operator=(const DibSection&) = delete;

    // A new bitmap of this size, every byte 0; false (and no bitmap) when the
    // size is not positive or the system refuses it.
    bool Create(int width, int height);
    void Reset();

    bool Empty() const { return !bitmap_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    HBITMAP Handle() const { return bitmap_; }
    // The pixels: rows from the top, bytes B, G, R, each row padded to 4 bytes.
    DecodedFrame Frame() const;

    // Draws the whole bitmap into `dest`, stretched or shrunk to fill it
    // (each destination pixel takes the nearest source pixel).
    bool Paint(HDC dc, const RECT& dest) const;

private:
    BITMAPINFO info_{};
    HBITMAP bitmap_ = nullptr;
    uint8_t* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace ardeno::winui
