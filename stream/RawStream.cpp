#include "stream/RawStream.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "stream/Mpeg4Decoder.h"

namespace ardeno {

namespace {

constexpr uint32_t kMaxWindowSize = 1048576;
constexpr int64_t kUserDataStartCode = 0x1B2;
constexpr int64_t kGroupOfVopStartCode = 0x1B3;
constexpr int64_t kVopStartCode = 0x1B6;
// The start of the ElapsedTimePacket that stands before an intra picture.
constexpr uint8_t kElapsedTimePacketStart[7] = {0x00, 0x00, 0x01, 0xB2, 0x06, 0x00, 0x82};
constexpr uint8_t kElapsedTimePacketBytes = 14;
// Seek targets are 32-bit signed byte offsets.
constexpr int64_t kMaxSeekKilobytes = INT32_MAX / 1024;

int32_t KilobytePosition(uint64_t position) {
    uint64_t kb = position / 1024;
    return kb > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(kb);
}

}  // namespace

RawStream::RawStream(Mpeg4Decoder& decoder) : decoder_(decoder) {}

RawStream::~RawStream() {
    CloseRawStream();
}

// --- Window ----------------------------------------------------------------

bool RawStream::MoveWindow(uint64_t offset) {
    if (!open_ || offset >= fileSize_) return false;
    uint64_t length = std::min<uint64_t>(windowSize_, fileSize_ - offset);
    // On failure the current view stays mapped and the message is kept for
    // the caller; the operation that needed the window fails.
    const uint8_t* view = file_.MapView(offset, static_cast<size_t>(length), systemMessage_);
    if (view == nullptr) return false;
    windowOffset_ = offset;
    windowLength_ = static_cast<uint32_t>(length);
    windowBase_ = view;
    cursor_ = view;
    windowEnd_ = view + length;
    return true;
}

bool RawStream::Restore(const Mark& mark) {
    if (mark.windowOffset != windowOffset_ && !MoveWindow(mark.windowOffset)) {
        // The old window cannot come back: leave the cursor where every read fails.
        cursor_ = windowEnd_;
        bitMask_ = 0x80;
        return false;
    }
    cursor_ = windowBase_ + std::min<size_t>(mark.offsetInWindow, windowLength_);
    bitMask_ = mark.bitMask;
    return true;
}

// --- Open and close --------------------------------------------------------

int32_t RawStream::OpenMapped(const std::string& pathUtf8) {
    if (!CloseRawStream()) return 0;
    uint32_t alignment = MappedFile::ViewAlignment();
    if (windowSizeOverride_ != 0) {
        windowSize_ = std::max(windowSizeOverride_ / alignment, 1u) * alignment;
    } else {
        uint32_t granularity = MappedFile::AllocationGranularity();
        windowSize_ = granularity > kMaxWindowSize ? granularity : kMaxWindowSize - kMaxWindowSize % granularity;
    }
    if (!file_.Open(pathUtf8)) return 0;
    fileSize_ = file_.Size();
    uint64_t length = std::min<uint64_t>(windowSize_, fileSize_);
    const uint8_t* view = file_.MapView(0, static_cast<size_t>(length), systemMessage_);
    if (view == nullptr) {
        file_.Close();
        fileSize_ = 0;
        return kStreamFirstViewFailed;
    }
    open_ = true;
    windowOffset_ = 0;
    windowLength_ = static_cast<uint32_t>(length);
    windowBase_ = view;
    cursor_ = view;
    windowEnd_ = view + length;
    bitMask_ = 0x80;
    return 1;
}

int32_t RawStream::OpenRawFile(const std::string& pathUtf8) {
    int32_t result = OpenMapped(pathUtf8);
    if (result != 1) return result;
    return KilobytePosition(fileSize_);
}

int32_t RawStream::OpenRawStream(const std::string& pathUtf8) {
    int32_t result = OpenMapped(pathUtf8);
    if (result != 1) return result;
    // A refused stream stays mapped until the next open or close.
    if (!decoder_.ParseStreamHeaders(*this)) return 0;
    uint64_t headerEnd = FilePosition();
    if (headerEnd == 0 || headerEnd > UINT32_MAX) return 0;
    headerEndOffset_ = static_cast<uint32_t>(headerEnd);
    headersAccepted_ = true;
    return KilobytePosition(fileSize_);
}

bool RawStream::CloseRawStream() {
    if (!open_) return true;
    if (!file_.Close()) return false;
    open_ = false;
    headersAccepted_ = false;
    headerEndOffset_ = 0;
    fileSize_ = 0;
    windowOffset_ = 0;
    windowLength_ = 0;
    windowBase_ = windowEnd_ = cursor_ = nullptr;
    bitMask_ = 0x80;
    return true;
}

bool RawStream::RewindRawStream() {
    if (!open_ || headerEndOffset_ == 0) return false;
    if (windowOffset_ != 0 && !MoveWindow(0)) return false;
    cursor_ = windowBase_;
    bitMask_ = 0x80;
    return Skip(headerEndOffset_);
}

// --- Primitives ------------------------------------------------------------

bool RawStream::NextByteSlow() {
    if (windowEnd_ - cursor_ > 1) {
        ++cursor_;
        return true;
    }
    // Already past the end (or nothing mapped): stays failed.
    if (cursor_ >= windowEnd_) return false;
    if (MoveWindow(windowOffset_ + windowLength_)) return true;
    cursor_ = windowEnd_;
    return false;
}

bool RawStream::ReadBitsSlow(int n, uint32_t& value) {
    value = 0;
    if (n <= 0) return n == 0;
    if (n > 32) return false;
    for (int i = 0; i < n; ++i) {
        if (cursor_ >= windowEnd_) return false;
        value = value << 1 | ((*cursor_ & bitMask_) != 0 ? 1u : 0u);
        bitMask_ >>= 1;
        if (bitMask_ == 0) {
            bitMask_ = 0x80;
            if (!NextByte()) return false;
        }
    }
    return true;
}

bool RawStream::PeekBitsSlow(int n, uint32_t& value) {
    Mark mark = Save();
    bool ok = ReadBitsSlow(n, value);
    return Restore(mark) && ok;
}

uint32_t RawStream::ShowBitsSlow(int n) {
    if (n <= 0 || n > 32) return 0;
    Mark mark = Save();
    uint32_t value = 0;
    int got = 0;
    while (got < n && cursor_ < windowEnd_) {
        value = value << 1 | ((*cursor_ & bitMask_) != 0 ? 1u : 0u);
        ++got;
        bitMask_ >>= 1;
        if (bitMask_ == 0) {
            bitMask_ = 0x80;
            if (!NextByte()) break;
        }
    }
    Restore(mark);
    // Zeros in place of the bits past the end.
    return got == 0 ? 0 : value << (n - got);
}

bool RawStream::PrevByte() {
    if (cursor_ != windowBase_) {
        --cursor_;
        return true;
    }
    if (windowOffset_ == 0 || !MoveWindow(windowOffset_ - windowSize_)) return false;
    cursor_ = windowEnd_ - 1;
    return true;
}

bool RawStream::Skip(uint64_t n) {
    if (!open_) return false;
    uint64_t position = FilePosition();
    // Landing on or beyond the end fails, as stepping there byte by byte would.
    if (position >= fileSize_ || n >= fileSize_ - position) return false;
    uint64_t target = position + n;
    if (target >= windowOffset_ + windowLength_ && !MoveWindow(target - target % windowSize_)) return false;
    cursor_ = windowBase_ + (target - windowOffset_);
    return true;
}

bool RawStream::ReadLittleEndianSlow(int bytes, uint32_t& value) {
    value = 0;
    for (int i = 0; i < bytes; ++i) {
        if (cursor_ >= windowEnd_) return false;
        value |= static_cast<uint32_t>(*cursor_) << (8 * i);
        if (!NextByte()) return false;
    }
    return true;
}

bool RawStream::ReadBytes(uint8_t* buffer, size_t n) {
    if (n == 0) return true;
    if (windowEnd_ - cursor_ > static_cast<ptrdiff_t>(std::min<size_t>(n, PTRDIFF_MAX - 1))) {
        std::memcpy(buffer, cursor_, n);
        return true;
    }
    Mark mark = Save();
    bool ok = true;
    size_t i = 0;
    for (; i < n; ++i) {
        if (cursor_ >= windowEnd_) {
            ok = false;
            break;
        }
        buffer[i] = *cursor_;
        if (!NextByte()) {
            ok = false;
            ++i;
            break;
        }
    }
    if (i < n) std::memset(buffer + i, 0, n - i);
    return Restore(mark) && ok;
}

void RawStream::ByteAlign() {
    // A whole stuffing byte 0x7F at an aligned position.
    if (bitMask_ == 0x80 && cursor_ < windowEnd_ && *cursor_ == 0x7F) NextByte();
    uint32_t bit;
    while (bitMask_ != 0x80) {
        if (!ReadBits(1, bit)) return;
    }
    if (cursor_ < windowEnd_ && *cursor_ == 0x80) NextByte();
}

int64_t RawStream::CountZeroBits() {
    if (cursor_ >= windowEnd_) return -1;
    int used = BitsUsed();
    // Bits of the current byte from the mask downwards.
    uint8_t rest = static_cast<uint8_t>(*cursor_ & ((bitMask_ << 1) - 1));
    if (rest != 0) return std::countl_zero(rest) - used;
    Mark mark = Save();
    int64_t count = 8 - used;
    const uint8_t* p = cursor_ + 1;
    for (;;) {
        while (p < windowEnd_ && *p == 0) {
            ++p;
            count += 8;
        }
        if (p < windowEnd_) {
            count += std::countl_zero(*p);
            break;
        }
        if (!MoveWindow(windowOffset_ + windowLength_)) {
            count = -1;
            break;
        }
        p = windowBase_;
    }
    Restore(mark);
    return count;
}

int32_t RawStream::CountLeadingZeroBits() {
    int64_t count = CountZeroBits();
    return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

bool RawStream::SkipBits(uint64_t n) {
    uint64_t total = static_cast<uint64_t>(BitsUsed()) + n;
    if (total >> 3 != 0 && !Skip(total >> 3)) return false;
    bitMask_ = static_cast<uint8_t>(0x80u >> (total & 7));
    return true;
}

int64_t RawStream::NextStartCode() {
    ByteAlign();
    // The starting position and 32 further ones.
    for (uint32_t stepped = 0;; ++stepped) {
        int64_t zeros = CountZeroBits();
        if (zeros < 0) return -1;
        if (zeros > 22) {
            bytesBeforeStartCode_ = stepped;
            // Extra zero bits in front of the prefix are passed over.
            if (!SkipBits(static_cast<uint64_t>(zeros - 23))) return -1;
            uint32_t code;
            if (!PeekBits(32, code)) return -1;
            return code;
        }
        if (stepped == 32 || !NextByte()) return -1;
    }
}

// --- Pictures --------------------------------------------------------------

// One user-data packet, the cursor on its start code. 0 when consumed, -1 on
// a packet that runs past the file.
int32_t RawStream::ReadUserData(int32_t* audioCountOut, bool honourLeadIn, bool wantAudio, uint32_t* elapsedOut) {
    uint32_t length;
    if (!Skip(4) || !ReadU16LE(length) || cursor_ >= windowEnd_) return -1;
    uint8_t kind = *cursor_;
    if (!NextByte() || cursor_ >= windowEnd_) return -1;
    uint8_t param = *cursor_;
    if (kind < 0x80) {
        // AudioPacket: `param` body bytes before the first whole audio block.
        uint32_t lead = honourLeadIn ? std::min<uint32_t>(param, length) : 0;
        if (audioCountOut != nullptr) *audioCountOut = static_cast<int32_t>(length - lead);
        if (!NextByte()) return -1;
        // The body must lie inside the file before any of it is queued.
        if (length > fileSize_ - FilePosition()) return -1;
        if (lead > 0 && !Skip(lead)) return -1;
        uint32_t remaining = length - lead;
        while (remaining > 0) {
            // Each piece lies within one mapped view.
            uint32_t piece = static_cast<uint32_t>(std::min<ptrdiff_t>(remaining, windowEnd_ - cursor_));
            if (wantAudio && audioQueue != nullptr) audioQueue->AudioQueuePush(cursor_, piece);
            remaining -= piece;
            if (!Skip(piece)) return -1;
        }
        return 0;
    }
    if (kind == 0x82) {
        // ElapsedTimePacket: shift, a 2-byte field not used, the audio byte count.
        uint32_t unused;
        uint32_t count;
        if (!NextByte() || !ReadU16LE(unused) || !ReadU32LE(count)) return -1;
        if (elapsedOut != nullptr) {
            // 249 samples per 128-byte block at 16,276 samples per second.
            uint64_t t = ((static_cast<uint64_t>(count) * 249) >> 7) / 162;
            if (param > 0) t = param < 64 ? t << param : 0;
            elapsedCentiseconds_ = static_cast<uint32_t>(t);
            *elapsedOut = elapsedCentiseconds_;
        }
        return 0;
    }
    return Skip(static_cast<uint64_t>(length) + 1) ? 0 : -1;
}

int32_t RawStream::DecodeNextPicture(DecodedFrame* bitmap, int32_t* audioCountOut, bool honourLeadIn, bool wantAudio,
                                     uint32_t* elapsedOut, int32_t* quantOut) {
    if (elapsedOut != nullptr) {
        *elapsedOut = 0;
        elapsedCentiseconds_ = 0;
    }
    skippedBeforePicture_ = 0;
    if (!open_) return -1;
    int64_t code = NextStartCode();
    skippedBeforePicture_ += bytesBeforeStartCode_;
    while (code == kUserDataStartCode) {
        if (ReadUserData(audioCountOut, honourLeadIn, wantAudio, elapsedOut) != 0) return -1;
        code = NextStartCode();
        skippedBeforePicture_ += bytesBeforeStartCode_;
    }
    if (code == kGroupOfVopStartCode) {
        if (!headersAccepted_ || !decoder_.ParseGroupOfVopHeader(*this)) return -1;
        code = NextStartCode();
        skippedBeforePicture_ += bytesBeforeStartCode_;
    }
    if (code != kVopStartCode || !headersAccepted_) return -1;
    if (!decoder_.DecodeVop(*this, quantOut)) return -1;
    if (bitmap != nullptr) decoder_.ConvertToBitmap(*bitmap);
    return KilobytePosition(FilePosition());
}

bool RawStream::PlaceCursorForSeek(uint64_t target) {
    uint64_t offset = target - target % windowSize_;
    // A window at or past the end of the file cannot be mapped.
    if (offset != windowOffset_ && !MoveWindow(offset)) return false;
    // A target past the end in the last window leaves the cursor past the
    // end, where the search fails at once.
    cursor_ = windowBase_ + std::min<uint64_t>((target - windowOffset_) & ~uint64_t{3}, windowLength_);
    return true;
}

RawStream::KeySearch RawStream::FindKeyPicture(int32_t direction, uint64_t& vopPosition) {
    for (;;) {
        uint8_t bytes[5];
        if (!ReadBytes(bytes, 5)) return KeySearch::kNone;
        bytes[4] &= 0xC0;  // the two vop_coding_type bits: 00 is intra
        if (bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0xB6 && bytes[4] == 0) {
            vopPosition = FilePosition();
            Mark vop = Save();
            bool onPacket = true;
            for (int i = 0; i < kElapsedTimePacketBytes && onPacket; ++i) onPacket = PrevByte();
            uint8_t packet[sizeof kElapsedTimePacketStart];
            if (!onPacket || !ReadBytes(packet, sizeof packet) ||
                std::memcmp(packet, kElapsedTimePacketStart, sizeof packet) != 0) {
                if (!Restore(vop)) return KeySearch::kFailed;
            }
            bitMask_ = 0x80;
            return KeySearch::kFound;
        }
        if (!(direction >= 0 ? NextByte() : PrevByte())) return KeySearch::kNone;
    }
}

int32_t RawStream::SeekKeyPicture(int32_t position, int32_t unitKB, int32_t direction) {
    if (!open_ || unitKB <= 0) return -1;
    if (position < 0) position = 0;
    // A 32-bit signed byte offset: 2 GiB and beyond cannot be reached.
    int64_t kilobytes = static_cast<int64_t>(position) * unitKB;
    if (kilobytes > kMaxSeekKilobytes) return -1;
    if (!PlaceCursorForSeek(static_cast<uint64_t>(kilobytes) * 1024)) return -1;
    uint64_t vop;
    switch (FindKeyPicture(direction, vop)) {
        case KeySearch::kFound:
            return static_cast<int32_t>(FilePosition() / (static_cast<uint64_t>(unitKB) * 1024));
        case KeySearch::kNone:
            return 0;
        case KeySearch::kFailed:
            break;
    }
    return -1;
}

int32_t RawStream::NextKeyPicture(int32_t after) {
    if (!open_) return -1;
    // Unlike SeekKeyPicture's 32-bit byte target, the walk goes on past 2 GiB.
    uint64_t from = after < 0 ? 0 : static_cast<uint64_t>(after) + 1;
    if (!PlaceCursorForSeek(from * 1024)) return -1;
    for (;;) {
        uint64_t vop;
        if (FindKeyPicture(+1, vop) != KeySearch::kFound) return -1;
        int32_t position = KilobytePosition(FilePosition());
        if (position > after) return position;
        // The packet of this picture lies in the kilobyte before its start
        // code: it is the picture at `after` again. A new search from the
        // next kilobyte would find it once more, so go on past its start code.
        if (!Skip(vop + 1 - FilePosition())) return -1;
    }
}

}  // namespace ardeno
