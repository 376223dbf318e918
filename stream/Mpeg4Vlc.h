/*
 * Holds each code set as {code, length, symbol} records and expands them at compile time into flat
 * lookup arrays. BuildLookup packs a plain symbol with its length, and BuildTcoefLookup packs
 * last, run and level with the length. In each case a reader gets the decoded values and the
 * number of bits to consume from a single table read. BuildLimits derives, from the same TCOEF
 * lists, the largest level per run and the largest run per level. The lookup entries, the escape
 * entry and the limits all derive from the code lists, so editing a list updates every one of
 * them.
 */
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// Variable-length code tables of the camera's MPEG-4 Visual stream and the
// lookup tables the macroblock decoder reads them through. A lookup table is
// indexed by the next `maxLength` bits; every index whose leading bits are a
// code holds that code's entry, every other index holds 0 (no code).
namespace ardeno::mpeg4 {

// One plain code: `code` holds its bits right-aligned in `length` bits, so {0b001, 3, 5} is the
// bit string 001, which decodes to symbol 5.
struct VlcCode {
    uint16_t code;
    uint8_t length;
    uint8_t symbol;
};

// One TCOEF code: `last` is 0 or 1, `run` is the count of zero coefficients before this one, and
// `level` is the magnitude without its sign bit.
struct TcoefCode {
    uint16_t code;
    uint8_t length;
    uint8_t last;
    uint8_t run;
    uint8_t level;
};

// MCBPC of I-VOPs: symbol = cbpc * 4 + t (t 1: intra, 2: intra with dquant); 0 is stuffing.
inline constexpr VlcCode kMcbpcIntraCodes[] = {
    {0b1, 1, 1},      {0b001, 3, 5},     {0b010, 3, 9},     {0b011, 3, 13},      {0b0001, 4, 2},
    {0b000001, 6, 6}, {0b000010, 6, 10}, {0b000011, 6, 14}, {0b000000001, 9, 0},
};
// The stuffing code has symbol 0, yet its lookup entry is 0 << 4 | 9 = 9, so its length keeps it
// distinct from an index that holds no code.
inline constexpr int kMcbpcStuffingIntra = 0;

// MCBPC of P-VOPs: symbol = cbpc * 8 + macroblock type; 5 is stuffing.
inline constexpr VlcCode kMcbpcInterCodes[] = {
    {0b1, 1, 0},         {0b0011, 4, 8},      {0b0010, 4, 16},      {0b000101, 6, 24},    {0b011, 3, 1},
    {0b0000111, 7, 9},   {0b0000110, 7, 17},  {0b000000101, 9, 25}, {0b010, 3, 2},        {0b0000101, 7, 10},
    {0b0000100, 7, 18},  {0b00000101, 8, 26}, {0b00011, 5, 3},      {0b00000100, 8, 11},  {0b00000011, 8, 19},
    {0b0000011, 7, 27},  {0b000100, 6, 4},    {0b000000100, 9, 12}, {0b000000011, 9, 20}, {0b000000010, 9, 28},
    {0b000000001, 9, 5},
};
// The 9-bit code 000000001 carries symbol 5, which the cbpc * 8 + type scheme gives to no other
// code.
inline constexpr int kMcbpcStuffingInter = 5;

// CBPY: the symbol is the pattern of an intra macroblock (15 - symbol for inter).
inline constexpr VlcCode kCbpyCodes[] = {
    {0b0011, 4, 0},   {0b00101, 5, 1}, {0b00100, 5, 2}, {0b1001, 4, 3},   {0b00011, 5, 4}, {0b0111, 4, 5},
    {0b000010, 6, 6}, {0b1011, 4, 7},  {0b00010, 5, 8}, {0b000011, 6, 9}, {0b0101, 4, 10}, {0b1010, 4, 11},
    {0b0100, 4, 12},  {0b1000, 4, 13}, {0b0110, 4, 14}, {0b11, 2, 15},
};

// motion_code magnitudes 0 ... 32 (the sign bit follows a non-zero code).
inline constexpr VlcCode kMotionCodes[] = {
    {0b1, 1, 0},
    {0b01, 2, 1},
    {0b001, 3, 2},
    {0b0001, 4, 3},
    {0b000011, 6, 4},
    {0b0000101, 7, 5},
    {0b0000100, 7, 6},
    {0b0000011, 7, 7},
    {0b000001011, 9, 8},
    {0b000001010, 9, 9},
    {0b000001001, 9, 10},
    {0b0000010001, 10, 11},
    {0b0000010000, 10, 12},
    {0b0000001111, 10, 13},
    {0b0000001110, 10, 14},
    {0b0000001101, 10, 15},
    {0b0000001100, 10, 16},
    {0b0000001011, 10, 17},
    {0b0000001010, 10, 18},
    {0b0000001001, 10, 19},
    {0b0000001000, 10, 20},
    {0b0000000111, 10, 21},
    {0b0000000110, 10, 22},
    {0b0000000101, 10, 23},
    {0b0000000100, 10, 24},
    {0b00000000111, 11, 25},
    {0b00000000110, 11, 26},
    {0b00000000101, 11, 27},
    {0b00000000100, 11, 28},
    {0b00000000011, 11, 29},
    {0b00000000010, 11, 30},
    {0b000000000011, 12, 31},
    {0b000000000010, 12, 32},
};

// The symbol is the DC size, 0 ... 12; the longest luma code has 11 bits, yet its lookup is
// indexed by 12 bits, so every entry covers at least two indices.
inline constexpr VlcCode kDcSizeLumaCodes[] = {
    {0b011, 3, 0},           {0b11, 2, 1},       {0b10, 2, 2},         {0b010, 3, 3},
    {0b001, 3, 4},           {0b0001, 4, 5},     {0b00001, 5, 6},      {0b000001, 6, 7},
    {0b0000001, 7, 8},       {0b00000001, 8, 9}, {0b000000001, 9, 10}, {0b0000000001, 10, 11},
    {0b00000000001, 11, 12},
};

inline constexpr VlcCode kDcSizeChromaCodes[] = {
    {0b11, 2, 0},
    {0b10, 2, 1},
    {0b01, 2, 2},
    {0b001, 3, 3},
    {0b0001, 4, 4},
    {0b00001, 5, 5},
    {0b000001, 6, 6},
    {0b0000001, 7, 7},
    {0b00000001, 8, 8},
    {0b000000001, 9, 9},
    {0b0000000001, 10, 10},
    {0b00000000001, 11, 11},
    {0b000000000001, 12, 12},
};

// TCOEF codes without the sign bit, ordered by last, run, level.
inline constexpr TcoefCode kIntraTcoefCodes[102] = {
    {0b10, 2, 0, 0, 1},
    {0b110, 3, 0, 0, 2},
    {0b1111, 4, 0, 0, 3},
    {0b01101, 5, 0, 0, 4},
    {0b01100, 5, 0, 0, 5},
    {0b010101, 6, 0, 0, 6},
    {0b010011, 6, 0, 0, 7},
    {0b010010, 6, 0, 0, 8},
    {0b0010111, 7, 0, 0, 9},
    {0b00011111, 8, 0, 0, 10},
    {0b00011110, 8, 0, 0, 11},
    {0b00011101, 8, 0, 0, 12},
    {0b000100101, 9, 0, 0, 13},
    {0b000100100, 9, 0, 0, 14},
    {0b000100011, 9, 0, 0, 15},
    {0b000100001, 9, 0, 0, 16},
    {0b0000100001, 10, 0, 0, 17},
    {0b0000100000, 10, 0, 0, 18},
    {0b0000001111, 10, 0, 0, 19},
    {0b0000001110, 10, 0, 0, 20},
    {0b00000000111, 11, 0, 0, 21},
    {0b00000000110, 11, 0, 0, 22},
    {0b00000100000, 11, 0, 0, 23},
    {0b00000100001, 11, 0, 0, 24},
    {0b000001010000, 12, 0, 0, 25},
    {0b000001010001, 12, 0, 0, 26},
    {0b000001010010, 12, 0, 0, 27},
    {0b1110, 4, 0, 1, 1},
    {0b010100, 6, 0, 1, 2},
    {0b0010110, 7, 0, 1, 3},
    {0b00011100, 8, 0, 1, 4},
    {0b000100000, 9, 0, 1, 5},
    {0b000011111, 9, 0, 1, 6},
    {0b0000001101, 10, 0, 1, 7},
    {0b00000100010, 11, 0, 1, 8},
    {0b000001010011, 12, 0, 1, 9},
    {0b000001010101, 12, 0, 1, 10},
    {0b01011, 5, 0, 2, 1},
    {0b0010101, 7, 0, 2, 2},
    {0b000011110, 9, 0, 2, 3},
    {0b0000001100, 10, 0, 2, 4},
    {0b000001010110, 12, 0, 2, 5},
    {0b010001, 6, 0, 3, 1},
    {0b00011011, 8, 0, 3, 2},
    {0b000011101, 9, 0, 3, 3},
    {0b0000001011, 10, 0, 3, 4},
    {0b010000, 6, 0, 4, 1},
    {0b000100010, 9, 0, 4, 2},
    {0b0000001010, 10, 0, 4, 3},
    {0b001101, 6, 0, 5, 1},
    {0b000011100, 9, 0, 5, 2},
    {0b0000001000, 10, 0, 5, 3},
    {0b0010010, 7, 0, 6, 1},
    {0b000011011, 9, 0, 6, 2},
    {0b000001010100, 12, 0, 6, 3},
    {0b0010100, 7, 0, 7, 1},
    {0b000011010, 9, 0, 7, 2},
    {0b000001010111, 12, 0, 7, 3},
    {0b00011001, 8, 0, 8, 1},
    {0b0000001001, 10, 0, 8, 2},
    {0b00011000, 8, 0, 9, 1},
    {0b00000100011, 11, 0, 9, 2},
    {0b00010111, 8, 0, 10, 1},
    {0b000011001, 9, 0, 11, 1},
    {0b000011000, 9, 0, 12, 1},
    {0b0000000111, 10, 0, 13, 1},
    {0b000001011000, 12, 0, 14, 1},
    {0b0111, 4, 1, 0, 1},
    {0b001100, 6, 1, 0, 2},
    {0b00010110, 8, 1, 0, 3},
    {0b000010111, 9, 1, 0, 4},
    {0b0000000110, 10, 1, 0, 5},
    {0b00000000101, 11, 1, 0, 6},
    {0b00000000100, 11, 1, 0, 7},
    {0b000001011001, 12, 1, 0, 8},
    {0b001111, 6, 1, 1, 1},
    {0b000010110, 9, 1, 1, 2},
    {0b0000000101, 10, 1, 1, 3},
    {0b001110, 6, 1, 2, 1},
    {0b0000000100, 10, 1, 2, 2},
    {0b0010001, 7, 1, 3, 1},
    {0b00000100100, 11, 1, 3, 2},
    {0b0010000, 7, 1, 4, 1},
    {0b00000100101, 11, 1, 4, 2},
    {0b0010011, 7, 1, 5, 1},
    {0b000001011010, 12, 1, 5, 2},
    {0b00010101, 8, 1, 6, 1},
    {0b000001011011, 12, 1, 6, 2},
    {0b00010100, 8, 1, 7, 1},
    {0b00010011, 8, 1, 8, 1},
    {0b00011010, 8, 1, 9, 1},
    {0b000010101, 9, 1, 10, 1},
    {0b000010100, 9, 1, 11, 1},
    {0b000010011, 9, 1, 12, 1},
    {0b000010010, 9, 1, 13, 1},
    {0b000010001, 9, 1, 14, 1},
    {0b00000100110, 11, 1, 15, 1},
    {0b00000100111, 11, 1, 16, 1},
    {0b000001011100, 12, 1, 17, 1},
    {0b000001011101, 12, 1, 18, 1},
    {0b000001011110, 12, 1, 19, 1},
    {0b000001011111, 12, 1, 20, 1},
};

// Same layout as the intra table, but the same bits map elsewhere: 0b110 is last 0, run 0, level 2
// for intra but last 0, run 1, level 1 here.
inline constexpr TcoefCode kInterTcoefCodes[102] = {
    {0b10, 2, 0, 0, 1},
    {0b1111, 4, 0, 0, 2},
    {0b010101, 6, 0, 0, 3},
    {0b0010111, 7, 0, 0, 4},
    {0b00011111, 8, 0, 0, 5},
    {0b000100101, 9, 0, 0, 6},
    {0b000100100, 9, 0, 0, 7},
    {0b0000100001, 10, 0, 0, 8},
    {0b0000100000, 10, 0, 0, 9},
    {0b00000000111, 11, 0, 0, 10},
    {0b00000000110, 11, 0, 0, 11},
    {0b00000100000, 11, 0, 0, 12},
    {0b110, 3, 0, 1, 1},
    {0b010100, 6, 0, 1, 2},
    {0b00011110, 8, 0, 1, 3},
    {0b0000001111, 10, 0, 1, 4},
    {0b00000100001, 11, 0, 1, 5},
    {0b000001010000, 12, 0, 1, 6},
    {0b1110, 4, 0, 2, 1},
    {0b00011101, 8, 0, 2, 2},
    {0b0000001110, 10, 0, 2, 3},
    {0b000001010001, 12, 0, 2, 4},
    {0b01101, 5, 0, 3, 1},
    {0b000100011, 9, 0, 3, 2},
    {0b0000001101, 10, 0, 3, 3},
    {0b01100, 5, 0, 4, 1},
    {0b000100010, 9, 0, 4, 2},
    {0b000001010010, 12, 0, 4, 3},
    {0b01011, 5, 0, 5, 1},
    {0b0000001100, 10, 0, 5, 2},
    {0b000001010011, 12, 0, 5, 3},
    {0b010011, 6, 0, 6, 1},
    {0b0000001011, 10, 0, 6, 2},
    {0b000001010100, 12, 0, 6, 3},
    {0b010010, 6, 0, 7, 1},
    {0b0000001010, 10, 0, 7, 2},
    {0b010001, 6, 0, 8, 1},
    {0b0000001001, 10, 0, 8, 2},
    {0b010000, 6, 0, 9, 1},
    {0b0000001000, 10, 0, 9, 2},
    {0b0010110, 7, 0, 10, 1},
    {0b000001010101, 12, 0, 10, 2},
    {0b0010101, 7, 0, 11, 1},
    {0b0010100, 7, 0, 12, 1},
    {0b00011100, 8, 0, 13, 1},
    {0b00011011, 8, 0, 14, 1},
    {0b000100001, 9, 0, 15, 1},
    {0b000100000, 9, 0, 16, 1},
    {0b000011111, 9, 0, 17, 1},
    {0b000011110, 9, 0, 18, 1},
    {0b000011101, 9, 0, 19, 1},
    {0b000011100, 9, 0, 20, 1},
    {0b000011011, 9, 0, 21, 1},
    {0b000011010, 9, 0, 22, 1},
    {0b00000100010, 11, 0, 23, 1},
    {0b00000100011, 11, 0, 24, 1},
    {0b000001010110, 12, 0, 25, 1},
    {0b000001010111, 12, 0, 26, 1},
    {0b0111, 4, 1, 0, 1},
    {0b000011001, 9, 1, 0, 2},
    {0b00000000101, 11, 1, 0, 3},
    {0b001111, 6, 1, 1, 1},
    {0b00000000100, 11, 1, 1, 2},
    {0b001110, 6, 1, 2, 1},
    {0b001101, 6, 1, 3, 1},
    {0b001100, 6, 1, 4, 1},
    {0b0010011, 7, 1, 5, 1},
    {0b0010010, 7, 1, 6, 1},
    {0b0010001, 7, 1, 7, 1},
    {0b0010000, 7, 1, 8, 1},
    {0b00011010, 8, 1, 9, 1},
    {0b00011001, 8, 1, 10, 1},
    {0b00011000, 8, 1, 11, 1},
    {0b00010111, 8, 1, 12, 1},
    {0b00010110, 8, 1, 13, 1},
    {0b00010101, 8, 1, 14, 1},
    {0b00010100, 8, 1, 15, 1},
    {0b00010011, 8, 1, 16, 1},
    {0b000011000, 9, 1, 17, 1},
    {0b000010111, 9, 1, 18, 1},
    {0b000010110, 9, 1, 19, 1},
    {0b000010101, 9, 1, 20, 1},
    {0b000010100, 9, 1, 21, 1},
    {0b000010011, 9, 1, 22, 1},
    {0b000010010, 9, 1, 23, 1},
    {0b000010001, 9, 1, 24, 1},
    {0b0000000111, 10, 1, 25, 1},
    {0b0000000110, 10, 1, 26, 1},
    {0b0000000101, 10, 1, 27, 1},
    {0b0000000100, 10, 1, 28, 1},
    {0b00000100100, 11, 1, 29, 1},
    {0b00000100101, 11, 1, 30, 1},
    {0b00000100110, 11, 1, 31, 1},
    {0b00000100111, 11, 1, 32, 1},
    {0b000001011000, 12, 1, 33, 1},
    {0b000001011001, 12, 1, 34, 1},
    {0b000001011010, 12, 1, 35, 1},
    {0b000001011011, 12, 1, 36, 1},
    {0b000001011100, 12, 1, 37, 1},
    {0b000001011101, 12, 1, 38, 1},
    {0b000001011110, 12, 1, 39, 1},
    {0b000001011111, 12, 1, 40, 1},
};

// The escape prefix is absent from both code lists; BuildTcoefLookup adds it to each TCOEF lookup
// separately.
inline constexpr uint32_t kTcoefEscape = 0b0000011;
inline constexpr int kTcoefEscapeLength = 7;

// Longest codes: the lookup tables are indexed by this many bits.
inline constexpr int kMcbpcMaxLength = 9;
inline constexpr int kCbpyMaxLength = 6;
// Motion codes for magnitudes 31 and 32 take all 12 bits.
inline constexpr int kMotionMaxLength = 12;
inline constexpr int kDcSizeMaxLength = 12;
inline constexpr int kTcoefMaxLength = 12;

// Lookup entry of a plain code: symbol << 4 | length (length 0: no code).
template <size_t N>
constexpr std::array<uint16_t, (size_t{1} << 12)> BuildLookup(const VlcCode (&codes)[N], int maxLength) {
    // Always 4096 entries; a smaller maxLength uses only the first 1 << maxLength, with the rest
    // left 0, which means no code.
    std::array<uint16_t, (size_t{1} << 12)> lut{};
    for (const VlcCode& c : codes) {
        // A code of length L owns the 2^(maxLength - L) indices that begin with its bits; a length
        // over maxLength gives a negative shift, and an index past 4095 reads outside the array,
        // so either would stop the constant evaluation.
        int pad = maxLength - c.length;
        uint32_t first = static_cast<uint32_t>(c.code) << pad;
        // Example: CBPY code 0b11, length 2, symbol 15 with maxLength 6 has pad 4 and first 48,
        // and indices 48 ... 63 get 15 << 4 | 2 = 242. The codes must be prefix-free, or a later
        // code overwrites an earlier one's indices. The symbol fits in the upper 12 bits (at most
        // 32 here) and the length in the low 4 bits (at most 12).
        for (uint32_t i = 0; i < (1u << pad); ++i) lut[first + i] = static_cast<uint16_t>(c.symbol << 4 | c.length);
    }
    return lut;
}

// Lookup entry of a TCOEF code: last << 15 | run << 9 | level << 4 | length;
// the ESCAPE prefix is the entry with length 7 and level 0.
constexpr uint16_t TcoefEntry(int last, int run, int level, int length) {
    // Run takes bits 9 ... 14 (at most 40 in the tables), level bits 4 ... 8 (at most 27), and
    // length bits 0 ... 3. Example: last 1, run 20, level 1, length 12 gives 32768 + 10240 + 16 +
    // 12 = 43036.
    return static_cast<uint16_t>(last << 15 | run << 9 | level << 4 | length);
}
// Every listed code has level 1 or more, so level 0 with a non-zero length can mark only the
// escape prefix; its entry is 7.
inline constexpr uint16_t kTcoefEscapeEntry = TcoefEntry(0, 0, 0, kTcoefEscapeLength);

constexpr std::array<uint16_t, 4096> BuildTcoefLookup(const TcoefCode (&codes)[102]) {
    std::array<uint16_t, 4096> lut{};
    auto fill = [&lut](uint32_t code, int length, uint16_t entry) {
        int pad = kTcoefMaxLength - length;
        // The same expansion as BuildLookup, with the index width fixed at kTcoefMaxLength.
        for (uint32_t i = 0; i < (1u << pad); ++i) lut[(code << pad) + i] = entry;
    };
    for (const TcoefCode& c : codes) fill(c.code, c.length, TcoefEntry(c.last, c.run, c.level, c.length));
    // The escape fill comes last, so it takes indices 96 ... 127 (0b0000011 followed by five free
    // bits) whatever the code loop wrote there.
    fill(kTcoefEscape, kTcoefEscapeLength, kTcoefEscapeEntry);
    return lut;
}

inline constexpr auto kMcbpcIntraLookup = BuildLookup(kMcbpcIntraCodes, kMcbpcMaxLength);
inline constexpr auto kMcbpcInterLookup = BuildLookup(kMcbpcInterCodes, kMcbpcMaxLength);
inline constexpr auto kCbpyLookup = BuildLookup(kCbpyCodes, kCbpyMaxLength);
inline constexpr auto kMotionLookup = BuildLookup(kMotionCodes, kMotionMaxLength);
inline constexpr auto kDcSizeLumaLookup = BuildLookup(kDcSizeLumaCodes, kDcSizeMaxLength);
inline constexpr auto kDcSizeChromaLookup = BuildLookup(kDcSizeChromaCodes, kDcSizeMaxLength);
inline constexpr auto kIntraTcoefLookup = BuildTcoefLookup(kIntraTcoefCodes);
inline constexpr auto kInterTcoefLookup = BuildTcoefLookup(kInterTcoefCodes);

// LMAX by run and RMAX by level, for last 0 and 1 (0: the table holds no such code).
struct TcoefLimits {
    // Indexed [last][run]: the largest level any code of that last and run has, or 0 if none. Run
    // indices reach 40 and fit in 64.
    std::array<std::array<uint8_t, 64>, 2> maxLevel{};
    // Indexed [last][level]: the largest run plus one, so that 0 still means the table has no code
    // with that level.
    std::array<std::array<uint8_t, 64>, 2> maxRun{};
};

constexpr TcoefLimits BuildLimits(const TcoefCode (&codes)[102]) {
    TcoefLimits limits{};
    for (const TcoefCode& c : codes) {
        // Taking the maximum makes the result independent of the order of the codes. Example:
        // intra last 0, run 0 ends at 27.
        if (c.level > limits.maxLevel[c.last][c.run]) limits.maxLevel[c.last][c.run] = c.level;
        // Run 0 is a valid RMAX, so store run + 1 and keep 0 for "none".
        if (c.run + 1 > limits.maxRun[c.last][c.level])
            limits.maxRun[c.last][c.level] = static_cast<uint8_t>(c.run + 1);
    }
    return limits;
}

// The limits come from the same lists as the lookups, so adding a code to a list also updates LMAX
// and RMAX.
inline constexpr TcoefLimits kIntraTcoefLimits = BuildLimits(kIntraTcoefCodes);
inline constexpr TcoefLimits kInterTcoefLimits = BuildLimits(kInterTcoefCodes);

}  // namespace ardeno::mpeg4
