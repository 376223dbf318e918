// Benchmarks against the peer libraries, measured in the same run.
#include <string>

void RunJpegBench(const std::string& dir);
void RunStreamBench(const std::string& dir);

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "build/bench/fixtures";
    RunJpegBench(dir);
    RunStreamBench(dir);
    return 0;
}
