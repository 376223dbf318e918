#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "imaging/DecodedFrame.h"
#include "imaging/SimdLevel.h"

namespace ardeno {

class RawStream;

// The camera's MPEG-4 Visual decoder: stream, group-of-VOP and VOP headers,
// I and P macroblocks, reconstruction into two alternating 4:2:0 pictures,
// the post-filter on a display copy and the conversion to a 24-bit bitmap.
// One instance per program; planes are allocated when a stream's headers
// are accepted.
class Mpeg4Decoder {
public:
    // `simd` picks the vector code for the decoder's life (lowered to what
    // the processor offers); every level gives the same pictures.
    explicit Mpeg4Decoder(SimdLevel simd = DefaultSimdLevel());
    ~Mpeg4Decoder();
    Mpeg4Decoder(const Mpeg4Decoder&) = delete;
    Mpeg4Decoder& operator=(const Mpeg4Decoder&) = delete;

    // Display options (cbForceBW, g_nDeblockMethod, g_bEmbedTime).
    bool forceMonochrome = false;
    int deblockMethod = 2;
    bool embedTime = false;

    // Called by the stream reader. True when accepted.
    bool ParseStreamHeaders(RawStream& stream);
    bool ParseGroupOfVopHeader(RawStream& stream);
    // Decodes the VOP whose start code is next in the stream; true when a
    // picture was decoded. `quantOut` receives the picture's final quantiser.
    bool DecodeVop(RawStream& stream, int32_t* quantOut);
    // Post-filters a copy of the picture decoded last and converts it.
    void ConvertToBitmap(DecodedFrame& bitmap);

    int32_t Width() const;
    int32_t Height() const;
    int32_t BitmapWidth() const;
    int32_t BitmapHeight() const;  // + 16 with the timestamp band
    int32_t BitmapStride() const;

    // The picture decoded last, before any post-filter (rows of Width() and
    // Width()/2 samples, no padding); nullptr before the first picture.
    const uint8_t* PictureY() const;
    const uint8_t* PictureCb() const;
    const uint8_t* PictureCr() const;

    // Motion vectors of the last picture, for checking that every vector of
    // the camera's streams is whole-sample (half-sample units, per
    // macroblock in raster order).
    int32_t MacroblockCount() const;
    void LastVector(int32_t macroblock, int32_t& x, int32_t& y) const;

    // Layer and VOP fields (for the CLI and tests).
    int32_t TimeIncrementBits() const;
    int32_t MacroblockColumns() const;
    int32_t MacroblockRows() const;
    int32_t VopCodingType() const;       // of the last VOP header read
    int32_t VopTimeIncrement() const;    // of the last VOP header read
    int32_t ModuloTimeBaseBits() const;  // z of the last VOP header read
    SimdLevel Simd() const;

    // The bit reader of the picture decoder (Mpeg4BitReader.h).
    class BitReader;

    // Tests: the layer a VOL header would set (with its planes), and a VOP
    // read from a buffer that starts at its start code; the buffer's end is
    // the end of the file.
    bool SetLayerForTesting(int32_t width, int32_t height, uint16_t timeIncrementResolution);
    bool DecodeVopFromBuffer(const uint8_t* data, size_t size, int32_t* quantOut);

    struct State;  // opaque

private:
    bool DecodeVopWith(BitReader& reader, int32_t* quantOut);
    std::unique_ptr<State> state_;
};

}  // namespace ardeno
