// Run-time choice of the vector width, made once per process. On x86-64 the
// kernels carry AVX2 (and AVX-512) variants; on other processors only the
// portable vector code is built and the tier is always the baseline one.
//
// A vectorised kernel names its variants in one line:
//     static const auto evaluate = simd::dispatch(evaluate_sse2, evaluate_avx2);
// and calls `evaluate` like the functions it picks from.
#pragma once

#include <cstdint>

#if defined(__x86_64__)
#define VESKO_X86_64 1
// Compiles one function for the named instruction set extension.
#define VESKO_TARGET(features) __attribute__((target(features)))
#include <cpuid.h>
#else
#define VESKO_X86_64 0
#define VESKO_TARGET(features)
#endif

namespace vesko::simd {

// Lanes of the GCC vector extension, shared by every kernel: two doubles fill an
// SSE2 (or NEON) register, four an AVX2 one, eight an AVX-512 one.
typedef double f64x2 __attribute__((vector_size(16)));
typedef double f64x4 __attribute__((vector_size(32)));
typedef double f64x8 __attribute__((vector_size(64)));
typedef std::int64_t i64x2 __attribute__((vector_size(16)));
typedef std::int64_t i64x4 __attribute__((vector_size(32)));
typedef std::int64_t i64x8 __attribute__((vector_size(64)));

// The widest instruction set this processor and its operating system run.
// `baseline` is SSE2 on x86-64 and the portable vector code elsewhere.
enum class Tier { baseline, avx2, avx512 };

#if VESKO_X86_64
// The CPU check reads CPUID and XCR0 itself rather than calling
// __builtin_cpu_supports: that builtin pulls in a compiler runtime which, with
// some toolchains (Zig), brings its own sin and cos, and the kernels must use
// the system's libm, as the interpreter does.
inline Tier detect_tier() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX)) return Tier::baseline;
    // The register states the operating system saves: XMM and YMM (bits 1, 2),
    // and the AVX-512 mask and upper ZMM registers (bits 5 to 7).
    unsigned xcr0_low = 0, xcr0_high = 0;
    __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    if ((xcr0_low & 0x6u) != 0x6u || !__get_cpuid_count(7, 0, &a, &b, &c, &d) || !(b & bit_AVX2))
        return Tier::baseline;
    if ((b & bit_AVX512F) && (xcr0_low & 0xe6u) == 0xe6u) return Tier::avx512;
    return Tier::avx2;
}
#else
inline Tier detect_tier() { return Tier::baseline; }
#endif

// The tier, detected on first use and then only read.
inline Tier tier() {
    static const Tier detected = detect_tier();
    return detected;
}

// The variant of the process's tier: `avx512` where AVX-512 runs and one is
// given, else `avx2` where AVX2 runs, else `baseline`. On other processors
// only `baseline` is ever picked.
template <class Function>
Function dispatch(Function baseline, Function avx2, Function avx512 = nullptr) {
    const Tier widest = tier();
    if (widest == Tier::avx512 && avx512) return avx512;
    if (widest != Tier::baseline && avx2) return avx2;
    return baseline;
}

}  // namespace vesko::simd
