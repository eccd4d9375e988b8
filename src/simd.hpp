// Run-time choice of the vector width. On x86-64 the kernels carry AVX2 (and
// AVX-512) variants picked by a CPU check; on other processors only the
// portable vector code is built and these checks are constant false.
#pragma once

#if defined(__x86_64__)
#define VESKO_X86_64 1
// Compiles one function for the named instruction set extension.
#define VESKO_TARGET(features) __attribute__((target(features)))
#else
#define VESKO_X86_64 0
#define VESKO_TARGET(features)
#endif

namespace vesko::simd {

#if VESKO_X86_64
inline bool has_avx2() { return __builtin_cpu_supports("avx2"); }
inline bool has_avx512f() { return __builtin_cpu_supports("avx512f"); }
#else
constexpr bool has_avx2() { return false; }
constexpr bool has_avx512f() { return false; }
#endif

}  // namespace vesko::simd
