// libFuzzer target: the JPEG frame decoder over arbitrary bytes.
#include "tests/fuzz/FuzzBodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ardeno::FuzzFrameDecoder(data, size);
    return 0;
}
