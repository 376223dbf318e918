/*
 * Picks which vector code runs. The choice is the strongest level this build and processor offer,
 * forced down to plain by an environment variable, or a requested level lowered to what is
 * available.
 */
#include "imaging/SimdLevel.h"

#include <cstdlib>

namespace ardeno {

SimdLevel BestSimdLevel() {
#if defined(ARDENO_HAVE_AVX2)
    if (__builtin_cpu_supports("avx2")) return SimdLevel::kAvx2;
#endif
#if defined(__SSE2__)
    return SimdLevel::kSse2;
#else
    return SimdLevel::kPlain;
#endif
}

SimdLevel DefaultSimdLevel() {
    static const SimdLevel kLevel = [] {
        const char* value = std::getenv("ARDENO_NO_SIMD");
        // Any non-empty value other than exactly "0" forces plain code: "1" and "00" do, while ""
        // and "0" do not.
        const bool plain = value != nullptr && value[0] != '\0' && !(value[0] == '0' && value[1] == '\0');
        return plain ? SimdLevel::kPlain : BestSimdLevel();
    }();
    return kLevel;
}

SimdLevel SupportedSimdLevel(SimdLevel wanted) {
    const SimdLevel best = BestSimdLevel();
    // This relies on the enum order kPlain < kSse2 < kAvx2, so the smaller of the two is the
    // weaker level.
    return wanted < best ? wanted : best;
}

}  // namespace ardeno
