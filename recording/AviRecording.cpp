#include "recording/AviRecording.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace ardeno {

namespace {

// Fixed positions the camera's writer always produces.
constexpr size_t kFrameCountAt = 48;
constexpr size_t kScaleAt = 128;
constexpr size_t kRateAt = 132;
constexpr size_t kWidthAt = 184;
constexpr size_t kHeightAt = 188;
constexpr uint64_t kFirstChunkAt = 220;

constexpr int32_t kScaleOneDay = 65535;  // stored by the camera for daily capture
constexpr int32_t kSecondsPerDay = 86400;
constexpr uint64_t kChunkHeaderBytes = 8;
constexpr size_t kIndexEntryBytes = 16;
constexpr size_t kIndexBatch = 4096;  // entries read per call
constexpr uint32_t kKeyFrameFlag = 0x10;
constexpr size_t kStreamHeaderAt = 100;
constexpr size_t kStreamLengthAt = 140;  // stream header length field, in frames

// ReadHeaderAndIndex: the header is usable but the frames must be found by
// walking the movi list.
constexpr int kIndexMissing = 1;

// Frame geometry limits: sides fit the JPEG frame header, and every plane and
// the frame buffer stay addressable with 32-bit sizes.
constexpr int32_t kMaxSide = 65535;
constexpr uint64_t kMaxPaddedSamples = uint64_t{1} << 28;

uint32_t LoadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

int32_t LoadI32(const uint8_t* p) {
    return static_cast<int32_t>(LoadU32(p));
}

bool IsFourCc(const uint8_t* p, const char* id) {
    return std::memcmp(p, id, 4) == 0;
}

void StoreU32(uint8_t* p, uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t bytes[4];
    StoreU32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

// Printable ASCII that does not begin with a space: what writers put in a
// chunk id. Zeros (space the card allocated but never filled) fail it.
bool IsChunkId(const uint8_t* p) {
    if (p[0] == ' ') return false;
    for (int i = 0; i < 4; ++i) {
        if (p[i] < 0x20 || p[i] > 0x7E) return false;
    }
    return true;
}

bool IsKnownMoviChunk(const uint8_t* p) {
    return IsFourCc(p, "00db") || IsFourCc(p, "JUNK") || IsFourCc(p, "LIST") || IsFourCc(p, "idx1");
}

int32_t SaturateI32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

AviRecording::AviRecording(JpegDecoder& decoder, FrameMetadata& metadata) : decoder_(decoder), metadata_(metadata) {
    decoder_.SetSegmentSink(&metadata_);
}

AviRecording::~AviRecording() {
    CloseRecording();
}

void AviRecording::CloseRecording() {
    file_.Close();
    fileSize_ = 0;
    if (planesAttached_) {
        decoder_.AttachPlanes(0, 0, nullptr, nullptr, nullptr);
        planesAttached_ = false;
    }
    luma_.reset();
    cb_.reset();
    cr_.reset();
    frameBuffer_.reset();
    frameBufferSize_ = 0;
    readWindow_.reset();
    windowBytes_ = 0;
    std::vector<FrameIndexEntry>().swap(index_);
    moviEnd_ = 0;
    indexEntriesDeclared_ = 0;
    recoveredEnd_ = 0;
    info_ = RecordingInfo{};
    currentFrame_ = 0;
    lastFrameSize_ = 0;
    metadata_.hasTimestamps = false;
    metadata_.eventMode = false;
    std::vector<int32_t>().swap(metadata_.eventFrameList);
}

int AviRecording::OpenRecording(const std::string& pathUtf8) {
    CloseRecording();
    timing_.ResetElapsed();

    uint16_t dosDate = 0;
    uint16_t dosTime = 0;
    if (File::LastWriteDosDateTime(pathUtf8, dosDate, dosTime)) {
        metadata_.fileDateTime.date = dosDate;
        metadata_.fileDateTime.time = dosTime;
    }

    if (!file_.Open(pathUtf8)) {
        info_.frameCount = -1;
        return kOpenFailed;
    }
    fileSize_ = file_.Size();

    // Any failure below releases the handle and the buffers; the header
    // values stay readable, so the player can tell an empty recording
    // (frame count 0) from one it cannot use.
    auto fail = [this](int result) {
        const RecordingInfo header = info_;
        CloseRecording();
        info_ = header;
        return result;
    };
    const int walk = ReadHeaderAndIndex();
    if (walk < 0) return fail(kOpenFailed);
    bool rebuild = walk == kIndexMissing;
    int result = AllocateBuffers(rebuild ? 0 : static_cast<size_t>(info_.frameCount));
    if (result < 0) return fail(result);
    decoder_.PrepareDecoderTables();
    decoder_.AttachPlanes(info_.width, info_.height, luma_.get(), cb_.get(), cr_.get());
    planesAttached_ = true;

    if (!rebuild) {
        size_t badEntry = 0;
        if (ReadFrameIndex(badEntry) != 0) {
            // An entry the idx1 chunk itself holds is damage, not an
            // interrupted recording: refused as ever.
            if (badEntry < indexEntriesDeclared_ || info_.moviStart == 0) return fail(kOpenFailed);
            rebuild = true;
        }
    }
    if (rebuild) {
        result = RebuildFrameIndex();
        if (result != 0) return fail(result);
    }
    ParseFirstFrame();
    currentFrame_ = 0;
    return 0;
}

int AviRecording::ReadHeaderAndIndex() {
    uint8_t header[kFirstChunkAt];
    if (fileSize_ < kFirstChunkAt || file_.ReadAt(0, header, sizeof header) != sizeof header) return -1;

    info_.frameCount = LoadI32(header + kFrameCountAt);
    info_.captureInterval = LoadI32(header + kScaleAt);
    if (info_.captureInterval == kScaleOneDay) info_.captureInterval = kSecondsPerDay;
    info_.rate = LoadI32(header + kRateAt);
    if (info_.rate < 0) info_.rate = SaturateI32(int64_t{info_.captureInterval} * 10);
    info_.width = LoadI32(header + kWidthAt);
    info_.height = LoadI32(header + kHeightAt);

    if (info_.width <= 0 || info_.height <= 0 || info_.width > kMaxSide || info_.height > kMaxSide) return -1;
    info_.paddedWidth = (info_.width + 15) & ~15;
    info_.paddedHeight = (info_.height + 15) & ~15;
    if (uint64_t(info_.paddedWidth) * uint64_t(info_.paddedHeight) > kMaxPaddedSamples) return -1;
    info_.displayWidth = info_.width;
    info_.displayHeight = info_.height + (embedTime ? 16 : 0);

    // Top-level chunks in file order; sizes are taken as written (no pad byte
    // after an odd size) and lists are stepped over as a whole.
    uint64_t position = kFirstChunkAt;
    uint64_t moviStart = 0;
    bool indexFound = false;
    while (position < fileSize_) {
        uint8_t chunk[16];
        size_t got = file_.ReadAt(position, chunk, sizeof chunk);
        if (got < 4) break;
        if (IsFourCc(chunk, "idx1")) {
            indexFound = true;
            break;
        }
        if (got < 8) break;
        if (IsFourCc(chunk, "LIST")) {
            if (got >= 12 && IsFourCc(chunk + 8, "movi")) {
                moviStart = position + 12;
                moviEnd_ = position + kChunkHeaderBytes + LoadU32(chunk + 4);
            }
        } else if (IsFourCc(chunk, "JUNK")) {
            if (got >= 15 && std::memcmp(chunk + 8, "ZPX200", 6) == 0) {
                // Recording mode: which of the interval and elapsed-time labels apply.
                switch (chunk[14]) {
                    case 0:
                        metadata_.showCaptureInterval = true;
                        metadata_.showElapsedTime = true;
                        break;
                    case 1:
                        metadata_.showCaptureInterval = false;
                        metadata_.showElapsedTime = true;
                        break;
                    case 2:
                        metadata_.showCaptureInterval = false;
                        metadata_.showElapsedTime = false;
                        break;
                    default:
                        break;
                }
            }
        }
        position += uint64_t{LoadU32(chunk + 4)} + kChunkHeaderBytes;
    }
    // An interrupted recording keeps its movi list but lacks the index,
    // or the entries the header counts: its frames are found by walking
    // the list instead.
    const bool canRebuild = moviStart > 0 && moviStart <= UINT32_MAX && moviStart < fileSize_;
    auto rebuild = [&]() {
        if (!canRebuild) return -1;
        info_.moviStart = static_cast<uint32_t>(moviStart);
        return kIndexMissing;
    };
    if (!indexFound) return rebuild();
    if (info_.frameCount <= 0) return -1;

    // Chunk offsets are 32-bit in this format.
    uint64_t indexStart = position + kChunkHeaderBytes;
    if (moviStart > UINT32_MAX || indexStart > UINT32_MAX) return -1;
    // The count comes from the main header; every entry must lie in the file.
    if (indexStart > fileSize_ || uint64_t(info_.frameCount) > (fileSize_ - indexStart) / kIndexEntryBytes) {
        return rebuild();
    }
    uint8_t sizeField[4];
    if (file_.ReadAt(position + 4, sizeField, sizeof sizeField) != sizeof sizeField) return -1;
    indexEntriesDeclared_ = LoadU32(sizeField) / kIndexEntryBytes;
    info_.moviStart = static_cast<uint32_t>(moviStart);
    info_.indexStart = static_cast<uint32_t>(indexStart);
    return 0;
}

int AviRecording::AllocateBuffers(size_t indexEntries) {
    const size_t paddedWidth = static_cast<size_t>(info_.paddedWidth);
    const size_t paddedHeight = static_cast<size_t>(info_.paddedHeight);
    const size_t chromaSamples = (paddedWidth / 2) * (paddedHeight / 2);

    // One step up per buffer obtained.
    int result = kOpenNoBuffers;
    luma_.reset(new (std::nothrow) int32_t[paddedWidth * paddedHeight]());
    if (luma_) ++result;
    cb_.reset(new (std::nothrow) int32_t[chromaSamples]());
    if (cb_) ++result;
    cr_.reset(new (std::nothrow) int32_t[chromaSamples]());
    if (cr_) ++result;
    frameBufferSize_ = static_cast<size_t>(info_.width) * static_cast<size_t>(info_.height) * 3;
    frameBuffer_.reset(new (std::nothrow) uint8_t[kChunkHeaderRoom + frameBufferSize_]());
    // Without the read window every read goes to the file: slower, not wrong.
    readWindow_.reset(new (std::nothrow) uint8_t[kReadWindowBytes]);
    windowBytes_ = 0;
    if (frameBuffer_) ++result;
    try {
        index_.assign(indexEntries, FrameIndexEntry{});
        ++result;
    } catch (const std::bad_alloc&) {
    }
    return result;
}

int AviRecording::ReadFrameIndex(size_t& badEntry) {
    const size_t count = static_cast<size_t>(info_.frameCount);
    std::vector<uint8_t> batch(std::min(count, kIndexBatch) * kIndexEntryBytes);
    uint64_t position = info_.indexStart;
    for (size_t first = 0; first < count; first += kIndexBatch) {
        const size_t entries = std::min(count - first, kIndexBatch);
        const size_t bytes = entries * kIndexEntryBytes;
        if (file_.ReadAt(position, batch.data(), bytes) != bytes) {
            badEntry = first;
            return -1;
        }
        position += bytes;
        for (size_t k = 0; k < entries; ++k) {
            const uint8_t* raw = batch.data() + k * kIndexEntryBytes;
            if (!IsFourCc(raw, "00db")) {
                badEntry = first + k;
                return -1;
            }
            uint64_t offset = LoadU32(raw + 8);
            // Without a movi list the offsets are absolute.
            if (info_.moviStart > 0) offset += info_.moviStart;
            // A sum beyond 32 bits can only point past the file; keep it there.
            index_[first + k].offset = static_cast<uint32_t>(std::min<uint64_t>(offset, UINT32_MAX));
            index_[first + k].size = LoadU32(raw + 12);
        }
    }
    return 0;
}

int AviRecording::RebuildFrameIndex() {
    if (info_.moviStart == 0) return kOpenFailed;
    // A list whose size runs past the file, or cannot even hold its type,
    // was never finished: its frames run to the end of the file.
    const uint64_t listEnd = moviEnd_ < info_.moviStart || moviEnd_ > fileSize_ ? fileSize_ : moviEnd_;
    std::vector<FrameIndexEntry> found;
    uint64_t end = info_.moviStart;
    uint64_t position = info_.moviStart;
    try {
        // Frame chunks in file order; other chunks (JUNK the camera writes
        // between frames, lists) are stepped over whole. The walk stops at
        // the first chunk that is damaged or cut short by the end of the
        // file: a frame counts only when its declared size lies wholly
        // inside the list and the file.
        while (position + kChunkHeaderBytes <= listEnd && position <= UINT32_MAX) {
            uint8_t chunk[kChunkHeaderBytes];
            if (file_.ReadAt(position, chunk, sizeof chunk) != sizeof chunk || !IsChunkId(chunk)) break;
            const uint32_t size = LoadU32(chunk + 4);
            const uint64_t dataEnd = position + kChunkHeaderBytes + size;
            if (dataEnd > listEnd) break;
            if (IsFourCc(chunk, "00db")) {
                // Larger than any frame of this size: a damaged size field.
                if (size > frameBufferSize_ || found.size() >= INT32_MAX) break;
                found.push_back({static_cast<uint32_t>(position), size});
                end = dataEnd + (size & 1);
            }
            position = dataEnd;
            if ((size & 1) != 0) {
                // Inside the list an odd chunk is normally followed by a pad
                // byte; a writer that leaves it out (as the camera does at
                // the top level) puts the next chunk right after the data.
                uint8_t next[5] = {};
                const size_t got = file_.ReadAt(dataEnd, next, sizeof next);
                const bool unpadded =
                    got == sizeof next && IsChunkId(next) && (IsKnownMoviChunk(next) || !IsKnownMoviChunk(next + 1));
                if (!unpadded) ++position;
            }
        }
    } catch (const std::bad_alloc&) {
        return kOpenOneBufferMissing;
    }
    if (found.empty()) return kOpenFailed;
    index_.swap(found);
    info_.frameCount = static_cast<int32_t>(index_.size());
    info_.indexStart = 0;
    info_.recovered = true;
    recoveredEnd_ = end;
    return 0;
}

bool AviRecording::BuildRepairedCopy(std::vector<uint8_t>& out) {
    out.clear();
    if (!info_.recovered || !file_.IsOpen() || index_.empty()) return false;
    const uint64_t moviListAt = info_.moviStart - 12;
    // The last frame's pad byte may be missing from a cut file: it is added.
    const uint64_t kept = std::min<uint64_t>(recoveredEnd_, fileSize_);
    const uint64_t total = recoveredEnd_ + kChunkHeaderBytes + index_.size() * kIndexEntryBytes;
    if (total > UINT32_MAX) return false;
    out.assign(static_cast<size_t>(recoveredEnd_), 0);
    if (file_.ReadAt(0, out.data(), static_cast<size_t>(kept)) != kept) {
        out.clear();
        return false;
    }
    const uint32_t count = static_cast<uint32_t>(index_.size());
    StoreU32(out.data() + 4, static_cast<uint32_t>(total - 8));
    StoreU32(out.data() + kFrameCountAt, count);
    if (IsFourCc(out.data() + kStreamHeaderAt, "strh")) StoreU32(out.data() + kStreamLengthAt, count);
    StoreU32(out.data() + moviListAt + 4, static_cast<uint32_t>(recoveredEnd_ - moviListAt - kChunkHeaderBytes));
    out.reserve(static_cast<size_t>(total));
    out.insert(out.end(), {'i', 'd', 'x', '1'});
    AppendU32(out, count * static_cast<uint32_t>(kIndexEntryBytes));
    for (const FrameIndexEntry& entry : index_) {
        out.insert(out.end(), {'0', '0', 'd', 'b'});
        AppendU32(out, kKeyFrameFlag);
        AppendU32(out, entry.offset - info_.moviStart);
        AppendU32(out, entry.size);
    }
    return true;
}

void AviRecording::ParseFirstFrame() {
    uint32_t size = 0;
    if (ReadFrame(0, FrameBuffer(), nullptr, &size) != 0) return;
    decoder_.ParseFrameHeaders(FrameBuffer(), std::min<size_t>(size, kHeaderLimit));
    metadata_.hasTimestamps = metadata_.timestamp != 0;
    if (metadata_.eventFlagsPresent && (metadata_.eventFlags & 0x01) != 0) {
        metadata_.eventMode = true;
        BuildEventList();
    }
}

size_t AviRecording::ReadThroughWindow(uint64_t position, void* buffer, size_t count) {
    const bool backwards = position < lastReadPosition_;
    lastReadPosition_ = position;
    if (!readWindow_ || count > kReadWindowBytes / 2) return file_.ReadAt(position, buffer, count);
    if (position < windowStart_ || position - windowStart_ + count > windowBytes_) {
        // Refill so the walk's next frames are in the window too, whichever
        // way it goes.
        uint64_t start = position;
        if (backwards) start = position + count > kReadWindowBytes ? position + count - kReadWindowBytes : 0;
        const uint64_t available = fileSize_ > start ? fileSize_ - start : 0;
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(kReadWindowBytes, available));
        windowStart_ = start;
        windowBytes_ = file_.ReadAt(start, readWindow_.get(), wanted);
        if (position < windowStart_ || position - windowStart_ + count > windowBytes_) {
            windowBytes_ = 0;
            return file_.ReadAt(position, buffer, count);
        }
    }
    std::memcpy(buffer, readWindow_.get() + (position - windowStart_), count);
    return count;
}

int AviRecording::CheckFrameEntry(int32_t index, FrameIndexEntry& entry) const {
    if (index < 0 || index >= info_.frameCount || static_cast<size_t>(index) >= index_.size()) {
        return kReadFrameNoSuchFrame;
    }
    entry = index_[static_cast<size_t>(index)];
    if (entry.size > frameBufferSize_ || uint64_t{entry.offset} + kChunkHeaderBytes + entry.size > fileSize_) {
        return kReadFrameOutOfBounds;
    }
    return 0;
}

int AviRecording::LocateFrame(int32_t index, FrameIndexEntry& entry) {
    if (const int result = CheckFrameEntry(index, entry); result != 0) return result;
    uint8_t chunk[kChunkHeaderBytes];
    if (file_.ReadAt(entry.offset, chunk, sizeof chunk) != sizeof chunk || !IsFourCc(chunk, "00db")) {
        return kReadFrameBadChunk;
    }
    return 0;
}

int AviRecording::ReadFrame(int32_t index, uint8_t* buffer, uint32_t* offset, uint32_t* size) {
    FrameIndexEntry entry;
    if (buffer != nullptr && buffer == FrameBuffer()) {
        // Header and data in one request (a search reads thousands of
        // frames; each request costs as much as a small frame's bytes). A
        // bad header leaves the buffer changed, and the result says so.
        if (const int result = CheckFrameEntry(index, entry); result != 0) return result;
        static_assert(kChunkHeaderRoom >= kChunkHeaderBytes);
        uint8_t* chunk = frameBuffer_.get();
        if (ReadThroughWindow(entry.offset, chunk, kChunkHeaderBytes + entry.size) < kChunkHeaderBytes ||
            !IsFourCc(chunk, "00db")) {
            return kReadFrameBadChunk;
        }
    } else {
        int result = LocateFrame(index, entry);
        if (result != 0) return result;
        // A short read is not an error: the buffer keeps what it held.
        if (buffer != nullptr) file_.ReadAt(uint64_t{entry.offset} + kChunkHeaderBytes, buffer, entry.size);
    }
    lastFrameSize_ = entry.size;
    if (offset != nullptr) *offset = entry.offset;
    if (size != nullptr) *size = entry.size;
    return 0;
}

int AviRecording::ReadFrameHeaderBytes(int32_t index) {
    FrameIndexEntry entry;
    int result = LocateFrame(index, entry);
    if (result != 0) return result;
    const size_t wanted = std::min<size_t>(entry.size, kHeaderLimit);
    const size_t got = file_.ReadAt(uint64_t{entry.offset} + kChunkHeaderBytes, FrameBuffer(), wanted);
    lastFrameSize_ = entry.size;
    return static_cast<int>(got);
}

bool AviRecording::IsEventStart(int32_t index) {
    int got = ReadFrameHeaderBytes(index);
    if (got <= 0) return false;
    decoder_.ParseFrameHeaders(FrameBuffer(), static_cast<size_t>(got));
    return metadata_.eventFlagsPresent && (metadata_.eventFlags & 0x80) != 0;
}

int32_t AviRecording::FindEventFrame(int32_t start, int32_t end) {
    if (start == end || !file_.IsOpen()) return -1;
    const int64_t count = static_cast<int64_t>(index_.size());
    // Only frames that exist can be event starts; the rest of the range is skipped.
    if (start < end) {
        const int64_t stop = std::min<int64_t>(end, count);
        for (int64_t i = std::max<int64_t>(start, 0); i < stop; ++i) {
            if (IsEventStart(static_cast<int32_t>(i))) return static_cast<int32_t>(i);
        }
    } else {
        const int64_t stop = std::max<int64_t>(end, -1);
        for (int64_t i = std::min<int64_t>(start, count - 1); i > stop; --i) {
            if (IsEventStart(static_cast<int32_t>(i))) return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void AviRecording::BuildEventList() {
    // One pass gives the same list as repeated FindEventFrame calls.
    std::vector<int32_t>().swap(metadata_.eventFrameList);
    if (!file_.IsOpen()) return;
    const int32_t count = static_cast<int32_t>(index_.size());
    for (int32_t i = 0; i < count; ++i) {
        if (IsEventStart(i)) metadata_.eventFrameList.push_back(i);
    }
}

int AviRecording::DecodeFrame(const uint8_t* data, size_t size, DecodedFrame& bitmap, int32_t* intervalMs) {
    const int result = decoder_.DecodeFrameToBitmap(data, size, bitmap);
    int32_t interval = 0;
    if (result != kJpegBadHeaders) {
        interval = timing_.FrameDecoded(metadata_.timestamp);
        metadata_.currentTimestamp = metadata_.timestamp;
    }
    if (intervalMs != nullptr) *intervalMs = interval;
    return result;
}

int64_t AviRecording::AdvanceElapsed(int32_t frame, int32_t intervalMs) {
    return timing_.AdvanceElapsed(metadata_, frame, info_.captureInterval, intervalMs);
}

int AviRecording::StepFrame(int32_t delta) {
    if (info_.frameCount <= 0) return -1;
    const int64_t target = std::clamp<int64_t>(int64_t{currentFrame_} + delta, 0, info_.frameCount - 1);
    if (target == currentFrame_) return -1;
    currentFrame_ = static_cast<int32_t>(target);
    return 0;
}

}  // namespace ardeno
