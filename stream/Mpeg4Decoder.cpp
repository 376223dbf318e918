/*
 * Decodes an MPEG-4 visual stream of I- and P-VOPs into planar YUV pictures and converts the
 * current one into a bitmap. ParseStreamHeaders (or SetLayerForTesting) reads the layer size and
 * calls AllocatePlanes; a VOP decode without those planes is refused. DecodeVop or
 * DecodeVopFromBuffer wraps the source in a BitReader, and DecodeVopWith parses the VOP header,
 * flips State::current and runs VopDecoder over every macroblock. Two plane sets alternate: the
 * flipped-to set receives the new picture and the other serves as the P-VOP reference.
 * ConvertToBitmap reads the current set, deblocking a separate display copy when asked.
 */
#include "stream/Mpeg4Decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "imaging/Deblock.h"
#include "imaging/RangeLimit.h"
#include "platform/File.h"
#include "stream/Mpeg4BitReader.h"
#include "stream/Mpeg4Idct.h"
#include "stream/Mpeg4Picture.h"
#include "stream/Mpeg4Vlc.h"
#include "stream/RawStream.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ardeno {

namespace {

using namespace mpeg4;

// The DC predictor store holds 80 macroblock columns (1280 pixels).
constexpr int kMaxMacroblockColumns = 80;
// Value given to every DC predictor slot with no decoded neighbour: all slots at the start of each
// VOP, the left slots at the start of each row, and every slot a skipped or inter macroblock
// passes on.
constexpr int32_t kDcDefault = 1024;
// Marks an mvX/mvY slot that Predictor must leave out of the median; Run fills the whole line with
// it at the start of each P-VOP.
constexpr int32_t kVectorUnavailable = INT32_MIN;
// Indexed by the VOP's 3-bit DC threshold code: intra DC goes through the DC size code while the
// running quantiser is below the entry. Code 0 always uses it and code 7 never does (the code <= 6
// test); e.g. code 3 with quant 16 uses it, since 16 < 17.
constexpr int32_t kDcThreshold[8] = {0, 13, 15, 17, 19, 21, 23, 999};
// Quantiser change for each value of the 2-bit dquant field; e.g. bits 10 (value 2) raise the
// running quantiser by 1.
constexpr int32_t kDquant[4] = {-1, -2, 1, 2};

// The three values of the 2-bit VOP coding type that have a meaning here; value 3 is refused in
// DecodeVopWith.
enum : int { kVopI = 0, kVopP = 1, kVopB = 2 };

// The most one block's coefficients can take: 64 codes of at most 30 bits,
// plus the bytes the bit cache reads ahead.
constexpr ptrdiff_t kBlockBytes = 64 * 30 / 8 + 16;

// Per scan index: the raster position (bits 0-7), its row hint bit (8-15)
// and its AC row hint bit (16-23), in one word.
constexpr std::array<uint32_t, 64> BuildScan() {
    std::array<uint32_t, 64> scan{};
    for (int k = 0; k < 64; ++k) {
        uint32_t i = kZigZag[k];
        // e.g. raster position 10 (row 1, column 2) gives 10 | 0x2 << 8 | 0x2 << 16; a position in
        // column 0 sets no AC row bit.
        scan[k] = i | (1u << (i >> 3)) << 8 | ((i & 7) != 0 ? 1u << (i >> 3) : 0u) << 16;
    }
    return scan;
}

// Built at compile time so the fast coefficient loop gets position and both hints from one load;
// the slow loop computes the same three values inline.
constexpr std::array<uint32_t, 64> kScan = BuildScan();

// Transform input: F x 8, wrapped to 16 bits.
inline int16_t IdctInput(int32_t f) {
    // The product is formed in unsigned arithmetic, so no signed overflow occurs; e.g. f = 4096
    // gives 32768, which the 16-bit cast wraps to -32768.
    return static_cast<int16_t>(static_cast<uint32_t>(f) * 8u);
}

inline int32_t Median(int32_t a, int32_t b, int32_t c) {
    // The middle of three values; e.g. (3, 9, 5): min(3, 9) = 3, max(3, 9) = 9, min(9, 5) = 5, and
    // max(3, 5) = 5.
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

inline int32_t AbsDiff(int32_t a, int32_t b) {
    // Taken in 64 bits and capped at INT32_MAX, so a pair such as INT32_MIN and 1 cannot overflow.
    int64_t d = static_cast<int64_t>(a) - b;
    return static_cast<int32_t>(std::min<int64_t>(d < 0 ? -d : d, INT32_MAX));
}

}  // namespace

// Everything that outlives one VOP: layer sizes, VOP header fields, both plane sets, the predictor
// stores and the scratch blocks of the macroblock being decoded.
struct Mpeg4Decoder::State {
    // The transforms and vector code, chosen once per decoder.
    IdctKernels idct{};
    // Chooses the SSE2 half-sample chroma averages when the selected transforms are SSE2 or
    // better.
    bool sse2 = false;

    // Layer (VOL).
    uint16_t timeIncrementResolution = 0;
    // Bits of the VOP time increment, from the bit width of the resolution; e.g. 15 needs 4 bits,
    // 16 needs 5, and 0 needs none.
    int32_t timeIncrementBits = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t mbCols = 0;
    int32_t mbRows = 0;
    bool obmcDisabled = false;

    // VOP.
    int32_t codingType = 0;
    bool vopCoded = false;
    int32_t dcThresholdCode = 0;
    int32_t vopQuant = 0;
    // Reset to vopQuant at each VOP and moved by every dquant; both the quant tables and the
    // deblocking strength follow it.
    int32_t quant = 0;  // running quantiser
    int32_t fcode = 0;
    // f_code minus one: the number of residual bits after each nonzero motion code.
    int32_t rsize = 0;
    int32_t timeIncrement = 0;
    // Bits read in modulo_time_base, the terminating 0 included; e.g. "110" gives 3.
    int32_t moduloBits = 0;

    // Pictures A and B (current and reference) and the display copy.
    std::unique_ptr<uint8_t[]> buffers[9];  // one per plane
    // Two entries per macroblock plus two spare, zeroed at the start of each VOP; LastVector reads
    // them back.
    std::unique_ptr<int32_t[]> vectors;     // x, y per macroblock
    uint8_t* planes[2][3] = {};
    uint8_t* display[3] = {};
    int32_t chromaWidth = 0;
    int32_t chromaHeight = 0;
    // Index of the plane set holding the newest picture; the other set is the reference of the
    // next P-VOP.
    int current = 0;
    // Set once a coded VOP starts decoding; until then ConvertToBitmap does nothing and the
    // Picture accessors return null.
    bool havePicture = false;

    // Tables computed for one quantiser; AllocatePlanes sets their quant to -1 so the first VOP
    // recomputes them.
    QuantTables quantTables;

    // Predictor stores.
    int32_t lumaTop[2 * kMaxMacroblockColumns + 2] = {};
    int32_t cbTop[kMaxMacroblockColumns + 1] = {};
    int32_t crTop[kMaxMacroblockColumns + 1] = {};
    int32_t leftLuma[2] = {};
    int32_t leftCb = 0;
    int32_t leftCr = 0;
    // One line per component: slots left of the current column hold this row's vectors, the rest
    // still hold the row above, so left, above and above-right come from a single array.
    int32_t mvX[kMaxMacroblockColumns] = {};
    int32_t mvY[kMaxMacroblockColumns] = {};

