/*
 * Checks the KrStringUtil text helpers: time, tick, money and byte formatting, HTML wrapping,
 * domain extraction, and parsing of comma-separated numbers. It also covers CSV built from int
 * arrays, bitmaps, asset images or bitmap classes, class-name comparison, and debug strings built
 * from pooled LabelValuePair objects. Small kit::Object classes are declared and registered under
 * dotted names, so the class-name and image checks have real classes to inspect. Tests that touch
 * the pool, the engine statics or the assets reset them at both ends, so counts and precision
 * start fresh.
 */
#include "kestrel/util/KrStringUtil.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/system/KrAssets.hpp"
#include "kestrel/system/frontEnds/DebuggerFrontEnd.hpp"
#include "kestrel/util/KrPool.hpp"
#include "kestrel/util/LabelValuePair.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Class.hpp"
#include "kit/Error.hpp"
#include "kit/Object.hpp"
#include "support/TempAssets.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using kestrel::KrStringUtil;
using kestrel::LabelValuePair;

namespace {

namespace one {
// Shares the short name Thing with two::Thing under a different registered package, for the
// sameClassName checks.
class Thing : public kit::Object {
    KIT_CLASS(Thing, kit::Object)
};
class Other : public kit::Object {
    KIT_CLASS(Other, kit::Object)
};
} // namespace one
namespace two {
class Thing : public kit::Object {
    KIT_CLASS(Thing, kit::Object)
};
// Registered under a name written with :: that ends in Thing, so it can be compared with
// two::Thing.
class Nested : public kit::Object {
    KIT_CLASS(Nested, kit::Object)
};
} // namespace two

// Embedded-image classes: one that is its own bitmap (black on the diagonal), one that holds a
// bitmap in its `bitmapData` field, and one that has no picture at all.
namespace pictures {
// Is its own bitmap: a 2 x 2 image made through the BitmapData base, black at (0, 0) and (1, 1).
class Diagonal : public kit::BitmapData, public kit::Object {
    KIT_CLASS(Diagonal, kit::Object)
public:
    Diagonal() : kit::BitmapData(2, 2, false) {
        setPixel32(0, 0, 0xFF000000);
        setPixel32(1, 1, 0xFF000000);
    }
};
class Holder : public kit::Object {
    KIT_CLASS(Holder, kit::Object)
public:
    // The bitmap that the registered bitmapData property hands out.
    std::shared_ptr<Diagonal> bitmapData = std::make_shared<Diagonal>();
};
class Blank : public kit::Object {
    KIT_CLASS(Blank, kit::Object)
};
} // namespace pictures

} // namespace

// Each class is registered under a package-qualified name, and the sameClassName and valueToString
// checks read these names.
KIT_DEFINE_CLASS(one::Thing, "game.one.Thing")
KIT_DEFINE_CLASS(one::Other, "game.one.Other")
KIT_DEFINE_CLASS(two::Thing, "game.two.Thing")
KIT_DEFINE_CLASS(two::Nested, "game::two::Thing")
KIT_DEFINE_CLASS(pictures::Diagonal, "game.pictures.Diagonal")
KIT_DEFINE_CLASS(pictures::Holder, "game.pictures.Holder")
KIT_DEFINE_CLASS(pictures::Blank, "game.pictures.Blank")

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(KrStringUtilTest, FormatTicksAndTime) {
    // The order of the two ticks does not matter: 1500 ms either way prints 1.5s.
    EXPECT_EQ(KrStringUtil::formatTicks(0, 1500), "1.5s");
    EXPECT_EQ(KrStringUtil::formatTicks(1500, 0), "1.5s");
    EXPECT_EQ(KrStringUtil::formatTicks(2000, 2000), "0s");
    // The difference of the extremes does not fit 32 bits.
    EXPECT_EQ(KrStringUtil::formatTicks(std::numeric_limits<std::int32_t>::min(),
                                        std::numeric_limits<std::int32_t>::max()),
              "4294967.295s");

    struct Case {
        double seconds;
        bool showMS;
        std::string expected;
    };
    // Minutes are not folded into hours, so 3725 s is 62:05. Hundredths are cut, not rounded, so
    // 59.999 gives 59.99.
    const std::vector<Case> cases =
        {
            {75.5, false, "1:15"},     {75.5, true, "1:15.50"},   {9, false, "0:09"},
            {3725, false, "62:05"},    {59.999, true, "0:59.99"}, {0, true, "0:00.00"},
            {60.05, true, "1:00.04"}, // hundredths are truncated, and 60.05 - 60 is just below 0.05
            {600.5, true, "10:00.50"},
        };
    for (const auto& c : cases) {
        EXPECT_EQ(KrStringUtil::formatTime(c.seconds, c.showMS), c.expected) << c.seconds;
    }
}

