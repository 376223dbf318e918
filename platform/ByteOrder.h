#pragma once
// Big-endian loads for the bit readers of both decoders. The recordings
// store their bit streams most significant byte first.
#include <bit>
#include <cstdint>
#include <cstring>

namespace ardeno {

constexpr uint32_t ByteSwap32(uint32_t v) {
#if defined(__GNUC__)
    return __builtin_bswap32(v);
#else
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
#endif
}

constexpr uint64_t ByteSwap64(uint64_t v) {
#if defined(__GNUC__)
    return __builtin_bswap64(v);
#else
    return static_cast<uint64_t>(ByteSwap32(static_cast<uint32_t>(v))) << 32 | ByteSwap32(static_cast<uint32_t>(v >> 32));
#endif
}

// Four or eight bytes from p, the first byte most significant.
inline uint32_t LoadBigEndian32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little) v = ByteSwap32(v);
    return v;
}

inline uint64_t LoadBigEndian64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little) v = ByteSwap64(v);
    return v;
}

}  // namespace ardeno