    // An inter block without levels (mismatch control sets F[63] = 1), and
    // whether its residual is zero.
    alignas(16) int16_t zeroCoef[64] = {};
    bool zeroResidualIsZero = false;
    // The six blocks of the macroblock being decoded, with their row hints.
    alignas(16) int16_t coef[6][64] = {};
    // Bit r is set when row r of the block holds any coefficient (nzRows) or any coefficient
    // outside column 0 (acRows); the transforms use them to skip work.
    unsigned nzRows[6] = {};
    unsigned acRows[6] = {};
    // Both areas use the layout 256 luma samples at stride 16, then 64 Cb and 64 Cr at stride 8.
    alignas(16) uint8_t pred[384] = {};
    alignas(16) uint8_t out[384] = {};

    // Drops every buffer and every pointer into them, so no plane pointer outlives its storage.
    void FreePlanes() {
        for (auto& buffer : buffers) buffer.reset();
        vectors.reset();
        for (auto& set : planes) set[0] = set[1] = set[2] = nullptr;
        display[0] = display[1] = display[2] = nullptr;
        havePicture = false;
    }
};

Mpeg4Decoder::Mpeg4Decoder(SimdLevel simd) : state_(std::make_unique<State>()) {
    // SelectIdct decides the kernels from the requested level; sse2 and zeroResidualIsZero follow
    // whatever it chose.
    state_->idct = SelectIdct(simd);
    state_->sse2 = state_->idct.level >= SimdLevel::kSse2;
    state_->zeroCoef[63] = 8;  // F[63] = 1
    int16_t residual[64];
    state_->idct.inverseDct(state_->zeroCoef, residual);
    state_->zeroResidualIsZero =
        std::all_of(std::begin(residual), std::end(residual), [](int16_t v) { return v == 0; });
}

Mpeg4Decoder::~Mpeg4Decoder() = default;

// --- Planes -------------------------------------------------------------------

namespace {

bool AllocatePlanes(Mpeg4Decoder::State& st);

}  // namespace

// --- Headers --------------------------------------------------------------------

bool Mpeg4Decoder::ParseStreamHeaders(RawStream& stream) {
    State& st = *state_;
    uint32_t v = 0;
    // Accepts the next start code only when NextStartCode reports a value in [first, last], then
    // reads the 32 bits of the code word itself.
    auto header = [&stream](int64_t first, int64_t last) {
        int64_t code = stream.NextStartCode();
        if (code < first || code > last) return false;
        uint32_t bits;
        return stream.ReadBits(32, bits);
    };
    auto field = [&stream, &v](int n) { return stream.ReadBits(n, v); };
    auto fieldTo = [&stream](int n, uint32_t& out) { return stream.ReadBits(n, out); };
    // Reads n bits into v and requires exactly the given value.
    auto must = [&](int n, uint32_t value) { return field(n) && v == value; };

    if (!header(0x1B0, 0x1B0)) return false;
    // Only two values of the byte after the sequence start code are accepted.
    if (!field(8) || (v != 0x01 && v != 0xF0)) return false;

    DebugOutput("Visual Object Start Code ");
    if (!header(0x1B5, 0x1B5)) return false;
    // Visual object: no identifier, type 1, and no video signal type.
    if (!must(1, 0) || !must(4, 1) || !must(1, 0)) return false;

    // A video object start code, with no payload read.
    if (!header(0x100, 0x11F)) return false;

    if (!header(0x120, 0x12F)) return false;
    if (!field(1)) return false;  // random_accessible_vol
    // Only two values of the object type byte are accepted.
    if (!field(8) || (v != 0x01 && v != 0x11)) return false;
    uint32_t isObjectLayerIdentifier = 0;
    if (!fieldTo(1, isObjectLayerIdentifier)) return false;
    // verid, priority: the version-1 layout follows anyway
    if (isObjectLayerIdentifier == 1 && (!field(4) || !field(3))) return false;
    if (!must(4, 1)) return false;  // square pixels
    uint32_t volControlParameters = 0;
    if (!fieldTo(1, volControlParameters)) return false;
    if (volControlParameters == 1) {
        uint32_t vbvParameters = 0;
        if (!field(2) || !field(1) || !fieldTo(1, vbvParameters)) return false;  // chroma format, low delay
        if (vbvParameters == 1) {
            // Widths of the VBV fields and their markers, read and discarded.
            static constexpr int kVbvFields[] = {15, 1, 15, 1, 15, 1, 3, 11, 1, 15, 1};
            for (int n : kVbvFields)
                if (!field(n)) return false;
        }
    }
    // Rectangular shape (0), then a marker bit.
    if (!must(2, 0) || !must(1, 1)) return false;
    if (!field(16)) return false;
    uint16_t resolution = static_cast<uint16_t>(v);
    if (!field(1)) return false;  // marker bit, any value
    // fixed_vop_rate must be 0, then a marker; width and height follow as 13-bit fields, each
    // closed by a marker.
    if (!must(1, 0) || !must(1, 1)) return false;
    if (!field(13)) return false;
    int32_t width = static_cast<int32_t>(v);
    if (!must(1, 1) || !field(13)) return false;
    int32_t height = static_cast<int32_t>(v);
    if (!must(1, 1)) return false;
    // Progressive pictures only.
    if (!must(1, 0)) return false;  // interlaced
    if (!field(1)) return false;
    bool obmcDisabled = v != 0;
    if (!must(1, 0) || !must(1, 0) || !must(1, 0)) return false;  // sprite, not_8_bit, quant_type
    // Complexity estimation disabled and resync markers disabled must both be 1.
    if (!must(1, 1) || !must(1, 1)) return false;                 // complexity estimation, resync markers disabled
    if (!must(1, 0) || !must(1, 0)) return false;                 // data_partitioned, scalability

    st.timeIncrementResolution = resolution;
    // e.g. a resolution of 30 gives 5 time increment bits.
    st.timeIncrementBits = std::bit_width(static_cast<uint32_t>(resolution));
    st.width = width;
    st.height = height;
    // Rounded up: a width of 176 gives 11 columns and 180 gives 12.
    st.mbCols = (width + 15) / 16;
    st.mbRows = (height + 15) / 16;
    st.obmcDisabled = obmcDisabled;
    // Byte-aligns so the next start code search begins on a byte boundary.
    stream.ByteAlign();
    // On a failed allocation vectors stays empty, and DecodeVopWith then refuses every VOP.
    AllocatePlanes(st);
    return true;
}

bool Mpeg4Decoder::ParseGroupOfVopHeader(RawStream& stream) {
    uint32_t v;
    // Consumes the start code word and the 20 bits after it without checking their values.
    return stream.ReadBits(32, v) && stream.ReadBits(18, v) && stream.ReadBits(1, v) && stream.ReadBits(1, v);
}

bool Mpeg4Decoder::SetLayerForTesting(int32_t width, int32_t height, uint16_t timeIncrementResolution) {
    // Same bounds as the 13-bit width and height fields of the layer header.
    if (width < 0 || height < 0 || width > 8191 || height > 8191) return false;
    State& st = *state_;
    st.timeIncrementResolution = timeIncrementResolution;
    st.timeIncrementBits = std::bit_width(static_cast<uint32_t>(timeIncrementResolution));
    st.width = width;
    st.height = height;
    st.mbCols = (width + 15) / 16;
    st.mbRows = (height + 15) / 16;
    return AllocatePlanes(st);
}

namespace {

bool AllocatePlanes(Mpeg4Decoder::State& st) {
    // Freed first, so a size change never leaves pointers into the old buffers, and quant -1
    // forces new quant tables.
    st.FreePlanes();
    st.current = 0;
    st.quantTables.quant = -1;
    st.chromaWidth = st.width / 2;
    // Half sizes, truncated; e.g. width 177 gives chroma width 88.
    st.chromaHeight = st.height / 2;
    // Wider pictures are refused at their first VOP; their planes are never needed.
    if (st.mbCols > kMaxMacroblockColumns) return false;
    size_t luma = static_cast<size_t>(st.width) * st.height;
    size_t chroma = static_cast<size_t>(st.chromaWidth) * st.chromaHeight;
    size_t macroblocks = static_cast<size_t>(st.mbCols) * st.mbRows;
    // Zero-initialised; e.g. 11 x 9 macroblocks take 2 x 99 + 2 = 200 ints.
    st.vectors.reset(new (std::nothrow) int32_t[2 * macroblocks + 2]());
    bool ok = st.vectors != nullptr;
    for (int i = 0; i < 9 && ok; ++i) {
        // Buffers 0, 3 and 6 are luma. A size of at least 1 keeps a zero-area picture's buffers
        // non-null.
        size_t size = std::max<size_t>(i % 3 == 0 ? luma : chroma, 1);
        st.buffers[i].reset(new (std::nothrow) uint8_t[size]());
        ok = st.buffers[i] != nullptr;
    }
    // Any failure frees everything allocated so far, so a half-built set never remains.
    if (!ok) {
        st.FreePlanes();
        return false;
    }
    for (int s = 0; s < 2; ++s)
        for (int p = 0; p < 3; ++p) st.planes[s][p] = st.buffers[3 * s + p].get();
    for (int p = 0; p < 3; ++p) st.display[p] = st.buffers[6 + p].get();
    return true;
}

}  // namespace

// --- VOP --------------------------------------------------------------------------

bool Mpeg4Decoder::DecodeVop(RawStream& stream, int32_t* quantOut) {
    // When the next start code is not a VOP, nothing is decoded but the caller still gets the
    // running quantiser.
    if (stream.NextStartCode() != 0x1B6) {
        if (quantOut != nullptr) *quantOut = state_->quant;
        return false;
    }
    // The reader starts at the stream's cursor and bit mask; Store afterwards hands back the
    // position reached, even on failure.
    BitReader reader(stream);
    bool ok = DecodeVopWith(reader, quantOut);
    reader.Store();
    return ok;
}

bool Mpeg4Decoder::DecodeVopFromBuffer(const uint8_t* data, size_t size, int32_t* quantOut) {
    // Without a stream, the buffer's end acts as the end of the file; no position is handed back.
    BitReader reader(data, size);
    return DecodeVopWith(reader, quantOut);
}

namespace {

// The macroblock layer of one coded I- or P-VOP and its reconstruction.
class VopDecoder {
public:
    VopDecoder(Mpeg4Decoder::State& st, Mpeg4BitReader& r, bool forceMonochrome)
        : st_(st), r_(r), mono_(forceMonochrome), isP_(st.codingType == kVopP) {
        // DecodeVopWith has already flipped current, so cur_ is the set being written and ref_ the
        // previous picture.
        cur_ = st.planes[st.current];
        ref_ = st.planes[st.current ^ 1];
    }

