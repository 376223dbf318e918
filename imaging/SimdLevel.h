#pragma once
#include <cstdint>

namespace ardeno {

// Which vector code the decoders run. Each decoder takes its level when it
// is made and keeps it; the plain paths are the ones a build without SSE2
// (the shipped 32-bit program) runs.
enum class SimdLevel : uint8_t { kPlain, kSse2, kAvx2 };

// The best level this build and processor offer.
SimdLevel BestSimdLevel();
// BestSimdLevel(), or kPlain when the environment variable ARDENO_NO_SIMD is
// set to anything but "" or "0" (read once per run).
SimdLevel DefaultSimdLevel();
// `wanted`, lowered to what this build and processor offer.
SimdLevel SupportedSimdLevel(SimdLevel wanted);

}  // namespace ardeno
