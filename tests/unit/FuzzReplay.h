#pragma once
// Runs a fuzz body over every past finding kept in
// tests/fuzz/regressions/TARGET (the .md notes left out), under the
// sanitizers of the unit tests.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace ardeno::fuzz_replay {

// The number of inputs replayed; a missing folder fails the test.
inline size_t Replay(const char* target, void (*body)(const uint8_t*, size_t)) {
    namespace fs = std::filesystem;
    // tests/fuzz/regressions/TARGET, whether or not tests/data exists.
    const fs::path dir = fs::path(ARDENO_TEST_DATA).parent_path() / "fuzz" / "regressions" / target;
    if (!fs::is_directory(dir)) {
        ADD_FAILURE() << "no regressions folder " << dir;
        return 0;
    }
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
        std::ifstream f(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
        SCOPED_TRACE(entry.path().string());
        body(bytes.data(), bytes.size());
        ++count;
    }
    return count;
}

}  // namespace ardeno::fuzz_replay