    bool Run() {
        // All DC predictors start at the default for each VOP, including the extra slots past the
        // last column.
        for (int32_t i = 0; i < 2 * st_.mbCols + 2; ++i) st_.lumaTop[i] = kDcDefault;
        for (int32_t i = 0; i < st_.mbCols + 1; ++i) st_.cbTop[i] = st_.crTop[i] = kDcDefault;
        if (isP_)
            for (int32_t i = 0; i < st_.mbCols; ++i) st_.mvX[i] = st_.mvY[i] = kVectorUnavailable;
        // Zeroed first, so macroblocks never reached after a failure report vector 0.
        std::fill_n(st_.vectors.get(), 2 * static_cast<size_t>(st_.mbCols) * st_.mbRows, 0);
        for (int32_t row = 0; row < st_.mbRows; ++row) {
            // The left predictors restart at each row; the column loop reads them before any
            // macroblock of the row writes them.
            st_.leftLuma[0] = st_.leftLuma[1] = kDcDefault;
            st_.leftCb = st_.leftCr = kDcDefault;
            for (int32_t col = 0; col < st_.mbCols; ++col)
                if (!Macroblock(col, row)) return false;
        }
        return true;
    }

private:
    bool Macroblock(int32_t col, int32_t row) {
        uint32_t v;
        int32_t dc[6] = {kDcDefault, kDcDefault, kDcDefault, kDcDefault, kDcDefault, kDcDefault};
        if (isP_) {
            if (!r_.Bit(v)) return false;
            // not_coded: copy from the reference at vector 0, and pass default DC values to the
            // neighbours.
            if (v == 1) {
                st_.mvX[col] = st_.mvY[col] = 0;
                UpdateDcStore(col, dc);
                CopyNotCoded(col, row);
                return true;
            }
        }
        int type = 0;
        int cbpc = 0;
        // Stuffing codes carry no macroblock and are read past until a real code arrives.
        for (;;) {
            uint16_t entry;
            if (!r_.Vlc(isP_ ? kMcbpcInterLookup.data() : kMcbpcIntraLookup.data(), kMcbpcMaxLength, entry))
                return false;
            int symbol = entry >> 4;
            if (isP_) {
                if (symbol == kMcbpcStuffingInter) continue;
                // Inter: type in the low 3 bits, chroma pattern above them.
                type = symbol & 7;
                cbpc = symbol >> 3;
            } else {
                if (symbol == kMcbpcStuffingIntra) continue;
                // Intra: low bits 01 select type 4 (intra with dquant), all else type 3; e.g.
                // symbol 5 gives type 4 and chroma pattern 1.
                type = (symbol & 3) == 1 ? 3 : 4;
                cbpc = symbol >> 2;
            }
            break;
        }
        // Four-vector macroblocks have no decoding path: the picture is refused.
        if (type == 2) return false;
        bool intra = type >= 3;
        if (intra && !r_.Bit(v)) return false;  // ac_pred_flag: AC prediction is not performed
        uint16_t entry;
        if (!r_.Vlc(kCbpyLookup.data(), kCbpyMaxLength, entry)) return false;
        // The table holds intra patterns; inter inverts them, e.g. symbol 15 becomes 0, so no luma
        // block is coded.
        int cbpy = intra ? entry >> 4 : 15 - (entry >> 4);
        // Types 1 and 4 carry a dquant; e.g. quant 10 and bits 11 give 12.
        if (type == 1 || type == 4) {
            if (!r_.Read(2, v)) return false;
            st_.quant += kDquant[v];
            // Weights and DC scalers follow the running quantiser, as the
            // encoder that sent the dquant meant them to.
            if (st_.quantTables.quant != st_.quant) ComputeQuantTables(st_.quant, st_.quantTables);
        }
        int32_t mx = 0, my = 0;
        if (isP_) {
            // Intra macroblocks in a P-VOP read no vector and leave 0 in the predictor line.
            if (!intra && !Vector(col, mx, my)) return false;
            st_.mvX[col] = mx;
            st_.mvY[col] = my;
        }
        int32_t* vector = st_.vectors.get() + 2 * (static_cast<size_t>(row) * st_.mbCols + col);
        vector[0] = mx;
        vector[1] = my;

        int code = st_.dcThresholdCode;
        // Chooses the separate DC size code for intra blocks from the threshold code and the
        // running quantiser; otherwise DC arrives as the first coefficient code.
        bool dcVlc = intra && (code == 0 || (code <= 6 && st_.quant < kDcThreshold[code]));
        // All six blocks are read before anything is written: a macroblock
        // that fails leaves the picture as it was.
        bool coded[6];
        for (int b = 0; b < 6; ++b) {
            // cbpy bit 3 is block 0 through bit 0 for block 3; cbpc bit 1 is Cb (block 4) and bit
            // 0 Cr (block 5).
            coded[b] = b < 4 ? ((cbpy >> (3 - b)) & 1) != 0 : ((cbpc >> (5 - b)) & 1) != 0;
            // Intra blocks are always parsed, since each carries at least a DC; uncoded inter
            // blocks keep stale coefficients that InterBlock never reads.
            if ((intra || coded[b]) && !Block(b, intra, dcVlc, coded[b], col, dc)) return false;
        }
        UpdateDcStore(col, dc);
        Reconstruct(col, row, intra, mx, my, coded);
        return true;
    }

