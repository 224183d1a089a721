#pragma once

// The lane words whose intrinsics differ between the vector instruction sets only in their
// prefix (_mm256, _mm512) and in the name of a whole vector (si256, si512), spelt once. Each
// set's Lanes (BlitAvx2.hpp, BlitAvx512.hpp) expands them where it is compiled for that set.
#define KIT_LANES_SHARED_WORDS(P, WHOLE)                                                                     \
    static Vec zero() {                                                                                      \
        return P##_setzero_##WHOLE();                                                                        \
    }                                                                                                        \
    static Vec set8(char v) {                                                                                \
        return P##_set1_epi8(v);                                                                             \
    }                                                                                                        \
    static Vec set16(short v) {                                                                              \
        return P##_set1_epi16(v);                                                                            \
    }                                                                                                        \
    static Vec set32(int v) {                                                                                \
        return P##_set1_epi32(v);                                                                            \
    }                                                                                                        \
    static Vec bitOr(Vec a, Vec b) {                                                                         \
        return P##_or_##WHOLE(a, b);                                                                         \
    }                                                                                                        \
    static Vec bitXor(Vec a, Vec b) {                                                                        \
        return P##_xor_##WHOLE(a, b);                                                                        \
    }                                                                                                        \
    static Vec unpackLo8(Vec a, Vec b) {                                                                     \
        return P##_unpacklo_epi8(a, b);                                                                      \
    }                                                                                                        \
    static Vec unpackHi8(Vec a, Vec b) {                                                                     \
        return P##_unpackhi_epi8(a, b);                                                                      \
    }                                                                                                        \
    static Vec unpackLo16(Vec a, Vec b) {                                                                    \
        return P##_unpacklo_epi16(a, b);                                                                     \
    }                                                                                                        \
    static Vec unpackHi16(Vec a, Vec b) {                                                                    \
        return P##_unpackhi_epi16(a, b);                                                                     \
    }                                                                                                        \
    static Vec maddUnsignedSigned8(Vec a, Vec b) {                                                           \
        return P##_maddubs_epi16(a, b);                                                                      \
    }                                                                                                        \
    static Vec add16(Vec a, Vec b) {                                                                         \
        return P##_add_epi16(a, b);                                                                          \
    }                                                                                                        \
    static Vec mulHighUnsigned16(Vec a, Vec b) {                                                             \
        return P##_mulhi_epu16(a, b);                                                                        \
    }                                                                                                        \
    static Vec add32(Vec a, Vec b) {                                                                         \
        return P##_add_epi32(a, b);                                                                          \
    }                                                                                                        \
    static Vec mul32(Vec a, Vec b) {                                                                         \
        return P##_mullo_epi32(a, b);                                                                        \
    }                                                                                                        \
    static Vec add64(Vec a, Vec b) {                                                                         \
        return P##_add_epi64(a, b);                                                                          \
    }                                                                                                        \
    static Vec packSigned32(Vec a, Vec b) {                                                                  \
        return P##_packs_epi32(a, b);                                                                        \
    }                                                                                                        \
    static Vec packUnsigned16(Vec a, Vec b) {                                                                \
        return P##_packus_epi16(a, b);                                                                       \
    }                                                                                                        \
    /* Leaving the upper halves dirty would make every later SSE instruction of the caller pay. */           \
    static void leave() {                                                                                    \
        _mm256_zeroupper();                                                                                  \
    }
