/*
 * Tests that kit::Error keeps its message and a stack trace taken where it was thrown, and that
 * printError writes "Error: " plus the message, then the stack, to standard error.
 */
#include "kit/Error.hpp"

#include <gtest/gtest.h>

namespace {

// noinline keeps this call as its own frame beneath the test body.
[[gnu::noinline]] void failDeepInside() {
    throw kit::Error("Unknown TMX map format");
}

} // namespace

TEST(ErrorTest, CarriesTheMessageAndTheStackWhereItWasRaised) {
    try {
        failDeepInside();
        FAIL() << "expected an error";
    } catch (const kit::Error& error) {
        EXPECT_STREQ(error.what(), "Unknown TMX map format");
        EXPECT_NE(error.stackTrace().find("    at "), std::string::npos);
    }
}

TEST(ErrorTest, PrintErrorWritesMessageThenStackToStandardError) {
    testing::internal::CaptureStderr();
    kit::printError(kit::Error("boom"));
    std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(output.rfind("Error: boom\n", 0), 0u);
    EXPECT_NE(output.find("    at "), std::string::npos);
}
