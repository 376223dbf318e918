// libFuzzer target: the installer's registry script over arbitrary bytes.
#include "tests/fuzz/FuzzInstallerBodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ardeno::FuzzRegistryScript(data, size);
    return 0;
}
