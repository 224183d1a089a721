/*
 * Renders a text field into a cached bitmap that serves as the sprite's frame. Setters change the
 * field or the default format and mark the text dirty. `calcFrame` resizes the bitmap to the text
 * through `regenGraphics`, then colours the text through `applyFormats` with the default and the
 * added ranged formats. It draws the field once for each border copy and once on top. A shadow
 * draws copies along one diagonal, an outline at the eight neighbours and a fast outline at the
 * four diagonals; passes that cannot reach the bitmap are skipped. With `RunOnCpu`, the result is
 * also copied into `framePixels`, with the alpha transform.
 */
#include "kestrel/text/KrText.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/system/KrAssets.hpp"
#include "kestrel/system/frontEnds/BitmapFrontEnd.hpp"
#include "kestrel/system/layer/Region.hpp"
#include "kestrel/system/layer/TileSheetData.hpp"
#include "kestrel/system/layer/frames/KrSpriteFrames.hpp"
#include "kestrel/text/KrTextFormat.hpp"
#include "kestrel/util/KrArrayUtil.hpp"
#include "kestrel/util/KrDestroyUtil.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/loaders/CachedGraphics.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Class.hpp"
#include "kit/Font.hpp"
#include "kit/TextField.hpp"
#include "kit/TextFieldAutoSize.hpp"
#include "kit/TextFormat.hpp"
#include "kit/TextFormatAlign.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrel {

