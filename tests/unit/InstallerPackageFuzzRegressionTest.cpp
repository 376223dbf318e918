// Replays the setup package fuzz targets' past findings and seeds under the
// sanitizers, so a fixed fault stays fixed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "installer/core/PackageWriter.h"
#include "tests/fuzz/FuzzInstallerBodies.h"
#include "tests/unit/FuzzReplay.h"
#include "tests/unit/InstallerPackageContents.h"

namespace fs = std::filesystem;

namespace {

using ardeno::fuzz_replay::Replay;

TEST(InstallerPackageFuzzRegression, PastFindingsRunClean) {
    Replay("fuzz_package_header", ardeno::FuzzPackageHeader);
    Replay("fuzz_item_stream", ardeno::FuzzItemStream);
    Replay("fuzz_file_types", ardeno::FuzzFileTypes);
}

// The bodies over packages the writer made, whole and cut short, with their
// volumes laid end to end as the target takes them.
TEST(InstallerPackageFuzzRegression, BodiesOverWriterPackages) {
    using namespace ardeno::installer;
    PackageContents contents = package_test::SampleContents();
    contents.volumeSize = 4096;
    std::vector<uint8_t> joined;
    for (const auto& volume : WritePackage(contents)) joined.insert(joined.end(), volume.begin(), volume.end());
    for (size_t cut = joined.size(); cut > 0; cut = cut * 7 / 8) ardeno::FuzzPackageHeader(joined.data(), cut);

    std::vector<uint8_t> items = EncodeItemStream(contents.header.components[0].root.children[1].items);
    items.insert(items.begin(), 9);
    ardeno::FuzzItemStream(items.data(), items.size());
    std::vector<uint8_t> types = EncodeFileTypes(contents.header.fileTypes);
    types.insert(types.begin(), 9);
    ardeno::FuzzFileTypes(types.data(), types.size());
}

}  // namespace
