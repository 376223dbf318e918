// ardeno-pack: builds setup packages from a JSON description, prints a
// package's header as JSON, and extracts its files, all through the reader
// the installer uses.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <stdexcept>
#include <string>

#include "installer/core/HeaderReader.h"
#include "installer/core/PackageError.h"
#include "installer/core/PackageStreams.h"
#include "installer/core/PackageWriter.h"
#include "tools/pack/PackJson.h"

namespace fs = std::filesystem;
using namespace ardeno::installer;

namespace {

// Prints the three command forms to standard error and returns 2, the status main also returns for
// any argument list it does not match.
int Usage() {
    std::fprintf(stderr,
                 "usage: ardeno-pack build DESCRIPTION.json OUT [--starter FILE]\n"
                 "       ardeno-pack dump PKG\n"
                 "       ardeno-pack extract PKG DIR\n");
    return 2;
}

// Writes the whole buffer and truncates any existing file. The stream state is checked only after
// close, so a failure in the final flush also throws.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Writes beside the target and renames only verified content into place.
class PartFileSink : public FileSink {
public:
    // The part file sits beside the target ("X.part" for target X), so the later rename stays
    // within one folder. Opening it truncates any leftover from an earlier run.
    explicit PartFileSink(const fs::path& target) : target_(target), part_(target.string() + ".part") {
        out_.open(part_, std::ios::binary | std::ios::trunc);
        if (!out_) throw std::runtime_error("cannot write " + part_.string());
    }
    // If Commit was never reached, the part file is closed and deleted, so an exception during
    // extraction leaves no half-written file under either name. Removal errors are ignored because
    // a destructor must not throw.
    ~PartFileSink() override {
        if (!committed_) {
            out_.close();
            std::error_code ignored;
            fs::remove(part_, ignored);
        }
    }
    void Write(const uint8_t* data, size_t size) override {
        out_.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out_) throw std::runtime_error("cannot write " + part_.string());
    }
    // Call this only after the last Write. Close flushes, and only a stream still good after that
    // is renamed over the target. If fs::rename throws, committed_ stays false and the destructor
    // removes the part file.
    void Commit() {
        out_.close();
        if (!out_) throw std::runtime_error("cannot write " + part_.string());
        fs::rename(part_, target_);
        committed_ = true;
    }

private:
    fs::path target_;
    fs::path part_;
    std::ofstream out_;
    bool committed_ = false;
};

// Discards every byte, so Build can have the reader decode each packaged file without writing it
// anywhere.
class NullSink : public FileSink {
public:
    void Write(const uint8_t*, size_t) override {}
};

int Build(const std::string& descriptionPath, const std::string& outPath, const std::string& starterPath) {
    std::ifstream in(descriptionPath);
    if (!in) throw std::runtime_error("cannot read " + descriptionPath);
    const nlohmann::json description = nlohmann::json::parse(in);
    // Files named in the description are resolved against the description's own folder. A bare
    // file name has an empty parent path, hence ".".
    const fs::path base = fs::path(descriptionPath).parent_path();
    PackageContents contents = ardeno::pack::ContentsFromJson(description, base.empty() ? "." : base.string());
    if (!starterPath.empty()) {
        std::ifstream starter(starterPath, std::ios::binary);
        if (!starter) throw std::runtime_error("cannot read " + starterPath);
        // Read in binary and assigned whole, so the starter's bytes replace contents.starter
        // unchanged by newline translation.
        contents.starter.assign(std::istreambuf_iterator<char>(starter), std::istreambuf_iterator<char>());
    }
    // WritePackage returns one byte vector per volume, and VolumePath numbers the volumes from 1.
    const auto volumes = WritePackage(contents);
    for (size_t v = 0; v < volumes.size(); ++v)
        WriteFile(VolumePath(outPath, static_cast<uint32_t>(v + 1)), volumes[v]);

    // Read back through the installer's reader: a package we make must install.
    DiskPackageFiles files;
    PackageReader reader(files);
    reader.Open(outPath);
    const PackageHeader header = ReadHeader(reader);
    // Files before inlineCount arrived inside the header. Only the files after it are read from
    // package data.
    for (size_t i = header.inlineCount; i < header.files.size(); ++i) {
        NullSink sink;
        ExtractPackagedFile(reader, header, i, sink);
    }
    std::printf("%s: %zu volume(s), %zu files, %zu components\n", outPath.c_str(), volumes.size(), header.files.size(),
                header.components.size());
    return 0;
}

int Dump(const std::string& packagePath) {
    DiskPackageFiles files;
    PackageReader reader(files);
    reader.Open(packagePath);
    const PackageHeader header = ReadHeader(reader);
    nlohmann::ordered_json j = ardeno::pack::HeaderToJson(header);
    // Both values come from the reader, not the parsed header, and are appended after the header's
    // own fields.
    j["dataOffset"] = reader.DataOffset();
    j["volumeSize"] = reader.VolumeSize();
    std::cout << j.dump(2) << "\n";
    return 0;
}

int Extract(const std::string& packagePath, const std::string& folder) {
    fs::create_directories(folder);
    DiskPackageFiles files;
    PackageReader reader(files);
    reader.Open(packagePath);
    std::set<std::string> written;
    // A name met twice gets its file index in front, so nothing is overwritten.
    auto target = [&](size_t index, const std::string& name) {
        std::string file = name;
        // Example: two files named "a.txt" at indices 3 and 7 are written as "a.txt" and
        // "7-a.txt".
        if (!written.insert(file).second) file = std::to_string(index) + "-" + name;
        return fs::path(folder) / file;
    };
    size_t index = 0;
    const PackageHeader header =
        ReadHeader(reader, [&](int, const std::string& name, const std::vector<uint8_t>& content) {
            WriteFile(target(index++, name), content);
        });
    for (size_t i = header.inlineCount; i < header.files.size(); ++i) {
        // Each file goes through its own part file, which is renamed into place only after
        // ExtractPackagedFile returns.
        PartFileSink sink(target(i, header.files[i].name));
        ExtractPackagedFile(reader, header, i, sink);
        sink.Commit();
    }
    std::printf("%zu files extracted into %s\n", header.files.size(), folder.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    try {
        // "build" takes exactly two arguments, or four when the third is "--starter". Any other
        // count falls through to Usage.
        if (command == "build" && (argc == 4 || (argc == 6 && std::strcmp(argv[4], "--starter") == 0))) {
            return Build(argv[2], argv[3], argc == 6 ? argv[5] : "");
        }
        if (command == "dump" && argc == 3) return Dump(argv[2]);
        if (command == "extract" && argc == 4) return Extract(argv[2], argv[3]);
    } catch (const PackageError& e) {
        std::fprintf(stderr, "ardeno-pack: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ardeno-pack: %s\n", e.what());
        return 1;
    }
    return Usage();
}