    // --- Coefficients ---

    bool Tcoef(bool intra, int& last, int& run, int32_t& level) {
        const uint16_t* lut = intra ? kIntraTcoefLookup.data() : kInterTcoefLookup.data();
        const TcoefLimits& limits = intra ? kIntraTcoefLimits : kInterTcoefLimits;
        uint16_t e;
        uint32_t v;
        if (r_.Fast()) {
            uint32_t bits = r_.Show32();
            // The top 12 bits index the table; each entry packs length (bits 0-3), level (4-8),
            // run (9-14) and last (15), as Unpack reads them.
            e = lut[bits >> 20];
            int length = e & 15;
            if (length != 0 && e != kTcoefEscapeEntry) {
                Unpack(e, last, run, level);
                // The sign bit follows the code; a length of 3 makes it the fourth bit.
                if ((bits << length) & 0x80000000u) level = -level;
                r_.Skip(length + 1);
                return true;
            }
            if (length == 0) {
                // Not a table code: the ESCAPE read that follows fails.
                r_.Skip(kTcoefEscapeLength);
                return false;
            }
            bits <<= kTcoefEscapeLength;
            // After ESCAPE: a 0 bit is the level escape (1 extra bit), 10 the run escape (2 bits),
            // and 11 the fixed-length form.
            if ((bits & 0x80000000u) == 0 || (bits & 0x40000000u) == 0) {
                // Level or run escape: one more table code with its sign.
                int shift = (bits & 0x80000000u) == 0 ? 1 : 2;
                bits <<= shift;
                e = lut[bits >> 20];
                int length2 = e & 15;
                if (length2 == 0 || e == kTcoefEscapeEntry) {
                    // A bad second code consumes the escape, the mode bits and the table length,
                    // as the slow path does.
                    r_.Skip(kTcoefEscapeLength + shift + (length2 == 0 ? kTcoefMaxLength : length2));
                    return false;
                }
                Unpack(e, last, run, level);
                bool negative = ((bits << length2) & 0x80000000u) != 0;
                r_.Skip(kTcoefEscapeLength + shift + length2 + 1);
                return Extend(limits, shift == 1, negative, last, run, level);
            }
            // Fixed length: last, run, marker, 12-bit level, marker.
            bits <<= 2;
            last = static_cast<int>(bits >> 31);
            run = static_cast<int>((bits >> 25) & 63);
            bool marker1 = ((bits >> 24) & 1) != 0;
            int32_t raw = static_cast<int32_t>((bits >> 12) & 0xFFF);
            bool marker2 = ((bits >> 11) & 1) != 0;
            if (!marker1) {
                // With the first marker wrong, only the bits up to that marker are consumed.
                r_.Skip(kTcoefEscapeLength + 2 + 8);
                return false;
            }
            r_.Skip(kTcoefEscapeLength + 2 + 21);
            // Two's complement in 12 bits: raw 4095 gives -1 and 2048 gives -2048.
            level = raw >= 2048 ? raw - 4096 : raw;
            return marker2;
        }
        // Near the end of the window: the same steps through the exact reads.
        // A code the table does not hold is given back; the ESCAPE read that follows fails.
        if (!r_.Vlc(lut, kTcoefMaxLength, e, kTcoefEscapeLength)) return false;
        if (e != kTcoefEscapeEntry) {
            Unpack(e, last, run, level);
            if (!r_.Bit(v)) return false;
            if (v) level = -level;
            return true;
        }
        if (!r_.Bit(v)) return false;
        bool levelEscape = v == 0;
        if (!levelEscape) {
            if (!r_.Bit(v)) return false;
            if (v == 1) {
                uint32_t l, rn, lv;
                if (!r_.Bit(l) || !r_.Read(6, rn) || !r_.Bit(v) || v != 1) return false;
                if (!r_.Read(12, lv)) return false;
                last = static_cast<int>(l);
                run = static_cast<int>(rn);
                level = lv >= 2048 ? static_cast<int32_t>(lv) - 4096 : static_cast<int32_t>(lv);
                return r_.Bit(v) && v == 1;
            }
        }
        // The code after a level or run escape may not be ESCAPE again.
        if (!r_.Vlc(lut, kTcoefMaxLength, e) || e == kTcoefEscapeEntry) return false;
        Unpack(e, last, run, level);
        if (!r_.Bit(v)) return false;
        return Extend(limits, levelEscape, v != 0, last, run, level);
    }

    static void Unpack(uint16_t e, int& last, int& run, int32_t& level) {
        last = e >> 15;
        run = (e >> 9) & 63;
        level = (e >> 4) & 31;
    }

    // Escapes 1 and 2: LMAX added to the level, or RMAX + 1 to the run.
    static bool Extend(const TcoefLimits& limits, bool levelEscape, bool negative, int last, int& run, int32_t& level) {
        // Level escape: e.g. level 3 at a run whose LMAX is 12 becomes 15. A zero table entry
        // marks a pair with no escape form and fails.
        if (levelEscape) {
            int lmax = limits.maxLevel[last][run];
            if (lmax == 0) return false;
            level += lmax;
        } else {
            // Run escape: the table entry is added as is; e.g. run 2 with entry 5 gives run 7.
            int rmax = limits.maxRun[last][level];
            if (rmax == 0) return false;
            run += rmax;  // stored as RMAX + 1
        }
        if (negative) level = -level;
        return true;
    }

