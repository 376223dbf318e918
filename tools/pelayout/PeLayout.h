#pragma once
// The starter program's bytes begin every setup package, whose data offset
// sits at byte 144. A mingw-linked program keeps its NT headers at 0x80, so
// those four bytes would land in the COFF header. This moves the NT headers
// and the section table further into the header padding, leaving a byte
// range inside the DOS stub area free for the package writer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ardeno::pelayout {

struct HeaderSpan {
    uint32_t ntOffset = 0;  // e_lfanew
    uint32_t end = 0;       // end of the section table
    uint32_t limit = 0;     // SizeOfHeaders, or the first section's data if lower
};

// The span of the NT headers and section table; false (with `error`) when
// `image` is not a well-formed PE file.
bool ReadHeaderSpan(const std::vector<uint8_t>& image, HeaderSpan& span, std::string& error);

// True when bytes [first, first + count) lie after the DOS header, before
// the headers' limit and outside the NT headers and section table.
bool RangeIsFree(const std::vector<uint8_t>& image, uint32_t first, uint32_t count, std::string& error);

// Moves the NT headers and section table to the first 8-aligned offset at
// or after first + count, zeroing the bytes they leave. Nothing to do when
// the range is free already. False (image unchanged) when the header
// padding has no room or holds data.
bool FreeRange(std::vector<uint8_t>& image, uint32_t first, uint32_t count, std::string& error);

}  // namespace ardeno::pelayout
