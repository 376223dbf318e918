#include "imaging/Jpgfuncs.h"

#include <cstring>

#include "imaging/JpegIdct.h"
#include "imaging/JpegTables.h"
#include "imaging/RangeLimit.h"
#include "platform/ByteOrder.h"
#include "platform/File.h"

namespace ardeno {

using namespace jpeg;

namespace {

constexpr uint64_t kNoMarker = ~uint64_t{0};
constexpr int kDcFastBits = 9;

// A DC table from a DHT segment: the code-length counts, the symbols and the
// decoding limits per code length, plus a 9-bit look-up that resolves short
// codes exactly as the bit-by-bit walk does (0 = not resolved there).
struct HuffmanTable {
    uint8_t counts[17] = {};
    uint8_t symbols[256] = {};
    int32_t total = 0;
    int32_t minCode[17] = {};
    int32_t maxCode[17] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t valuePointer[17] = {};
    uint16_t fast[1 << kDcFastBits] = {};

    // Walks the code bit by bit over the top `bitCount` bits of `bits`
    // (MSB first). Returns length << 8 | symbol, or 0 when no code of at most
    // `bitCount` bits matches.
    uint32_t Match(uint32_t bits, int bitCount) const {
        int32_t code = 0;
        for (int length = 1; length <= bitCount; ++length) {
            code = (code << 1) | static_cast<int32_t>((bits >> (bitCount - length)) & 1);
            if (code <= maxCode[length]) {
                int32_t j = valuePointer[length] + code - minCode[length];
                if (j < 0 || j >= total) return 0;
                return static_cast<uint32_t>(length) << 8 | symbols[j];
            }
        }
        return 0;
    }

    void Build(const uint8_t* lengthCounts, const uint8_t* values, int32_t count) {
        // The camera repeats the same tables in every frame.
        if (count == total && std::memcmp(counts + 1, lengthCounts, 16) == 0 &&
            std::memcmp(symbols, values, static_cast<size_t>(count)) == 0 && count > 0) {
            return;
        }
        total = count;
        counts[0] = 0;
        std::memcpy(counts + 1, lengthCounts, 16);
        std::memset(symbols, 0, sizeof(symbols));
        std::memcpy(symbols, values, static_cast<size_t>(count));
        // Codes in order of length, each length's codes consecutive; the code
        // doubles when the length grows.
        int32_t code = 0, k = 0;
        for (int length = 1; length <= 16; ++length) {
            if (counts[length] == 0) {
                maxCode[length] = -1;
            } else {
                valuePointer[length] = k;
                minCode[length] = code;
                code += counts[length];
                k += counts[length];
                maxCode[length] = code - 1;
            }
            code <<= 1;
        }
        for (uint32_t v = 0; v < (1u << kDcFastBits); ++v) fast[v] = static_cast<uint16_t>(Match(v, kDcFastBits));
    }
};

inline bool HasFFByte(uint64_t x) {
    const uint64_t y = ~x;
    return ((y - 0x0101010101010101ull) & ~y & 0x8080808080808080ull) != 0;
}

#if defined(__GNUC__)
#define ARDENO_INLINE inline __attribute__((always_inline))
#define ARDENO_NOINLINE __attribute__((noinline))
#else
#define ARDENO_INLINE inline
#define ARDENO_NOINLINE
#endif

// The bytes behind the bit reader. The data is treated as followed by FF D9,
// so running off the end is an unexpected end-of-image marker. Once a marker
// is met, the reader is fed the 0xFF, the marker byte and then zeros;
// consuming any of those bits is the error, found by the caller after each
// block.
struct ByteSource {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;                // next byte to load
    uint64_t loaded = 0;           // bits ever handed to the reader
    uint64_t dataEnd = kNoMarker;  // loaded bits of data when the marker was met
    size_t markerIndex = 0;        // position of the 0xFF of the marker
    uint8_t markerByte = 0;
    int fillerStage = 0;

