#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/ByteOrder.h"
#include "stream/Mpeg4Decoder.h"
#include "stream/RawStream.h"

namespace ardeno {

// MSB-first bit reader of the picture decoder. Far from the end of the
// stream's current window it reads whole bytes straight from the mapping;
// near it every read goes through RawStream's ReadBits/PeekBits, so window
// moves and the end of the file behave exactly as those primitives say. Over
// a plain buffer (tests) the buffer's end is the end of the file, with the
// same rule: reading the last bit of the buffer fails, as NextByte does.
class Mpeg4Decoder::BitReader {
public:
    explicit BitReader(RawStream& stream) : stream_(&stream) { Load(); }
    BitReader(const uint8_t* data, size_t size) : cur_(data), end_(data + size) {}

    // Hands the position back to the stream.
    void Store() {
        if (stream_ == nullptr) return;
        stream_->cursor_ = cur_;
        stream_->bitMask_ = static_cast<uint8_t>(0x80u >> bit_);
    }

    // Tests: take the exact slow path everywhere.
    void ForceSlowPath() { forceSlow_ = true; }

    bool Fast() const { return !forceSlow_ && end_ - cur_ >= 8; }

    // True when at least n bytes follow the cursor and the fast path is allowed.
    bool Ahead(ptrdiff_t n) const { return !forceSlow_ && end_ - cur_ >= n; }

    // Valid only when Fast(): the next 32 bits, first bit in the MSB.
    uint32_t Show32() const { return static_cast<uint32_t>((LoadBigEndian64(cur_) << bit_) >> 32); }
    // Valid only when Fast() and n <= 32.
    void Skip(int n) {
        int b = bit_ + n;
        cur_ += b >> 3;
        bit_ = b & 7;
    }

    // ReadBits(n) for 0 <= n <= 32.
    bool Read(int n, uint32_t& value) {
        if (n == 0) {
            value = 0;
            return true;
        }
        if (Fast()) {
            value = Show32() >> (32 - n);
            Skip(n);
            return true;
        }
        return SlowRead(n, value);
    }
    bool Bit(uint32_t& value) { return Read(1, value); }

    // PeekBits(n), 1 <= n <= 32.
    bool Peek(int n, uint32_t& value) {
        if (Fast()) {
            value = Show32() >> (32 - n);
            return true;
        }
        return SlowPeek(n, value);
    }

    // One code of a lookup table: the matching entry, or false when the read
    // fails or no code matches by maxLength bits. An invalid code consumes
    // `invalidLength` bits (maxLength when matching bit by bit).
    bool Vlc(const uint16_t* lut, int maxLength, uint16_t& entry, int invalidLength = 0) {
        if (invalidLength == 0) invalidLength = maxLength;
        if (Fast()) {
            entry = lut[Show32() >> (32 - maxLength)];
            int length = entry & 15;
            Skip(length != 0 ? length : invalidLength);
            return length != 0;
        }
        // Lengthen the code one bit at a time until an entry of that length matches.
        for (int length = 1; length <= maxLength; ++length) {
            uint32_t bits;
            if (!SlowPeek(length, bits)) return false;
            entry = lut[bits << (maxLength - length)];
            if ((entry & 15) == length) return SlowRead(length, bits);
        }
        uint32_t ignored;
        SlowRead(invalidLength, ignored);
        return false;
    }

private:
    friend class Mpeg4BitCache;

    void Load() {
        cur_ = stream_->cursor_;
        end_ = stream_->windowEnd_;
        bit_ = std::countl_zero(static_cast<uint8_t>(stream_->bitMask_ == 0 ? 0x80 : stream_->bitMask_));
    }

    bool SlowRead(int n, uint32_t& value) {
        if (stream_ != nullptr) {
            Store();
            bool ok = stream_->ReadBits(n, value);
            Load();
            return ok;
        }
        value = 0;
        for (int i = 0; i < n; ++i) {
            if (cur_ >= end_) return false;
            value = value << 1 | ((*cur_ >> (7 - bit_)) & 1u);
            if (++bit_ == 8) {
                bit_ = 0;
                // NextByte: stepping onto the end of the buffer fails.
                if (++cur_ >= end_) return false;
            }
        }
        return true;
    }

    bool SlowPeek(int n, uint32_t& value) {
        if (stream_ != nullptr) {
            Store();
            bool ok = stream_->PeekBits(n, value);
            Load();
            return ok;
        }
        const uint8_t* cur = cur_;
        int bit = bit_;
        bool ok = SlowRead(n, value);
        cur_ = cur;
        bit_ = bit;
        return ok;
    }

    RawStream* stream_ = nullptr;
    const uint8_t* cur_ = nullptr;
    const uint8_t* end_ = nullptr;
    int bit_ = 0;
    bool forceSlow_ = false;
};

using Mpeg4BitReader = Mpeg4Decoder::BitReader;

// The reader's position held in registers for a run of codes: up to 64 bits
// in a cache, refilled four bytes at a time. The caller makes sure the run
// stays within bytes that BitReader::Ahead promised, and hands the position
// back (Store) before using the reader again.
class Mpeg4BitCache {
public:
    explicit Mpeg4BitCache(const Mpeg4BitReader& r) { Load(r); }

    void Load(const Mpeg4BitReader& r) {
        next_ = r.cur_ + 4;
        cache_ = uint64_t{LoadBigEndian32(r.cur_)} << (32 + r.bit_);
        count_ = 32 - r.bit_;
    }
    void Store(Mpeg4BitReader& r) const {
        // count_ bits are still unread of the bytes before next_.
        const uint8_t* cur = next_ - (count_ + 7) / 8;
        r.cur_ = cur;
        r.bit_ = (8 - count_ % 8) % 8;
    }

    // At least 32 bits in the cache afterwards.
    void Refill() {
        if (count_ < 32) {
            cache_ |= uint64_t{LoadBigEndian32(next_)} << (32 - count_);
            next_ += 4;
            count_ += 32;
        }
    }
    // The next 32 bits (after Refill), first bit in the MSB.
    uint32_t Show32() const { return static_cast<uint32_t>(cache_ >> 32); }
    // n <= 32, after Refill.
    void Skip(int n) {
        cache_ <<= n;
        count_ -= n;
    }

private:
    const uint8_t* next_;
    uint64_t cache_;
    int count_;
};

}  // namespace ardeno
