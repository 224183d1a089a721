#pragma once

// Opens and closes a region of code compiled for one instruction set, whatever the compiler:
// GCC takes a target for the region, clang applies the target attribute to every function in it
// (it ignores GCC's pragma). Each region opened must be closed with KIT_ISA_END in the same file.

#if defined(__clang__)
#define KIT_ISA_BEGIN_AVX2                                                                                   \
    _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define KIT_ISA_BEGIN_AVX512                                                                                 \
    _Pragma("clang attribute push(__attribute__((target(\"avx512f,avx512bw\"))), apply_to = function)")
#define KIT_ISA_END _Pragma("clang attribute pop")
#else
#define KIT_ISA_BEGIN_AVX2 _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define KIT_ISA_BEGIN_AVX512 _Pragma("GCC push_options") _Pragma("GCC target(\"avx512f,avx512bw\")")
#define KIT_ISA_END _Pragma("GCC pop_options")
#endif
