// libFuzzer target: the recording reader over arbitrary files.
#include "tests/fuzz/FuzzBodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ardeno::FuzzAviReader(data, size);
    return 0;
}
