/*
 * Turns engine values, times, money, byte sizes and number lists into text, and turns integer
 * lists or bitmaps into comma-separated tables. Value text is built by valueText, which recurses
 * through lists and records and stops at a fixed depth so that structures holding themselves still
 * end. Both table builders share appendCell, which decides from the row and column alone whether a
 * cell is preceded by nothing, a comma or a line break. Debug text reads the debugger's precision
 * from KrG at each call and calls put() on each label-value pair once its text is written.
 */
#include "kestrel/util/KrStringUtil.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/system/KrAssets.hpp"
#include "kestrel/system/frontEnds/DebuggerFrontEnd.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kestrel/util/LabelValuePair.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Class.hpp"
#include "kit/Error.hpp"
#include "kit/Matrix.hpp"
#include "kit/Object.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace kestrel {

namespace {

// Decimal places of numbers in debug texts: the debugger's precision, or its default before the
// debugger exists (objects printed before the static set-up, or in tests that skip it).
std::int32_t debugPrecision() {
    return KrG::debugger ? KrG::debugger->precision : 3;
}

// Lists and records nest by reference and may hold themselves; deeper levels print as "...".
constexpr int MAX_TEXT_DEPTH = 8;

// Lists join with "," and no space, while records use ", ". For a list that holds itself, depths 0
// to 7 each write "[" and depth 8 writes "[...]", so the text has eight opening brackets before
// the "[...]".
std::string valueText(const kit::Value& value, int depth) {
    switch (value.type()) {
    case kit::Value::Type::None:
        return "null";
    case kit::Value::Type::Bool:
        return KrNumber::toString(value.asBool());
    case kit::Value::Type::Int:
        return KrNumber::toString(value.asInt());
    case kit::Value::Type::Double:
        return KrNumber::toString(value.asNumber());
    case kit::Value::Type::String:
        return value.asString();
    case kit::Value::Type::List: {
        if (depth >= MAX_TEXT_DEPTH) {
            return "[...]";
        }
        std::string out = "[";
        bool first = true;
        for (const auto& element : value.asList()) {
            if (!first) {
                out += ",";
            }
            first = false;
            out += valueText(element, depth + 1);
        }
        return out + "]";
    }
    case kit::Value::Type::Record: {
        if (depth >= MAX_TEXT_DEPTH) {
            return "{...}";
        }
        std::string out = "{";
        bool first = true;
        for (const auto& [key, element] : value.asRecord()) {
            if (!first) {
                out += ", ";
            }
            first = false;
            out += key + ": " + valueText(element, depth + 1);
        }
        return out + "}";
    }
    case kit::Value::Type::Object: {
        const auto& object = value.asObject();
        return object ? object->getClass().name() : "null";
    }
    case kit::Value::Type::Callable:
        return "<function>";
    }
    // Only a type value outside the listed cases reaches this line; the switch has no default.
    return "null";
}

// Rounds half up to `precision` decimals like KrMath::roundDecimal, but in floating point: that
// one goes through a 32-bit integer and wraps for values beyond about 2.1e9 / 10^precision,
// which printed nonsense for large coordinates. NaN and infinities keep their own text.
double roundForText(double value, std::int32_t precision) {
    // Half rounds towards positive infinity. With 1.23456 and precision 2, the multiplier is 100,
    // scaled is 123.956, its floor is 123, and the result is 1.23. With -1.235, scaled is -123 and
    // the result is -1.23. A precision of 0 or less keeps the multiplier at 1 and rounds to a
    // whole number.
    double multiplier = 1;
    // Past about 308 decimals the multiplier is infinite and stays so: a huge precision ends here.
    for (std::int32_t i = 0; i < precision && std::isfinite(multiplier); ++i) {
        multiplier *= 10;
    }
    double scaled = value * multiplier + 0.5;
    // NaN, an infinite input, or an overflow from a huge multiplier all land here and return the
    // value unrounded.
    if (!std::isfinite(scaled)) {
        return value;
    }
    return std::floor(scaled) / multiplier;
}

// Only these four characters are trimmed; other white space, such as a form feed, stays.
bool isTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// "kestrel::KrSprite" becomes "kestrel.KrSprite", and "KrSprite" when simple. Replacing two
// characters with one shrinks the name, so resuming the search at at + 1 skips nothing.
std::string className(const kit::Class& type, bool simple) {
    std::string name = type.name();
    for (std::size_t at = name.find("::"); at != std::string::npos; at = name.find("::", at + 1)) {
        name.replace(at, 2, 1, '.');
    }
    if (simple) {
        std::size_t dot = name.rfind('.');
        if (dot != std::string::npos) {
            name.erase(0, dot + 1);
        }
    }
    return name;
}

// The comma-separated pieces of the text, empty pieces included.
template <class F>
void forEachPiece(const std::string& text, F&& visit) {
    // "1,,2," visits "1", "", "2" and "". An empty text would visit one empty piece, but both
    // callers return none before that happens.
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text.find(',', start);
        visit(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) {
            return;
        }
        start = comma + 1;
    }
}

} // namespace