    bool Block(int b, bool intra, bool dcVlc, bool coded, int32_t col, int32_t dc[6]) {
        int16_t* x = st_.coef[b];
        std::memset(x, 0, sizeof(st_.coef[b]));
        unsigned nz = 0, ac = 0;
        const int32_t* weight = intra ? st_.quantTables.intraWeight : st_.quantTables.interWeight;
        // Sum of every dequantised coefficient in unsigned arithmetic: it may wrap, and only its
        // parity is used.
        uint32_t sum = 0;
        // F[63] as dequantised, so mismatch control can toggle its lowest bit.
        int32_t f63 = 0;
        int32_t level0 = 0;
        int pos = 0;
        if (dcVlc) {
            uint16_t e;
            if (!r_.Vlc(b < 4 ? kDcSizeLumaLookup.data() : kDcSizeChromaLookup.data(), kDcSizeMaxLength, e))
                return false;
            int size = e >> 4;
            if (size > 9) return false;
            if (size > 0) {
                uint32_t v;
                if (!r_.Read(size, v)) return false;
                int32_t value = static_cast<int32_t>(v);
                // Differential DC: a value below half the range is negative; e.g. size 3, value 2
                // gives 2 - 7 = -5, value 5 stays 5.
                level0 = value < (1 << (size - 1)) ? value - ((1 << size) - 1) : value;
                // Sizes above 8 are followed by a marker bit that must be 1.
                if (size > 8 && (!r_.Bit(v) || v != 1)) return false;
            }
            // The AC run then starts at scan position 1, past the DC.
            pos = 1;
        }
        // The cache may read ahead without bounds checks only while kBlockBytes remain, enough for
        // a whole block's codes.
        if (coded && r_.Ahead(kBlockBytes)) {
            // Far from the end: the codes through a register cache; the
            // escapes and any failure through the exact reads.
            Mpeg4BitCache c(r_);
            const uint16_t* lut = intra ? kIntraTcoefLookup.data() : kInterTcoefLookup.data();
            int last = 0;
            do {
                int run;
                int32_t level;
                c.Refill();
                const uint32_t bits = c.Show32();
                const uint16_t e = lut[bits >> 20];
                // ESCAPE and non-codes have level 0 in the table, so a nonzero level field marks a
                // plain code.
                if ((e & 0x1F0u) != 0) {
                    // A table code (its level is never 0), then its sign bit.
                    const int length = e & 15;
                    last = e >> 15;
                    run = (e >> 9) & 63;
                    const int32_t negative = -static_cast<int32_t>(((bits << length) >> 31) & 1u);
                    // Branch-free sign: negative is 0 or -1, and (level ^ -1) + 1 = -level; e.g. 5
                    // gives -6 + 1 = -5.
                    level = ((static_cast<int32_t>(e >> 4) & 31) ^ negative) - negative;
                    c.Skip(length + 1);
                } else {
                    // ESCAPE, or no code at all.
                    c.Store(r_);
                    if (!Tcoef(intra, last, run, level)) return false;
                    c.Load(r_);
                }
                pos += run;
                // A run past position 63 fails; the position is stored first so the reader stays
                // consistent.
                if (pos > 63) {
                    c.Store(r_);
                    return false;
                }
                // Without the DC size code, the intra block's first coefficient at position 0 is
                // its DC level.
                if (intra && pos == 0) {
                    level0 = level;
                } else {
                    const uint32_t sp = kScan[pos];
                    const uint32_t i = sp & 0xFF;
                    int32_t f = intra ? DequantIntra(level, weight[i]) : DequantInter(level, weight[i]);
                    x[i] = IdctInput(f);
                    nz |= (sp >> 8) & 0xFF;
                    ac |= sp >> 16;
                    sum += static_cast<uint32_t>(f);
                    if (i == 63) f63 = f;
                }
                ++pos;
            } while (last == 0);
            c.Store(r_);
        } else if (coded) {
            int last = 0;
            do {
                int run;
                int32_t level;
                if (!Tcoef(intra, last, run, level)) return false;
                pos += run;
                if (pos > 63) return false;
                if (intra && pos == 0) {
                    level0 = level;
                } else {
                    int i = kZigZag[pos];
                    int32_t f = intra ? DequantIntra(level, weight[i]) : DequantInter(level, weight[i]);
                    x[i] = IdctInput(f);
                    nz |= 1u << (i >> 3);
                    ac |= ((i & 7) != 0 ? 1u : 0u) << (i >> 3);
                    sum += static_cast<uint32_t>(f);
                    if (i == 63) f63 = f;
                }
                ++pos;
            } while (last == 0);
        }
        // DC prediction from the left (a), above-left (bb) and above (c) values, the above-left
        // being the pivot of the gradient test.
        if (intra) {
            int32_t a, bb, c;
            switch (b) {
                case 0:
                    a = st_.leftLuma[0], bb = st_.lumaTop[2 * col], c = st_.lumaTop[2 * col + 1];
                    break;
                case 1:
                    a = dc[0], bb = st_.lumaTop[2 * col + 1], c = st_.lumaTop[2 * col + 2];
                    break;
                case 2:
                    a = st_.leftLuma[1], bb = st_.leftLuma[0], c = dc[0];
                    break;
                case 3:
                    a = dc[2], bb = dc[0], c = dc[1];
                    break;
                case 4:
                    a = st_.leftCb, bb = st_.cbTop[col], c = st_.cbTop[col + 1];
                    break;
                default:
                    a = st_.leftCr, bb = st_.crTop[col], c = st_.crTop[col + 1];
                    break;
            }
            int32_t scaler = b < 4 ? st_.quantTables.lumaDcScaler : st_.quantTables.chromaDcScaler;
            // e.g. a = 1024, bb = 1024, c = 800: |a - bb| = 0 < |bb - c| = 224, so the above value
            // predicts.
            int32_t predictor = AbsDiff(a, bb) < AbsDiff(bb, c) ? c : a;
            // The predictor is rescaled to a level with rounding; e.g. 800 with scaler 8 adds (800
            // + 4) / 8 = 100.
            level0 += static_cast<int32_t>((static_cast<int64_t>(predictor) + scaler / 2) / scaler);
            // Multiplied in unsigned arithmetic, so an out-of-range level wraps instead of
            // overflowing; dc[b] keeps it for neighbours.
            int32_t f0 = static_cast<int32_t>(static_cast<uint32_t>(level0) * static_cast<uint32_t>(scaler));
            dc[b] = f0;
            x[0] = IdctInput(f0);
            nz |= 1u;
            sum += static_cast<uint32_t>(f0);
        }
        // Mismatch control.
        if ((sum & 1) == 0) {
            x[63] = IdctInput(f63 ^ 1);
            nz |= 0x80u;
            ac |= 0x80u;
        }
        st_.nzRows[b] = nz;
        st_.acRows[b] = ac;
        return true;
    }

    void UpdateDcStore(int32_t col, const int32_t dc[6]) {
        // Stores trail by one macroblock: lumaTop[2col + 2] stays the previous row's value until
        // macroblock col + 1 has read it as its above-left, and only its own update then writes
        // this macroblock's dc[3] there.
        st_.lumaTop[2 * col] = st_.leftLuma[1];
        st_.lumaTop[2 * col + 1] = dc[2];
        st_.leftLuma[0] = dc[1];
        st_.leftLuma[1] = dc[3];
        st_.cbTop[col] = st_.leftCb;
        st_.leftCb = dc[4];
        st_.crTop[col] = st_.leftCr;
        st_.leftCr = dc[5];
        // The last column writes its top-right slots directly, since no macroblock to its right
        // will.
        if (col == st_.mbCols - 1) {
            st_.lumaTop[2 * col + 2] = dc[3];
            st_.cbTop[col + 1] = dc[4];
            st_.crTop[col + 1] = dc[5];
        }
    }

    // --- Motion vectors ---

    bool VectorDifference(int32_t& diff) {
        uint16_t e;
        if (!r_.Vlc(kMotionLookup.data(), kMotionMaxLength, e)) return false;
        int32_t code = e >> 4;
        uint32_t v = 0;
        bool negative = false;
        if (code != 0) {
            if (!r_.Bit(v)) return false;
            negative = v != 0;
        }
        uint32_t residual = 0;
        if (code != 0 && st_.rsize > 0 && !r_.Read(st_.rsize, residual)) return false;
        int32_t magnitude = code;
        // e.g. rsize 1, code 3, residual 1: 2 x (3 - 1) + 1 + 1 = 6, then negated when the sign
        // bit is set.
        if (st_.rsize > 0 && code != 0) magnitude = (1 << st_.rsize) * (code - 1) + static_cast<int32_t>(residual) + 1;
        diff = negative ? -magnitude : magnitude;
        return true;
    }

