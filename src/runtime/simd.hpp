// Run-time choice of the vector width. On x86-64 the kernels carry AVX2 (and
// AVX-512) variants picked by a CPU check; on other processors only the
// portable vector code is built and these checks are constant false.
#pragma once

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

#if VESKO_X86_64
// The CPU check reads CPUID and XCR0 itself rather than calling
// __builtin_cpu_supports: that builtin pulls in a compiler runtime which, with
// some toolchains (Zig), brings its own sin and cos, and the kernels must use
// the system's libm, as the interpreter does.
struct Features {
    bool avx2 = false;
    bool avx512f = false;
};

inline Features detect_features() {
    Features features;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX)) return features;
    // The register states the operating system saves: XMM and YMM (bits 1, 2),
    // and the AVX-512 mask and upper ZMM registers (bits 5 to 7).
    unsigned xcr0_low = 0, xcr0_high = 0;
    __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    if ((xcr0_low & 0x6u) != 0x6u || !__get_cpuid_count(7, 0, &a, &b, &c, &d)) return features;
    features.avx2 = (b & bit_AVX2) != 0;
    features.avx512f = (b & bit_AVX512F) != 0 && (xcr0_low & 0xe6u) == 0xe6u;
    return features;
}

inline bool has_avx2() { return detect_features().avx2; }
inline bool has_avx512f() { return detect_features().avx512f; }
#else
constexpr bool has_avx2() { return false; }
constexpr bool has_avx512f() { return false; }
#endif

}  // namespace vesko::simd
