#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ardeno::installer {

class PackageReader;

// Inflates one zlib stream completely; more than `limit` bytes, a damaged
// or unfinished stream is a damaged-package error naming `packageName`.
std::vector<uint8_t> InflateWhole(const uint8_t* data, size_t size, size_t limit, const std::string& packageName);

// Standard reflected CRC-32 (0xEDB88320), continued from `crc` (0 to start).
// Uses carry-less multiplication where the processor has it (not when the
// environment sets ARDENO_NO_SIMD); Crc32Table is zlib's table-driven one.
uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size);
uint32_t Crc32Table(uint32_t crc, const uint8_t* data, size_t size);

// Where extracted bytes go; the caller's writer. It reports its own
// failures by throwing.
class FileSink {
public:
    virtual ~FileSink() = default;
    virtual void Write(const uint8_t* data, size_t size) = 0;
};

class VectorSink : public FileSink {
public:
    std::vector<uint8_t> bytes;
    void Write(const uint8_t* data, size_t size) override { bytes.insert(bytes.end(), data, data + size); }
};

// A read-only window of `remaining` bytes from the reader's current
// position, going on in the next volume where one ends.
class TSetupDataFileStream {
public:
    TSetupDataFileStream(PackageReader& reader, uint64_t remaining) : reader_(reader), remaining_(remaining) {}
    size_t Read(void* buffer, size_t count);
    // Only a request for the current position (offset 0 from it) is served.
    uint64_t Seek(int64_t offset, int origin);
    uint64_t Position() const { return position_; }
    uint64_t Remaining() const { return remaining_; }

private:
    PackageReader& reader_;
    uint64_t remaining_;
    uint64_t position_ = 0;
};

// Inflates a TSetupDataFileStream sequentially, taking its input in chunks
// of 65,536 bytes.
class TDecompressionStream {
public:
    static constexpr size_t kChunk = 65536;
    // `checkAdler` false: the zlib stream's own Adler-32 is not computed, for
    // a caller that checks the content's CRC-32 anyway.
    TDecompressionStream(TSetupDataFileStream& source, std::string packageName, bool checkAdler = true);
    ~TDecompressionStream();
    TDecompressionStream(const TDecompressionStream&) = delete;
    TDecompressionStream& operator=(const TDecompressionStream&) = delete;

    // Fewer bytes than asked only at the end of the zlib stream; a stream
    // that is damaged or ends with its source is a damaged-package error.
    size_t Read(void* buffer, size_t count);
    uint64_t Seek(int64_t offset, int origin);
    uint64_t Position() const { return position_; }

private:
    TSetupDataFileStream& source_;
    std::string packageName_;
    std::vector<uint8_t> input_;
    void* zstream_;
    bool finished_ = false;
    uint64_t position_ = 0;
};

inline constexpr int kSeekCurrent = 1;

// Reads the file record at the reader's current position and streams its
// content into `sink` (chunks of 65,536 bytes, `progress` told each chunk's
// size); the content must have `expectedSize` bytes and the CRC-32
// `expectedCrc`, else a damaged-package error naming `fileName`.
void ExtractStreamed(PackageReader& reader, FileSink& sink, uint32_t expectedSize, uint32_t expectedCrc,
                     const std::string& fileName, const std::function<void(size_t)>& progress = {});

// Copies `size` stored bytes at logical `offset` unchanged (prerequisite
// installers, which are stored raw).
void CopyRaw(PackageReader& reader, int64_t offset, int64_t size, FileSink& sink);

}  // namespace ardeno::installer