    int32_t Predictor(const int32_t* line, int32_t col) const {
        int32_t c[3];
        bool ok[3];
        ok[0] = col > 0 && line[col - 1] != kVectorUnavailable;
        ok[1] = line[col] != kVectorUnavailable;
        ok[2] = col < st_.mbCols - 1 && line[col + 1] != kVectorUnavailable;
        c[0] = ok[0] ? line[col - 1] : 0;
        c[1] = ok[1] ? line[col] : 0;
        c[2] = ok[2] ? line[col + 1] : 0;
        int available = ok[0] + ok[1] + ok[2];
        // Unavailable candidates count as 0 in the median; e.g. left 4, above 6, above-right
        // unavailable gives Median(4, 6, 0) = 4.
        if (available == 0) return 0;
        // A single available candidate is used alone, e.g. the left vector in the first row.
        if (available == 1) return ok[0] ? c[0] : ok[1] ? c[1] : c[2];
        return Median(c[0], c[1], c[2]);
    }

    bool Vector(int32_t col, int32_t& mx, int32_t& my) {
        int32_t dx, dy;
        if (!VectorDifference(dx) || !VectorDifference(dy)) return false;
        mx = Predictor(st_.mvX, col) + dx;
        my = Predictor(st_.mvY, col) + dy;
        return true;
    }

    // --- Prediction and reconstruction ---

    // The luminance vector in whole samples after the border rule.
    void LumaVector(int32_t col, int32_t row, int32_t mx, int32_t my, int32_t& lx, int32_t& ly) const {
        // Half-sample units divided toward zero; e.g. -3 gives -1, so the luma half-sample part is
        // dropped.
        lx = mx / 2;
        ly = my / 2;
        // A component that points out of the picture at its edge becomes 0; e.g. row 0 with my =
        // -6 gives ly = 0.
        if (row == 0 && ly < 0) ly = 0;
        if (row == st_.mbRows - 1 && ly > 0) ly = 0;
        if (col == 0 && lx < 0) lx = 0;
        if (col == st_.mbCols - 1 && lx > 0) lx = 0;
    }

    // The 16 x 16 luminance prediction: straight from the reference when it
    // lies inside, else clamped to the reference's edge into the buffer.
    const uint8_t* PredictLuma(int32_t col, int32_t row, int32_t lx, int32_t ly, ptrdiff_t& stride) {
        const int32_t w = st_.width, h = st_.height;
        const int64_t px = int64_t{16} * col + lx, py = int64_t{16} * row + ly;
        const uint8_t* refY = ref_[0];
        // Reads straight from the reference when all 16 x 16 samples lie inside; else builds a
        // clamped copy at stride 16.
        if (px >= 0 && py >= 0 && px + 16 <= w && py + 16 <= h) {
            stride = w;
            return refY + py * w + px;
        }
        // Reads outside the reference are clamped to its edge.
        for (int y = 0; y < 16; ++y) {
            int64_t sy = std::clamp<int64_t>(py + y, 0, h - 1);
            for (int x = 0; x < 16; ++x) {
                int64_t sx = std::clamp<int64_t>(px + x, 0, w - 1);
                st_.pred[16 * y + x] = refY[sy * w + sx];
            }
        }
        stride = 16;
        return st_.pred;
    }

    // The 8 x 8 prediction of chroma plane p (0 Cb, 1 Cr).
    const uint8_t* PredictChroma(int p, int32_t col, int32_t row, int32_t lx, int32_t ly, ptrdiff_t& stride) {
        const int32_t cw = st_.chromaWidth, ch = st_.chromaHeight;
        uint8_t* dst = st_.pred + 256 + 64 * p;
        stride = 8;
        // An empty chroma plane gives mid-grey 128.
        if (cw == 0 || ch == 0) {
            std::memset(dst, 128, 64);
            return dst;
        }
        // The arithmetic shift floors and the low bit keeps the half sample; e.g. lx = -3 gives an
        // offset of -2 with hx set.
        const int64_t cx = int64_t{8} * col + (lx >> 1), cy = int64_t{8} * row + (ly >> 1);
        const bool hx = (lx & 1) != 0, hy = (ly & 1) != 0;
        const uint8_t* plane = ref_[1 + p];
        // Only whole-sample positions with the full 8 x 8 area inside are read in place.
        if (!hx && !hy && cx >= 0 && cy >= 0 && cx + 8 <= cw && cy + 8 <= ch) {
            stride = cw;
            return plane + cy * cw + cx;
        }
        // The 9 x 9 samples the averages read: straight from the plane, or
        // clamped to its edge into a patch.
        const uint8_t* src;
        ptrdiff_t s;
        uint8_t patch[9 * 16];
        // Half-sample averages read one column and one row beyond the 8 x 8, hence the 9 x 9 test.
        if (cx >= 0 && cy >= 0 && cx + 9 <= cw && cy + 9 <= ch) {
            src = plane + cy * cw + cx;
            s = cw;
        } else {
            for (int y = 0; y < 9; ++y) {
                const uint8_t* line = plane + std::clamp<int64_t>(cy + y, 0, ch - 1) * cw;
                for (int x = 0; x < 9; ++x) patch[16 * y + x] = line[std::clamp<int64_t>(cx + x, 0, cw - 1)];
            }
            src = patch;
            s = 16;
        }
        if (!hx && !hy) {
            for (int y = 0; y < 8; ++y, src += s) std::memcpy(dst + 8 * y, src, 8);
            return dst;
        }
        // As the camera's player does for the vertical half: the row below and its right neighbour.
        if (hy && !hx) src += s;
        for (int y = 0; y < 8; ++y, src += s) {
            uint8_t* d = dst + 8 * y;
#if defined(__SSE2__)
            if (st_.sse2) {
                AverageSse2(src, s, hx && hy, d);
                continue;
            }
#endif
            for (int x = 0; x < 8; ++x) {
                // Averages truncate and add no rounding term.
                if (hx && hy)
                    d[x] = static_cast<uint8_t>((src[x] + src[x + 1] + src[x + s] + src[x + s + 1]) >> 2);
                else
                    d[x] = static_cast<uint8_t>((src[x] + src[x + 1]) >> 1);
            }
        }
        return dst;
    }

#if defined(__SSE2__)
    // One row of 8 averages: src with its right neighbour (and the row below with `four`).
    static void AverageSse2(const uint8_t* src, ptrdiff_t s, bool four, uint8_t* d) {
        // Widens to 16 bits, adds and shifts as the scalar loop does, giving the same truncated
        // averages; each load reads 8 bytes, within the 9 x 9 area.
        const __m128i zero = _mm_setzero_si128();
        __m128i a = _mm_unpacklo_epi8(Load8(src), zero);
        __m128i b = _mm_unpacklo_epi8(Load8(src + 1), zero);
        __m128i sum = _mm_add_epi16(a, b);
        int shift = 1;
        if (four) {
            __m128i c = _mm_unpacklo_epi8(Load8(src + s), zero);
            __m128i e = _mm_unpacklo_epi8(Load8(src + s + 1), zero);
            sum = _mm_add_epi16(sum, _mm_add_epi16(c, e));
            shift = 2;
        }
        sum = _mm_srl_epi16(sum, _mm_cvtsi32_si128(shift));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(sum, sum));
    }

    static __m128i Load8(const uint8_t* p) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    }
#endif

    static void Copy8x8(const uint8_t* src, ptrdiff_t srcStride, uint8_t* dst, ptrdiff_t dstStride) {
        for (int y = 0; y < 8; ++y) std::memcpy(dst + y * dstStride, src + y * srcStride, 8);
    }