    uint8_t ByteAt(size_t i) const {
        if (i < size) return data[i];
        return i == size ? 0xFF : i == size + 1 ? 0xD9 : 0;
    }
    uint64_t DataBits() const { return dataEnd == kNoMarker ? loaded : dataEnd; }
};

struct Bits {
    uint64_t acc;
    int count;
};

// Byte by byte: stuffed zeros skipped, markers detected. Brings the
// accumulator to at least 57 bits.
ARDENO_NOINLINE Bits FillSlow(ByteSource& src, Bits b) {
    while (b.count <= 56) {
        uint8_t v;
        if (src.dataEnd == kNoMarker) {
            const uint8_t c = src.ByteAt(src.pos);
            if (c == 0xFF) {
                const uint8_t next = src.ByteAt(src.pos + 1);
                if (next != 0) {
                    src.dataEnd = src.loaded;
                    src.markerIndex = src.pos;
                    src.markerByte = next;
                    continue;
                }
                src.pos += 2;
            } else {
                src.pos += 1;
            }
            v = c;
        } else {
            v = src.fillerStage == 0 ? 0xFF : src.fillerStage == 1 ? src.markerByte : 0;
            if (src.fillerStage < 2) ++src.fillerStage;
        }
        b.acc |= static_cast<uint64_t>(v) << (56 - b.count);
        b.count += 8;
        src.loaded += 8;
    }
    return b;
}

// Bit reader over the entropy-coded bytes. Reads whole bytes ahead into a
// 64-bit accumulator but reports what the one-byte-at-a-time reader would:
// same bits, same consumed-byte counts, same marker bytes. Kept as a local of
// the decode loops so the accumulator lives in registers.
struct BitReader {
    ByteSource* src;
    uint64_t acc = 0;  // unread bits, MSB first
    int bits = 0;      // valid bits in acc

    uint64_t Consumed() const { return src->loaded - static_cast<uint64_t>(bits); }
    bool PastMarker() const { return Consumed() > src->dataEnd; }

    // Brings the accumulator to at least 57 bits.
    ARDENO_INLINE void Fill() {
        ByteSource& s = *src;
        if (s.dataEnd == kNoMarker && s.pos + 8 <= s.size) {
            const uint64_t x = LoadBigEndian64(s.data + s.pos);
            if (!HasFFByte(x)) {
                const int take = (64 - bits) >> 3;
                const uint64_t whole = take == 8 ? x : x & (~uint64_t{0} << (64 - 8 * take));
                acc |= whole >> bits;
                bits += 8 * take;
                s.loaded += 8 * static_cast<uint64_t>(take);
                s.pos += static_cast<size_t>(take);
                return;
            }
        }
        const Bits b = FillSlow(s, Bits{acc, bits});
        acc = b.acc;
        bits = b.count;
    }

    uint32_t Peek(int n) const { return static_cast<uint32_t>(acc >> (64 - n)); }
    void Skip(int n) {
        acc <<= n;
        bits -= n;
    }
    // n in 1..16, with at least n bits in the accumulator.
    uint32_t Get(int n) {
        const uint32_t v = Peek(n);
        Skip(n);
        return v;
    }
};

// Bytes the one-byte reader would have taken (stuffed zeros included) to
// deliver the first `consumedBits` bits, which lie before any marker.
size_t BytesFor(const ByteSource& src, uint64_t consumedBits) {
    const size_t needed = static_cast<size_t>((consumedBits + 7) / 8);
    size_t back = static_cast<size_t>(src.DataBits() / 8) - needed;
    size_t p = src.dataEnd == kNoMarker ? src.pos : src.markerIndex;
    // Every 0xFF loaded is a data byte followed by its stuffed zero.
    while (back-- > 0) p -= (p >= 2 && src.data[p - 1] == 0 && src.data[p - 2] == 0xFF) ? 2 : 1;
    return p;
}

inline uint8_t ChromaByte(int32_t v) {
    return v < -128 ? 0 : v > 127 ? 255 : static_cast<uint8_t>(v + 128);
}
inline uint8_t ClampToByte(int64_t v) {
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}
// Keeps luma + chroma offset sums inside int32 without changing the clamped result.
inline int32_t BoundLuma(int32_t v) {
    return v < -1024 ? -1024 : v > 1535 ? 1535 : v;
}

// Zig-zag index -> position in the transform's input block.
constexpr auto kStoreOrder = [] {
    struct Table {
        uint8_t v[64];
    } t{};
    for (int z = 0; z < 64; ++z) t.v[z] = static_cast<uint8_t>(IdctInputIndex(kZigZag[z]));
    return t;
}();

// AC look-up over the next kFastAcBits bits resolving code and value bits together
// when both fit; `length` 0 sends the decoder to the full 16-bit table.
// The length comes first so the shift that consumes it can take it straight
// from the loaded entry: it is the chain every coefficient waits on.
struct FastAc {
    uint8_t length = 0;  // code plus value bits (with kFastAcCodeOnly: code bits)
    uint8_t run = 0;     // zig-zag steps before the coefficient (| kFastAcCodeOnly), or kFastAcEnd / kFastAcZeroRun
    int16_t value = 0;   // the coefficient, or with kFastAcCodeOnly its value bit count
};
constexpr int kFastAcBits = 12;
constexpr uint8_t kFastAcCodeOnly = 0x40;  // value bits follow outside the looked-up bits
constexpr uint8_t kFastAcEnd = 0xFF;
constexpr uint8_t kFastAcZeroRun = 0xFE;

inline int32_t Extend(uint32_t v, int size) {
    return v < (1u << (size - 1)) ? static_cast<int32_t>(v) - (1 << size) + 1 : static_cast<int32_t>(v);
}

}  // namespace

struct JpegDecoder::State {
    explicit State(SimdLevel simd) : kernels(SelectKernels(simd)) {}
    const Kernels kernels;  // chosen once per decoder
    bool acTablesReady = false;
    uint16_t acLuma[65536];
    uint16_t acChroma[65536];
    FastAc fastLuma[1 << kFastAcBits];
    FastAc fastChroma[1 << kFastAcBits];
    int32_t crToR[256], cbToG[256], crToG[256], cbToB[256];

