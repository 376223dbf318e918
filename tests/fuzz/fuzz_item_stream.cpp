// libFuzzer target: a folder's item stream.
#include "tests/fuzz/FuzzInstallerBodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ardeno::FuzzItemStream(data, size);
    return 0;
}
