/*
 * Reads a PE image's layout straight from its bytes. When a requested byte range in the header
 * area overlaps the NT headers, it slides the NT headers and section table forward into the zeroed
 * padding before the first section's data. ReadHeaderSpan checks the MZ and PE signatures and
 * derives the span. RangeIsFree and FreeRange each re-derive the span from the current bytes
 * rather than keeping it, so after a move the check sees the new layout. All multi-byte fields are
 * little-endian.
 */
#include "tools/pelayout/PeLayout.h"

#include <algorithm>
#include <cstring>

namespace ardeno::pelayout {

namespace {

constexpr uint32_t kDosHeaderSize = 64;
constexpr uint32_t kLfanewPosition = 0x3C;
constexpr uint32_t kFileHeaderSize = 4 + 20;  // "PE\0\0" and the COFF header
constexpr uint32_t kSectionSize = 40;

// These readers do no bounds checks, so each caller must first confirm that the bytes lie inside
// the image.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

bool ReadHeaderSpan(const std::vector<uint8_t>& image, HeaderSpan& span, std::string& error) {
    if (image.size() < kDosHeaderSize || image[0] != 'M' || image[1] != 'Z') {
        error = "not an MZ executable";
        return false;
    }
    // e_lfanew is widened to 64 bits so that nt + kFileHeaderSize cannot wrap for a large stored
    // value.
    const uint64_t nt = U32(image, kLfanewPosition);
    if (nt < kDosHeaderSize || nt + kFileHeaderSize > image.size() ||
        std::memcmp(image.data() + nt, "PE\0\0", 4) != 0) {
        error = "no PE signature where e_lfanew points";
        return false;
    }
    // After the 4-byte signature, NumberOfSections sits 2 bytes into the COFF header and
    // SizeOfOptionalHeader sits 16 bytes in.
    const uint64_t sections = U16(image, nt + 6);
    const uint64_t optionalSize = U16(image, nt + 20);
    const uint64_t optional = nt + kFileHeaderSize;
    // At least 64 bytes of optional header are required so that SizeOfHeaders, at offset 60, can
    // be read.
    if (optionalSize < 64 || optional + optionalSize > image.size()) {
        error = "the optional header is cut short";
        return false;
    }
    const uint64_t table = optional + optionalSize;
    const uint64_t end = table + sections * kSectionSize;
    if (end > image.size()) {
        error = "the section table runs past the file";
        return false;
    }
    uint64_t limit = U32(image, optional + 60);  // SizeOfHeaders
    for (uint64_t i = 0; i < sections; ++i) {
        const uint64_t section = table + i * kSectionSize;
        // A section with SizeOfRawData 0 has no file bytes to collide with. Only sections with
        // data lower the limit, to their PointerToRawData.
        if (U32(image, section + 16) > 0) limit = std::min<uint64_t>(limit, U32(image, section + 20));
    }
    if (end > limit) {
        error = "the headers run past SizeOfHeaders or into a section";
        return false;
    }
    span = {static_cast<uint32_t>(nt), static_cast<uint32_t>(end), static_cast<uint32_t>(limit)};
    return true;
}

bool RangeIsFree(const std::vector<uint8_t>& image, uint32_t first, uint32_t count, std::string& error) {
    HeaderSpan span;
    if (!ReadHeaderSpan(image, span, error)) return false;
    // Computed in 64 bits so that first + count cannot wrap.
    const uint64_t last = uint64_t{first} + count;
    if (first < kDosHeaderSize || last > span.limit) {
        error = "bytes " + std::to_string(first) + "-" + std::to_string(last - 1) + " are not in the header padding";
        return false;
    }
    // Half-open ranges overlap when each one starts before the other ends.
    if (last > span.ntOffset && first < span.end) {
        error = "bytes " + std::to_string(first) + "-" + std::to_string(last - 1) +
                " overlap the NT headers (e_lfanew " + std::to_string(span.ntOffset) + ")";
        return false;
    }
    return true;
}

bool FreeRange(std::vector<uint8_t>& image, uint32_t first, uint32_t count, std::string& error) {
    HeaderSpan span;
    if (!ReadHeaderSpan(image, span, error)) return false;
    if (RangeIsFree(image, first, count, error)) return true;
    // When the NT headers start at or after the range's end, the range failed for another reason:
    // it falls within the DOS header or runs past the limit. Moving the headers cannot mend that,
    // and RangeIsFree has already set the error.
    if (span.ntOffset >= uint64_t{first} + count) return false;  // not ours to mend
    const uint32_t target = (first + count + 7) & ~7u;
    const uint32_t length = span.end - span.ntOffset;
    const uint32_t shift = target - span.ntOffset;
    if (uint64_t{span.end} + shift > span.limit) {
        error = "no room in the header padding to move the NT headers to " + std::to_string(target);
        return false;
    }
    // The bytes the table will grow into must all be zero, so that nothing outside the described
    // headers is overwritten.
    if (std::any_of(image.begin() + span.end, image.begin() + span.end + shift, [](uint8_t b) { return b != 0; })) {
        error = "the header padding after the section table holds data";
        return false;
    }
    // memmove, because source and destination overlap whenever the shift is shorter than the
    // headers.
    std::memmove(image.data() + target, image.data() + span.ntOffset, length);
    std::fill(image.begin() + span.ntOffset, image.begin() + target, uint8_t{0});
    PutU32(image, kLfanewPosition, target);
    // Re-checked against the moved layout, which also supplies the error text if the range still
    // touches something.
    return RangeIsFree(image, first, count, error);
}

}  // namespace ardeno::pelayout