    HuffmanTable huffman[2][2];  // [class][identifier]
    int32_t quant[3][64] = {};   // zig-zag order, scale factors folded in
    int32_t dcQuant[3] = {};

    // Entropy decode of one frame.
    int32_t predictor[3] = {};
    uint8_t errorByte = 0;
    size_t consumed = 0;  // bytes taken by the last entropy decode
    alignas(32) int32_t block[64] = {};

    // Attached recording geometry and planes.
    int32_t width = 0, height = 0, paddedWidth = 0, paddedHeight = 0;
    int32_t* luma = nullptr;
    int32_t* cb = nullptr;
    int32_t* cr = nullptr;
};

namespace {

// Builds one AC look-up: entry = code length << 8 | run/size symbol for every
// 16-bit pattern that begins with a code, 0 elsewhere.
void BuildAcTable(uint16_t* table, const uint8_t* counts, const uint8_t* symbols) {
    std::memset(table, 0, 65536 * sizeof(uint16_t));
    uint32_t code = 0;
    int k = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < counts[length - 1]; ++i, ++k, ++code) {
            const uint32_t first = code << (16 - length);
            const uint32_t n = 1u << (16 - length);
            const uint16_t entry = static_cast<uint16_t>(length << 8 | symbols[k]);
            for (uint32_t j = 0; j < n; ++j) table[first + j] = entry;
        }
        code <<= 1;
    }
}

// The short-cut table: same code, same value, same bits as the full table
// followed by EXTEND.
void BuildFastAcTable(FastAc* fast, const uint16_t* table) {
    for (uint32_t i = 0; i < (1u << kFastAcBits); ++i) {
        FastAc f;
        const uint32_t e = table[i << (16 - kFastAcBits)];
        const int codeLength = static_cast<int>(e >> 8);
        const int run = static_cast<int>(e >> 4) & 0x0F, size = static_cast<int>(e) & 0x0F;
        if (e != 0 && codeLength <= kFastAcBits) {
            if (size == 0) {
                f.run = run == 15 ? kFastAcZeroRun : kFastAcEnd;
                f.length = static_cast<uint8_t>(codeLength);
            } else if (codeLength + size <= kFastAcBits) {
                const uint32_t bits = (i >> (kFastAcBits - codeLength - size)) & ((1u << size) - 1);
                f.value = static_cast<int16_t>(Extend(bits, size));
                f.run = static_cast<uint8_t>(run);
                f.length = static_cast<uint8_t>(codeLength + size);
            } else {
                f.value = static_cast<int16_t>(size);
                f.run = static_cast<uint8_t>(run | kFastAcCodeOnly);
                f.length = static_cast<uint8_t>(codeLength);
            }
        }
        fast[i] = f;
    }
}

}  // namespace

JpegDecoder::JpegDecoder(JpegSegmentSink* sink, SimdLevel simd) : state_(new State(simd)), sink_(sink) {}

