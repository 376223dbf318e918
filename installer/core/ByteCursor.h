/*
 * Reads little-endian integers and texts from a byte vector, advancing a position that each read
 * first checks against the end through Need. A read that would pass the end throws the
 * damaged-package error, with the record's name in front of the message. The cursor holds
 * references to the bytes and to the package name, so both must outlive it.
 */
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "installer/core/PackageError.h"

namespace ardeno::installer {

// Bounds-checked reading of an inflated block; running past its end is a
// damaged-package error that names the record being read.
class ByteCursor {
public:
    ByteCursor(const std::vector<uint8_t>& bytes, const std::string& packageName, const char* record)
        : bytes_(bytes), packageName_(packageName), record_(record) {}

    bool AtEnd() const { return position_ >= bytes_.size(); }
    size_t Position() const { return position_; }
    uint8_t U8() {
        Need(1);
        return bytes_[position_++];
    }
    uint16_t U16() {
        Need(2);
        // Low byte first: the bytes 0x34, 0x12 give 0x1234.
        const uint16_t v = static_cast<uint16_t>(bytes_[position_] | bytes_[position_ + 1] << 8);
        position_ += 2;
        return v;
    }
    int32_t I32() {
        Need(4);
        const uint32_t v = uint32_t{bytes_[position_]} | uint32_t{bytes_[position_ + 1]} << 8 |
                           uint32_t{bytes_[position_ + 2]} << 16 | uint32_t{bytes_[position_ + 3]} << 24;
        position_ += 4;
        // The four bytes are joined unsigned and then reinterpreted, so FF FF FF FF reads as -1.
        return static_cast<int32_t>(v);
    }
    std::string Text(size_t count) {
        Need(count);
        std::string s(bytes_.begin() + static_cast<ptrdiff_t>(position_),
                      bytes_.begin() + static_cast<ptrdiff_t>(position_ + count));
        position_ += count;
        return s;
    }
    // A length byte followed by that many bytes, so the text is at most 255 bytes long.
    std::string ShortText() { return Text(U8()); }
    // Text ended by the byte `end`, which is passed over.
    std::string TextUntil(uint8_t end) {
        size_t stop = position_;
        while (stop < bytes_.size() && bytes_[stop] != end) ++stop;
        if (stop >= bytes_.size()) Damaged("it runs past its end");
        std::string s = Text(stop - position_);
        // For example, "ab\0c" with end 0 gives "ab" and leaves the position on 'c'.
        ++position_;
        return s;
    }
    std::string Rest() { return Text(bytes_.size() - position_); }

    [[noreturn]] void Damaged(const std::string& what) const {
        ThrowDamaged(packageName_, std::string(record_) + ": " + what);
    }

private:
    void Need(size_t count) const {
        // Written as a subtraction so that a huge count cannot overflow position plus count.
        if (count > bytes_.size() - position_) Damaged("it runs past its end");
    }

    const std::vector<uint8_t>& bytes_;
    const std::string& packageName_;
    const char* record_;
    size_t position_ = 0;
};

}  // namespace ardeno::installer
