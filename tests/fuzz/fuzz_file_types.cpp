// libFuzzer target: the file type records.
#include "tests/fuzz/FuzzInstallerBodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ardeno::FuzzFileTypes(data, size);
    return 0;
}