SimdLevel JpegDecoder::Simd() const {
    return state_->kernels.level;
}

JpegDecoder::~JpegDecoder() {
    delete state_;
}

void JpegDecoder::PrepareDecoderTables() {
    State& s = *state_;
    if (s.acTablesReady) return;
    BuildAcTable(s.acLuma, kLumaAcCounts, kLumaAcSymbols);
    BuildAcTable(s.acChroma, kChromaAcCounts, kChromaAcSymbols);
    BuildFastAcTable(s.fastLuma, s.acLuma);
    BuildFastAcTable(s.fastChroma, s.acChroma);
    for (int k = 0; k < 256; ++k) {
        s.crToR[k] = (k - 128) * kCrToR;
        s.cbToG[k] = (k - 128) * kCbToG;
        s.crToG[k] = (k - 128) * kCrToG;
        s.cbToB[k] = (k - 128) * kCbToB;
    }
    s.acTablesReady = true;
}

void JpegDecoder::AttachPlanes(int32_t width, int32_t height, int32_t* luma, int32_t* cb, int32_t* cr) {
    State& s = *state_;
    s.width = width > 0 ? width : 0;
    s.height = height > 0 ? height : 0;
    s.paddedWidth = (s.width + 15) & ~15;
    s.paddedHeight = (s.height + 15) & ~15;
    s.luma = luma;
    s.cb = cb;
    s.cr = cr;
}

uint8_t JpegDecoder::LastErrorByte() const {
    return state_->errorByte;
}

int JpegDecoder::ParseFrameHeaders(const uint8_t* data, size_t size, JpegFrameHeader* frame, JpegScanHeader* scan) {
    State& s = *state_;
    if (sink_) sink_->BeginHeaders();
    if (data == nullptr || size < 2 || data[0] != 0xFF || data[1] != 0xD8) return -1;

    size_t pos = 2;
    for (;;) {
        if (pos + 4 > size || data[pos] != 0xFF) return 0;
        const uint8_t marker = data[pos + 1];
        const size_t length = static_cast<size_t>(data[pos + 2]) << 8 | data[pos + 3];
        const size_t payloadPos = pos + 4;
        const size_t declared = length >= 2 ? length - 2 : 0;
        // Segment contents are read only as far as both the length and the data reach.
        const size_t have = declared < size - payloadPos ? declared : size - payloadPos;
        const uint8_t* p = data + payloadPos;
        auto at = [&](size_t i) -> uint8_t { return i < have ? p[i] : 0; };
        auto report = [&] {
            if (sink_) sink_->OnSegment({marker, p, have, data + pos + 3, size - (pos + 3)});
        };

        switch (marker) {
            case 0xC4: {  // DHT: one table per segment
                if (have < 17) break;
                const int cls = p[0] >> 4, id = p[0] & 0x0F;
                if (cls > 1 || id > 1) break;
                int32_t total = 0;
                for (int i = 1; i <= 16; ++i) total += p[i];
                if (total > 256 || static_cast<size_t>(17 + total) > have) break;  // damaged table: keep the old one
                s.huffman[cls][id].Build(p + 1, p + 17, total);
                break;
            }
            case 0xC0: {  // SOF0: stored only; the layout is fixed
                const int count = at(5);
                if (count > 4) return 0;
                if (frame) {
                    frame->precision = at(0);
                    frame->height = static_cast<uint16_t>(at(1) << 8 | at(2));
                    frame->width = static_cast<uint16_t>(at(3) << 8 | at(4));
                    frame->componentCount = static_cast<uint8_t>(count);
                    for (int i = 0; i < count; ++i) {
                        frame->components[i].id = at(6 + 3 * i);
                        frame->components[i].h = at(7 + 3 * i) >> 4;
                        frame->components[i].v = at(7 + 3 * i) & 0x0F;
                        frame->components[i].tq = at(8 + 3 * i);
                    }
                }
                break;
            }
            case 0xDA: {                                     // SOS: the entropy-coded data follows
                if (declared > size - payloadPos) return 0;  // scan header cut off
                if (scan) {
                    const int count = at(0);
                    scan->componentCount = static_cast<uint8_t>(count);
                    for (int i = 0; i < count && i < 4; ++i) {
                        scan->components[i].selector = at(1 + 2 * i);
                        scan->components[i].dcTable = at(2 + 2 * i) >> 4;
                        scan->components[i].acTable = at(2 + 2 * i) & 0x0F;
                    }
                    scan->ss = at(1 + 2 * count);
                    scan->se = at(2 + 2 * count);
                    scan->ahAl = at(3 + 2 * count);
                }
                return static_cast<int>(pos + length + 2);
            }
            case 0xDB: {  // DQT: one table per segment, 8-bit entries
                const int slot = at(0) & 0x0F;
                if (slot > 2 || have < 65) break;
                for (int z = 0; z < 64; ++z) s.quant[slot][z] = p[1 + z] * kScaleFactors[kZigZag[z]];
                s.dcQuant[slot] = p[1];
                break;
            }
            case 0xFE:  // COM
                report();
                break;
            case 0xD0:
            case 0xD1:
            case 0xD2:
            case 0xD3:
            case 0xD4:
            case 0xD5:
            case 0xD6:
            case 0xD7:
            case 0xD9:
            case 0xDC:
            case 0xDD:
                break;  // no action; a restart interval is never honoured
            default:
                if (marker >= 0xE0 && marker <= 0xEF) {  // application segments
                    report();
                    break;
                }
                return 0;  // a coding process we do not decode
        }
        pos += length + 2;
        if (pos >= kHeaderLimit) return 0;
    }
}

