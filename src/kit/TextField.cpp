/*
 * Keeps a text as code points, each holding an index into a table of distinct formats, and turns
 * it into placed glyphs lazily. Setters change the text, formats or box and mark the layout stale.
 * Any size query, line count or draw then calls layout(), which runs resolveSizes, then breakLine
 * and measureLine for each line, then sizeBox and placeGlyphs, filling the mutable caches. When
 * the matrix only translates, renderContent blends the glyph masks straight into the target;
 * otherwise it draws them into an upright layer bitmap that goes through the matrix. Pen positions
 * and widths are kept in 1/64 pixel.
 */
#include "kit/TextField.hpp"

#include "kit/BitmapData.hpp"
#include "kit/Blit.hpp"
#include "kit/Font.hpp"
#include "kit/TextFieldAutoSize.hpp"
#include "kit/TextFormatAlign.hpp"
#include "kit/Utf8.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kit {

namespace {

// The size used wherever a format leaves its size unset, and the size given to the constructor's
// default format.
constexpr double DEFAULT_SIZE = 12;
// Past this many distinct formats the table drops the ones no character uses any more.
constexpr std::size_t FORMAT_TABLE_COMPACT = 64;

bool isLineBreak(char32_t c) {
    return c == U'\n' || c == U'\r';
}

// Only space and tab count as blanks: they are where word wrap may break and what justify spreads.
bool isBlank(char32_t c) {
    return c == U' ' || c == U'\t';
}

// Pixel counts and offsets stay within a billion either way, far past any bitmap, so that sums of
// two of them still fit an int.
constexpr double PIXEL_LIMIT = 1e9;

// The value as a pixel count or offset: clamped to the limit either way, 0 when not finite.
int boundedInt(double value) {
    // NaN and the infinities map to 0, not to the limit.
    if (!std::isfinite(value)) {
        return 0;
    }
    return static_cast<int>(std::clamp(value, -PIXEL_LIMIT, PIXEL_LIMIT));
}

// A width in 1/64 pixel, at least 0 and at most the limit: a wider box lays out as the widest.
std::int64_t toFixed64(double pixels) {
    // For example, 2.5 pixels gives 160, and a negative width gives 0, so with word wrap each line
    // then holds one non-blank glyph and the blanks after it.
    return static_cast<std::int64_t>(std::clamp(pixels, 0.0, PIXEL_LIMIT) * 64);
}

} // namespace

// Every entry of the default format is set, so an empty range in getTextFormat returns full
// values; the table starts with this format at index 0.
TextField::TextField() {
    _defaultFormat.size = DEFAULT_SIZE;
    _defaultFormat.color = 0;
    _defaultFormat.bold = false;
    _defaultFormat.italic = false;
    _defaultFormat.underline = false;
    _defaultFormat.align = TextFormatAlign::LEFT;
    _defaultFormat.leading = 0;
    _autoSize = TextFieldAutoSize::NONE;
    _formats.push_back(_defaultFormat);
}

// text() afterwards returns the decoded code points encoded again, not the bytes given. All
// earlier formats are dropped, and every character takes index 0, the current default.
void TextField::setText(std::string_view text) {
    _chars = Utf8::decode(text);
    _text = Utf8::encode(_chars);
    _formats.assign(1, _defaultFormat);
    _charFormat.assign(_chars.size(), 0);
    invalidate();
}

// Only the entries set in `format` replace those of the current default. Characters keep their
// indices, and table entry 0 is not updated, so the new default reaches text only through a later
// setText; measureLine's empty-text case and getTextFormat's empty ranges see it at once.
void TextField::setDefaultTextFormat(const TextFormat& format) {
    TextFormat merged = _defaultFormat;
    merged.merge(format);
    _defaultFormat = merged;
}