TEST(KrStringUtilTest, FormatArrayAndStringMap) {
    kit::Value list = kit::Value::newList();
    list.asList() = {1, 2.5, 2.0, "a", true, kit::Value(), 1.0 / 3};
    // Whole doubles drop their fraction, a none Value prints as null, and 1/3 shows ten decimals.
    EXPECT_EQ(KrStringUtil::formatArray(list), "1, 2.5, 2, a, true, null, 0.3333333333");
    // A none Value and an empty list both give an empty string.
    EXPECT_EQ(KrStringUtil::formatArray(kit::Value()), "");
    EXPECT_EQ(KrStringUtil::formatArray(kit::Value::newList()), "");
    EXPECT_EQ(KrStringUtil::formatArray(std::vector<int>{3, 4}), "3, 4");
    EXPECT_EQ(KrStringUtil::formatArray(std::vector<std::string>{}), "");

    kit::ValueRecord map{{"b", 1}, {"a", 2}};
    // Keys come out as a, b although they were inserted as b, a.
    EXPECT_EQ(KrStringUtil::formatStringMap(map), "a, b");
    EXPECT_EQ(KrStringUtil::formatStringMap({}), "");
}

TEST(KrStringUtilTest, ValueToStringCoversNestingAndSelfReference) {
    kit::Value list = kit::Value::newList();
    kit::Value record = kit::Value::newRecord();
    record.set("x", 1);
    list.asList() = {record, "s"};
    // Lists print in brackets and records in braces, with no space after commas and strings
    // unquoted.
    EXPECT_EQ(KrStringUtil::valueToString(list), "[{x: 1},s]");

    // A list that holds itself prints a bounded text instead of recursing forever.
    list.asList().push_back(list);
    // The list now holds itself; the text must still come back, with the repeat shown as [...].
    std::string text = KrStringUtil::valueToString(list);
    EXPECT_NE(text.find("[...]"), std::string::npos);
    // Emptying the list removes the entry that refers back to it.
    list.asList().clear();

    // An object prints as its registered class name.
    EXPECT_EQ(KrStringUtil::valueToString(kit::Value(std::make_shared<one::Thing>())), "game.one.Thing");
    EXPECT_EQ(KrStringUtil::valueToString(NaN), "NaN");
}

