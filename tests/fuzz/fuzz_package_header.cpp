// libFuzzer target: the setup package reader over arbitrary bytes (volumes laid end to end).
#include "tests/fuzz/FuzzInstallerBodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ardeno::FuzzPackageHeader(data, size);
    return 0;
}
