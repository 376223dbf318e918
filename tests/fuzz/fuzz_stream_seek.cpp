// libFuzzer target: key-picture seeks over arbitrary stream files.
#include "tests/fuzz/FuzzStreamBodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ardeno::FuzzStreamSeek(data, size);
    return 0;
}
