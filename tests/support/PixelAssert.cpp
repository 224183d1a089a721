/*
 * Compares bitmaps exactly for gtest and builds small bitmaps from rows of pixels. pixelsEqual
 * checks the sizes first, then scans rows top to bottom and left to right, stopping at the first
 * difference. Both kinds of failure message end with whatever writeImages reports. A success
 * writes nothing.
 */
#include "support/PixelAssert.hpp"

#include "kit/PngCodec.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace kittest {

namespace {

// Always 0x followed by eight uppercase hex digits, ten characters plus the terminator, which fits
// in 16.
std::string hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// Any character outside letters, digits, '-', '_' and '.' becomes '_': the label "frame->pixels()"
// becomes "frame-_pixels__".
std::string safeName(std::string text) {
    for (char& ch : text) {
        bool keep = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                    ch == '-' || ch == '_' || ch == '.';
        if (!keep) {
            ch = '_';
        }
    }
    return text;
}

// Writes both images and says where; a failure to write is reported, never fatal.
std::string writeImages(const kit::BitmapData& actual, const kit::BitmapData& expected,
                        const std::string& label) {
    const char* dir = std::getenv("KR_TEST_OUTPUT");
    // An unset or empty variable gives a hint in the message instead of files.
    if (dir == nullptr || *dir == '\0') {
        return " (set KR_TEST_OUTPUT to keep the images)";
    }
    std::string base = label;
    // Outside a running test there is no test info, so only the label names the files.
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
        base = std::string(info->test_suite_name()) + "." + info->name() + "." + label;
    }
    base = safeName(base);
    try {
        std::filesystem::create_directories(dir);
        std::string prefix = (std::filesystem::path(dir) / base).string();
        std::string written;
        // A zero-sized image is skipped; after a size mismatch one side may be empty.
        if (actual.width() > 0 && actual.height() > 0) {
            kit::PngCodec::encodeFile(actual, prefix + "-actual.png");
            written += " " + prefix + "-actual.png";
        }
        if (expected.width() > 0 && expected.height() > 0) {
            kit::PngCodec::encodeFile(expected, prefix + "-expected.png");
            written += " " + prefix + "-expected.png";
        }
        // When neither image was written, the message gets no suffix at all.
        return written.empty() ? std::string() : "; images written:" + written;
    } catch (const std::exception& e) {
        return std::string("; could not write the images: ") + e.what();
    }
}

} // namespace

::testing::AssertionResult pixelsEqual(const kit::BitmapData& actual, const kit::BitmapData& expected,
                                       const std::string& label) {
    // Comparing sizes first keeps the pixel loop within both images.
    if (actual.width() != expected.width() || actual.height() != expected.height()) {
        return ::testing::AssertionFailure()
               << label << ": size " << actual.width() << " x " << actual.height() << ", expected "
               << expected.width() << " x " << expected.height() << writeImages(actual, expected, label);
    }
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            std::uint32_t a = actual.getPixel32(x, y);
            std::uint32_t e = expected.getPixel32(x, y);
            if (a != e) {
                return ::testing::AssertionFailure()
                       << label << ": first difference at (" << x << ", " << y << "): " << hex(a)
                       << ", expected " << hex(e) << writeImages(actual, expected, label);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

std::shared_ptr<kit::BitmapData>
bitmapFromRows(std::initializer_list<std::initializer_list<std::uint32_t>> rows) {
    int height = static_cast<int>(rows.size());
    // The width comes from the first row; an empty list gives a 0 x 0 bitmap.
    int width = height > 0 ? static_cast<int>(rows.begin()->size()) : 0;
    auto bitmap = std::make_shared<kit::BitmapData>(width, height, true, 0);
    int y = 0;
    for (const auto& row : rows) {
        int x = 0;
        for (std::uint32_t v : row) {
            bitmap->setPixel32(x++, y, v);
        }
        ++y;
    }
    return bitmap;
}

} // namespace kittest