namespace {

// Border passes draw copies of the text ever further out, by a distance d that grows from pass
// to pass. A PassRange holds the distances at which some copy can still touch the bitmap drawn
// into: from `first` up to `last`, and none when `first` is not below `last`.
struct PassRange {
    // Unbounded by default, so a fresh range admits every distance until `meetAxis` narrows it.
    double first = -std::numeric_limits<double>::infinity();
    double last = std::numeric_limits<double>::infinity();
};

// Narrows Range to the distances at which a copy moved by Shift * d along one axis touches a
// bitmap of Size pixels there: the copy covers [Place + Shift * d, Place + Shift * d + Box) (the
// text field draws only inside its box) and must meet [0, Size). The margins cover the rounding
// of the copies to whole pixels and of the summed translations.
void meetAxis(PassRange& range, int Shift, double Place, double Box, int Size) {
    const double low = -(Place + Box + 2); // Place + Shift * d + Box + 2 > 0
    const double high = Size + 1 - Place;  // Place + Shift * d < Size + 1
    // With no shift, the copy stays put whatever d is, so it touches either at every distance or
    // at none; low < 0 < high is the test at d = 0. A range that passes the test keeps its earlier
    // bounds.
    if (Size <= 0 || Shift == 0) {
        // An empty bitmap is touched by no copy.
        if (Size <= 0 || !(low < 0 && 0 < high)) {
            range.first = std::numeric_limits<double>::infinity();
            range.last = -std::numeric_limits<double>::infinity();
        }
        return;
    }
    // Distances are never negative: a copy moved the other way is another copy.
    range.first = std::max({range.first, Shift > 0 ? low : -high, 0.0});
    range.last = std::min(range.last, Shift > 0 ? high : -low);
}

// The distances at which some copy of an outline pass (the eight neighbours, or the four
// diagonals only) can touch the bitmap; (At.tx, At.ty) is where the text itself is drawn.
PassRange outlinePasses(const kit::Matrix& At, double BoxWidth, double BoxHeight, int Width, int Height,
                        bool DiagonalsOnly) {
    // Starts empty, so the min and max below build the hull of the copies' ranges. If no copy
    // touches, it stays empty and `firstPass` skips every pass.
    PassRange passes{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (int sx = -1; sx <= 1; ++sx) {
        for (int sy = -1; sy <= 1; ++sy) {
            // Skips the unmoved copy and, in the fast outline, the four axis neighbours.
            if ((sx == 0 && sy == 0) || (DiagonalsOnly && (sx == 0 || sy == 0))) {
                continue;
            }
            PassRange copy;
            meetAxis(copy, sx, At.tx, BoxWidth, Width);
            meetAxis(copy, sy, At.ty, BoxHeight, Height);
            // The ranges are joined as one hull: a pass in a gap between two copies' ranges is
            // still drawn.
            if (copy.first < copy.last) {
                passes.first = std::min(passes.first, copy.first);
                passes.last = std::max(passes.last, copy.last);
            }
        }
    }
    return passes;
}

// The first of Iterations passes, at distances Step, 2 * Step, ..., that can reach the bitmap:
// the ones before it draw nothing.
std::int32_t firstPass(const PassRange& Passes, double Step, std::int32_t Iterations) {
    // A first touch at or below Step means pass one may draw. The negated test also sends a NaN
    // here, so every pass is drawn.
    if (!(Passes.first > Step)) {
        return 0;
    }
    // One pass of slack below the first that can touch, for the rounding of the division.
    const double before = std::floor(Passes.first / Step) - 1;
    // Skipping Iterations passes or more means none of them draws.
    return before >= Iterations ? Iterations : static_cast<std::int32_t>(std::max(0.0, before));
}

} // namespace

KIT_DEFINE_CLASS(KrText, "kestrel.text.KrText")

void KrText::registerReflection(kit::Class& type) {
    // Exposes the accessors by name. The four border properties read the field directly and write
    // through the setters, which mark the text dirty.
    type.property("text", &KrText::get_text, &KrText::set_text);
    type.property("size", &KrText::get_size, &KrText::set_size);
    type.property("font", &KrText::get_font, &KrText::set_font);
    type.property("bold", &KrText::get_bold, &KrText::set_bold);
    type.property("italic", &KrText::get_italic, &KrText::set_italic);
    type.property("wordWrap", &KrText::get_wordWrap, &KrText::set_wordWrap);
    type.property("alignment", &KrText::get_alignment, &KrText::set_alignment);
    type.property("fieldWidth", &KrText::get_fieldWidth, &KrText::set_fieldWidth);
    type.property("autoSize", &KrText::get_autoSize, &KrText::set_autoSize);
    type.property("borderStyle", &KrText::borderStyle, &KrText::set_borderStyle);
    type.property("borderColor", &KrText::borderColor, &KrText::set_borderColor);
    type.property("borderSize", &KrText::borderSize, &KrText::set_borderSize);
    type.property("borderQuality", &KrText::borderQuality, &KrText::set_borderQuality);
}

void KrText::construct(double X, double Y, double FieldWidth, const std::optional<std::string>& Text,
                       double Size, bool EmbeddedFont) {
    // Border defaults: none, black, size 1, full quality, with no filter margins.
    borderStyle = BORDER_NONE;
    borderColor = 0;
    borderSize = 1;
    borderQuality = 1;
    _widthInc = 0;
    _heightInc = 0;
    KrSprite::construct(X, Y);
    _filters.clear();
    const std::string text = Text.value_or("");

    _textField = std::make_shared<kit::TextField>();
    _textField->selectable = false;
    _textField->multiline = true;
    _textField->setWordWrap(true);

    _defaultFormat = std::make_shared<kit::TextFormat>(std::string(KrAssets::FONT_DEFAULT), Size, 0xFFFFFFu);
    _formatAdjusted = std::make_shared<kit::TextFormat>();
    _textField->setDefaultTextFormat(*_defaultFormat);
    _textField->setText(text);
    // Called after `setText`. A width of 0 or less turns word wrap off and auto size on, instead
    // of setting the width.
    set_fieldWidth(FieldWidth);
    _textField->embedFonts = EmbeddedFont;
    _formats.clear();
    // A provisional height; `regenGraphics` later sets it to 1.2 times the sprite height.
    _textField->setHeight(text.empty() ? 1 : 10);
    allowCollisions = NONE;
    moves = false;

    // A unique key gives each text its own bitmap in the bitmap cache; `regenGraphics` reuses this
    // key when it resizes.
    const std::string key = KrG::bitmap->getUniqueKey(std::string("text"));
    // A width of 0 or less makes a 1-pixel-wide bitmap; `calcFrame` resizes it to the text.
    makeGraphic(FieldWidth > 0 ? KrNumber::toInt(FieldWidth) : 1, 1, 0, false, key);
    if (!text.empty()) {
        calcFrame();
    }
    // After the shadow passes, `calcFrame` moves the text back by `shadowOffset` times the border
    // size. With (1, 1), the final text lands where it started.
    shadowOffset = KrPoint::get(1, 1);
}

void KrText::addFormat(const std::shared_ptr<KrTextFormat>& Format, std::int32_t Start, std::int32_t End) {
    if (!_textField || !Format) {
        return;
    }
    // A Start or End below 0 keeps the format's own bound.
    if (Start > -1) {
        Format->start = Start;
    }
    if (End > -1) {
        Format->end = End;
    }
    _formats.push_back(Format);
    // A stable sort keeps ranges of equal start in the order they were added.
    std::stable_sort(_formats.begin(), _formats.end(),
                     [](const std::shared_ptr<KrTextFormat>& a, const std::shared_ptr<KrTextFormat>& b) {
                         return a->start < b->start;
                     });
    dirty = true;
}

void KrText::removeFormat(const std::shared_ptr<KrTextFormat>& Format) {
    if (!_textField) {
        return;
    }
    KrArrayUtil::fastSplice(_formats, Format);
    dirty = true;
}

void KrText::clearFormats() {
    if (!_textField) {
        return;
    }
    for (const std::shared_ptr<KrTextFormat>& format : _formats) {
        format->destroy();
    }
    _formats.clear();
    // Rewrites the whole text with the default format, because the ranged formats were already
    // applied to the field.
    updateFormat(*_defaultFormat);
    dirty = true;
}

std::shared_ptr<KrText> KrText::setFormat(const std::optional<std::string>& Font, double Size,
                                          std::uint32_t Color, const std::optional<std::string>& Alignment,
                                          std::int32_t BorderStyle, std::uint32_t BorderColor,
                                          bool Embedded) {
    // Returns itself for chaining, even when there is no text field.
    auto me = std::static_pointer_cast<KrText>(self());
    if (!_textField) {
        return me;
    }
    // Embedded fonts are named through the font assets, falling back to the default font. A system
    // font with no Font keeps the current one.
    if (Embedded) {
        _defaultFormat->font =
            Font ? KrAssets::getFont(*Font)->fontName : std::string(KrAssets::FONT_DEFAULT);
    } else if (Font) {
        _defaultFormat->font = *Font;
    }
    _textField->embedFonts = Embedded;
    _defaultFormat->size = Size;
    // Only the RGB bits are kept.
    _defaultFormat->color = Color & 0xFFFFFFu;
    _defaultFormat->align = convertTextAlignmentFromString(Alignment);
    _textField->setDefaultTextFormat(*_defaultFormat);
    set_borderStyle(BorderStyle);
    set_borderColor(BorderColor);
    updateFormat(*_defaultFormat);
    dirty = true;
    return me;
}

void KrText::setBorderStyle(std::int32_t Style, std::uint32_t Color, double Size, double Quality) {
    set_borderStyle(Style);
    set_borderColor(Color);
    set_borderSize(Size);
    set_borderQuality(Quality);
}

void KrText::addFilter(const std::shared_ptr<kit::BitmapFilter>& Filter, std::int32_t WidthInc,
                       std::int32_t HeightInc) {
    if (!_textField) {
        return;
    }
    _filters.push_back(Filter);
    _widthInc = WidthInc;
    _heightInc = HeightInc;
    dirty = true;
}

void KrText::removeFilter(const std::shared_ptr<kit::BitmapFilter>& Filter) {
    auto found = std::find(_filters.begin(), _filters.end(), Filter);
    if (found != _filters.end()) {
        _filters.erase(found);
        dirty = true;
    }
}

void KrText::clearFilters() {
    if (!_filters.empty()) {
        dirty = true;
    }
    _filters.clear();
}

void KrText::applyFormats(kit::TextFormat& FormatAdjusted, bool UseBorderColor) {
    if (!_textField) {
        return;
    }
    // The whole text first gets the base colour: the border colour during border passes, otherwise
    // the default colour.
    FormatAdjusted.color = UseBorderColor ? borderColor : _defaultFormat->color;
    const std::int32_t length = _textField->length();
    _textField->setTextFormat(FormatAdjusted, 0, length);
    for (const std::shared_ptr<KrTextFormat>& range : _formats) {
        // The ranges are sorted by start, so the first range starting past the last character ends
        // the walk. With length 5, a range starting at 5 and every later range are skipped.
        if (length - 1 < range->start) {
            break;
        }
        const kit::TextFormat* format = range->format.get();
        if (format != nullptr) {
            // FormatAdjusted is reused across ranges, so each range sets every field it uses.
            // Fields a range never sets, such as align, keep their earlier values.
            FormatAdjusted.font = format->font;
            FormatAdjusted.bold = format->bold;
            FormatAdjusted.italic = format->italic;
            FormatAdjusted.size = format->size;
            FormatAdjusted.color =
                UseBorderColor ? std::optional<std::uint32_t>(range->borderColor) : format->color;
        } else {
            // A range with no TextFormat clears these fields, so no earlier range's values carry
            // into it. Its colour is set only in border passes.
            FormatAdjusted.font.reset();
            FormatAdjusted.bold.reset();
            FormatAdjusted.italic.reset();
            FormatAdjusted.size.reset();
            FormatAdjusted.color =
                UseBorderColor ? std::optional<std::uint32_t>(range->borderColor) : std::nullopt;
        }
        // The range end is clamped to the text length.
        _textField->setTextFormat(FormatAdjusted, range->start, std::min(length, range->end));
    }
}

double KrText::set_fieldWidth(double Value) {
    if (!_textField) {
        return Value;
    }
    // At 0 or less the text sizes itself from the left without wrapping, and the field's width is
    // left as it was.
    if (Value <= 0) {
        set_wordWrap(false);
        set_autoSize(true);
    } else {
        _textField->setWidth(Value);
    }
    dirty = true;
    return Value;
}

double KrText::get_fieldWidth() const {
    return _textField ? _textField->width() : 0;
}

bool KrText::set_autoSize(bool Value) {
    if (!_textField) {
        return Value;
    }
    _textField->setAutoSize(Value ? kit::TextFieldAutoSize::LEFT : kit::TextFieldAutoSize::NONE);
    dirty = true;
    return Value;
}

bool KrText::get_autoSize() const {
    return _textField && _textField->autoSize() != kit::TextFieldAutoSize::NONE;
}

std::string KrText::get_text() const {
    return _textField ? _textField->text() : std::string();
}

std::string KrText::set_text(const std::string& Text) {
    if (!_textField) {
        return Text;
    }
    const std::string before = _textField->text();
    _textField->setText(Text);
    // Only a real change marks the text dirty. The value returned is the field's text after
    // `setText`, not the argument.
    if (_textField->text() != before) {
        dirty = true;
    }
    return _textField->text();
}

double KrText::get_size() const {
    return _defaultFormat ? _defaultFormat->size.value_or(0) : 0;
}

double KrText::set_size(double Size) {
    if (!_textField) {
        return Size;
    }
    _defaultFormat->size = Size;
    applyDefaultFormat();
    return Size;
}

std::string KrText::get_font() const {
    return _defaultFormat ? _defaultFormat->font.value_or("") : std::string();
}

std::string KrText::set_font(const std::string& Font) {
    if (!_textField) {
        return Font;
    }
    _textField->embedFonts = true;
    _defaultFormat->font = KrAssets::getFont(Font)->fontName;
    applyDefaultFormat();
    return Font;
}

bool KrText::get_embedded() const {
    return _textField && _textField->embedFonts;
}

std::string KrText::set_systemFont(const std::string& Font) {
    if (!_textField) {
        return Font;
    }
    _textField->embedFonts = false;
    _defaultFormat->font = Font;
    applyDefaultFormat();
    return Font;
}

bool KrText::get_bold() const {
    return _defaultFormat && _defaultFormat->bold.value_or(false);
}

bool KrText::set_bold(bool Value) {
    // An unset bold counts as different, so the first call always applies.
    if (_textField && (!_defaultFormat->bold || *_defaultFormat->bold != Value)) {
        _defaultFormat->bold = Value;
        applyDefaultFormat();
    }
    return Value;
}

bool KrText::get_italic() const {
    return _defaultFormat && _defaultFormat->italic.value_or(false);
}

bool KrText::set_italic(bool Value) {
    if (_textField && (!_defaultFormat->italic || *_defaultFormat->italic != Value)) {
        _defaultFormat->italic = Value;
        applyDefaultFormat();
    }
    return Value;
}

bool KrText::get_wordWrap() const {
    return _textField && _textField->wordWrap();
}

bool KrText::set_wordWrap(bool Value) {
    if (_textField && _textField->wordWrap() != Value) {
        _textField->setWordWrap(Value);
        dirty = true;
    }
    return Value;
}

std::string KrText::get_alignment() const {
    return _defaultFormat ? _defaultFormat->align.value_or(kit::TextFormatAlign::LEFT) : std::string();
}

std::string KrText::set_alignment(const std::string& Alignment) {
    if (!_textField) {
        return Alignment;
    }
    _defaultFormat->align = convertTextAlignmentFromString(Alignment);
    applyDefaultFormat();
    return Alignment;
}

std::int32_t KrText::set_borderStyle(std::int32_t Style) {
    if (Style != borderStyle) {
        borderStyle = Style;
        dirty = true;
    }
    return borderStyle;
}

std::uint32_t KrText::set_borderColor(std::uint32_t Color) {
    const std::uint32_t value = Color & 0xFFFFFFu;
    // Alpha bits are masked off. Only a drawn border needs a redraw when the border colour
    // changes.
    if (value != borderColor && borderStyle != BORDER_NONE) {
        dirty = true;
    }
    borderColor = value;
    return borderColor;
}

double KrText::set_borderSize(double Value) {
    if (Value != borderSize && borderStyle != BORDER_NONE) {
        dirty = true;
    }
    borderSize = Value;
    return borderSize;
}

double KrText::set_borderQuality(double Value) {
    // The quality is held in [0, 1]: 1.5 is stored as 1.
    const double value = std::clamp(Value, 0.0, 1.0);
    if (value != borderQuality && borderStyle != BORDER_NONE) {
        dirty = true;
    }
    borderQuality = value;
    return borderQuality;
}

std::shared_ptr<kit::TextField> KrText::get_textField() const {
    return _textField;
}

void KrText::regenGraphics() {
    if (!_textField || !cachedGraphics || !cachedGraphics->bitmap) {
        return;
    }
    const double oldWidth = cachedGraphics->bitmap->width();
    const double oldHeight = cachedGraphics->bitmap->height();
    // The width is the field width plus the filter margin. The height is the text height plus the
    // margin plus 4. Empty text keeps the old height.
    const double newWidth = _textField->width() + _widthInc;
    double newHeight = _textField->textHeight() + _heightInc + 4;
    if (_textField->textHeight() == 0) {
        newHeight = oldHeight;
    }
    // On a size change, the cached bitmap is removed by key and remade under the same key.
    // Otherwise the old pixels are cleared to transparent before the redraw.
    if (oldWidth != newWidth || oldHeight != newHeight) {
        const std::string key = cachedGraphics->key;
        KrG::bitmap->remove(key);
        makeGraphic(KrNumber::toInt(newWidth), KrNumber::toInt(newHeight), 0, false, key);
        frameHeight = KrNumber::toInt(height);
        _textField->setHeight(height * 1.2);
        // `_flashRect` covers the whole bitmap; the clear and the CPU copy both use it.
        _flashRect = kit::Rectangle(0, 0, newWidth, newHeight);
    } else {
        cachedGraphics->bitmap->fillRect(_flashRect, 0);
    }
}

kit::TextFormat KrText::dtfCopy() const {
    if (!_textField) {
        return kit::TextFormat();
    }
    const kit::TextFormat& d = _textField->defaultTextFormat();
    kit::TextFormat copy(d.font, d.size, d.color, d.bold, d.italic, d.underline, d.url, d.target);
    copy.align = d.align;
    return copy;
}

// Anything other than right, center or justify, an empty value included, becomes left.
std::string KrText::convertTextAlignmentFromString(const std::optional<std::string>& StrAlign) const {
    if (StrAlign == kit::TextFormatAlign::RIGHT || StrAlign == kit::TextFormatAlign::CENTER ||
        StrAlign == kit::TextFormatAlign::JUSTIFY) {
        return *StrAlign;
    }
    return kit::TextFormatAlign::LEFT;
}

void KrText::updateFormat(const kit::TextFormat& Format) {
    if (_textField) {
        _textField->setTextFormat(Format, 0, _textField->length());
    }
}

void KrText::destroy() {
    _textField = nullptr;
    _defaultFormat = nullptr;
    _formatAdjusted = nullptr;
    _filters.clear();
    for (const std::shared_ptr<KrTextFormat>& format : _formats) {
        format->destroy();
    }
    _formats.clear();
    shadowOffset = KrDestroyUtil::put(shadowOffset);
    KrSprite::destroy();
}

void KrText::updateColorTransform() {
    // Alpha 1 turns the transform off and resets its multiplier. Any other alpha updates one
    // transform in place. `calcFrame` applies it to `framePixels`.
    if (alpha != 1) {
        if (!colorTransform) {
            colorTransform.emplace(1, 1, 1, alpha);
        } else {
            colorTransform->alphaMultiplier = alpha;
        }
        useColorTransform = true;
    } else {
        if (colorTransform) {
            colorTransform->alphaMultiplier = 1;
        }
        useColorTransform = false;
    }
    dirty = true;
}

void KrText::drawTextField() {
    cachedGraphics->bitmap->draw(*_textField, &_matrix);
}

void KrText::calcFrame(bool RunOnCpu) {
    if (!_textField) {
        return;
    }
    // Filters are set on the field before it is drawn.
    _textField->filters = _filters;
    regenGraphics();
    if (!cachedGraphics || !cachedGraphics->bitmap) {
        return;
    }
    if (!_textField->text().empty()) {
        // `_formatAdjusted` restarts from the default format on every frame, so nothing from a
        // range set in the previous frame carries over.
        _formatAdjusted->font = _defaultFormat->font;
        _formatAdjusted->size = _defaultFormat->size;
        _formatAdjusted->bold = _defaultFormat->bold;
        _formatAdjusted->italic = _defaultFormat->italic;
        _formatAdjusted->color = _defaultFormat->color;
        _formatAdjusted->align = _defaultFormat->align;
        _matrix.identity();
        // Moves the text by half the filter margins, so the margin splits between the two sides.
        _matrix.translate(KrNumber::toInt(_widthInc * 0.5), KrNumber::toInt(_heightInc * 0.5));

        // One centred line is laid out from the left and moved to the middle by whole pixels, so
        // that it sits on the same pixels in every border pass.
        if (_defaultFormat->align == std::string(kit::TextFormatAlign::CENTER) &&
            _textField->numLines() == 1) {
            _formatAdjusted->align = kit::TextFormatAlign::LEFT;
            _textField->setTextFormat(*_formatAdjusted, 0, _textField->length());
            _matrix.translate(std::floor((width - _textField->textWidth()) * 0.5), 0);
        }

        // The passes are borderSize times quality, at least one, with equal steps. Size 4 at
        // quality 0.5 gives 2 passes of 2.
        const std::int32_t iterations = std::max(1, KrNumber::toInt(borderSize * borderQuality));
        const double delta = borderSize / iterations;
        // Passes whose copies all lie outside the bitmap draw nothing: the border draws only the
        // passes that can reach it, so that its work is bounded by the bitmap and not by its
        // size. Only while every sum of translations stays finite: a copy at an infinite or
        // undefined place is drawn at the origin. The outline's copies at -d are those at d, so
        // a negative step is bounded by its length as well.
        const bool boundedPasses = std::abs(borderSize) <= std::numeric_limits<double>::max() / 4 &&
                                   std::isfinite(_matrix.tx) && std::isfinite(_matrix.ty);
        const kit::BitmapData& bitmap = *cachedGraphics->bitmap;
        const double step = std::abs(delta);
        switch (borderStyle) {
        case BORDER_NONE:
            applyFormats(*_formatAdjusted, false);
            break;
        case BORDER_SHADOW: {
            applyFormats(*_formatAdjusted, true);
            // Each copy lies one step further along the diagonal; the text still moves by all of
            // them, drawn or not.
            const int direction = delta > 0 ? 1 : (delta < 0 ? -1 : 0);
            PassRange passes;
            // Both axes share one shift, because each copy moves by delta on x and y alike; a zero
            // delta leaves an all-or-nothing range.
            meetAxis(passes, direction, _matrix.tx, _textField->width(), bitmap.width());
            meetAxis(passes, direction, _matrix.ty, _textField->height(), bitmap.height());
            // Skipped passes still move the text by their steps, so the matrix ends where a full
            // run would.
            std::int32_t i = boundedPasses ? firstPass(passes, step, iterations) : 0;
            if (i > 0) {
                _matrix.translate(delta * i, delta * i);
            }
            for (; i < iterations; ++i) {
                // Once a pass would lie past the last touching distance, the remaining movement is
                // applied at once. The total is always delta times iterations, the border size.
                if (boundedPasses && step * (i + 1) >= passes.last) {
                    const double rest = delta * (iterations - i);
                    _matrix.translate(rest, rest);
                    break;
                }
                _matrix.translate(delta, delta);
                drawTextField();
            }
            // Moves back by the shadow offset times the border size before the final draw.
            _matrix.translate(-shadowOffset->x * borderSize, -shadowOffset->y * borderSize);
            applyFormats(*_formatAdjusted, false);
            break;
        }
        case BORDER_OUTLINE: {
            applyFormats(*_formatAdjusted, true);
            const PassRange passes = outlinePasses(_matrix, _textField->width(), _textField->height(),
                                                   bitmap.width(), bitmap.height(), false);
            std::int32_t i = boundedPasses ? firstPass(passes, step, iterations) : 0;
            // Pass i draws at distance delta * (i + 1), so a pass started after skipping begins at
            // that distance.
            double d = i > 0 ? delta * (static_cast<double>(i) + 1) : delta;
            // Stops at the first pass beyond the last touching distance, since later passes lie
            // further out.
            for (; i < iterations && !(boundedPasses && std::abs(d) >= passes.last); ++i) {
                // Draws the eight neighbours clockwise from top-left: (-d,-d), (0,-d), (d,-d),
                // (d,0), (d,d), (0,d), (-d,d), (-d,0). The last move returns to the centre.
                _matrix.translate(-d, -d);
                drawTextField();
                _matrix.translate(d, 0);
                drawTextField();
                _matrix.translate(d, 0);
                drawTextField();
                _matrix.translate(0, d);
                drawTextField();
                _matrix.translate(0, d);
                drawTextField();
                _matrix.translate(-d, 0);
                drawTextField();
                _matrix.translate(-d, 0);
                drawTextField();
                _matrix.translate(0, -d);
                drawTextField();
                _matrix.translate(d, 0);
                d += delta;
            }
            // Restores the text colours before the final draw.
            applyFormats(*_formatAdjusted, false);
            break;
        }
        case BORDER_OUTLINE_FAST: {
            applyFormats(*_formatAdjusted, true);
            const PassRange passes = outlinePasses(_matrix, _textField->width(), _textField->height(),
                                                   bitmap.width(), bitmap.height(), true);
            std::int32_t i = boundedPasses ? firstPass(passes, step, iterations) : 0;
            double d = i > 0 ? delta * (static_cast<double>(i) + 1) : delta;
            for (; i < iterations && !(boundedPasses && std::abs(d) >= passes.last); ++i) {
                // Draws the four corners (-d,-d), (d,-d), (d,d) and (-d,d), and the last move
                // returns to the centre.
                _matrix.translate(-d, -d);
                drawTextField();
                _matrix.translate(2 * d, 0);
                drawTextField();
                _matrix.translate(0, 2 * d);
                drawTextField();
                _matrix.translate(-2 * d, 0);
                drawTextField();
                _matrix.translate(d, -d);
                d += delta;
            }
            applyFormats(*_formatAdjusted, false);
            break;
        }
        default:
            break;
        }
        // The text itself goes on top of any border copies.
        drawTextField();
    }
    // Cleared even for empty text, which draws nothing.
    dirty = false;

    if (RunOnCpu) {
        const kit::BitmapData& bitmap = *cachedGraphics->bitmap;
        // `framePixels` is remade only when its size differs from the bitmap's, so an unchanged
        // size reuses it.
        if (!framePixels || framePixels->width() != bitmap.width() ||
            framePixels->height() != bitmap.height()) {
            framePixels = KrDestroyUtil::dispose(framePixels);
            framePixels = std::make_shared<kit::BitmapData>(bitmap.width(), bitmap.height(), true, 0);
        }
        framePixels->copyPixels(bitmap, _flashRect, _flashPointZero);
        if (useColorTransform && colorTransform) {
            framePixels->colorTransform(_flashRect, *colorTransform);
        }
    }
}

void KrText::updateFrameData() {
    if (!cachedGraphics) {
        return;
    }
    const std::shared_ptr<TileSheetData>& tilesheet = cachedGraphics->get_tilesheet();
    // The frame data comes from the tilesheet for this sprite's region; without either, the frame
    // is cleared. A text always has one frame.
    framesData = (tilesheet && region) ? tilesheet->getSpriteSheetFrames(*region, nullptr) : nullptr;
    set_frame(framesData && !framesData->frames.empty() ? framesData->frames.front() : nullptr);
    frames = 1;
}

std::uint32_t KrText::set_color(std::uint32_t Color) {
    const std::uint32_t value = Color & 0xFFFFFFu;
    if (!_textField) {
        return value;
    }
    // Compared against the default format's colour, so setting the same RGB again does nothing.
    if (_defaultFormat->color == value) {
        return value;
    }
    _defaultFormat->color = value;
    color = value;
    applyDefaultFormat();
    return value;
}

std::shared_ptr<CachedGraphics> KrText::set_cachedGraphics(const std::shared_ptr<CachedGraphics>& Value) {
    KrSprite::set_cachedGraphics(Value);
    if (Value) {
        Value->set_destroyOnNoUse(true);
    }
    return Value;
}

void KrText::applyDefaultFormat() {
    // Also rewrites the whole text with the default format, replacing the ranged formats in the
    // field until `applyFormats` runs in the next `calcFrame`.
    _textField->setDefaultTextFormat(*_defaultFormat);
    updateFormat(*_defaultFormat);
    dirty = true;
}

} // namespace kestrel