    // An inter block: the prediction plus the block's residual (none coded:
    // the fixed residual of F[63] = 1, which is zero).
    void InterBlock(int b, bool coded, const uint8_t* pred, ptrdiff_t predStride, uint8_t* dst, ptrdiff_t stride) {
        // A coded block adds its residual to the prediction; an uncoded one adds the fixed F[63] =
        // 1 residual, or copies when that residual is zero.
        if (coded)
            st_.idct.add(st_.coef[b], st_.nzRows[b], st_.acRows[b], pred, predStride, dst, stride);
        else if (st_.zeroResidualIsZero)
            Copy8x8(pred, predStride, dst, stride);
        else
            st_.idct.add(st_.zeroCoef, 0x80u, 0x80u, pred, predStride, dst, stride);
    }

    // Reconstructs the decoded macroblock: straight into the picture when it
    // lies wholly inside, else through the macroblock buffer, clipped.
    void Reconstruct(int32_t col, int32_t row, bool intra, int32_t mx, int32_t my, const bool coded[6]) {
        const int32_t w = st_.width, h = st_.height, cw = st_.chromaWidth, ch = st_.chromaHeight;
        // Chroma must also fit; e.g. 176 x 144, column 10, row 8: 176 <= 176 and 144 <= 144, so it
        // is written in place.
        const bool inside = 16 * col + 16 <= w && 16 * row + 16 <= h && 8 * col + 8 <= cw && 8 * row + 8 <= ch;
        uint8_t* dstY;
        uint8_t* dstC[2];
        ptrdiff_t ys, cs;
        if (inside) {
            ys = w;
            cs = cw;
            dstY = cur_[0] + (static_cast<ptrdiff_t>(16) * row) * w + 16 * col;
            for (int p = 0; p < 2; ++p) dstC[p] = cur_[1 + p] + (static_cast<ptrdiff_t>(8) * row) * cw + 8 * col;
        } else {
            ys = 16;
            cs = 8;
            dstY = st_.out;
            dstC[0] = st_.out + 256;
            dstC[1] = st_.out + 320;
        }
        if (intra) {
            for (int b = 0; b < 4; ++b)
                st_.idct.put(st_.coef[b], st_.nzRows[b], st_.acRows[b], dstY + (b >> 1) * 8 * ys + (b & 1) * 8, ys);
            if (!mono_)
                for (int p = 0; p < 2; ++p)
                    st_.idct.put(st_.coef[4 + p], st_.nzRows[4 + p], st_.acRows[4 + p], dstC[p], cs);
        } else {
            int32_t lx, ly;
            LumaVector(col, row, mx, my, lx, ly);
            ptrdiff_t ps;
            const uint8_t* pred = PredictLuma(col, row, lx, ly, ps);
            // With no luma residual at all the whole 16 x 16 prediction is copied in one pass.
            if (!coded[0] && !coded[1] && !coded[2] && !coded[3] && st_.zeroResidualIsZero) {
                for (int y = 0; y < 16; ++y) std::memcpy(dstY + y * ys, pred + y * ps, 16);
            } else {
                for (int b = 0; b < 4; ++b) {
                    ptrdiff_t offset = (b >> 1) * 8, across = (b & 1) * 8;
                    InterBlock(b, coded[b], pred + offset * ps + across, ps, dstY + offset * ys + across, ys);
                }
            }
            if (!mono_) {
                for (int p = 0; p < 2; ++p) {
                    const uint8_t* cp = PredictChroma(p, col, row, lx, ly, ps);
                    InterBlock(4 + p, coded[4 + p], cp, ps, dstC[p], cs);
                }
            }
        }
        // Edge macroblocks go through the buffer; inside monochrome ones get mid-grey chroma,
        // which the steps above never wrote.
        if (!inside) {
            WriteMacroblock(col, row);
        } else if (mono_) {
            for (int p = 0; p < 2; ++p)
                for (int y = 0; y < 8; ++y) std::memset(dstC[p] + y * cs, 128, 8);
        }
    }

    // Writes the macroblock buffer, clipped to the picture.
    void WriteMacroblock(int32_t col, int32_t row) {
        const int32_t w = st_.width, h = st_.height;
        // Clipped to the picture; e.g. height 100, row 6: min(16, 100 - 96) = 4 rows.
        int rows = std::min<int32_t>(16, h - 16 * row), cols = std::min<int32_t>(16, w - 16 * col);
        uint8_t* dstY = cur_[0] + (static_cast<size_t>(16) * row) * w + 16 * col;
        for (int y = 0; y < rows; ++y) std::memcpy(dstY + static_cast<size_t>(y) * w, st_.out + 16 * y, cols);
        const int32_t cw = st_.chromaWidth, ch = st_.chromaHeight;
        int crows = std::min<int32_t>(8, ch - 8 * row), ccols = std::min<int32_t>(8, cw - 8 * col);
        // Chroma can have no columns left; e.g. width 17, chroma width 8, column 1 gives 0.
        if (crows <= 0 || ccols <= 0) return;
        for (int p = 0; p < 2; ++p) {
            uint8_t* dst = cur_[1 + p] + (static_cast<size_t>(8) * row) * cw + 8 * col;
            for (int y = 0; y < crows; ++y) {
                if (mono_)
                    std::memset(dst + static_cast<size_t>(y) * cw, 128, ccols);
                else
                    std::memcpy(dst + static_cast<size_t>(y) * cw, st_.out + 256 + 64 * p + 8 * y, ccols);
            }
        }
    }

    // A skipped macroblock: the reference area copied unchanged, chroma grey when monochrome,
    // clipped like WriteMacroblock at the edges.
    void CopyNotCoded(int32_t col, int32_t row) {
        const int32_t w = st_.width, h = st_.height, cw = st_.chromaWidth, ch = st_.chromaHeight;
        if (16 * col + 16 <= w && 16 * row + 16 <= h && 8 * col + 8 <= cw && 8 * row + 8 <= ch) {
            // Wholly inside: fixed-size row copies.
            const ptrdiff_t base = (static_cast<ptrdiff_t>(16) * row) * w + 16 * col;
            for (int y = 0; y < 16; ++y) std::memcpy(cur_[0] + base + y * w, ref_[0] + base + y * w, 16);
            const ptrdiff_t cbase = (static_cast<ptrdiff_t>(8) * row) * cw + 8 * col;
            for (int p = 1; p < 3; ++p) {
                if (mono_)
                    for (int y = 0; y < 8; ++y) std::memset(cur_[p] + cbase + y * cw, 128, 8);
                else
                    Copy8x8(ref_[p] + cbase, cw, cur_[p] + cbase, cw);
            }
            return;
        }
        int rows = std::min<int32_t>(16, h - 16 * row), cols = std::min<int32_t>(16, w - 16 * col);
        size_t base = (static_cast<size_t>(16) * row) * w + 16 * col;
        for (int y = 0; y < rows; ++y)
            std::memcpy(cur_[0] + base + static_cast<size_t>(y) * w, ref_[0] + base + static_cast<size_t>(y) * w, cols);
        int crows = std::min<int32_t>(8, ch - 8 * row), ccols = std::min<int32_t>(8, cw - 8 * col);
        if (crows <= 0 || ccols <= 0) return;
        size_t cbase = (static_cast<size_t>(8) * row) * cw + 8 * col;
        for (int p = 1; p < 3; ++p) {
            for (int y = 0; y < crows; ++y) {
                uint8_t* dst = cur_[p] + cbase + static_cast<size_t>(y) * cw;
                if (mono_)
                    std::memset(dst, 128, ccols);
                else
                    std::memcpy(dst, ref_[p] + cbase + static_cast<size_t>(y) * cw, ccols);
            }
        }
    }

