/*
 * ClearUpper clears the AVX upper register halves through a function built for AVX alone, only on
 * processors reporting AVX; other builds do nothing.
 */
#include "viewer/VectorState.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

namespace quorrel {

namespace {

__attribute__((target("avx"))) void ZeroUpper() {
    _mm256_zeroupper();
}

}  // namespace

void VectorState::ClearUpper() {
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx) ZeroUpper();
}

}  // namespace quorrel

#else

namespace quorrel {

void VectorState::ClearUpper() {}

}  // namespace quorrel

#endif
