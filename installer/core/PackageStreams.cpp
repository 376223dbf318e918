#include "installer/core/PackageStreams.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

#include "installer/core/PackageError.h"
#include "installer/core/PackageReader.h"

namespace ardeno::installer {

std::vector<uint8_t> InflateWhole(const uint8_t* data, size_t size, size_t limit, const std::string& packageName) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw PackageError("zlib cannot be started.");
    std::vector<uint8_t> out;
    z.next_in = const_cast<Bytef*>(data);
    int result = Z_OK;
    size_t fed = 0;
    uint8_t chunk[16384];
    do {
        if (z.avail_in == 0 && fed < size) {
            const size_t n = std::min<size_t>(size - fed, 1u << 30);
            z.next_in = const_cast<Bytef*>(data + fed);
            z.avail_in = static_cast<uInt>(n);
            fed += n;
        }
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        result = inflate(&z, Z_NO_FLUSH);
        const size_t produced = sizeof chunk - z.avail_out;
        if (out.size() + produced > limit)
            result = Z_MEM_ERROR;
        else
            out.insert(out.end(), chunk, chunk + produced);
        // Z_BUF_ERROR with input left is impossible; without input the stream is cut short.
    } while (result == Z_OK || (result == Z_BUF_ERROR && z.avail_in == 0 && fed < size));
    inflateEnd(&z);
    if (result != Z_STREAM_END) {
        ThrowDamaged(packageName, result == Z_MEM_ERROR ? "a block inflates past " + std::to_string(limit) + " bytes"
                                                        : "a block's compressed data is damaged");
    }
    return out;
}

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size) {
    while (size > 0) {
        const uInt n = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
        crc = static_cast<uint32_t>(crc32(crc, data, n));
        data += n;
        size -= n;
    }
    return crc;
}

size_t TSetupDataFileStream::Read(void* buffer, size_t count) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(count, remaining_));
    const size_t got = want > 0 ? reader_.ReadStreamed(buffer, want) : 0;
    position_ += got;
    remaining_ -= got;
    return got;
}

uint64_t TSetupDataFileStream::Seek(int64_t offset, int origin) {
    if (offset != 0 || origin != kSeekCurrent) throw PackageError("Invalid stream operation");
    return position_;
}

TDecompressionStream::TDecompressionStream(TSetupDataFileStream& source, std::string packageName)
    : source_(source), packageName_(std::move(packageName)), input_(kChunk) {
    auto* z = new z_stream{};
    if (inflateInit(z) != Z_OK) {
        delete z;
        throw PackageError("zlib cannot be started.");
    }
    zstream_ = z;
}

TDecompressionStream::~TDecompressionStream() {
    auto* z = static_cast<z_stream*>(zstream_);
    inflateEnd(z);
    delete z;
}

uint64_t TDecompressionStream::Seek(int64_t offset, int origin) {
    if (offset != 0 || origin != kSeekCurrent) throw PackageError("Invalid stream operation");
    return position_;
}

size_t TDecompressionStream::Read(void* buffer, size_t count) {
    auto* z = static_cast<z_stream*>(zstream_);
    z->next_out = static_cast<Bytef*>(buffer);
    size_t done = 0;
    while (done < count && !finished_) {
        if (z->avail_in == 0) {
            const size_t got = source_.Read(input_.data(), input_.size());
            if (got == 0) ThrowDamaged(packageName_, "a file's compressed data ends early");
            z->next_in = input_.data();
            z->avail_in = static_cast<uInt>(got);
        }
        const size_t want = std::min<size_t>(count - done, 1u << 30);
        z->avail_out = static_cast<uInt>(want);
        const int result = inflate(z, Z_NO_FLUSH);
        done += want - z->avail_out;
        if (result == Z_STREAM_END)
            finished_ = true;
        else if (result != Z_OK && result != Z_BUF_ERROR) {
            ThrowDamaged(packageName_, "a file's compressed data is damaged");
        }
    }
    position_ += done;
    return done;
}

void ExtractStreamed(PackageReader& reader, FileSink& sink, uint32_t expectedSize, uint32_t expectedCrc,
                     const std::string& fileName, const std::function<void(size_t)>& progress) {
    uint8_t lengthBytes[4];
    if (reader.ReadStreamed(lengthBytes, 4) != 4) reader.Damaged("the record of " + fileName + " is cut short");
    const int32_t length = static_cast<int32_t>(uint32_t{lengthBytes[0]} | uint32_t{lengthBytes[1]} << 8 |
                                                uint32_t{lengthBytes[2]} << 16 | uint32_t{lengthBytes[3]} << 24);
    uint64_t total = 0;
    uint32_t crc = 0;
    if (length >= 1) {
        TSetupDataFileStream source(reader, static_cast<uint64_t>(length));
        TDecompressionStream inflater(source, reader.Path());
        std::vector<uint8_t> chunk(TDecompressionStream::kChunk);
        for (;;) {
            const size_t got = inflater.Read(chunk.data(), chunk.size());
            if (got == 0) break;
            total += got;
            // Stop a stream that claims more than the table says before it fills a disk.
            if (total > expectedSize) break;
            crc = Crc32(crc, chunk.data(), got);
            sink.Write(chunk.data(), got);
            if (progress) progress(got);
        }
    }
    char want[64];
    std::snprintf(want, sizeof want, "%u bytes, CRC-32 %08X", static_cast<unsigned>(expectedSize),
                  static_cast<unsigned>(expectedCrc));
    if (total != expectedSize) reader.Damaged("the content of " + fileName + " is not the " + want + " listed");
    if (crc != expectedCrc) reader.Damaged("the content of " + fileName + " does not match its " + want);
}

void CopyRaw(PackageReader& reader, int64_t offset, int64_t size, FileSink& sink) {
    if (size < 0) reader.Damaged("a stored installer has a negative size");
    reader.SeekLogical(offset);
    std::vector<uint8_t> chunk(TDecompressionStream::kChunk);
    uint64_t left = static_cast<uint64_t>(size);
    while (left > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
        const size_t got = reader.ReadStreamed(chunk.data(), want);
        if (got != want) reader.Damaged("a stored installer is cut short");
        sink.Write(chunk.data(), got);
        left -= got;
    }
}

}  // namespace ardeno::installer
