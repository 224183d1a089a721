#pragma once

#include "kit/Value.hpp"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kit {
class BitmapData;
class Class;
class Object;
} // namespace kit

namespace kestrel {

class LabelValuePair;

/// Text helpers: times, money, byte sizes and lists as text, font markup, comma-separated
/// tables, class-name comparison, and the debug text every engine object prints.
class KrStringUtil {
public:
    KrStringUtil() = delete;

    /// A value as texts show it: numbers as `KrNumber::toString` writes them, "true"/"false",
    /// "null" for none, strings unchanged; lists as "[a,b]", records as "{key: value, ...}",
    /// objects by their class name.
    static std::string valueToString(const kit::Value& value);

    /// |end - start| milliseconds in seconds, followed by "s" (1500 ms give "1.5s").
    static std::string formatTicks(std::int32_t startTicks, std::int32_t endTicks);
    /// "m:ss", or "m:ss.hh" with `showMS`; the hundredths are truncated, not rounded.
    static std::string formatTime(double seconds, bool showMS = false);
    /// The elements' texts joined by ", "; empty for none or an empty list.
    static std::string formatArray(const kit::Value& list);
    template <class T>
    static std::string formatArray(const std::vector<T>& list);
    /// The keys of the record, in its order, joined by ", ".
    static std::string formatStringMap(const kit::ValueRecord& map);
    /// Grouped thousands and, with `showDecimal`, two truncated decimals; English style uses
    /// "," between groups and "." before the cents, the other style the reverse.
    static std::string formatMoney(double amount, bool showDecimal = true, bool englishStyle = true);
    /// The size in the largest unit up to "PB" that leaves it at least 1, rounded to `precision`
    /// decimals, with the unit right after it ("1.5kB").
    static std::string formatBytes(double bytes, std::int32_t precision = 2);
    /// The text in a font tag, wrapped in <b>, <i> and <u> in that order as asked. An empty
    /// colour counts as none given.
    static std::string htmlFormat(const std::string& text, std::int32_t size = 12,
                                  const std::string& color = "FFFFFF", bool bold = false, bool italic = false,
                                  bool underlined = false);
    /// The last two labels of the URL's host, without the port; "local" for a URL with no host.
    static std::string getDomain(const std::string& url);
    /// Only the characters "0" to "9", in order.
    static std::string filterDigits(const std::string& input);
    /// The comma-separated integers (decimal, or hexadecimal after "0x"); a piece that is not a
    /// number reads as 0. None for an empty text.
    static std::optional<std::vector<std::int32_t>> toIntArray(const std::string& data);
    /// The comma-separated numbers; a piece that is not a number reads as NaN. None for an empty
    /// text.
    static std::optional<std::vector<double>> toFloatArray(const std::string& data);
    /// The list as rows of `width` comma-separated values (", " between cells, "\n" between
    /// rows); elements past the last whole row are left out, and a width below 1 gives "".
    /// With `invert`, 0 and 1 trade places.
    static std::string arrayToCSV(const std::vector<std::int32_t>& data, std::int32_t width,
                                  bool invert = false);
    /// One cell per pixel (scaled up by a whole `scale` first), laid out as `arrayToCSV` does:
    /// the pixel's index in `colorMap` (-1 when absent), or without a map 1 for black and 0
    /// otherwise (reversed for other colours with `invert`). Raises kit::Error when the scaled
    /// bitmap would be larger than a bitmap may be.
    static std::string bitmapToCSV(const kit::BitmapData& bitmap, bool invert = false, std::int32_t scale = 1,
                                   const std::vector<std::uint32_t>* colorMap = nullptr);
    /// `bitmapToCSV` of the image asset, without a colour map. Raises kit::Error naming the id
    /// when there is no such image.
    static std::string imageToCSV(const std::string& assetId, bool invert = false, std::int32_t scale = 1);
    /// `bitmapToCSV` of a new instance of the bitmap class (made with no arguments), without a
    /// colour map: the instance itself when it is a bitmap, else its `bitmapData` field. Raises
    /// kit::Error when the class makes neither.
    static std::string imageToCSV(const kit::Class& bitmapClass, bool invert = false, std::int32_t scale = 1);
    /// Whether the two classes (or the classes of the two objects) have the same name: the part
    /// after the last "." when `simple`, else the full dotted name.
    static bool sameClassName(const kit::Class& class1, const kit::Class& class2, bool simple = true);
    static bool sameClassName(const kit::Object& object1, const kit::Object& object2, bool simple = true);
    static bool sameClassName(const kit::Object& object1, const kit::Class& class2, bool simple = true);
    static bool sameClassName(const kit::Class& class1, const kit::Object& object2, bool simple = true);

    /// "(label: value | label: value)", numbers rounded to the debugger's precision. Every pair
    /// goes back to its pool; null entries are skipped.
    static std::string getDebugString(std::initializer_list<LabelValuePair*> labelValuePairs);
    static std::string getDebugString(const std::vector<LabelValuePair*>& labelValuePairs);

private:
    static std::string debugString(std::span<LabelValuePair* const> labelValuePairs);
    static void appendCell(std::string& out, std::int32_t row, std::int32_t column, std::int32_t value);
};

template <class T>
std::string KrStringUtil::formatArray(const std::vector<T>& list) {
    std::string out;
    bool first = true;
    for (const auto& element : list) {
        if (!first) {
            out += ", ";
        }
        first = false;
        out += valueToString(kit::Value(element));
    }
    return out;
}

} // namespace kestrel
