#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "imaging/DecodedFrame.h"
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
    bool CloseRawStream();
    bool RewindRawStream();
    int32_t DecodeNextPicture(DecodedFrame* bitmap, int32_t* audioCountOut, bool honourLeadIn, bool wantAudio,
                              uint32_t* elapsedOut, int32_t* quantOut);
    int32_t SeekKeyPicture(int32_t position, int32_t unitKB, int32_t direction);

    AudioQueue* audioQueue = nullptr;  // receives the sound when wantAudio

    // --- Primitives of the header and picture parsers ---
    bool ReadBits(int n, uint32_t& value);  // 1 <= n <= 32
    bool PeekBits(int n, uint32_t& value);
    bool NextByte();
    bool PrevByte();
    bool Skip(uint64_t n);
    bool ReadU16LE(uint32_t& value);
    bool ReadU32LE(uint32_t& value);
    bool ReadBytes(uint8_t* buffer, size_t n);
    void ByteAlign();
    int64_t NextStartCode();         // 0x000001xx, or -1
    int32_t CountLeadingZeroBits();  // -1 at end of file
    uint8_t CurrentByte() const;
    uint8_t BitMask() const { return bitMask_; }

    uint64_t FilePosition() const;  // of the cursor
    uint64_t FileSize() const { return fileSize_; }
    uint32_t WindowSize() const { return windowSize_; }
    uint32_t HeaderEndOffset() const { return headerEndOffset_; }
    uint32_t BytesBeforeStartCode() const { return bytesBeforeStartCode_; }
    uint32_t ElapsedCentiseconds() const { return elapsedCentiseconds_; }
    const std::string& SystemMessage() const { return systemMessage_; }
    bool IsOpen() const { return open_; }

    // For tests: a window size below the allocation granularity (a
    // multiple of 4096 on POSIX), so window moves are cheap to reach.
    void SetWindowSizeForTesting(uint32_t size) { windowSizeOverride_ = size; }

private:
    friend class Mpeg4Decoder;
    bool MoveWindow(uint64_t offset);

    Mpeg4Decoder& decoder_;
    MappedFile file_;
    bool open_ = false;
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
    uint32_t elapsedCentiseconds_ = 0;
    std::string systemMessage_;
};

}  // namespace ardeno
