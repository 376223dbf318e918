/*
 * Reads a setup package as little-endian integers, inflated blocks and form-feed separated
 * settings, and finds file records by a logical offset that spans numbered volumes. Open reads the
 * data offset from byte 144 and the volume size stored at that offset, and these two values fix
 * how a logical offset maps to a volume and a position. position_ is relative to the current
 * volume. VolumeEnd limits every bounded read to that volume, while ReadStreamed and SeekLogical
 * move to other volumes through SwitchVolume. Failures throw PackageError through Damaged.
 */
#include "installer/core/PackageReader.h"

#include "installer/core/PackageError.h"
#include "installer/core/PackageStreams.h"

namespace ardeno::installer {

namespace {
constexpr uint64_t kDataOffsetPosition = 144;
}

void PackageReader::Open(const std::string& packagePath) {
    Close();
    path_ = packagePath;
    file_ = files_.Open(packagePath);
    if (!file_) throw PackageError("The setup package " + packagePath + " cannot be opened.");
    // volumeSize_ is 0 while the header is located, so VolumeEnd is the whole file size; byte 144
    // is where the data offset is stored.
    volume_ = 1;
    volumeSize_ = 0;
    position_ = kDataOffsetPosition;
    if (file_->Size() < kDataOffsetPosition + 4) Damaged("it is too short to be a setup package");
    dataOffset_ = ReadU32();
    if (dataOffset_ > file_->Size()) Damaged("its data offset lies past its end");
    position_ = dataOffset_;
    const int32_t size = ReadI32();
    // A positive volume size must hold the first volume's header start plus this size field, so a
    // data offset of 148 with a volume size of 100 is refused; zero or negative means a single
    // volume.
    if (size > 0 && uint64_t{dataOffset_} + 4 > static_cast<uint64_t>(size)) {
        Damaged("its volume size is smaller than the first volume's header");
    }
    volumeSize_ = size;
}

void PackageReader::Close() {
    file_.reset();
    settings_.clear();
    settingsCursor_ = 0;
}

uint64_t PackageReader::LogicalPosition() const {
    if (volumeSize_ <= 0) return position_;
    // Volume 3 at byte 200 with a volume size of 1,000 is logical offset 2,200.
    return uint64_t{volume_ - 1} * static_cast<uint64_t>(volumeSize_) + position_;
}

uint64_t PackageReader::VolumeEnd() const {
    const uint64_t size = file_ ? file_->Size() : 0;
    // A file longer than the volume size is cut at that size, so bytes past it are never read as
    // part of this volume.
    if (volumeSize_ > 0 && size > static_cast<uint64_t>(volumeSize_)) return static_cast<uint64_t>(volumeSize_);
    return size;
}

void PackageReader::Damaged(const std::string& what) const {
    ThrowDamaged(path_, what);
}

void PackageReader::ReadBytes(void* buffer, size_t count) {
    if (!file_) throw PackageError("The setup package is not open.");
    const uint64_t end = VolumeEnd();
    if (position_ > end || count > end - position_ || file_->ReadAt(position_, buffer, count) != count) {
        Damaged("it ends early (volume " + std::to_string(volume_) + ", byte " + std::to_string(position_) + ")");
    }
    position_ += count;
}

std::vector<uint8_t> PackageReader::ReadBytes(size_t count) {
    const uint64_t end = VolumeEnd();
    // Checked before the vector is allocated, so a huge count from a damaged package fails without
    // allocating it.
    if (position_ > end || count > end - position_) {
        Damaged("it ends early (volume " + std::to_string(volume_) + ", byte " + std::to_string(position_) + ")");
    }
    std::vector<uint8_t> bytes(count);
    ReadBytes(bytes.data(), count);
    return bytes;
}

uint8_t PackageReader::ReadU8() {
    uint8_t b;
    ReadBytes(&b, 1);
    return b;
}

uint16_t PackageReader::ReadU16() {
    uint8_t b[2];
    ReadBytes(b, 2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint32_t PackageReader::ReadU32() {
    uint8_t b[4];
    ReadBytes(b, 4);
    return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

int32_t PackageReader::ReadI32() {
    return static_cast<int32_t>(ReadU32());
}

std::vector<uint8_t> PackageReader::ReadBlock(size_t limit) {
    const int32_t length = ReadI32();
    // The length is signed: 0 and negative values both mean an empty block.
    if (length < 1) return {};
    const uint64_t end = VolumeEnd();
    // The length is compared with the bytes left before they are read; the inflated size is then
    // capped by `limit` in InflateWhole.
    if (static_cast<uint64_t>(length) > end - position_) {
        Damaged("a block of " + std::to_string(length) + " bytes runs past the end of volume " +
                std::to_string(volume_));
    }
    const std::vector<uint8_t> packed = ReadBytes(static_cast<size_t>(length));
    return InflateWhole(packed.data(), packed.size(), limit, path_);
}

std::string PackageReader::ReadTextBlock() {
    const std::vector<uint8_t> bytes = ReadBlock();
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> PackageReader::ReadLinesBlock() {
    return SplitLines(ReadTextBlock());
}

void PackageReader::SwitchVolume(uint32_t volume) {
    file_.reset();
    const std::string path = VolumePath(path_, volume);
    // Each failed open asks the handler, and only kRetry opens the same path again; on failure
    // file_ stays empty and volume_ keeps its old number.
    for (;;) {
        file_ = files_.Open(path);
        if (file_) break;
        if (!missingVolume_ || missingVolume_(volume, path) != VolumeAnswer::kRetry) {
            throw PackageError("Volume " + std::to_string(volume) + " of the setup package " + path_ + " (" + path +
                               ") is missing.");
        }
    }
    volume_ = volume;
}

void PackageReader::SeekLogical(int64_t offset) {
    if (!file_) throw PackageError("The setup package is not open.");
    if (offset < 0) Damaged("it names a negative offset");
    uint64_t position = static_cast<uint64_t>(offset);
    if (volumeSize_ > 0) {
        const uint64_t size = static_cast<uint64_t>(volumeSize_);
        // With a volume size of 1,000, offset 2,500 is volume 3 at byte 500.
        const uint64_t volume = position / size + 1;
        if (volume > 0xFFFFFFFFu) Damaged("it names an offset past its last volume");
        position %= size;
        if (volume != volume_) SwitchVolume(static_cast<uint32_t>(volume));
    }
    // The position is checked against the end of the volume just opened.
    if (position > VolumeEnd()) Damaged("it names an offset past the end of volume " + std::to_string(volume_));
    position_ = position;
}

size_t PackageReader::ReadStreamed(void* buffer, size_t count) {
    if (!file_) throw PackageError("The setup package is not open.");
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        const uint64_t end = VolumeEnd();
        const uint64_t available = position_ < end ? end - position_ : 0;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(count - done, available));
        if (want > 0) {
            const size_t got = file_->ReadAt(position_, out + done, want);
            position_ += got;
            done += got;
            if (got < want) Damaged("volume " + std::to_string(volume_) + " cannot be read");
            continue;
        }
        // The current volume is used up: only a full volume goes on in the next.
        if (volumeSize_ <= 0 || position_ < static_cast<uint64_t>(volumeSize_)) break;
        // This offset is byte 0 of the next volume: at the end of volume 2 with a size of 1,000 it
        // is 2,000, which is volume 3 byte 0. A missing volume goes through the handler or throws.
        SeekLogical(static_cast<int64_t>(uint64_t{volume_} * static_cast<uint64_t>(volumeSize_)));
        // An empty next volume ends the data.
        if (VolumeEnd() == 0) break;
    }
    return done;
}

void PackageReader::SetSettings(std::string settings) {
    settings_ = std::move(settings);
    settingsCursor_ = 0;
}

std::string PackageReader::ReadField() {
    // After the last field every call returns an empty string: "a\fb\f" gives "a", then "b", then
    // "" on each further call.
    if (settingsCursor_ >= settings_.size()) return {};
    size_t end = settings_.find('\f', settingsCursor_);
    if (end == std::string::npos) end = settings_.size();
    std::string field = settings_.substr(settingsCursor_, end - settingsCursor_);
    settingsCursor_ = end + 1;
    return field;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
        // A CR directly followed by LF is one break: "a\r\n\nb" gives "a", "", "b".
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return lines;
}

}  // namespace ardeno::installer
