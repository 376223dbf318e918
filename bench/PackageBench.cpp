// Extraction of a 100 MiB setup package through the installer's own streamed
// path (the reader across the package file, TDecompressionStream, the size
// and CRC-32 checks) against plain zlib inflate of the same file records in
// memory. The package is built here from a fixed seed: text-like files that
// compress well beside random ones that zlib stores.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchMeasure.h"
#include "bench/BenchPace.h"
#include "installer/core/HeaderReader.h"
#include "installer/core/PackageError.h"
#include "installer/core/PackageFiles.h"
#include "installer/core/PackageReader.h"
#include "installer/core/PackageStreams.h"
#include "installer/core/PackageWriter.h"

using namespace ardeno::installer;

namespace {

constexpr double kTargetRatio = 0.9;  // ours at least this share of zlib's speed

class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }

private:
    uint64_t state_;
};

std::vector<uint8_t> RandomBytes(size_t size, Random& random) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; i += 8) {
        const uint64_t v = random.Next();
        for (size_t k = 0; k < 8 && i + k < size; ++k) bytes[i + k] = static_cast<uint8_t>(v >> (8 * k));
    }
    return bytes;
}

// Lines of words and numbers, the way logs, texts and resources compress.
std::vector<uint8_t> TextBytes(size_t size, Random& random) {
    static const char* const kWords[] = {"frame",  "camera", "interval", "recording", "player", "clock",
                                         "motion", "event",  "picture",  "sound",     "drive",  "setup"};
    std::string text;
    text.reserve(size + 64);
    while (text.size() < size) {
        const uint64_t v = random.Next();
        text += kWords[v % 12];
        text += ' ';
        text += std::to_string((v >> 8) % 100000);
        text += (v >> 40) % 7 == 0 ? "\r\n" : " ";
    }
    text.resize(size);
    return {text.begin(), text.end()};
}

PackageContents BenchContents(size_t totalBytes) {
    PackageContents contents;
    contents.header.texts = {"Bench"};
    contents.header.settings[kProductName - 1] = "Bench";
    Random random(0x5EED2026);
    // Twenty files from a tenth to twice the mean size, scaled to the total,
    // alternating kinds.
    const size_t count = 20;
    std::vector<uint64_t> weights(count);
    uint64_t weightSum = 0;
    for (uint64_t& w : weights) weightSum += w = 100 + random.Next() % 1900;
    size_t left = totalBytes;
    for (size_t i = 0; i < count; ++i) {
        const size_t size = i + 1 == count ? left : static_cast<size_t>(totalBytes * weights[i] / weightSum);
        left -= size;
        PackedFile file;
        file.name = "file" + std::to_string(i) + (i % 2 ? ".bin" : ".txt");
        file.content = i % 2 ? RandomBytes(size, random) : TextBytes(size, random);
        file.dosDateTime = 0x5A3C0000;
        contents.files.push_back(std::move(file));
    }
    for (const char* name : {"UnVantle.exe", "UnVantleV.exe"}) {
        contents.files.push_back({name, RandomBytes(4096, random), 0x5A3C0000});
    }
    return contents;
}

// Counts what it is given; ExtractStreamed checks the CRC-32 of each chunk.
class CountingSink : public FileSink {
public:
    uint64_t bytes = 0;
    void Write(const uint8_t*, size_t size) override { bytes += size; }
};

struct Record {
    size_t offset;  // of the zlib stream in the package
    size_t length;
    uint32_t size;
};

// Plain zlib over the records held in memory, 64 KiB of output at a time.
uint64_t InflateRecords(const std::vector<uint8_t>& package, const std::vector<Record>& records,
                        std::vector<uint8_t>& out) {
    uint64_t total = 0;
    z_stream z{};
    inflateInit(&z);
    for (const Record& r : records) {
        inflateReset(&z);
        z.next_in = const_cast<Bytef*>(package.data() + r.offset);
        z.avail_in = static_cast<uInt>(r.length);
        int result = Z_OK;
        while (result == Z_OK) {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            result = inflate(&z, Z_NO_FLUSH);
            total += out.size() - z.avail_out;
        }
        if (result != Z_STREAM_END) total = 0;
    }
    inflateEnd(&z);
    return total;
}

}  // namespace

// False when the package cannot be built or read back, or either side
// extracts other bytes than were packed.
bool RunPackageBench(const std::string& dir) {
    const bool quick = Pace().rounds == 1;
    const size_t totalBytes = (quick ? 10u : 100u) << 20;
    const PackageContents contents = BenchContents(totalBytes);
    uint64_t packed = 0;
    for (const PackedFile& f : contents.files) packed += f.content.size();
    const std::string path = dir + "/package" + std::to_string(totalBytes >> 20) + "m.exe";
    std::vector<uint8_t> package;
    try {
        package = WritePackage(contents).at(0);
    } catch (const PackageError& e) {
        std::printf("package bench: %s\n", e.what());
        return false;
    }
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(package.data()), static_cast<std::streamsize>(package.size()));
        if (!out.flush()) {
            std::printf("package bench: cannot write %s\n", path.c_str());
            return false;
        }
    }

    DiskPackageFiles disk;
    PackageReader reader(disk);
    PackageHeader header;
    try {
        reader.Open(path);
        header = ReadHeader(reader);
    } catch (const PackageError& e) {
        std::printf("package bench: %s\n", e.what());
        return false;
    }
    std::vector<Record> records;
    for (const FileEntry& entry : header.files) {
        const size_t at = static_cast<size_t>(entry.offset);
        const int32_t length = static_cast<int32_t>(package[at] | package[at + 1] << 8 | package[at + 2] << 16 |
                                                    uint32_t{package[at + 3]} << 24);
        if (length >= 1) records.push_back({at + 4, static_cast<size_t>(length), entry.size});
    }

    bool failed = false;
    auto ours = [&]() -> size_t {
        CountingSink sink;
        try {
            for (size_t i = 0; i < header.files.size(); ++i) ExtractPackagedFile(reader, header, i, sink);
        } catch (const PackageError& e) {
            std::printf("package bench: %s\n", e.what());
            failed = true;
        }
        return static_cast<size_t>(sink.bytes);
    };
    std::vector<uint8_t> out(TDecompressionStream::kChunk);
    auto peer = [&]() -> size_t { return static_cast<size_t>(InflateRecords(package, records, out)); };
    const size_t oursBytes = ours(), peerBytes = peer();
    if (oursBytes != packed || peerBytes != packed) {
        std::printf("package bench: %zu bytes packed, ours gave %zu, zlib %zu\n", static_cast<size_t>(packed),
                    oursBytes, peerBytes);
        return false;
    }
    const auto [oursRate, peerRate] = MeasurePair(ours, peer);
    const double ratio = oursRate / peerRate;
    const bool missed = ratio < kTargetRatio && Pace().rounds > 1;
    char label[64];
    std::snprintf(label, sizeof label, "package extract %zu MiB, %zu%% packed", static_cast<size_t>(packed >> 20),
                  static_cast<size_t>(100 * package.size() / packed));
    std::printf("%-34s ours %7.1f MiB/s   zlib inflate %7.1f MiB/s   ratio ours/peer %.2f (target >= %.2f)%s\n", label,
                oursRate / (1 << 20), peerRate / (1 << 20), ratio, kTargetRatio, missed ? "  MISSED" : "");
    std::remove(path.c_str());
    return !failed;
}
