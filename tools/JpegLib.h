// libjpeg's header uses FILE and size_t without including their headers.
// Every file of ours includes it through here, so that no include order
// (and no formatter sorting the includes) can break the build.
#pragma once

// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on