std::string KrStringUtil::valueToString(const kit::Value& value) {
    return valueText(value, 0);
}

// Order does not matter: starting at 3000 and ending at 500 gives 2500, written as 2.5 followed by
// "s".
std::string KrStringUtil::formatTicks(std::int32_t startTicks, std::int32_t endTicks) {
    // In 64 bits: the difference of two 32-bit times need not fit 32 bits.
    std::int64_t difference = std::int64_t(endTicks) - std::int64_t(startTicks);
    if (difference < 0) {
        difference = -difference;
    }
    return KrNumber::toString(static_cast<double>(difference) / 1000) + "s";
}

// With 125.678 seconds, the minutes are 2 and the seconds are 125 % 60 = 5, padded to "05". The
// hundredths are (0.678) * 100, about 67.8, truncated to 67, giving "2:05.67". Minutes are not
// capped: 3725 seconds gives "62:05".
std::string KrStringUtil::formatTime(double seconds, bool showMS) {
    std::string out = KrNumber::toString(KrNumber::toInt(seconds / 60)) + ":";
    std::int32_t wholeSeconds = KrNumber::toInt(seconds);
    std::int32_t s = wholeSeconds % 60;
    if (s < 10) {
        out += "0";
    }
    out += KrNumber::toString(s);
    if (showMS) {
        out += ".";
        std::int32_t hundredths = KrNumber::toInt((seconds - wholeSeconds) * 100);
        if (hundredths < 10) {
            out += "0";
        }
        out += KrNumber::toString(hundredths);
    }
    return out;
}

// Each element goes through valueToString, so lists nested inside use "," with no space, unlike
// the ", " used at this level.
std::string KrStringUtil::formatArray(const kit::Value& list) {
    if (!list.isList()) {
        return "";
    }
    std::string out;
    bool first = true;
    for (const auto& element : list.asList()) {
        if (!first) {
            out += ", ";
        }
        first = false;
        out += valueToString(element);
    }
    return out;
}

std::string KrStringUtil::formatStringMap(const kit::ValueRecord& map) {
    std::string out;
    for (const auto& entry : map) {
        out += entry.first + ", ";
    }
    if (!out.empty()) {
        // A non-empty text always ends with one ", ", so removing two characters is always in
        // range.
        out.erase(out.size() - 2);
    }
    return out;
}

