/*
 * Checks that a default LogStyle matches NORMAL, and that the four shared styles have their
 * prefix, colour and bold setting. Only warning and error open the console and carry the beep
 * sound.
 */
#include "kestrel/system/debug/LogStyle.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"

#include <gtest/gtest.h>

namespace {

using kestrel::LogStyle;

TEST(LogStyleTest, DefaultsEqualNormalAndTheSharedStylesAreAsDefined) {
    // Statics are reset first so that the shared styles match their definitions even if another
    // test changed them.
    kestrel::KrStatics::reset();
    auto plain = kestrel::make<LogStyle>();
    for (const auto& style : {plain, LogStyle::NORMAL}) {
        EXPECT_EQ(style->prefix, "");
        EXPECT_EQ(style->color, "FFFFFF");
        EXPECT_EQ(style->size, 12);
        EXPECT_FALSE(style->bold || style->italic || style->underlined || style->openConsole);
        EXPECT_FALSE(style->errorSound.has_value());
        EXPECT_FALSE(style->callbackFunction);
    }
    struct Row {
        std::shared_ptr<LogStyle> style;
        const char* prefix;
        const char* color;
        bool sound;
    };
    // The sound column stands for both opening the console and having an error sound, as the two
    // always go together in these rows.
    for (const Row& row : {Row{LogStyle::WARNING, "[WARNING] ", "FFFF00", true},
                           Row{LogStyle::ERROR, "[ERROR] ", "FF0000", true},
                           Row{LogStyle::NOTICE, "[NOTICE] ", "008000", false},
                           Row{LogStyle::CONSOLE, "&#62; ", "0000ff", false}}) {
        EXPECT_EQ(row.style->prefix, row.prefix);
        EXPECT_EQ(row.style->color, row.color);
        EXPECT_TRUE(row.style->bold);
        EXPECT_EQ(row.style->openConsole, row.sound);
        EXPECT_EQ(row.style->errorSound.value_or(""), row.sound ? "assets/sounds/beep" : "");
    }
}

} // namespace
