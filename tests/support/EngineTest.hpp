#pragma once

#include "kestrel/KrG.hpp"
#include "kestrel/KrStatics.hpp"

#include <gtest/gtest.h>

namespace kittest {

/// Each case starts from the engine's static state as it boots, with one 60 fps frame as the
/// elapsed time, and leaves nothing behind for the next case.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        kestrel::KrStatics::reset();
        kestrel::KrG::elapsed = 0.016;
    }
    void TearDown() override { kestrel::KrStatics::reset(); }
};

} // namespace kittest
