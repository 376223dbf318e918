#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/Jpgfuncs.h"
#include "platform/File.h"
#include "recording/FrameMetadata.h"
#include "recording/FrameTiming.h"

namespace ardeno {

// Header values of the open AVI recording.
struct RecordingInfo {
    int32_t frameCount = -1;
    int32_t captureInterval = 0;  // seconds per captured frame
    int32_t rate = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t paddedWidth = 0;
    int32_t paddedHeight = 0;
    int32_t displayWidth = 0;
    int32_t displayHeight = 0;
    uint32_t moviStart = 0;   // 0 when no movi list was met
    uint32_t indexStart = 0;  // 0 when the index was rebuilt
    // The index was rebuilt from the movi list: the file has no idx1, or
    // fewer entries than the header counts (the camera lost power). The
    // frame count is then the number of complete frames found.
    bool recovered = false;
};

struct FrameIndexEntry {
    uint32_t offset = 0;  // absolute file offset of the frame chunk header
    uint32_t size = 0;    // JPEG bytes, from the index
};

// Result codes of the recording reader.
enum : int {
    kOpenFailed = -1,  // no file, or its header or index cannot be used
    // Memory ran out: minus the number of buffers not obtained (of the luma
    // and chroma planes, the frame buffer and the index).
    kOpenOneBufferMissing = -1,
    kOpenTwoBuffersMissing = -2,
    kOpenThreeBuffersMissing = -3,
    kOpenFourBuffersMissing = -4,
    kOpenNoBuffers = -5,

    kReadFrameNoSuchFrame = -2,
    kReadFrameBadChunk = -3,
    kReadFrameOutOfBounds = -4,  // entry size above the buffer, or outside the file
};

// The camera's AVI recording: fixed header offsets, the movi list, the idx1
// index; reads any frame's JPEG bytes. One open recording at a time.
class AviRecording {
public:
    // The decoder receives the planes of each open recording and must outlive
    // the reader; its header walks report their segments to `metadata`.
    AviRecording(JpegDecoder& decoder, FrameMetadata& metadata);
    ~AviRecording();
    AviRecording(const AviRecording&) = delete;
    AviRecording& operator=(const AviRecording&) = delete;

    // The embed-timestamp option: adds a 16-row band to the display height.
    bool embedTime = false;

    // 0, or one of the kOpen results. A failed open leaves the reader
    // closed with its file handle released.
    int OpenRecording(const std::string& pathUtf8);
    void CloseRecording();
    int ReadFrame(int32_t index, uint8_t* buffer, uint32_t* offset, uint32_t* size);
    int StepFrame(int32_t delta);

    // Full decode of a frame read into `data` (the decoder's result). When
    // its headers were read the frame's timestamp becomes the current one
    // and its interval is measured; `intervalMs` receives it, 0 otherwise.
    int DecodeFrame(const uint8_t* data, size_t size, DecodedFrame& bitmap, int32_t* intervalMs);
    // The elapsed seconds the player shows for `frame`, just decoded with
    // `intervalMs` (FrameTiming::AdvanceElapsed for the open recording).
    int64_t AdvanceElapsed(int32_t frame, int32_t intervalMs);
    const FrameTiming& Timing() const { return timing_; }
    void SetCurrentFrame(int32_t index) { currentFrame_ = index; }
    void SetCurrentFrameToEnd() { currentFrame_ = info_.frameCount; }
    int32_t CurrentFrame() const { return currentFrame_; }

    const RecordingInfo& Info() const { return info_; }
    const std::vector<FrameIndexEntry>& Index() const { return index_; }
    uint32_t LastFrameSize() const { return lastFrameSize_; }

    // For a recovered recording: the file made whole, with the header's
    // frame counts, the movi list's size and an idx1 index that the normal
    // open reads. The movi list is kept up to the end of the last complete
    // frame; whatever followed it is dropped. False when the recording was
    // not recovered or its bytes cannot be read.
    bool BuildRepairedCopy(std::vector<uint8_t>& out);

    // Buffers of the open recording. ReadFrame writes at most
    // FrameBufferSize() bytes into the buffer it is given.
    uint8_t* FrameBuffer() { return frameBuffer_ ? frameBuffer_.get() + kChunkHeaderRoom : nullptr; }
    size_t FrameBufferSize() const { return frameBufferSize_; }

    // Event scan (reads only the header bytes of each frame). A frame that
    // cannot be read is not an event start.
    int32_t FindEventFrame(int32_t start, int32_t end);
    void BuildEventList();

private:
    int ReadHeaderAndIndex();
    int AllocateBuffers(size_t indexEntries);
    // 0, or -1 with the number of the first entry that could not be used.
    int ReadFrameIndex(size_t& badEntry);
    // Walks the movi list for frame chunks; 0, or a kOpen result.
    int RebuildFrameIndex();
    void ParseFirstFrame();
    // Checks the entry and its chunk header; 0 with the entry on success.
    int LocateFrame(int32_t index, FrameIndexEntry& entry);
    // Reads through a window of the file kept from the last read: a search
    // or an event scan walks frame after frame, and one request for many
    // small frames costs less than one per frame. Large reads go direct.
    size_t ReadThroughWindow(uint64_t position, void* buffer, size_t count);
    // The entry's bounds only (its chunk header is not read).
    int CheckFrameEntry(int32_t index, FrameIndexEntry& entry) const;
    // Reads the first min(size, kHeaderLimit) bytes of a frame into
    // FrameBuffer; returns how many, or a negative ReadFrame result.
    int ReadFrameHeaderBytes(int32_t index);
    bool IsEventStart(int32_t index);

    JpegDecoder& decoder_;
    FrameMetadata& metadata_;
    FrameTiming timing_;  // kept across recordings, as the decoder's tables are
    File file_;
    uint64_t fileSize_ = 0;
    RecordingInfo info_;
    // Kept by the chunk walk for the index fallback.
    uint64_t moviEnd_ = 0;               // as the list's size says; may lie past the file
    uint64_t indexEntriesDeclared_ = 0;  // from the idx1 chunk's size
    uint64_t recoveredEnd_ = 0;          // end of the last complete frame, pad byte included
    std::vector<FrameIndexEntry> index_;
    // The frame buffer with room for the chunk header in front of it, so a
    // read into FrameBuffer() takes header and data in one request.
    static constexpr size_t kChunkHeaderRoom = 8;
    static constexpr size_t kReadWindowBytes = 256 * 1024;
    std::unique_ptr<uint8_t[]> readWindow_;
    uint64_t windowStart_ = 0;
    size_t windowBytes_ = 0;  // valid bytes from windowStart_
    uint64_t lastReadPosition_ = 0;
    std::unique_ptr<uint8_t[]> frameBuffer_;
    size_t frameBufferSize_ = 0;
    std::unique_ptr<int32_t[]> luma_, cb_, cr_;
    int32_t currentFrame_ = 0;
    uint32_t lastFrameSize_ = 0;
    bool planesAttached_ = false;
};

}  // namespace ardeno
