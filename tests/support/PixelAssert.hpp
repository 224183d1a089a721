#pragma once

#include "kit/BitmapData.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kittest {

/// Exact comparison of two bitmaps: sizes, then every pixel. On failure the actual and expected
/// images are written as PNG into $KR_TEST_OUTPUT (named after the running test and `label`),
/// and the message gives the first differing pixel.
::testing::AssertionResult pixelsEqual(const kit::BitmapData& actual, const kit::BitmapData& expected,
                                       const std::string& label = "image");

/// A bitmap built from rows of pixels, for writing small expected images in tests.
std::shared_ptr<kit::BitmapData>
bitmapFromRows(std::initializer_list<std::initializer_list<std::uint32_t>> rows);

} // namespace kittest

#define EXPECT_PIXELS_EQ(actual, expected) EXPECT_TRUE(::kittest::pixelsEqual((actual), (expected), #actual))
#define ASSERT_PIXELS_EQ(actual, expected) ASSERT_TRUE(::kittest::pixelsEqual((actual), (expected), #actual))