// A linear search, so each distinct format is stored once; it returns the existing index or
// appends the format and returns the new last index.
std::uint16_t TextField::formatIndex(const TextFormat& format) {
    for (std::size_t i = 0; i < _formats.size(); ++i) {
        if (_formats[i] == format) {
            return static_cast<std::uint16_t>(i);
        }
    }
    _formats.push_back(format);
    return static_cast<std::uint16_t>(_formats.size() - 1);
}

// Renumbers the formats in the order characters first use them, drops any that no character refers
// to, and rewrites _charFormat in place. For example, indices [3, 0, 3] become [0, 1, 0] with the
// table {old 3, old 0}. An empty text keeps only the current default, so the table is never left
// empty.
void TextField::compactFormats() {
    std::vector<int> newIndex(_formats.size(), -1);
    std::vector<TextFormat> kept;
    for (std::uint16_t& index : _charFormat) {
        if (newIndex[index] < 0) {
            newIndex[index] = static_cast<int>(kept.size());
            kept.push_back(_formats[index]);
        }
        index = static_cast<std::uint16_t>(newIndex[index]);
    }
    if (kept.empty()) {
        kept.push_back(_defaultFormat);
    }
    _formats = std::move(kept);
}

void TextField::setTextFormat(const TextFormat& format, int beginIndex, int endIndex) {
    const int n = length();
    int begin = beginIndex;
    int end = endIndex;
    // Example with length 10: (-1, x) covers 0..10; (3, -1) covers 3..4; (8, 20) is cut to 8..10;
    // and (12, 15) is cut to 10..10, which does nothing.
    if (begin < 0) {
        begin = 0;
        end = n;
    } else if (end < 0) {
        end = begin + 1;
    }
    begin = std::clamp(begin, 0, n);
    end = std::clamp(end, begin, n);
    if (begin == end) {
        return;
    }
    // Compaction renumbers indices, so it must run before `mapped` is sized from the table. This
    // is the only place the table is compacted, and only once it holds more than 64 entries.
    if (_formats.size() > FORMAT_TABLE_COMPACT) {
        compactFormats();
    }
    // Each old format maps to one new one; remember the mapping for the run.
    std::vector<int> mapped(_formats.size(), -1);
    bool changed = false;
    // Each distinct old format is merged once, so characters that shared a format share the
    // result. `mapped` is indexed only by old indices, which stay below its size even as
    // formatIndex appends merged formats.
    for (int i = begin; i < end; ++i) {
        std::uint16_t old = _charFormat[static_cast<std::size_t>(i)];
        if (mapped[old] < 0) {
            TextFormat merged = _formats[old];
            merged.merge(format);
            mapped[old] = formatIndex(merged);
        }
        // Stays false when every merge lands on the index the character already had.
        changed = changed || mapped[old] != old;
        _charFormat[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(mapped[old]);
    }
    // Formats applied again as they were (every redraw of a text sprite does) keep the layout.
    if (changed) {
        invalidate();
    }
}

// Uses the same range rules as setTextFormat, except that an empty range returns the default
// format instead of doing nothing.
TextFormat TextField::getTextFormat(int beginIndex, int endIndex) const {
    const int n = length();
    int begin = beginIndex < 0 ? 0 : beginIndex;
    int end = beginIndex < 0 ? n : (endIndex < 0 ? begin + 1 : endIndex);
    begin = std::clamp(begin, 0, n);
    end = std::clamp(end, begin, n);
    if (begin == end) {
        return _defaultFormat;
    }
    // Starts from the first character's format and unsets each entry in which a later character
    // differs. Entries compare as optionals, so a set value and an unset one also count as
    // different.
    TextFormat common = _formats[_charFormat[static_cast<std::size_t>(begin)]];
    for (int i = begin + 1; i < end; ++i) {
        const TextFormat& f = _formats[_charFormat[static_cast<std::size_t>(i)]];
        const auto keep = [](auto& mine, const auto& theirs) {
            if (mine != theirs) {
                mine.reset();
            }
        };
        keep(common.font, f.font);
        keep(common.size, f.size);
        keep(common.color, f.color);
        keep(common.bold, f.bold);
        keep(common.italic, f.italic);
        keep(common.underline, f.underline);
        keep(common.url, f.url);
        keep(common.target, f.target);
        keep(common.align, f.align);
        keep(common.leftMargin, f.leftMargin);
        keep(common.rightMargin, f.rightMargin);
        keep(common.indent, f.indent);
        keep(common.leading, f.leading);
    }
    return common;
}

// With auto-size on, this is the laid-out box width, running a layout if the layout is stale;
// otherwise it is the width that was set.
double TextField::width() const {
    if (_autoSize == TextFieldAutoSize::NONE) {
        return _width;
    }
    layout();
    return _layoutWidth;
}

// Non-finite values are ignored and negatives become 0. With auto-size on, the stored width still
// sets the wrap limit and the width of a word-wrapped box.
void TextField::setWidth(double value) {
    if (!std::isfinite(value)) {
        return;
    }
    _width = std::max(0.0, value);
    invalidate();
}

double TextField::height() const {
    if (_autoSize == TextFieldAutoSize::NONE) {
        return _height;
    }
    layout();
    return _layoutHeight;
}

// Maps the stage point back through the inverted matrix and tests it against the rectangle from
// 0,0 to width() by height().
bool TextField::hitsContent(const Matrix& toStage, const Point& stagePoint, BitmapData&) const {
    Matrix toLocal = toStage;
    toLocal.invert();
    const Point local = toLocal.transformPoint(stagePoint);
    return local.x >= 0 && local.y >= 0 && local.x < width() && local.y < height();
}

void TextField::setHeight(double value) {
    if (!std::isfinite(value)) {
        return;
    }
    _height = std::max(0.0, value);
    invalidate();
}

// Only an actual change marks the layout stale.
void TextField::setWordWrap(bool value) {
    if (_wordWrap != value) {
        _wordWrap = value;
        invalidate();
    }
}

void TextField::setAutoSize(const std::string& value) {
    // Any text other than the LEFT, RIGHT or CENTER constants counts as NONE.
    const std::string next = (value == TextFieldAutoSize::LEFT || value == TextFieldAutoSize::RIGHT ||
                              value == TextFieldAutoSize::CENTER)
                                 ? value
                                 : std::string(TextFieldAutoSize::NONE);
    if (next == _autoSize) {
        return;
    }
    // The box grows from the side the mode keeps: take the size the old mode showed.
    if (_autoSize != TextFieldAutoSize::NONE) {
        // Leaving an auto-size mode freezes the laid-out size as the fixed box, so switching
        // auto-size off does not snap back to the width and height set earlier.
        layout();
        _width = _layoutWidth;
        _height = _layoutHeight;
    }
    _autoSize = next;
    invalidate();
}

double TextField::textWidth() const {
    // These measurement queries lay out first whenever the layout is stale.
    layout();
    return _textWidth;
}

double TextField::textHeight() const {
    layout();
    return _textHeight;
}

int TextField::numLines() const {
    layout();
    return static_cast<int>(_lines.size());
}

void TextField::layout() const {
    // Runs only when stale. The per-character pen, advance and glyph are reset, so characters that
    // breakLine skips keep pen 0 from here and no glyph.
    if (_layoutValid) {
        return;
    }
    _layoutValid = true;
    _lines.clear();
    _placed.clear();

    const FontFace::Sized* defaultSized = resolveSizes();
    const int n = length();
    _penX.assign(static_cast<std::size_t>(n), 0);
    _advance.assign(static_cast<std::size_t>(n), 0);
    _glyphOf.assign(static_cast<std::size_t>(n), nullptr);
    // Without word wrap the limit is the largest int64, so breakLine never wraps. With it, the
    // limit is the box width less both gutters: width 100 gives 96 px, which is 6144 units.
    const std::int64_t wrap =
        _wordWrap ? toFixed64(_width - 2 * GUTTER) : std::numeric_limits<std::int64_t>::max();

    // wrapped[l] records whether line l ended by wrapping; justify spreads only such lines.
    std::vector<bool> wrapped;
    int i = 0;
    // Each pass makes one line. A wrapped line goes on from the index breakLine left, skipping
    // nothing, while a line ended by a break character steps past it. The loop stops after the
    // line that reaches the end, so an empty text, or one ending in a line feed, still gets a
    // final empty line: "a\n" gives two lines.
    while (true) {
        Line line;
        line.begin = i;
        const bool brokenByWrap = breakLine(i, wrap);
        line.end = i;
        measureLine(line, i, defaultSized);
        _lines.push_back(line);
        wrapped.push_back(brokenByWrap);
        if (brokenByWrap) {
            continue;
        }
        if (i >= n) {
            break;
        }
        // Past the line break; "\r\n" is one break.
        if (_chars[static_cast<std::size_t>(i)] == U'\r' && i + 1 < n &&
            _chars[static_cast<std::size_t>(i) + 1] == U'\n') {
            ++i;
        }
        ++i;
    }
    sizeBox();
    placeGlyphs(wrapped);
}

// Looks up one sized face per table entry, so later steps index _sizedOf by a character's format
// index. An entry whose font does not resolve stays null, and its characters get no glyph and no
// height. An unset font, size, bold or italic falls back to the registry's default font name, 12,
// false or false.
const FontFace::Sized* TextField::resolveSizes() const {
    const std::string defaultName = Font::defaultFontName();
    _sizedOf.assign(_formats.size(), nullptr);
    for (std::size_t f = 0; f < _formats.size(); ++f) {
        const TextFormat& format = _formats[f];
        FontFace* face = Font::resolve(format.font.value_or(defaultName));
        if (face != nullptr) {
            _sizedOf[f] = &face->sized(format.size.value_or(DEFAULT_SIZE), format.bold.value_or(false),
                                       format.italic.value_or(false));
        }
    }
    FontFace::Sized* defaultSized = nullptr;
    if (FontFace* face = Font::resolve(_defaultFormat.font.value_or(defaultName))) {
        defaultSized =
            &face->sized(_defaultFormat.size.value_or(DEFAULT_SIZE), _defaultFormat.bold.value_or(false),
                         _defaultFormat.italic.value_or(false));
    }
    return defaultSized;
}

// Pens the characters left to right in 1/64 pixel, adding kerning only between neighbours in the
// same sized face; a skipped character does not reset the kerning pair. A tab is measured and
// drawn as a space. A non-blank glyph that would end past `wrap` breaks the line unless it is the
// line's first character, so every line takes at least one character. The break goes back to just
// after the line's last blank when there is one, and otherwise falls just before that glyph.
bool TextField::breakLine(int& i, std::int64_t wrap) const {
    const int n = length();
    const int begin = i;
    std::int64_t pen = 0;
    int lastBreak = -1;
    std::uint32_t previousIndex = 0;
    const FontFace::Sized* previousSized = nullptr;
    while (i < n && !isLineBreak(_chars[static_cast<std::size_t>(i)])) {
        const auto at = static_cast<std::size_t>(i);
        const char32_t c = _chars[at];
        FontFace::Sized* sized = _sizedOf[_charFormat[at]];
        // Characters without a face, and control characters other than tab, take the current pen
        // but no advance and no glyph.
        if (sized == nullptr || (c < 0x20 && c != U'\t')) {
            _penX[at] = pen;
            ++i;
            continue;
        }
        const FontFace::Glyph& glyph = sized->glyph(c == U'\t' ? U' ' : c);
        std::int64_t kern = sized == previousSized ? sized->kerning(previousIndex, glyph.index) : 0;
        // Blanks never cause a wrap, so blanks at a break stay on the line and hang past the
        // width.
        if (!isBlank(c) && i > begin && pen + kern + glyph.advance > wrap) {
            if (lastBreak > begin) {
                i = lastBreak;
            }
            return true;
        }
        pen += kern;
        _penX[at] = pen;
        _advance[at] = glyph.advance;
        _glyphOf[at] = &glyph;
        pen += glyph.advance;
        previousIndex = glyph.index;
        previousSized = sized;
        if (isBlank(c)) {
            lastBreak = i + 1;
        }
        ++i;
    }
    return false;
}

// The line width is the largest pen + advance of any glyph before the trailing blanks.
void TextField::measureLine(Line& line, int next, const FontFace::Sized* defaultSized) const {
    const int n = length();
    // Trailing blanks hang past the line's measured end.
    int last = line.end - 1;
    while (last >= line.begin && isBlank(_chars[static_cast<std::size_t>(last)])) {
        --last;
    }
    for (int k = line.begin; k <= last; ++k) {
        const auto at = static_cast<std::size_t>(k);
        if (_glyphOf[at] != nullptr) {
            line.width64 = std::max(line.width64, _penX[at] + _advance[at]);
        }
    }
    // A line's height is that of its tallest character; an empty line takes the format of
    // the line break that ends it, or of the text before it.
    const auto measure = [&line](const FontFace::Sized* sized, const TextFormat& format) {
        if (sized != nullptr) {
            line.ascent = std::max(line.ascent, sized->ascent);
            line.descent = std::max(line.descent, sized->descent);
        }
        // The line's leading is the largest leading among its formats, taken in whole pixels.
        line.leading = std::max(line.leading, boundedInt(format.leading.value_or(0)));
    };
    if (line.end > line.begin) {
        for (int k = line.begin; k < line.end; ++k) {
            const std::uint16_t f = _charFormat[static_cast<std::size_t>(k)];
            measure(_sizedOf[f], _formats[f]);
        }
    } else if (n > 0) {
        // `next` is the index of the line's break character, or n at the end of the text, so an
        // empty last line takes the format of the text's last character.
        const std::uint16_t f = _charFormat[static_cast<std::size_t>(std::min(next, n - 1))];
        measure(_sizedOf[f], _formats[f]);
    } else {
        measure(defaultSized, _defaultFormat);
    }
}

// Text width rounds each line's 1/64 width up to whole pixels, so 6145 units gives 97. Text height
// sums the ascent and descent of every line, plus the leading of all but the last. An empty text
// measures 0 by 0 even though it has one line.
void TextField::sizeBox() const {
    _textWidth = 0;
    _textHeight = 0;
    if (length() > 0) {
        for (std::size_t l = 0; l < _lines.size(); ++l) {
            const Line& line = _lines[l];
            _textWidth = std::max(_textWidth, double((line.width64 + 63) >> 6));
            _textHeight += line.ascent + line.descent + (l + 1 < _lines.size() ? line.leading : 0);
        }
    }
    // Without auto-size, the box is the set size whatever the text. Auto-size fits the height, and
    // also the width unless word wrap is on, in which case the set width is kept.
    if (_autoSize == TextFieldAutoSize::NONE) {
        _layoutWidth = _width;
        _layoutHeight = _height;
    } else {
        _layoutWidth = _wordWrap ? _width : _textWidth + 2 * GUTTER;
        _layoutHeight = _textHeight + 2 * GUTTER;
    }
}

// Gives each visible glyph a whole-pixel position in the box and its colour, line by line from the
// top gutter. A line's first character sets its alignment, and an empty line uses the default
// format. `room` is the space the box leaves beyond the line's width, never below 0.
void TextField::placeGlyphs(const std::vector<bool>& wrapped) const {
    const std::int64_t available64 = toFixed64(_layoutWidth - 2 * GUTTER);
    // Positions are worked out in 64 bits; a glyph placed past the limit is never on a bitmap.
    const auto onAnyBitmap = [](std::int64_t at) { return std::abs(static_cast<double>(at)) <= PIXEL_LIMIT; };
    std::int64_t top = GUTTER;
    for (std::size_t l = 0; l < _lines.size(); ++l) {
        const Line& line = _lines[l];
        const TextFormat& first = line.end > line.begin
                                      ? _formats[_charFormat[static_cast<std::size_t>(line.begin)]]
                                      : _defaultFormat;
        const std::string align = first.align.value_or(TextFormatAlign::LEFT);
        const std::int64_t room = std::max<std::int64_t>(0, available64 - line.width64);
        std::int64_t offset64 = 0;
        std::int64_t perBlank64 = 0;
        if (align == TextFormatAlign::RIGHT) {
            offset64 = room;
        } else if (align == TextFormatAlign::CENTER) {
            // For example, 960 units of room (15 px) gives an offset of 480, which the shift below
            // turns into 7 pixels.
            offset64 = room / 2;
        } else if (align == TextFormatAlign::JUSTIFY && wrapped[l]) {
            int blanks = 0;
            int last = line.end - 1;
            while (last >= line.begin && isBlank(_chars[static_cast<std::size_t>(last)])) {
                --last;
            }
            for (int k = line.begin; k < last; ++k) {
                blanks += isBlank(_chars[static_cast<std::size_t>(k)]) ? 1 : 0;
            }
            perBlank64 = blanks > 0 ? room / blanks : 0;
        }
        // Whole pixels: a line starts on a pixel boundary, so glyph masks are never resampled.
        const std::int64_t left = GUTTER + (offset64 >> 6);
        const std::int64_t baseline = top + line.ascent;
        std::int64_t spread = 0;
        for (int k = line.begin; k < line.end; ++k) {
            const auto at = static_cast<std::size_t>(k);
            const FontFace::Glyph* glyph = _glyphOf[at];
            if (glyph != nullptr && glyph->width > 0 && glyph->height > 0) {
                const std::uint16_t f = _charFormat[at];
                // The pen plus the spread from earlier blanks is rounded to the nearest pixel (+32
                // before the shift), then the glyph's left offset is added. gy places the glyph's
                // top row at the baseline less its top offset.
                const std::int64_t gx = left + ((_penX[at] + spread + 32) >> 6) + glyph->left;
                const std::int64_t gy = baseline - glyph->top;
                if (onAnyBitmap(gx) && onAnyBitmap(gy)) {
                    // Only the low 24 bits of the colour are kept; opacity comes from the draw's
                    // modulation.
                    _placed.push_back(Placed{glyph, static_cast<int>(gx), static_cast<int>(gy),
                                             _formats[f].color.value_or(0) & 0xFFFFFFu});
                }
            }
            // A blank's share of the spread applies to the characters after it.
            if (isBlank(_chars[at])) {
                spread += perBlank64;
            }
        }
        top += line.ascent + line.descent + line.leading;
    }
}

// Blends each placed glyph's coverage mask, moved by dx and dy, into the target's pixels within
// `clip`. Rows and columns are indexed directly, so the clip must lie inside the target.
void TextField::drawGlyphs(BitmapData& target, const Raster::IntRect& clip, int dx, int dy, BlendMode mode,
                           const Blit::Modulation& mod) const {
    const BlendMode effective = Blit::effective(mode);
    const int stride = target.width();
    std::uint32_t* pixels = target.pixels();
    for (const Placed& placed : _placed) {
        const FontFace::Glyph& g = *placed.glyph;
        const int gx = placed.x + dx;
        const int gy = placed.y + dy;
        const int x0 = std::max(gx, clip.x0);
        const int y0 = std::max(gy, clip.y0);
        const int x1 = std::min(gx + g.width, clip.x1);
        const int y1 = std::min(gy + g.height, clip.y1);
        if (x0 >= x1 || y0 >= y1) {
            continue;
        }
        // Glyphs start opaque in their own colour. The modulation may change both colour and
        // opacity, and a result with opacity 0 draws nothing.
        std::uint32_t colour = 0xFF000000u | placed.color;
        if (!mod.identity) {
            colour = mod.apply(colour);
        }
        const std::uint32_t opacity = colour >> 24;
        const std::uint32_t rgb = colour & 0xFFFFFFu;
        if (opacity == 0) {
            continue;
        }
        for (int py = y0; py < y1; ++py) {
            const std::uint8_t* row = g.coverage.data() + static_cast<std::ptrdiff_t>(py - gy) * g.width;
            std::uint32_t* out = pixels + static_cast<std::ptrdiff_t>(py) * stride;
            for (int px = x0; px < x1; ++px) {
                const std::uint32_t cover = row[px - gx];
                if (cover == 0) {
                    continue;
                }
                // Pixel alpha is coverage scaled by opacity: coverage 128 stays 128 at opacity 255
                // and becomes about 64 at opacity 128.
                const std::uint32_t a = opacity == 255 ? cover : Blit::div255(opacity * cover);
                if (effective == BlendMode::NORMAL && (a == 255 || (out[px] >> 24) == 0)) {
                    // Over nothing, or fully covering: the blend gives the glyph's own pixel.
                    out[px] = (a << 24) | rgb;
                } else if (a != 0) {
                    out[px] = Blit::blend(out[px], (a << 24) | rgb, effective);
                }
            }
        }
    }
}

void TextField::renderContent(const RasterState& state) const {
    // Nothing is drawn without a target or without text. The box is the laid-out size rounded up
    // to whole pixels, and a box with no area draws nothing.
    if (state.target == nullptr || _chars.empty()) {
        return;
    }
    layout();
    const Blit::Modulation mod = Blit::Modulation::from(state.colorTransform);
    const Matrix m = Raster::snapped(state.matrix);
    const int boxWidth = boundedInt(std::ceil(_layoutWidth));
    const int boxHeight = boundedInt(std::ceil(_layoutHeight));
    if (boxWidth <= 0 || boxHeight <= 0) {
        return;
    }
    if (m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1) {
        // Moved only: the masks are blended straight into the target, on whole pixels.
        const int dx = boundedInt(std::floor(m.tx + 0.5));
        const int dy = boundedInt(std::floor(m.ty + 0.5));
        const Raster::IntRect box{dx, dy, dx + boxWidth, dy + boxHeight};
        // The clip is cut to the box and to the target's bounds, which drawGlyphs requires.
        const Raster::IntRect clip = state.clip.intersect(box).intersect(
            Raster::IntRect{0, 0, state.target->width(), state.target->height()});
        if (!clip.empty()) {
            drawGlyphs(*state.target, clip, dx, dy, state.blendMode, mod);
        }
        return;
    }
    // Turned or scaled: the box is drawn upright, then through the transform like a bitmap.
    // Only as large as the ink, and never past a size the bitmap refuses.
    int inkRight = 0;
    int inkBottom = 0;
    // The layer starts at the box's corner and reaches the rightmost and lowest glyph edge, capped
    // by the box size and by 4096 pixels a side.
    for (const Placed& placed : _placed) {
        inkRight = std::max(inkRight, placed.x + placed.glyph->width);
        inkBottom = std::max(inkBottom, placed.y + placed.glyph->height);
    }
    constexpr int LAYER_SIDE = 4096;
    const int layerWidth = std::min({boxWidth, inkRight, LAYER_SIDE});
    const int layerHeight = std::min({boxHeight, inkBottom, LAYER_SIDE});
    if (layerWidth <= 0 || layerHeight <= 0) {
        return;
    }
    // The layer starts transparent and takes the glyphs with normal blending and no modulation.
    // The colour transform and blend mode are applied once, when the layer is drawn through the
    // matrix.
    BitmapData layer(layerWidth, layerHeight, true, 0);
    drawGlyphs(layer, Raster::IntRect{0, 0, layer.width(), layer.height()}, 0, 0, BlendMode::NORMAL,
               Blit::Modulation());
    Raster::drawImage(*state.target, state.clip, layer, Raster::IntRect{0, 0, layer.width(), layer.height()},
                      m, state.blendMode, mod, state.smoothing);
}

} // namespace kit
