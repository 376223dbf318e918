// libFuzzer target: raw stream recordings opened and decoded to the end.
#include "tests/fuzz/FuzzStreamBodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ardeno::FuzzRawStream(data, size);
    return 0;
}
