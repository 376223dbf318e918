/*
 * Turns stored package data into file content. InflateWhole inflates a whole block in memory.
 * ExtractStreamed chains ReadStreamed, a TSetupDataFileStream window of the record's length and a
 * TDecompressionStream, so a file's content can cross volumes without being held whole. Crc32
 * checks each extracted chunk, using carry-less multiplication on x86 for the bulk of a buffer and
 * zlib's table-driven crc32 for the rest. ExtractStreamed compares the content with the listed
 * size and CRC-32, while CopyRaw only requires every requested stored byte.
 */
#include "installer/core/PackageStreams.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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
            // avail_in is a uInt, so the input is handed over in pieces of at most 1 GiB.
            const size_t n = std::min<size_t>(size - fed, 1u << 30);
            z.next_in = const_cast<Bytef*>(data + fed);
            z.avail_in = static_cast<uInt>(n);
            fed += n;
        }
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        result = inflate(&z, Z_NO_FLUSH);
        const size_t produced = sizeof chunk - z.avail_out;
        // Going past the limit is recorded as Z_MEM_ERROR, which ends the loop and selects the
        // "inflates past" message; the chunk that crossed the limit is not kept.
        if (out.size() + produced > limit)
            result = Z_MEM_ERROR;
        else
            out.insert(out.end(), chunk, chunk + produced);
        // Z_BUF_ERROR with input left is impossible; without input the stream is cut short.
    } while (result == Z_OK || (result == Z_BUF_ERROR && z.avail_in == 0 && fed < size));
    // The stream is freed before any error is thrown.
    inflateEnd(&z);
    if (result != Z_STREAM_END) {
        ThrowDamaged(packageName, result == Z_MEM_ERROR ? "a block inflates past " + std::to_string(limit) + " bytes"
                                                        : "a block's compressed data is damaged");
    }
    return out;
}

#if defined(__x86_64__) || defined(__i386__)
namespace {

#define ARDENO_CLMUL __attribute__((target("sse4.1,pclmul")))

ARDENO_CLMUL inline __m128i Load(const uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// x times the two halves of k, added to the next 128 bits.
ARDENO_CLMUL inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// CRC-32 by carry-less multiplication: four 128-bit lanes folded 64 bytes at
// a time, then into one lane, then reduced to 32 bits (Barrett). The
// constants are powers of x modulo the polynomial, bit-reflected. About
// twice the speed of the table-driven CRC, which otherwise costs a tenth of
// the time of extracting a file. `crc` is the running (inverted) value; `size`
// is a multiple of 16, at least 64.
ARDENO_CLMUL uint32_t Crc32Folded(uint32_t crc, const uint8_t* p, size_t size) {
    alignas(16) static constexpr uint64_t kFold4[2] = {0x0154442bd4, 0x01c6e41596};    // folds 512 bits
    alignas(16) static constexpr uint64_t kFold1[2] = {0x01751997d0, 0x00ccaa009e};    // folds 128 bits
    alignas(16) static constexpr uint64_t kFold64[2] = {0x0163cd6124, 0};              // folds 64 bits
    alignas(16) static constexpr uint64_t kBarrett[2] = {0x01db710641, 0x01f7011641};  // P(x) and its Barrett quotient
    // The running CRC is XORed into the low 32 bits of the first 16 bytes; the four lanes then
    // take 64 new bytes on each pass.
    __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = Load(p + 16), x3 = Load(p + 32), x4 = Load(p + 48);
    p += 64;
    size -= 64;
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold4));
    for (; size >= 64; p += 64, size -= 64) {
        x1 = Fold(x1, k, Load(p));
        x2 = Fold(x2, k, Load(p + 16));
        x3 = Fold(x3, k, Load(p + 32));
        x4 = Fold(x4, k, Load(p + 48));
    }
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold1));
    // The four lanes are folded into x1 in order, then each remaining 16-byte block is folded in.
    x1 = Fold(x1, k, x2);
    x1 = Fold(x1, k, x3);
    x1 = Fold(x1, k, x4);
    for (; size >= 16; p += 16, size -= 16) x1 = Fold(x1, k, Load(p));

    // 128 bits to 64, then the Barrett reduction to 32.
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k, 0x10));
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kFold64));
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x00));
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(kBarrett));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), k, 0x00);
    return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

