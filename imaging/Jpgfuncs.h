#pragma once
#include <cstddef>
#include <cstdint>

#include "imaging/DecodedFrame.h"
#include "imaging/JpegSegmentSink.h"
#include "imaging/SimdLevel.h"

namespace ardeno {

// Result codes of the frame decoder.
enum : int {
    kJpegOk = 0,
    kJpegBadHeaders = -1,   // DecodeFrameToBitmap: headers not parsable
    kJpegNoEoi = -4,        // EOI check: no 0xD9 in the 128 bytes after the scan
    kJpegEoiBeforeFf = -5,  // EOI check: 0xD9 before the first 0xFF
    // ParseFrameHeaders: -1 no FF D8, 0 no scan reached / unsupported marker
    // DecodeFrameToBitmap: > 0 consumed bytes at an error
};

constexpr size_t kHeaderLimit = 4096;  // the header walk never looks further

struct JpegFrameHeader {
    uint8_t precision = 0;
    uint16_t height = 0;
    uint16_t width = 0;
    uint8_t componentCount = 0;
    struct Component {
        uint8_t id = 0, h = 0, v = 0, tq = 0;
    } components[4];
};

struct JpegScanHeader {
    uint8_t componentCount = 0;
    struct Component {
        uint8_t selector = 0, dcTable = 0, acTable = 0;
    } components[4];
    uint8_t ss = 0, se = 0, ahAl = 0;
};

// Decoder of the camera's JPEG frames: baseline, 4:2:0, DC tables from the
// file, AC tables fixed to the standard ones, no restarts. One instance per
// program; tables carry over between frames.
class JpegDecoder {
public:
    // `sink` receives the application and comment segments of every header
    // walk. `simd` picks the vector code for the decoder's life (lowered to
    // what the processor offers); every level gives the same results.
    explicit JpegDecoder(JpegSegmentSink* sink = nullptr, SimdLevel simd = DefaultSimdLevel());
    ~JpegDecoder();
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    // Switches (cbForceBW, bCheckSpuriousEOI).
    bool forceGrey = false;
    bool checkEoi = false;

    void PrepareDecoderTables();

    // Geometry and planes of the open recording (the recording reader owns
    // the planes). Luma: paddedWidth x paddedHeight; chroma: half each way.
    void AttachPlanes(int32_t width, int32_t height, int32_t* luma, int32_t* cb, int32_t* cr);

    // Walks the headers of `data` (size bytes): segments must begin below
    // kHeaderLimit; their contents are read as far as the length field and
    // the data both reach. Returns the position of the first entropy-coded
    // byte (> 0), 0 when no scan was reached, an unsupported marker was met
    // or the scan header runs past the data, -1 without FF D8. A DHT with
    // more than 256 symbols, symbols past its segment, or class or
    // identifier above 1, and a DQT cut short, leave the old table in place.
    // Application and comment segments go to the sink, in file order.
    int ParseFrameHeaders(const uint8_t* data, size_t size, JpegFrameHeader* frame = nullptr,
                          JpegScanHeader* scan = nullptr);
    void SetSegmentSink(JpegSegmentSink* sink) { sink_ = sink; }

    // Full decode of one frame into `bitmap` (rows 0..height-1, columns
    // 0..width-1 of the attached geometry, never beyond the bitmap's own
    // size). kJpegBadHeaders when the headers cannot be used (the bitmap is
    // left alone) and also, before any header walk, when no planes are
    // attached; any other result means the header walk reached the scan.
    int DecodeFrameToBitmap(const uint8_t* data, size_t size, DecodedFrame& bitmap);

    // DC-only decode for the motion search. Luma grid: blocksPerRow x
    // blockRows (row stride blocksPerRow); chroma grids (optional):
    // ceil(blocksPerRow/2) x ceil(blockRows/2), one value per macroblock.
    int DecodeFrameDCImage(const uint8_t* data, size_t size, int32_t* lumaDc, int32_t* cbDc, int32_t* crDc,
                           int32_t blocksPerRow, int32_t blockRows);

    // One pixel per luma block, top-down 24-bit rows of `previewStride` bytes.
    void ConvertDCImageToPreview(uint8_t* preview, const int32_t* lumaDc, const int32_t* cbDc, const int32_t* crDc,
                                 int32_t blocksPerRow, int32_t blockRows, ptrdiff_t previewStride) const;

    void ConvertPlanesToBitmap(DecodedFrame& bitmap, const int32_t* luma, const int32_t* cb, const int32_t* cr,
                               int32_t width, int32_t height) const;

    // Error byte of the last entropy decode: 0 none, 255 bad code or index
    // past 63, anything else the byte that followed an 0xFF.
    uint8_t LastErrorByte() const;
    SimdLevel Simd() const;

private:
    struct State;
    using RowDone = void (*)(void* context, int32_t macroblockRow);

    // Entropy decode of the scan that starts at `data` (size bytes left).
    // Returns 0, or the consumed-byte count where the first error stopped it
    // (the bytes up to and including the one whose read raised it). Past
    // `size` the data reads as FF D9: a scan that runs out stops on an
    // end-of-image marker (error byte 0xD9, count at most size + 1).
    int DecodeScan(const uint8_t* data, size_t size, int32_t* luma, int32_t* cb, int32_t* cr, int32_t paddedWidth,
                   int32_t paddedHeight, RowDone rowDone, void* context);
    void ConvertRows(const DecodedFrame& bitmap, const int32_t* luma, const int32_t* cb, const int32_t* cr,
                     int32_t width, int32_t height, int32_t firstRow, int32_t endRow) const;

    State* state_;
    JpegSegmentSink* sink_;
};

}  // namespace ardeno
