// Benchmarks against the peer libraries, and the player's own work against the
// decoding it rests on, measured in the same run.
// usage: ardeno_bench [--quick] [FIXTURE_DIR]
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/BenchPace.h"

bool RunJpegBench(const std::string& dir);
bool RunStreamBench(const std::string& dir);
bool RunPlayerBench(const std::string& dir);
bool RunPackageBench(const std::string& dir);

namespace {
BenchPace pace;
}

const BenchPace& Pace() {
    return pace;
}

int main(int argc, char** argv) {
    std::string dir = "build/bench/fixtures";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            pace = {1, 0.02, 0.05, 0.02, "motion2k.avi"};
        } else {
            dir = argv[i];
        }
    }
    if (Pace().rounds == 1) std::printf("quick mode: one short round each, ratios are rough\n");
    bool ok = RunJpegBench(dir);
    ok &= RunStreamBench(dir);
    ok &= RunPlayerBench(dir);
    ok &= RunPackageBench(dir);
    if (!ok) std::printf("some comparisons failed\n");
    return ok ? 0 : 1;
}