// With 1234567.891 in English style, the groups are 567, then 234 and then 1, giving "1,234,567".
// The cents are trunc(123456789.1) - 1234567 * 100 = 89, so the result is "1,234,567.89". An
// amount below 1 writes no whole part: 0.5 gives ".50".
std::string KrStringUtil::formatMoney(double amount, bool showDecimal, bool englishStyle) {
    // The engine's number conversions give 0 for these; they would also never leave the loop.
    if (!std::isfinite(amount)) {
        amount = 0;
    }
    // Whole amounts and cents are worked out in floating point rather than in 32-bit integers,
    // which wrapped for amounts above about 21 million and printed nonsense.
    double whole = std::floor(amount);
    std::string text;
    // Written after each group but the lowest.
    const char* separator = "";
    // The separator is set before a group is taken and written after it, so it always falls
    // between this group and the lower groups already in the text.
    while (whole > 0) {
        if (!text.empty()) {
            separator = englishStyle ? "," : ".";
        }
        double group = std::fmod(whole, 1000);
        whole = std::floor(whole / 1000);
        std::string zeros;
        // Only groups with a higher group above them are padded: 1000005 gives "005", then "000",
        // then "1,000,005".
        if (whole > 0) {
            if (group < 100) {
                zeros += "0";
            }
            if (group < 10) {
                zeros += "0";
            }
        }
        text = zeros + KrNumber::toString(group) + separator + text;
    }
    if (showDecimal) {
        // The decimals are truncated, not rounded: 1.999 gives 199 - 100 = 99.
        double cents = std::trunc(amount * 100) - std::trunc(amount) * 100;
        text += englishStyle ? "." : ",";
        if (cents < 10) {
            text += "0";
        }
        text += KrNumber::toString(cents);
    }
    return text;
}

// 1536 is divided once, giving 1.5 in "kB"; 1024 gives 1 in "kB". Sizes past 1024 PB stay in "PB",
// and values below 1024, negative ones included, stay in "Bytes".
std::string KrStringUtil::formatBytes(double bytes, std::int32_t precision) {
    static constexpr const char* UNITS[] = {"Bytes", "kB", "MB", "GB", "TB", "PB"};
    constexpr std::size_t LAST_UNIT = std::size(UNITS) - 1;
    std::size_t unit = 0;
    while (bytes >= 1024 && unit < LAST_UNIT) {
        bytes /= 1024;
        ++unit;
    }
    return KrNumber::toString(roundForText(bytes, precision)) + UNITS[unit];
}

// Each tag is added outside the ones before it, so all three give "<u><i><b><font ...>" followed
// by "</font></b></i></u>". The colour and the text are inserted unchanged.
std::string KrStringUtil::htmlFormat(const std::string& text, std::int32_t size, const std::string& color,
                                     bool bold, bool italic, bool underlined) {
    std::string prefix =
        "<font size='" + KrNumber::toString(size) + "' color='#" + (color.empty() ? "FFFFFF" : color) + "'>";
    std::string suffix = "</font>";
    if (bold) {
        prefix = "<b>" + prefix;
        suffix += "</b>";
    }
    if (italic) {
        prefix = "<i>" + prefix;
        suffix += "</i>";
    }
    if (underlined) {
        prefix = "<u>" + prefix;
        suffix += "</u>";
    }
    return prefix + text + suffix;
}

std::string KrStringUtil::getDomain(const std::string& url) {
    // A URL without a scheme has its host at the start, and one without a path after the host
    // ends there; the first answered two characters short and the second answered the scheme.
    std::size_t scheme = url.find("://");
    std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    std::size_t end = url.find('/', start);
    std::string host = url.substr(start, end == std::string::npos ? std::string::npos : end - start);

    std::size_t lastDot = host.rfind('.');
    // If the last dot were at index 0, lastDot - 1 would wrap to npos. The search would then find
    // that same dot and erase the whole host.
    if (lastDot != std::string::npos && lastDot > 0) {
        std::size_t dot = host.rfind('.', lastDot - 1);
        if (dot != std::string::npos) {
            host.erase(0, dot + 1);
        }
    }
    std::size_t colon = host.find(':');
    if (colon != std::string::npos) {
        host.erase(colon);
    }
    return host.empty() ? "local" : host;
}

std::string KrStringUtil::filterDigits(const std::string& input) {
    std::string out;
    for (char c : input) {
        if (c >= '0' && c <= '9') {
            out += c;
        }
    }
    return out;
}