bool FoldedCrcUsable() {
    // Decided once per process: any non-empty ARDENO_NO_SIMD other than "0" turns the folded path
    // off, as does a processor without PCLMUL or SSE4.1; "0" or an empty value keeps it on.
    static const bool kUsable = [] {
        const char* value = std::getenv("ARDENO_NO_SIMD");
        const bool plain = value != nullptr && value[0] != '\0' && !(value[0] == '0' && value[1] == '\0');
        return !plain && __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    }();
    return kUsable;
}

}  // namespace
#endif

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size) {
#if defined(__x86_64__) || defined(__i386__)
    if (size >= 64 && FoldedCrcUsable()) {
        // The folded part is the size rounded down to a multiple of 16, so 100 bytes give 96
        // folded and 4 left for the table. The inversions convert between zlib's finished CRC and
        // the running inverted value that Crc32Folded takes.
        const size_t bulk = size & ~size_t{15};
        crc = ~Crc32Folded(~crc, data, bulk);
        data += bulk;
        size -= bulk;
    }
#endif
    return Crc32Table(crc, data, size);
}

uint32_t Crc32Table(uint32_t crc, const uint8_t* data, size_t size) {
    while (size > 0) {
        // zlib's crc32 takes a uInt length, so large buffers go in pieces of at most 1 GiB; a size
        // of 0 returns crc unchanged.
        const uInt n = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
        crc = static_cast<uint32_t>(crc32(crc, data, n));
        data += n;
        size -= n;
    }
    return crc;
}

size_t TSetupDataFileStream::Read(void* buffer, size_t count) {
    // A request is clamped to the bytes left in the window, so reading stops at the record's end
    // even when more of the package follows.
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

TDecompressionStream::TDecompressionStream(TSetupDataFileStream& source, std::string packageName, bool checkAdler)
    : source_(source), packageName_(std::move(packageName)), input_(kChunk) {
    // The header holds the stream as a void*, so it is allocated here and deleted in the
    // destructor.
    auto* z = new z_stream{};
    if (inflateInit(z) != Z_OK) {
        delete z;
        throw PackageError("zlib cannot be started.");
    }
    // inflateValidate with 0 skips checking the stream's Adler-32 trailer.
    if (!checkAdler) inflateValidate(z, 0);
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
            // A source with no bytes left before Z_STREAM_END means the compressed record is
            // shorter than its stream.
            const size_t got = source_.Read(input_.data(), input_.size());
            if (got == 0) ThrowDamaged(packageName_, "a file's compressed data ends early");
            z->next_in = input_.data();
            z->avail_in = static_cast<uInt>(got);
        }
        // avail_out is a uInt, so one pass produces at most 1 GiB; inflate advances next_out
        // itself, and done counts the output space it used.
        const size_t want = std::min<size_t>(count - done, 1u << 30);
        z->avail_out = static_cast<uInt>(want);
        const int result = inflate(z, Z_NO_FLUSH);
        done += want - z->avail_out;
        // Z_BUF_ERROR only means no progress on this pass, and the loop refills input and tries
        // again; once finished, later calls return 0.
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
    // The record's 4-byte little-endian length; 0 or negative means empty content, which then has
    // to match an expected size of 0.
    const int32_t length = static_cast<int32_t>(uint32_t{lengthBytes[0]} | uint32_t{lengthBytes[1]} << 8 |
                                                uint32_t{lengthBytes[2]} << 16 | uint32_t{lengthBytes[3]} << 24);
    uint64_t total = 0;
    uint32_t crc = 0;
    if (length >= 1) {
        TSetupDataFileStream source(reader, static_cast<uint64_t>(length));
        // The CRC-32 below checks the content; zlib's Adler-32 of the same
        // bytes would cost a tenth of the time again.
        TDecompressionStream inflater(source, reader.Path(), false);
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
    // A stream cut off above leaves total past expectedSize, so it fails here: expecting 10 bytes
    // and inflating 65,536 gives a total of 65,536.
    if (total != expectedSize) reader.Damaged("the content of " + fileName + " is not the " + want + " listed");
    // crc starts at 0 and stays 0 for empty content, so an empty file needs an expected CRC of 0.
    if (crc != expectedCrc) reader.Damaged("the content of " + fileName + " does not match its " + want);
}

void CopyRaw(PackageReader& reader, int64_t offset, int64_t size, FileSink& sink) {
    if (size < 0) reader.Damaged("a stored installer has a negative size");
    reader.SeekLogical(offset);
    std::vector<uint8_t> chunk(TDecompressionStream::kChunk);
    uint64_t left = static_cast<uint64_t>(size);
    while (left > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
        // Raw data is read through ReadStreamed, so it may run across volume boundaries; a
        // shortfall means the package ended early.
        const size_t got = reader.ReadStreamed(chunk.data(), want);
        if (got != want) reader.Damaged("a stored installer is cut short");
        sink.Write(chunk.data(), got);
        left -= got;
    }
}

}  // namespace ardeno::installer