TEST(KrStringUtilTest, FormatMoney) {
    struct Case {
        double amount;
        bool showDecimal;
        bool english;
        std::string expected;
    };
    // English style uses , for thousands and . for the decimal point, and the other style swaps
    // them. A whole part below 1 prints nothing before the point, and NaN and infinity give .00.
    const std::vector<Case> cases = {
        {1005, true, true, "1,005.00"},
        {1.05, true, true, "1.05"},
        {0, true, true, ".00"},
        {0.5, true, true, ".50"},
        {0.29, true, true, ".28"}, // 0.29 * 100 is just below 29
        {1234567.891, false, true, "1,234,567"},
        {1234567.891, true, true, "1,234,567.89"},
        {1234.5, true, false, "1.234,50"},
        {100000, true, true, "100,000.00"},
        {1000001, false, true, "1,000,001"},
        {999, false, true, "999"},
        // Beyond the 32-bit range of the whole amount and of the cents.
        {50000000.75, true, true, "50,000,000.75"},
        {3000000000.0, true, true, "3,000,000,000.00"},
        {NaN, true, true, ".00"},
        {std::numeric_limits<double>::infinity(), true, true, ".00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KrStringUtil::formatMoney(c.amount, c.showDecimal, c.english), c.expected) << c.amount;
    }
}

TEST(KrStringUtilTest, FormatBytes) {
    struct Case {
        double bytes;
        std::int32_t precision;
        std::string expected;
    };
    // Units step by 1024 up to PB: 1500 / 1024 = 1.4648 gives 1.46 at precision 2 and 1 at
    // precision 0, and 2^60 is 1024 PB. 2^90 stays in PB as 2^40 = 1099511627776, printed in
    // exponent form.
    const std::vector<Case> cases = {
        {100, 2, "100Bytes"},
        {1023, 2, "1023Bytes"},
        {1024, 2, "1kB"},
        {1536, 2, "1.5kB"},
        {1500, 0, "1kB"},
        {1500, 2, "1.46kB"},
        {1048576, 2, "1MB"},
        {std::pow(2.0, 60), 2, "1024PB"},
        // Far past the last unit: still the right number, not a wrapped one.
        {std::pow(2.0, 90), 2, "1.099511628e+12PB"},
        // A precision past what a double can hold ends at once instead of counting to it.
        {1536, std::numeric_limits<std::int32_t>::max(), "1.5kB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KrStringUtil::formatBytes(c.bytes, c.precision), c.expected) << c.bytes;
    }
}

TEST(KrStringUtilTest, HtmlFormatNestsLaterTagsOutside) {
    // The defaults are size 12 and colour FFFFFF. Later tags wrap the earlier ones, so underline
    // is outermost, then italic, then bold.
    EXPECT_EQ(KrStringUtil::htmlFormat("hi"), "<font size='12' color='#FFFFFF'>hi</font>");
    EXPECT_EQ(KrStringUtil::htmlFormat("text", 12, "FFFFFF", true, false, true),
              "<u><b><font size='12' color='#FFFFFF'>text</font></b></u>");
    EXPECT_EQ(KrStringUtil::htmlFormat("x", 20, "FF0000", true, true, true),
              "<u><i><b><font size='20' color='#FF0000'>x</font></b></i></u>");
    // An empty colour falls back to FFFFFF.
    EXPECT_EQ(KrStringUtil::htmlFormat("x", 8, ""), "<font size='8' color='#FFFFFF'>x</font>");
}

TEST(KrStringUtilTest, GetDomain) {
    struct Case {
        std::string url;
        std::string expected;
    };
    // The result is the last two dot-separated labels of the host with the port dropped, so
    // a.b.example.co.uk gives co.uk. A single-label host is kept whole, and a file URL or an empty
    // one gives local.
    const std::vector<Case> cases = {
        {"http://www.example.com:8080/game/index.html", "example.com"},
        {"https://www.example.com/", "example.com"},
        {"http://a.b.example.co.uk/x", "co.uk"},
        {"http://localhost:8000/", "localhost"},
        {"file:///home/player/game.html", "local"},
        {"", "local"},
        // No path after the host: the host runs to the end.
        {"http://www.example.com", "example.com"},
        {"http://example.com:80", "example.com"},
        // No scheme: the host starts at the beginning.
        {"www.example.com/path", "example.com"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KrStringUtil::getDomain(c.url), c.expected) << c.url;
    }
}

TEST(KrStringUtilTest, FilterDigits) {
    // Only the characters 0 to 9 are kept, leading zeros included; any other byte is dropped.
    EXPECT_EQ(KrStringUtil::filterDigits("a1b2c3"), "123");
    EXPECT_EQ(KrStringUtil::filterDigits("tile_007.png"), "007");
    EXPECT_EQ(KrStringUtil::filterDigits("-/:\xd9\xa3"), "");
}

TEST(KrStringUtilTest, ToIntArrayAndToFloatArray) {
    // A field that cannot be read becomes 0, and a 0x prefix reads hexadecimal.
    EXPECT_EQ(KrStringUtil::toIntArray("1,x,0x10"), (std::vector<std::int32_t>{1, 0, 16}));
    // An empty string yields no array at all rather than an empty one.
    EXPECT_EQ(KrStringUtil::toIntArray(""), std::nullopt);
    // Digits are read up to the first other character, so 7abc gives 7. A sign or a leading blank
    // is accepted, 0xFFFFFFFF wraps to -1, and an empty field or a bare 0x gives 0.
    EXPECT_EQ(KrStringUtil::toIntArray(" 12,-3,+4,0XfF,0xFFFFFFFF,7abc,,0x"),
              (std::vector<std::int32_t>{12, -3, 4, 255, -1, 7, 0, 0}));
    // A leading blank hides the hexadecimal prefix: decimal reading stops at the "x".
    EXPECT_EQ(KrStringUtil::toIntArray(" 0x10"), (std::vector<std::int32_t>{0}));

    EXPECT_EQ(KrStringUtil::toFloatArray(""), std::nullopt);
    // In the float version, unreadable and empty fields become NaN rather than 0, and the trailing
    // comma adds a fifth field.
    auto floats = KrStringUtil::toFloatArray("1.5,x,-2e3, 4,");
    ASSERT_TRUE(floats.has_value());
    ASSERT_EQ(floats->size(), 5u);
    EXPECT_EQ((*floats)[0], 1.5);
    EXPECT_TRUE(std::isnan((*floats)[1]));
    EXPECT_EQ((*floats)[2], -2000);
    EXPECT_EQ((*floats)[3], 4);
    EXPECT_TRUE(std::isnan((*floats)[4]));
}

TEST(KrStringUtilTest, ArrayToCSV) {
    struct Case {
        std::vector<std::int32_t> data;
        std::int32_t width;
        bool invert;
        std::string expected;
    };
    // Rows are width values long, and a last partial row is dropped: 5 values at width 2 give 2
    // rows, and 3 values at width 4 give none. Inverting swaps only 0 and 1, leaving 2 as it is.
    const std::vector<Case> cases = {
        {{1, 0, 0, 1}, 2, false, "1, 0\n0, 1"},
        {{1, 2, 3, 4, 5}, 2, false, "1, 2\n3, 4"},
        {{1, 0, 2, 0}, 2, true, "0, 1\n2, 1"},
        {{1, 2, 3}, 3, false, "1, 2, 3"},
        {{1, 2, 3}, 4, false, ""},
        {{}, 2, false, ""},
        // No row can be formed without a column.
        {{1, 2, 3}, 0, false, ""},
        {{1, 2, 3}, -2, false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KrStringUtil::arrayToCSV(c.data, c.width, c.invert), c.expected) << "width " << c.width;
    }
}

TEST(KrStringUtilTest, BitmapToCSV) {
    // Black, white / red, black; alpha is ignored.
    kit::BitmapData bitmap(2, 2);
    bitmap.setPixel32(0, 0, 0xFF000000);
    bitmap.setPixel32(1, 0, 0xFFFFFFFF);
    bitmap.setPixel32(0, 1, 0x80FF0000);
    bitmap.setPixel32(1, 1, 0x00000000);

    // A black pixel gives 1 and any other gives 0, so the fully transparent 0x00000000 at (1, 1)
    // counts as black.
    EXPECT_EQ(KrStringUtil::bitmapToCSV(bitmap), "1, 0\n0, 1");
    EXPECT_EQ(KrStringUtil::bitmapToCSV(bitmap, true), "0, 1\n1, 0");
    std::vector<std::uint32_t> colors = {0xFFFFFF, 0x000000};
    // With a colour list, each pixel gives the index of its RGB in the list, or -1 when absent:
    // black is index 1, white 0 and red -1.
    EXPECT_EQ(KrStringUtil::bitmapToCSV(bitmap, false, 1, &colors), "1, 0\n-1, 1");

    kit::BitmapData opaque(2, 1, false);
    opaque.setPixel32(0, 0, 0xFF000000);
    opaque.setPixel32(1, 0, 0xFF00FF00);
    // Scale 2 repeats each pixel across 2 columns and 2 rows.
    EXPECT_EQ(KrStringUtil::bitmapToCSV(opaque, false, 2), "1, 1, 0, 0\n1, 1, 0, 0");

    // A scale of 2^20 makes bitmapToCSV throw kit::Error.
    EXPECT_THROW(KrStringUtil::bitmapToCSV(opaque, false, 1 << 20), kit::Error);
}

TEST(KrStringUtilTest, ImageToCSVReadsAnAssetImage) {
    // Assets are reset before the temporary image is added and again at the end, so no image
    // outlives the test.
    kestrel::KrStatics::reset();
    kittest::TempAssets assets;
    kit::BitmapData row(2, 1, false);
    row.setPixel32(0, 0, 0xFF000000);
    row.setPixel32(1, 0, 0xFFFFFFFF);
    assets.addImage("map.png", row);

    // Scale and invert behave as for bitmapToCSV, and a path with no asset throws kit::Error.
    EXPECT_EQ(KrStringUtil::imageToCSV("map.png"), "1, 0");
    EXPECT_EQ(KrStringUtil::imageToCSV("map.png", true), "0, 1");
    EXPECT_EQ(KrStringUtil::imageToCSV("map.png", false, 2), "1, 1, 0, 0\n1, 1, 0, 0");
    EXPECT_THROW(KrStringUtil::imageToCSV("missing.png"), kit::Error);
    kestrel::KrStatics::reset();
}

TEST(KrStringUtilTest, ImageToCSVMakesAnInstanceOfABitmapClass) {
    // Factories let imageToCSV make an instance of each class; Holder also exposes its bitmap
    // through a bitmapData property.
    pictures::Diagonal::staticClass().setFactory([] { return std::make_shared<pictures::Diagonal>(); });
    pictures::Holder::staticClass().setFactory([] { return std::make_shared<pictures::Holder>(); });
    pictures::Holder::staticClass().addProperty("bitmapData", [](const kit::Object& self) {
        return kit::Value(
            std::static_pointer_cast<kit::Object>(static_cast<const pictures::Holder&>(self).bitmapData));
    });
    pictures::Blank::staticClass().setFactory([] { return std::make_shared<pictures::Blank>(); });

    EXPECT_EQ(KrStringUtil::imageToCSV(pictures::Diagonal::staticClass()), "1, 0\n0, 1");
    EXPECT_EQ(KrStringUtil::imageToCSV(pictures::Diagonal::staticClass(), true), "0, 1\n1, 0");
    EXPECT_EQ(KrStringUtil::imageToCSV(pictures::Holder::staticClass()), "1, 0\n0, 1");
    // A class that is neither a bitmap nor holds one throws kit::Error.
    EXPECT_THROW(KrStringUtil::imageToCSV(pictures::Blank::staticClass()), kit::Error);
}

TEST(KrStringUtilTest, SameClassName) {
    one::Thing a;
    one::Thing b;
    one::Other other;
    two::Thing elsewhere;
    // Instances of one class match, and instances of different classes do not.
    EXPECT_TRUE(KrStringUtil::sameClassName(a, b));
    EXPECT_FALSE(KrStringUtil::sameClassName(a, other));
    // With the third argument true, one::Thing and two::Thing match on their short name Thing;
    // with it false the full names differ.
    EXPECT_TRUE(KrStringUtil::sameClassName(a, elsewhere, true));
    EXPECT_FALSE(KrStringUtil::sameClassName(a, elsewhere, false));
    // A class and an instance can be mixed on either side.
    EXPECT_TRUE(KrStringUtil::sameClassName(one::Thing::staticClass(), b, false));
    EXPECT_TRUE(KrStringUtil::sameClassName(a, one::Thing::staticClass(), false));
    EXPECT_FALSE(KrStringUtil::sameClassName(one::Thing::staticClass(), two::Thing::staticClass(), false));
    // A "::" in a class name reads as ".".
    EXPECT_TRUE(KrStringUtil::sameClassName(two::Nested::staticClass(), two::Thing::staticClass(), false));
}

class KrStringUtilDebugTest : public ::testing::Test {
protected:
    // Resets the LabelValuePair pool at both ends, so the pool counts below start from a known
    // state.
    void SetUp() override { LabelValuePair::staticInit(); }
    void TearDown() override { LabelValuePair::staticInit(); }

    // Takes a pair through LabelValuePair::weak; getDebugString gives each pair back to the pool.
    static LabelValuePair* pair(const std::string& label, kit::Value value) {
        return LabelValuePair::weak(label, std::move(value));
    }
};

TEST_F(KrStringUtilDebugTest, WritesPairsWithRoundedNumbers) {
    struct Case {
        kit::Value value;
        std::string expected;
    };
    // Numbers are rounded to 3 decimals with trailing zeros dropped, so 10.12345 gives 10.123 and
    // 0.0004 gives 0. Values past the 32-bit range keep their digits, and NaN and -infinity print
    // by name.
    const std::vector<Case> cases = {
        {10.12345, "10.123"},
        {2, "2"},
        {-3.25, "-3.25"},
        {0.0004, "0"},
        {true, "true"},
        {kit::Value(), "null"},
        {"text", "text"},
        // Beyond the 32-bit range of the scaled value.
        {2500000.25, "2500000.25"},
        {-3000000.5, "-3000000.5"},
        {std::numeric_limits<std::int32_t>::max(), "2147483647"},
        {1e12, "1e+12"},
        {NaN, "NaN"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KrStringUtil::getDebugString({pair("v", c.value)}), "(v: " + c.expected + ")");
    }
    // Pairs are joined by | inside one pair of parentheses.
    EXPECT_EQ(KrStringUtil::getDebugString({pair("x", 10.12345), pair("y", 2)}), "(x: 10.123 | y: 2)");
    EXPECT_EQ(KrStringUtil::getDebugString({pair("exists", true)}), "(exists: true)");
}

TEST_F(KrStringUtilDebugTest, TrimsTheEndAndSkipsMissingPairs) {
    // Trailing blanks, tabs and newlines of a string value are cut.
    EXPECT_EQ(KrStringUtil::getDebugString({pair("a", 1), pair("name", "hero  \t\n")}),
              "(a: 1 | name: hero)");
    // A null entry is skipped.
    EXPECT_EQ(KrStringUtil::getDebugString({pair("a", 1), nullptr}), "(a: 1)");
    // No pairs give empty parentheses.
    EXPECT_EQ(KrStringUtil::getDebugString(std::vector<LabelValuePair*>{}), "()");
}

TEST_F(KrStringUtilDebugTest, ReturnsEveryPairToThePool) {
    // Warm the pool, then print again: no new pair is made.
    EXPECT_EQ(KrStringUtil::getDebugString({pair("x", 1), pair("y", 2), pair("w", 3)}),
              "(x: 1 | y: 2 | w: 3)");
    // The three pairs of the first call are now back in the pool.
    EXPECT_EQ(LabelValuePair::_pool->length(), 3);
    std::vector<LabelValuePair*> pairs = {pair("x", 1), pair("y", 2), pair("w", 3)};
    // Taking three pairs empties the pool again, so none was made anew.
    EXPECT_EQ(LabelValuePair::_pool->length(), 0);
    EXPECT_EQ(KrStringUtil::getDebugString(pairs), "(x: 1 | y: 2 | w: 3)");
    EXPECT_EQ(LabelValuePair::_pool->length(), 3);
    // Emptied on their way back: taken out again, they hold nothing.
    for (int i = 0; i < 3; ++i) {
        // Each pair taken from the pool is one of those just printed, with label and value
        // cleared.
        LabelValuePair* p = LabelValuePair::_pool->get();
        EXPECT_NE(std::find(pairs.begin(), pairs.end(), p), pairs.end());
        EXPECT_TRUE(p->label.empty());
        EXPECT_TRUE(p->value.isNone());
    }
}

TEST(KrStringUtilPrecisionTest, FollowsTheDebuggersPrecision) {
    kestrel::KrStatics::reset();
    // reset leaves a debugger in place, whose default precision rounds to 3 decimals.
    ASSERT_NE(kestrel::KrG::debugger, nullptr);
    EXPECT_EQ(KrStringUtil::getDebugString({LabelValuePair::weak("v", 10.12345)}), "(v: 10.123)");
    // With precision 1, 10.16 rounds up to 10.2.
    kestrel::KrG::debugger->precision = 1;
    EXPECT_EQ(KrStringUtil::getDebugString({LabelValuePair::weak("v", 10.16)}), "(v: 10.2)");
    // Resets so the changed precision does not reach other tests.
    kestrel::KrStatics::reset();
}

} // namespace
