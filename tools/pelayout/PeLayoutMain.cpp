// ardeno-pe-layout EXE FIRST COUNT: moves EXE's NT headers so that bytes
// FIRST..FIRST+COUNT-1 are free; runs after the starter is linked and fails
// the build when it cannot.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/pelayout/PeLayout.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: ardeno-pe-layout EXE FIRST COUNT\n");
        return 2;
    }
    const std::string path = argv[1];
    // Base 0 accepts decimal, 0x-prefixed hex and 0-prefixed octal, so "144" and "0x90" name the
    // same byte.
    const auto first = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 0));
    const auto count = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 0));
    std::vector<uint8_t> image;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "ardeno-pe-layout: cannot read %s\n", path.c_str());
            return 1;
        }
        image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The copy tells whether FreeRange changed anything. When the range is already free, the file
    // on disk is not rewritten.
    const std::vector<uint8_t> before = image;
    std::string error;
    if (!ardeno::pelayout::FreeRange(image, first, count, error)) {
        std::fprintf(stderr, "ardeno-pe-layout: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    if (image != before) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        // The explicit flush reports write failures, which the stream's destructor would otherwise
        // swallow.
        if (!out.flush()) {
            std::fprintf(stderr, "ardeno-pe-layout: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