// strtoll reads as far as it can, so "12abc" gives 12, an empty piece gives 0, and "-0x10" is not
// seen as hexadecimal and reads as 0. Out-of-range values are clamped by strtoll before their low
// 32 bits are kept.
std::optional<std::vector<std::int32_t>> KrStringUtil::toIntArray(const std::string& data) {
    if (data.empty()) {
        return std::nullopt;
    }
    std::vector<std::int32_t> out;
    forEachPiece(data, [&out](const std::string& piece) {
        bool hex = piece.size() >= 2 && piece[0] == '0' && (piece[1] == 'x' || piece[1] == 'X');
        long long value =
            hex ? std::strtoll(piece.c_str() + 2, nullptr, 16) : std::strtoll(piece.c_str(), nullptr, 10);
        // The low 32 bits, as every integer conversion keeps them: "0xFFFFFFFF" reads as -1.
        out.push_back(
            static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned long long>(value))));
    });
    return out;
}

// Trailing characters are ignored: "1.5x" gives 1.5. Only a piece where nothing converts, an empty
// piece included, becomes NaN.
std::optional<std::vector<double>> KrStringUtil::toFloatArray(const std::string& data) {
    if (data.empty()) {
        return std::nullopt;
    }
    std::vector<double> out;
    forEachPiece(data, [&out](const std::string& piece) {
        char* end = nullptr;
        double value = std::strtod(piece.c_str(), &end);
        out.push_back(end == piece.c_str() ? std::numeric_limits<double>::quiet_NaN() : value);
    });
    return out;
}

// The first cell of every row after the first is preceded by a line break alone. The very first
// cell is preceded by nothing.
void KrStringUtil::appendCell(std::string& out, std::int32_t row, std::int32_t column, std::int32_t value) {
    if (column > 0) {
        out += ", ";
    } else if (row > 0) {
        out += "\n";
    }
    out += KrNumber::toString(value);
}

std::string KrStringUtil::arrayToCSV(const std::vector<std::int32_t>& data, std::int32_t width, bool invert) {
    std::string out;
    // No row can have fewer than one cell.
    if (width < 1) {
        return out;
    }
    // With 7 elements and a width of 3, there are 2 rows and the seventh element is left out. The
    // index is computed in 64 bits so that row * width cannot overflow.
    auto rows = static_cast<std::int64_t>(data.size() / static_cast<std::size_t>(width));
    for (std::int64_t row = 0; row < rows; ++row) {
        for (std::int32_t column = 0; column < width; ++column) {
            std::int32_t value = data[static_cast<std::size_t>(row * width + column)];
            // Only 0 and 1 are swapped; any other value, such as 2, is written as it is.
            if (invert && (value == 0 || value == 1)) {
                value = 1 - value;
            }
            appendCell(out, static_cast<std::int32_t>(row), column, value);
        }
    }
    return out;
}

std::string KrStringUtil::bitmapToCSV(const kit::BitmapData& bitmap, bool invert, std::int32_t scale,
                                      const std::vector<std::uint32_t>* colorMap) {
    const kit::BitmapData* source = &bitmap;
    std::shared_ptr<kit::BitmapData> scaled;
    // Sizes are multiplied in 64 bits so the comparison sees the true product. A scale of 1 or
    // less uses the bitmap as it is.
    if (scale > 1) {
        std::int64_t width = std::int64_t(bitmap.width()) * scale;
        std::int64_t height = std::int64_t(bitmap.height()) * scale;
        if (width > kit::BitmapData::MAX_SIDE || height > kit::BitmapData::MAX_SIDE) {
            throw kit::Error("Cannot scale a " + std::to_string(bitmap.width()) + " x " +
                             std::to_string(bitmap.height()) + " bitmap by " + std::to_string(scale) +
                             ": the result would be larger than a bitmap may be");
        }
        scaled = std::make_shared<kit::BitmapData>(static_cast<int>(width), static_cast<int>(height));
        kit::Matrix matrix;
        matrix.scale(scale, scale);
        scaled->draw(bitmap, &matrix);
        source = scaled.get();
    }
    std::string out;
    for (int row = 0; row < source->height(); ++row) {
        for (int column = 0; column < source->width(); ++column) {
            // Alpha is masked off, so colour-map entries must be plain 0xRRGGBB values. An entry
            // with alpha bits set can never match, and its pixels give -1.
            std::uint32_t pixel = source->getPixel32(column, row) & 0xFFFFFFu;
            std::int32_t cell;
            if (colorMap != nullptr) {
                auto found = std::find(colorMap->begin(), colorMap->end(), pixel);
                cell = found == colorMap->end() ? -1 : static_cast<std::int32_t>(found - colorMap->begin());
            } else {
                // Black means an RGB of 0 at any alpha, so a fully transparent 0x00000000 pixel
                // also counts as black.
                cell = ((pixel == 0 && !invert) || (pixel > 0 && invert)) ? 1 : 0;
            }
            appendCell(out, row, column, cell);
        }
    }
    return out;
}