namespace {

// Decodes one block's DC and AC terms. With kStore the dequantised
// coefficients are placed (natural order) into `block`, which must be clear.
// Returns the last zig-zag index written (0 for a DC-only block), kBadCode for
// an undecodable code or a coefficient index past 63, kMarkerInDcCode when the
// DC code ran into a marker. A marker met by the other reads is found by the
// caller (BitReader::PastMarker).
constexpr int kBadCode = -1;
constexpr int kMarkerInDcCode = -2;

template <bool kStore>
ARDENO_INLINE int DecodeBlock(BitReader& br, const HuffmanTable& dc, const uint16_t* ac, const FastAc* fastAc,
                              const int32_t* quant, int32_t& predictor, int32_t* block) {
    if (br.bits < 32) br.Fill();
    uint32_t entry = dc.fast[br.Peek(kDcFastBits)];
    if (entry == 0) {
        entry = dc.Match(br.Peek(16), 16);
        if (entry == 0) {
            br.Skip(16);  // the walk reads all 16 bits before giving up
            return br.PastMarker() ? kMarkerInDcCode : kBadCode;
        }
    }
    br.Skip(static_cast<int>(entry >> 8));
    if (br.PastMarker()) return kMarkerInDcCode;  // the DC code is read bit by bit
    const int dcSize = static_cast<int>(entry & 0xFF);
    if (dcSize > 16) return kBadCode;  // no DC difference is that long
    int32_t diff = 0;
    if (dcSize > 0) {
        const uint32_t v = br.Get(dcSize);
        diff = dcSize <= 11 ? Extend(v, dcSize) : static_cast<int32_t>(v);
    }
    predictor = static_cast<int32_t>(static_cast<uint32_t>(predictor) + static_cast<uint32_t>(diff));
    if constexpr (kStore) {
        block[0] = static_cast<int32_t>(static_cast<uint32_t>(predictor) * static_cast<uint32_t>(quant[0]));
    }

    int last = 0;
    for (int k = 1; k < 64;) {
        if (br.bits < 32) br.Fill();
        const FastAc f = fastAc[br.Peek(kFastAcBits)];
        if (f.length != 0) {
            if (f.run < 16) {
                if (k + f.run <= 63) {  // past 63 the full path stops right after the code
                    br.Skip(f.length);
                    k += f.run;
                    if constexpr (kStore) block[kStoreOrder.v[k]] = f.value * quant[k];
                    last = k;
                    ++k;
                    continue;
                }
            } else if (f.run < kFastAcZeroRun) {
                br.Skip(f.length);
                k += f.run & 0x0F;
                if (k > 63) return kBadCode;
                const int32_t v = Extend(br.Get(f.value), f.value);
                if constexpr (kStore) block[kStoreOrder.v[k]] = v * quant[k];
                last = k;
                ++k;
                continue;
            } else {
                br.Skip(f.length);
                if (f.run == kFastAcEnd) break;
                k += 16;
                continue;
            }
        }
        const uint32_t e = ac[br.Peek(16)];
        if (e == 0) break;  // no code matches: end of block, nothing consumed
        br.Skip(static_cast<int>(e >> 8));
        const int run = static_cast<int>(e >> 4) & 0x0F;
        const int size = static_cast<int>(e) & 0x0F;
        if (size != 0) {
            k += run;
            if (k > 63) return kBadCode;
            const int32_t v = Extend(br.Get(size), size);
            if constexpr (kStore) block[kStoreOrder.v[k]] = v * quant[k];
            last = k;
            ++k;
        } else if (run == 15) {
            k += 16;
        } else {
            break;
        }
    }
    return last;
}

}  // namespace

