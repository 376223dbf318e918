// libFuzzer target: the uninstaller working through a log of arbitrary bytes.
#include "tests/fuzz/FuzzInstallerBodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ardeno::FuzzUninstallLog(data, size);
    return 0;
}
