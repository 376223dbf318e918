#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

#include "imaging/DecodedFrame.h"
#include "platform/ByteOrder.h"
#include "platform/MappedFile.h"
#include "stream/AudioQueue.h"

namespace ardeno {

class Mpeg4Decoder;

// Results of the stream reader beyond the documented 0 / -1.
enum : int {
    kStreamFirstViewFailed = -2,  // the first window cannot be mapped: SystemMessage() says why
};

// The camera's raw MPEG-4 recording (".m4v", ".tkm") read through a sliding
// read-only mapped window, with the byte cursor and MSB-first bit reader the
// header and picture parsers use. Positions for the playback engine are in
// units of 1024 bytes.
//
// The cursor normally stands on a byte of the window. When a read runs off
// the end of the file it stays one past the last byte (FilePosition() ==
// FileSize(), bit mask 0x80) and every further read fails.
class RawStream {
public:
    explicit RawStream(Mpeg4Decoder& decoder);
    ~RawStream();
    RawStream(const RawStream&) = delete;
    RawStream& operator=(const RawStream&) = delete;

    // --- Operations of the playback engine ---
    // KB size (> 0), 0 when the file cannot be opened/mapped or its headers
    // are refused, kStreamFirstViewFailed when the first view cannot be
    // mapped (the player shows SystemMessage() + " -- Exiting" and ends).
    int32_t OpenRawStream(const std::string& pathUtf8);
    // Opens and maps the file with the cursor on its first byte, without
    // reading the stream headers: the primitives, SeekKeyPicture and the
    // user-data packets work, pictures are refused. Same results as
    // OpenRawStream.
    int32_t OpenRawFile(const std::string& pathUtf8);
    bool CloseRawStream();
    bool RewindRawStream();
    int32_t DecodeNextPicture(DecodedFrame* bitmap, int32_t* audioCountOut, bool honourLeadIn, bool wantAudio,
                              uint32_t* elapsedOut, int32_t* quantOut);
    int32_t SeekKeyPicture(int32_t position, int32_t unitKB, int32_t direction);
    // The key pictures of the file in order, for the player's single step
    // forward and the CLI's list: the first key picture whose KB position is
    // above `after` (-1: from the start of the file), with the cursor on it
    // as SeekKeyPicture leaves it; -1 when there is none. Two key pictures
    // in one kilobyte share a position: only the first is reached.
    int32_t NextKeyPicture(int32_t after);

    AudioQueue* audioQueue = nullptr;  // receives the sound when wantAudio

    // --- Primitives of the header and picture parsers ---
    // n = 0 reads nothing and succeeds; n above 32 fails.
    bool ReadBits(int n, uint32_t& value);  // 1 <= n <= 32
    bool PeekBits(int n, uint32_t& value);
    // The next n bits (0 <= n <= 32) with zeros in place of bits beyond the
    // end of the file; moves nothing. For table lookups: consuming the code
    // found with ReadBits gives the same success or failure as reading it
    // bit by bit.
    uint32_t ShowBits(int n);
    bool NextByte();
    bool PrevByte();
    bool Skip(uint64_t n);
    bool ReadU16LE(uint32_t& value);
    bool ReadU32LE(uint32_t& value);
    bool ReadBytes(uint8_t* buffer, size_t n);
    void ByteAlign();
    int64_t NextStartCode();         // 0x000001xx, or -1
    int32_t CountLeadingZeroBits();  // -1 at end of file
    uint8_t CurrentByte() const { return cursor_ < windowEnd_ ? *cursor_ : 0; }
    uint8_t BitMask() const { return bitMask_; }

    uint64_t FilePosition() const { return windowOffset_ + static_cast<uint64_t>(cursor_ - windowBase_); }
    uint64_t FileSize() const { return fileSize_; }
    uint32_t WindowSize() const { return windowSize_; }
    uint32_t HeaderEndOffset() const { return headerEndOffset_; }
    uint32_t BytesBeforeStartCode() const { return bytesBeforeStartCode_; }
    // Bytes the last DecodeNextPicture passed over looking for the start
    // codes in front of its picture: 0 in a sound stream, where one packet
    // or header follows the other; the player counts the rest as bad headers.
    uint32_t SkippedBeforePicture() const { return skippedBeforePicture_; }
    uint32_t ElapsedCentiseconds() const { return elapsedCentiseconds_; }
    const std::string& SystemMessage() const { return systemMessage_; }
    bool IsOpen() const { return open_; }

    // For tests: a window size below the allocation granularity, so window
    // moves are cheap to reach. Rounded down to a multiple of
    // MappedFile::ViewAlignment() (the page size on POSIX); 0 restores the
    // normal size. Takes effect at the next open.
    void SetWindowSizeForTesting(uint32_t size) { windowSizeOverride_ = size; }

private:
    friend class Mpeg4Decoder;

