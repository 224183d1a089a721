#pragma once

#include "kit/Blit.hpp"

#include <vector>

namespace kittest {

/// Every instruction set level the kernels come in that this processor runs, lowest first, so
/// that a test can prove each of them against the reference.
inline std::vector<kit::Blit::Isa> isaLevels() {
    kit::Blit::limitIsa(kit::Blit::Isa::Avx512);
    std::vector<kit::Blit::Isa> levels;
    for (auto level : {kit::Blit::Isa::Sse2, kit::Blit::Isa::Avx2, kit::Blit::Isa::Avx512}) {
        if (level <= kit::Blit::isa()) {
            levels.push_back(level);
        }
    }
    return levels;
}

inline const char* isaName(kit::Blit::Isa level) {
    switch (level) {
    case kit::Blit::Isa::Sse2:
        return "SSE2";
    case kit::Blit::Isa::Avx2:
        return "AVX2";
    default:
        return "AVX-512";
    }
}

/// Holds the kernels to one level for its lifetime.
class IsaLimit {
public:
    explicit IsaLimit(kit::Blit::Isa most) { kit::Blit::limitIsa(most); }
    ~IsaLimit() { kit::Blit::limitIsa(kit::Blit::Isa::Avx512); }
    IsaLimit(const IsaLimit&) = delete;
    IsaLimit& operator=(const IsaLimit&) = delete;
};

} // namespace kittest