std::string KrStringUtil::imageToCSV(const std::string& assetId, bool invert, std::int32_t scale) {
    return bitmapToCSV(*KrAssets::getBitmapData(assetId), invert, scale);
}

std::string KrStringUtil::imageToCSV(const kit::Class& bitmapClass, bool invert, std::int32_t scale) {
    // A null instance is not cast or read, and it ends in the error below.
    std::shared_ptr<kit::Object> instance = bitmapClass.create();
    // The engine's embedded-image classes are bitmaps themselves; a display class holds one.
    std::shared_ptr<kit::BitmapData> bitmap = std::dynamic_pointer_cast<kit::BitmapData>(instance);
    if (!bitmap && instance) {
        bitmap = kit::getProperty(*instance, "bitmapData").asObjectOf<kit::BitmapData>();
    }
    if (!bitmap) {
        throw kit::Error("Cannot read an image from " + bitmapClass.name() + ": it makes no bitmap");
    }
    return bitmapToCSV(*bitmap, invert, scale);
}

// Under simple names, classes with the same last part but different namespaces compare equal.
bool KrStringUtil::sameClassName(const kit::Class& class1, const kit::Class& class2, bool simple) {
    return className(class1, simple) == className(class2, simple);
}

bool KrStringUtil::sameClassName(const kit::Object& object1, const kit::Object& object2, bool simple) {
    return sameClassName(object1.getClass(), object2.getClass(), simple);
}

bool KrStringUtil::sameClassName(const kit::Object& object1, const kit::Class& class2, bool simple) {
    return sameClassName(object1.getClass(), class2, simple);
}

bool KrStringUtil::sameClassName(const kit::Class& class1, const kit::Object& object2, bool simple) {
    return sameClassName(class1, object2.getClass(), simple);
}

std::string KrStringUtil::getDebugString(std::initializer_list<LabelValuePair*> labelValuePairs) {
    // The list's backing array lives until the full call ends, so the span stays valid throughout
    // debugString.
    return debugString(std::span<LabelValuePair* const>(labelValuePairs.begin(), labelValuePairs.size()));
}

std::string KrStringUtil::getDebugString(const std::vector<LabelValuePair*>& labelValuePairs) {
    return debugString(std::span<LabelValuePair* const>(labelValuePairs));
}

// With precision 3, the pairs ("x", 1.23456) and ("name", "a") build "(x: 1.235 | name: a | ".
// Removing two characters and trimming gives "(x: 1.235 | name: a)". No pairs give "()".
std::string KrStringUtil::debugString(std::span<LabelValuePair* const> labelValuePairs) {
    std::string out = "(";
    bool wrotePair = false;
    for (LabelValuePair* pair : labelValuePairs) {
        if (pair == nullptr) {
            continue;
        }
        out += pair->label;
        out += ": ";
        if (pair->value.isNumber()) {
            out += KrNumber::toString(roundForText(pair->value.asNumber(), debugPrecision()));
        } else {
            out += valueToString(pair->value);
        }
        out += " | ";
        wrotePair = true;
        // put() runs only after the label and value have been copied into the text. Skipped null
        // entries are never put.
        pair->put();
    }
    if (wrotePair) {
        // This removes "| " and leaves one space, which the trimming loop then removes. The
        // trimming also removes white space at the end of the last value's own text.
        out.erase(out.size() - 2);
    }
    // The text starts with "(", so only its end can hold white space.
    while (!out.empty() && isTrimmed(out.back())) {
        out.pop_back();
    }
    out += ")";
    return out;
}

} // namespace kestrel