    // A cursor position that survives window moves.
    struct Mark {
        uint64_t windowOffset;
        size_t offsetInWindow;
        uint8_t bitMask;
    };
    Mark Save() const { return Mark{windowOffset_, static_cast<size_t>(cursor_ - windowBase_), bitMask_}; }
    bool Restore(const Mark& mark);

    int32_t OpenMapped(const std::string& pathUtf8);
    bool MoveWindow(uint64_t offset);
    bool NextByteSlow();
    bool ReadBitsSlow(int n, uint32_t& value);
    bool PeekBitsSlow(int n, uint32_t& value);
    uint32_t ShowBitsSlow(int n);
    bool ReadLittleEndianSlow(int bytes, uint32_t& value);
    int64_t CountZeroBits();
    bool SkipBits(uint64_t n);
    int32_t ReadUserData(int32_t* audioCountOut, bool honourLeadIn, bool wantAudio, uint32_t* elapsedOut);

    // Key-picture search from the cursor, one byte at a time in `direction`.
    // Found: the cursor stands on the ElapsedTimePacket right before the
    // intra VOP start code at vopPosition, or on the start code itself.
    // Failed: a window could not be mapped back.
    enum class KeySearch { kFound, kNone, kFailed };
    bool PlaceCursorForSeek(uint64_t target);
    KeySearch FindKeyPicture(int32_t direction, uint64_t& vopPosition);

    // Bits already taken from the current byte (0..7).
    int BitsUsed() const { return std::countl_zero(bitMask_); }

    Mpeg4Decoder& decoder_;
    MappedFile file_;
    bool open_ = false;
    bool headersAccepted_ = false;
    uint64_t fileSize_ = 0;
    uint32_t windowSize_ = 0;
    uint32_t windowSizeOverride_ = 0;
    uint64_t windowOffset_ = 0;
    uint32_t windowLength_ = 0;
    const uint8_t* windowBase_ = nullptr;
    const uint8_t* windowEnd_ = nullptr;
    const uint8_t* cursor_ = nullptr;
    uint8_t bitMask_ = 0x80;
    uint32_t headerEndOffset_ = 0;
    uint32_t bytesBeforeStartCode_ = 0;
    uint32_t skippedBeforePicture_ = 0;
    uint32_t elapsedCentiseconds_ = 0;
    std::string systemMessage_;
};

// The bit reader is on the decoder's hot path: far from the window end the
// bits come straight from the bytes (no window move can be due within the
// next 8 bytes, so the result equals reading bit by bit); near the end the
// exact bit-by-bit rules apply.

inline bool RawStream::ReadBits(int n, uint32_t& value) {
    if (static_cast<unsigned>(n - 1) < 32u && windowEnd_ - cursor_ >= 8) {
        int used = BitsUsed();
        value = static_cast<uint32_t>((LoadBigEndian64(cursor_) << used) >> (64 - n));
        int total = used + n;
        cursor_ += total >> 3;
        bitMask_ = static_cast<uint8_t>(0x80u >> (total & 7));
        return true;
    }
    return ReadBitsSlow(n, value);
}

inline bool RawStream::PeekBits(int n, uint32_t& value) {
    if (static_cast<unsigned>(n - 1) < 32u && windowEnd_ - cursor_ >= 8) {
        value = static_cast<uint32_t>((LoadBigEndian64(cursor_) << BitsUsed()) >> (64 - n));
        return true;
    }
    return PeekBitsSlow(n, value);
}

inline uint32_t RawStream::ShowBits(int n) {
    if (static_cast<unsigned>(n - 1) < 32u && windowEnd_ - cursor_ >= 8)
        return static_cast<uint32_t>((LoadBigEndian64(cursor_) << BitsUsed()) >> (64 - n));
    return ShowBitsSlow(n);
}

inline bool RawStream::NextByte() {
    if (windowEnd_ - cursor_ > 1) {
        ++cursor_;
        return true;
    }
    return NextByteSlow();
}

inline bool RawStream::ReadU16LE(uint32_t& value) {
    if (windowEnd_ - cursor_ > 2) {
        value = static_cast<uint32_t>(cursor_[0]) | static_cast<uint32_t>(cursor_[1]) << 8;
        cursor_ += 2;
        return true;
    }
    return ReadLittleEndianSlow(2, value);
}

inline bool RawStream::ReadU32LE(uint32_t& value) {
    if (windowEnd_ - cursor_ > 4) {
        value = static_cast<uint32_t>(cursor_[0]) | static_cast<uint32_t>(cursor_[1]) << 8 |
                static_cast<uint32_t>(cursor_[2]) << 16 | static_cast<uint32_t>(cursor_[3]) << 24;
        cursor_ += 4;
        return true;
    }
    return ReadLittleEndianSlow(4, value);
}

}  // namespace ardeno