// Ends the entropy decode at an error found after a block. `status` is the
// block decoder's result; a marker met before a failing code wins over it.
static int FinishWithError(const ByteSource& src, uint64_t consumedBits, int status, uint8_t& errorByte,
                           size_t& consumed) {
    if (status == kMarkerInDcCode || consumedBits > src.dataEnd) {
        errorByte = src.markerByte;
        consumed = src.markerIndex + 1;
        DebugOutput(status == kMarkerInDcCode ? "Error in Get1Bit" : "Error in GetBits");
    } else {
        errorByte = 255;
        consumed = BytesFor(src, consumedBits);
    }
    return static_cast<int>(consumed);
}

int JpegDecoder::DecodeScan(const uint8_t* data, size_t size, int32_t* luma, int32_t* cb, int32_t* cr,
                            int32_t paddedWidth, int32_t paddedHeight, RowDone rowDone, void* context) {
    State& s = *state_;
    PrepareDecoderTables();
    ByteSource src;
    src.data = data;
    src.size = data ? size : 0;
    BitReader br{&src};
    s.predictor[0] = s.predictor[1] = s.predictor[2] = 0;
    s.errorByte = 0;
    s.consumed = 0;
    if (paddedWidth < 16 || paddedHeight < 16 || !luma || !cb || !cr) return 0;

    const int32_t mbColumns = paddedWidth / 16, mbRows = paddedHeight / 16;
    const ptrdiff_t lumaStride = paddedWidth, chromaStride = paddedWidth / 2;
    const HuffmanTable& dcLuma = s.huffman[0][0];
    const HuffmanTable& dcChroma = s.huffman[0][1];
    int32_t* block = s.block;

    for (int32_t my = 0; my < mbRows; ++my) {
        for (int32_t mx = 0; mx < mbColumns; ++mx) {
            for (int b = 0; b < 6; ++b) {
                const bool isLuma = b < 4;
                const int component = isLuma ? 0 : b - 3;
                const int last = DecodeBlock<true>(br, isLuma ? dcLuma : dcChroma, isLuma ? s.acLuma : s.acChroma,
                                                   isLuma ? s.fastLuma : s.fastChroma, s.quant[isLuma ? 0 : 1],
                                                   s.predictor[component], block);
                if (last < 0 || br.PastMarker()) {
                    std::memset(block, 0, sizeof(s.block));
                    return FinishWithError(src, br.Consumed(), last, s.errorByte, s.consumed);
                }
                int32_t* out;
                ptrdiff_t stride;
                if (isLuma) {
                    stride = lumaStride;
                    out = luma + (my * 16 + (b >> 1) * 8) * lumaStride + mx * 16 + (b & 1) * 8;
                } else {
                    stride = chromaStride;
                    out = (b == 4 ? cb : cr) + (my * 8) * chromaStride + mx * 8;
                }
                s.kernels.inverseDct(block, last, out, stride, isLuma);
            }
        }
        if (rowDone) rowDone(context, my);
    }
    s.consumed = BytesFor(src, br.Consumed());
    return 0;
}

