/*
 * Clears the upper vector halves only where a check at program load finds AVX.
 */
#include "afx/AfxVectorState.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {
// Executes an AVX instruction, so call it only behind g_bHaveAvx.
__attribute__((target("avx"))) void ZeroUpper()
{
    _mm256_zeroupper();
}

const bool g_bHaveAvx = __builtin_cpu_supports("avx");
} // namespace

void AfxClearUpperVectorState()
{
    if (g_bHaveAvx)
        ZeroUpper();
}
#else
void AfxClearUpperVectorState() {}
#endif
