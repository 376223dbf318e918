#pragma once
#include <cstddef>
#include <cstdint>

namespace ardeno {

// One application (APP0 ... APP15) or comment segment met by the header walk.
struct JpegSegment {
    uint8_t marker = 0;
    // The first payload byte, and how many payload bytes the segment's
    // length claims AND the data holds (never more than the data).
    const uint8_t* payload = nullptr;
    size_t payloadSize = 0;
    // The low byte of the segment's length field, and the bytes from there
    // to the end of the data (text read from there is bounded by the data,
    // not by the segment).
    const uint8_t* lengthLowByte = nullptr;
    size_t available = 0;
};

// Receives the segments the decoder does not interpret itself. The camera's
// data lives in them; what it means is the caller's business.
class JpegSegmentSink {
public:
    virtual ~JpegSegmentSink() = default;
    virtual void BeginHeaders() = 0;  // start of every header walk
    virtual void OnSegment(const JpegSegment& segment) = 0;
};

}  // namespace ardeno