void JpegDecoder::ConvertRows(const DecodedFrame& bitmap, const int32_t* luma, const int32_t* cb, const int32_t* cr,
                              int32_t width, int32_t height, int32_t firstRow, int32_t endRow) const {
    const State& s = *state_;
    if (!bitmap.bits || !luma || !cb || !cr) return;
    if (width > bitmap.width) width = bitmap.width;
    if (endRow > height) endRow = height;
    if (endRow > bitmap.height) endRow = bitmap.height;
    if (width <= 0 || firstRow < 0) return;
    const ptrdiff_t lumaStride = (width + 15) & ~15, chromaStride = lumaStride / 2;
    for (int32_t y = firstRow; y < endRow; ++y) {
        const int32_t* yRow = luma + y * lumaStride;
        const int32_t* cbRow = cb + (y / 2) * chromaStride;
        const int32_t* crRow = cr + (y / 2) * chromaStride;
        uint8_t* out = bitmap.Row(y);
        if (forceGrey) {
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t v = RangeLimit(yRow[x]);  // equal bytes: the luma sample itself
                out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = v;
            }
            continue;
        }
        // Pixels from x on, through the tables.
        auto convertTail = [&](const int32_t* lumaRow, uint8_t* pixels, int32_t x) {
            for (; x < width; x += 2) {
                const int cbByte = ChromaByte(cbRow[x / 2]);
                const int crByte = ChromaByte(crRow[x / 2]);
                const int32_t r = s.crToR[crByte] / 2048;
                const int32_t g = (s.cbToG[cbByte] + s.crToG[crByte]) / 2048;
                const int32_t b = s.cbToB[cbByte] / 2048;
                for (int32_t i = x; i < x + 2 && i < width; ++i) {
                    const int32_t v = BoundLuma(lumaRow[i]);
                    pixels[3 * i] = RangeLimit(v + b);
                    pixels[3 * i + 1] = RangeLimit(v + g);
                    pixels[3 * i + 2] = RangeLimit(v + r);
                }
            }
        };
        if (!s.kernels.convertPixels) {
            convertTail(yRow, out, 0);
            continue;
        }
        // Rows y and y + 1 share their chroma row: convert both at once.
        const bool pair = y % 2 == 0 && y + 1 < endRow;
        const int32_t* nextRow = pair ? yRow + lumaStride : nullptr;
        uint8_t* nextOut = pair ? bitmap.Row(y + 1) : nullptr;
        const int32_t x = s.kernels.convertPixels(yRow, nextRow, cbRow, crRow, out, nextOut, width);
        convertTail(yRow, out, x);
        if (pair) {
            convertTail(nextRow, nextOut, x);
            ++y;
        }
    }
}

void JpegDecoder::ConvertPlanesToBitmap(DecodedFrame& bitmap, const int32_t* luma, const int32_t* cb, const int32_t* cr,
                                        int32_t width, int32_t height) const {
    const_cast<JpegDecoder*>(this)->PrepareDecoderTables();
    ConvertRows(bitmap, luma, cb, cr, width, height, 0, height);
}

int JpegDecoder::DecodeFrameToBitmap(const uint8_t* data, size_t size, DecodedFrame& bitmap) {
    State& s = *state_;
    if (!s.luma || !s.cb || !s.cr || s.width <= 0 || s.height <= 0) return kJpegBadHeaders;  // nothing attached
    const int start = ParseFrameHeaders(data, size);
    if (start <= 0) return kJpegBadHeaders;

    // Each macroblock row is converted as soon as it is decoded, while its
    // plane rows are still in the cache; rows after an error convert the
    // planes as they are, like a full conversion after the decode would.
    struct Context {
        JpegDecoder* self;
        const DecodedFrame* bitmap;
        int32_t rowsDone;
    } ctx{this, &bitmap, 0};
    auto rowDone = [](void* c, int32_t mbRow) {
        Context& x = *static_cast<Context*>(c);
        State& st = *x.self->state_;
        x.self->ConvertRows(*x.bitmap, st.luma, st.cb, st.cr, st.width, st.height, mbRow * 16, mbRow * 16 + 16);
        x.rowsDone = mbRow * 16 + 16;
    };
    const size_t entropyStart = static_cast<size_t>(start);
    const int result = DecodeScan(data + entropyStart, size - entropyStart, s.luma, s.cb, s.cr, s.paddedWidth,
                                  s.paddedHeight, rowDone, &ctx);
    ConvertRows(bitmap, s.luma, s.cb, s.cr, s.width, s.height, ctx.rowsDone, s.height);
    if (result != 0) return result;
    if (!checkEoi) return kJpegOk;

    // The end-of-image marker should follow the scan closely.
    const size_t from = entropyStart + s.consumed;
    const size_t to = from + 128 < size ? from + 128 : size;
    size_t firstFf = to, firstD9 = to;
    for (size_t i = from; i < to; ++i) {
        if (data[i] == 0xFF && firstFf == to) firstFf = i;
        if (data[i] == 0xD9) {
            firstD9 = i;
            break;
        }
    }
    if (firstD9 == to) return kJpegNoEoi;
    if (firstD9 < firstFf) return kJpegEoiBeforeFf;
    return kJpegOk;
}

