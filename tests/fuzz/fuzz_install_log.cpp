// libFuzzer target: reading back an installation log from arbitrary bytes.
#include "tests/fuzz/FuzzInstallerBodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ardeno::FuzzInstallLog(data, size);
    return 0;
}