    Mpeg4Decoder::State& st_;
    Mpeg4BitReader& r_;
    bool mono_;
    bool isP_;
    // Each points at one plane set's three plane pointers inside State.
    uint8_t* const* cur_;
    uint8_t* const* ref_;
};

}  // namespace

bool Mpeg4Decoder::DecodeVopWith(BitReader& r, int32_t* quantOut) {
    State& st = *state_;
    // Every return reports the running quantiser, even after a failure.
    auto finish = [&](bool ok) {
        if (quantOut != nullptr) *quantOut = st.quant;
        return ok;
    };
    uint32_t v;
    if (!r.Read(32, v) || v != 0x1B6) return finish(false);
    // Coding type 3 is refused.
    if (!r.Read(2, v) || v == 3) return finish(false);
    st.codingType = static_cast<int32_t>(v);
    st.vopCoded = false;
    int32_t z = 0;
    // modulo_time_base: ones ended by a zero, every bit counted.
    do {
        if (!r.Bit(v)) return finish(false);
        ++z;
    } while (v == 1);
    st.moduloBits = z;
    if (!r.Bit(v) || v != 1) return finish(false);
    // With 0 time increment bits, Read returns 0 without consuming anything.
    if (!r.Read(st.timeIncrementBits, v)) return finish(false);
    st.timeIncrement = static_cast<int32_t>(v);
    char trace[64];
    std::snprintf(trace, sizeof trace, "VOPTimeInc = %d, z = %d\n", st.timeIncrement, z);
    DebugOutput(trace);
    if (!r.Bit(v) || v != 1) return finish(false);
    if (!r.Bit(v)) return finish(false);
    st.vopCoded = v != 0;
    // A not-coded VOP returns before the flip, so the previous picture stays current.
    if (!st.vopCoded) return finish(false);
    if (st.codingType == kVopP && !r.Bit(v)) return finish(false);  // vop_rounding_type, unused
    if (!r.Read(3, v)) return finish(false);
    st.dcThresholdCode = static_cast<int32_t>(v);
    if (!r.Read(5, v)) return finish(false);
    st.vopQuant = st.quant = static_cast<int32_t>(v);
    if (st.codingType != kVopI) {
        if (!r.Read(3, v)) return finish(false);
        st.fcode = static_cast<int32_t>(v);
        st.rsize = st.fcode - 1;
    }
    if (st.codingType == kVopB) {
        // The backward f_code is consumed before B-VOPs are refused.
        r.Read(3, v);          // vop_fcode_backward
        return finish(false);  // no B-VOP macroblock syntax
    }
    // f_code 0 is not allowed: its r_size would be negative.
    if (st.codingType == kVopP && st.fcode == 0) return finish(false);
    // Pictures wider than 80 macroblock columns and failed allocations stop here, before the flip.
    if (st.mbCols > kMaxMacroblockColumns || !st.vectors) return finish(false);

    // Flipped before VopDecoder is built, so ref_ is the last picture. havePicture is set even if
    // decoding later fails, making a partly written picture current.
    st.current ^= 1;
    st.havePicture = true;
    // Tables follow the VOP quantiser; dquant then recomputes them per macroblock.
    if (st.quantTables.quant != st.vopQuant) ComputeQuantTables(st.vopQuant, st.quantTables);
    VopDecoder vop(st, r, forceMonochrome);
    return finish(vop.Run());
}

// --- Display ------------------------------------------------------------------------

void Mpeg4Decoder::ConvertToBitmap(DecodedFrame& bitmap) {
    State& st = *state_;
    // Does nothing until a picture exists or without a target.
    if (!st.havePicture || bitmap.bits == nullptr) return;
    const uint8_t* y = st.planes[st.current][0];
    const uint8_t* u = st.planes[st.current][1];
    const uint8_t* v = st.planes[st.current][2];
    const size_t luma = static_cast<size_t>(st.width) * st.height;
    const size_t chroma = static_cast<size_t>(st.chromaWidth) * st.chromaHeight;
    // Deblocking modes 1 and 2 work on the display copy, leaving the reference planes untouched
    // for the next P-VOP; the strength comes from the last running quantiser.
    if (deblockMethod == 1 || deblockMethod == 2) {
        std::memcpy(st.display[0], y, luma);
        std::memcpy(st.display[1], u, chroma);
        std::memcpy(st.display[2], v, chroma);
        DeblockPicture(st.display[0], st.display[1], st.display[2], st.width, st.height, deblockMethod, st.quant);
        y = st.display[0];
        u = st.display[1];
        v = st.display[2];
    }
    ConvertYuvToBitmap(y, u, v, st.width, st.height, st.chromaWidth, st.chromaHeight, bitmap);
}

// --- Accessors ----------------------------------------------------------------------

int32_t Mpeg4Decoder::Width() const {
    return state_->width;
}
int32_t Mpeg4Decoder::Height() const {
    return state_->height;
}
int32_t Mpeg4Decoder::BitmapWidth() const {
    return state_->width;
}
int32_t Mpeg4Decoder::BitmapHeight() const {
    // 16 extra rows when embedTime is set.
    return state_->height + (embedTime ? 16 : 0);
}
int32_t Mpeg4Decoder::BitmapStride() const {
    return static_cast<int32_t>(DecodedFrame::StrideFor(state_->width));
}
const uint8_t* Mpeg4Decoder::PictureY() const {
    // Null until the first coded VOP.
    return state_->havePicture ? state_->planes[state_->current][0] : nullptr;
}
const uint8_t* Mpeg4Decoder::PictureCb() const {
    return state_->havePicture ? state_->planes[state_->current][1] : nullptr;
}
const uint8_t* Mpeg4Decoder::PictureCr() const {
    return state_->havePicture ? state_->planes[state_->current][2] : nullptr;
}
int32_t Mpeg4Decoder::MacroblockCount() const {
    // 0 while no vectors are allocated, which also makes LastVector return 0, 0.
    return state_->vectors ? state_->mbCols * state_->mbRows : 0;
}
void Mpeg4Decoder::LastVector(int32_t macroblock, int32_t& x, int32_t& y) const {
    // Out of range gives 0, 0; in range, the last VOP's vector, 0 for skipped, intra and
    // never-reached macroblocks.
    x = y = 0;
    if (macroblock < 0 || macroblock >= MacroblockCount()) return;
    x = state_->vectors[2 * static_cast<size_t>(macroblock)];
    y = state_->vectors[2 * static_cast<size_t>(macroblock) + 1];
}
int32_t Mpeg4Decoder::TimeIncrementBits() const {
    return state_->timeIncrementBits;
}
int32_t Mpeg4Decoder::MacroblockColumns() const {
    return state_->mbCols;
}
int32_t Mpeg4Decoder::MacroblockRows() const {
    return state_->mbRows;
}
int32_t Mpeg4Decoder::VopCodingType() const {
    return state_->codingType;
}
int32_t Mpeg4Decoder::VopTimeIncrement() const {
    return state_->timeIncrement;
}
int32_t Mpeg4Decoder::ModuloTimeBaseBits() const {
    return state_->moduloBits;
}
SimdLevel Mpeg4Decoder::Simd() const {
    // The level of the kernels SelectIdct chose, which the constructor's argument only requested.
    return state_->idct.level;
}

}  // namespace ardeno
