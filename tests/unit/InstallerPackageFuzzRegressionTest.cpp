// Replays the setup package fuzz targets' past findings and seeds under the
// sanitizers, so a fixed fault stays fixed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/fuzz/FuzzInstallerBodies.h"

namespace fs = std::filesystem;

namespace {

void Replay(const char* target, void (*body)(const uint8_t*, size_t)) {
    const fs::path dir = fs::path(ARDENO_TEST_DATA) / ".." / "fuzz" / "regressions" / target;
    ASSERT_TRUE(fs::exists(dir)) << dir;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
        std::ifstream f(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
        SCOPED_TRACE(entry.path().string());
        body(bytes.data(), bytes.size());
    }
}

TEST(InstallerPackageFuzzRegression, PastFindingsRunClean) {
    Replay("fuzz_package_header", ardeno::FuzzPackageHeader);
    Replay("fuzz_item_stream", ardeno::FuzzItemStream);
    Replay("fuzz_file_types", ardeno::FuzzFileTypes);
}

}  // namespace