int JpegDecoder::DecodeFrameDCImage(const uint8_t* data, size_t size, int32_t* lumaDc, int32_t* cbDc, int32_t* crDc,
                                    int32_t blocksPerRow, int32_t blockRows) {
    State& s = *state_;
    const int start = ParseFrameHeaders(data, size);
    if (start <= 0) return kJpegBadHeaders;
    PrepareDecoderTables();
    ByteSource src;
    src.data = data + start;
    src.size = size - static_cast<size_t>(start);
    BitReader br{&src};
    s.predictor[0] = s.predictor[1] = s.predictor[2] = 0;
    s.errorByte = 0;
    s.consumed = 0;
    if (!lumaDc || blocksPerRow <= 0 || blockRows <= 0) return kJpegOk;

    const int32_t chromaColumns = (blocksPerRow + 1) / 2;
    const int32_t q0 = s.dcQuant[0], q1 = s.dcQuant[1];
    for (int32_t by = 0; by < blockRows; by += 2) {
        for (int32_t bx = 0; bx < blocksPerRow; bx += 2) {
            for (int b = 0; b < 4; ++b) {
                const int last =
                    DecodeBlock<false>(br, s.huffman[0][0], s.acLuma, s.fastLuma, nullptr, s.predictor[0], nullptr);
                if (last < 0 || br.PastMarker()) {
                    FinishWithError(src, br.Consumed(), last, s.errorByte, s.consumed);
                    return kJpegOk;
                }
                // Blocks of a macroblock that hangs over an odd grid are decoded but not kept.
                const int32_t x = bx + (b & 1), y = by + (b >> 1);
                if (x < blocksPerRow && y < blockRows) {
                    lumaDc[y * blocksPerRow + x] = ClampToByte(static_cast<int64_t>(q0) * s.predictor[0] / 8 + 128);
                }
            }
            for (int c = 1; c <= 2; ++c) {
                const int last =
                    DecodeBlock<false>(br, s.huffman[0][1], s.acChroma, s.fastChroma, nullptr, s.predictor[c], nullptr);
                if (last < 0 || br.PastMarker()) {
                    FinishWithError(src, br.Consumed(), last, s.errorByte, s.consumed);
                    return kJpegOk;
                }
                int32_t* out = c == 1 ? cbDc : crDc;
                if (out) {
                    out[(by / 2) * chromaColumns + bx / 2] =
                        static_cast<int32_t>(static_cast<int64_t>(q1) * s.predictor[c] / 8);
                }
            }
        }
    }
    return kJpegOk;
}

void JpegDecoder::ConvertDCImageToPreview(uint8_t* preview, const int32_t* lumaDc, const int32_t* cbDc,
                                          const int32_t* crDc, int32_t blocksPerRow, int32_t blockRows,
                                          ptrdiff_t previewStride) const {
    const State& s = *state_;
    const_cast<JpegDecoder*>(this)->PrepareDecoderTables();
    if (!preview || !lumaDc || blocksPerRow <= 0 || blockRows <= 0) return;
    const int32_t chromaColumns = (blocksPerRow + 1) / 2;
    for (int32_t by = 0; by < blockRows; ++by) {
        uint8_t* out = preview + by * previewStride;
        for (int32_t bx = 0; bx < blocksPerRow; ++bx) {
            const int32_t y = BoundLuma(lumaDc[by * blocksPerRow + bx]);
            int32_t r = 0, g = 0, b = 0;
            if (!forceGrey) {
                const size_t ci = static_cast<size_t>((by / 2) * chromaColumns + bx / 2);
                const int32_t cbv = cbDc ? cbDc[ci] : 0, crv = crDc ? crDc[ci] : 0;
                const int cbByte = ChromaByte(cbv);
                const int crByte = ChromaByte(crv);
                r = s.crToR[crByte] / 2048;
                g = (s.cbToG[cbByte] + s.crToG[crByte]) / 2048;
                b = s.cbToB[cbByte] / 2048;
            }
            out[3 * bx] = RangeLimit(y + b);
            out[3 * bx + 1] = RangeLimit(y + g);
            out[3 * bx + 2] = RangeLimit(y + r);
        }
    }
}

}  // namespace ardeno
