// The vector unit's state on this thread, between the caller's code and
// ours.
#pragma once

namespace kestle {

// Clears the upper halves of the vector registers when code that ran
// before on this thread (a GUI toolkit's drawing, a library) left them in
// use: until they are cleared, every SSE instruction of the code after it
// waits on them, which made a load in the window nearly half again as
// slow as the same load anywhere else. Nothing on processors without AVX.
inline void ClearUpperVectorState() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (__builtin_cpu_supports("avx"))
    __asm__ volatile("vzeroupper" ::: "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6",
                     "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15",
                     "memory");
#endif
}

}  // namespace kestle
