#pragma once

#include "kestrel/KrSprite.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {
class BitmapFilter;
class TextField;
class TextFormat;
} // namespace kit

namespace kestrel {

class KrTextFormat;

/// The text sprite: a sprite whose pixels are one platform text field drawn into its own bitmap,
/// once plainly or several times at small offsets for a shadow or an outline.
///
/// Every change only marks the sprite `dirty`; `calcFrame` lays the text out and draws it again
/// at the next draw, so any number of changes in one step cost one redraw. The bitmap is as wide
/// as the text field plus `_widthInc` and as high as the text plus `_heightInc` plus 4; it lives
/// in the graphics cache under a unique key made from "text", is replaced under the same key
/// when its size changes, and leaves the cache when no sprite uses it.
///
/// Built with `kestrel::make<KrText>(X, Y, FieldWidth, Text, Size, EmbeddedFont)`. A destroyed
/// text sprite ignores every further change.
class KrText : public KrSprite {
    KIT_CLASS(KrText, KrSprite)

public:
    static constexpr std::int32_t BORDER_NONE = 0;
    static constexpr std::int32_t BORDER_SHADOW = 1;
    static constexpr std::int32_t BORDER_OUTLINE = 2;
    static constexpr std::int32_t BORDER_OUTLINE_FAST = 3;

    /// The properties and border fields, settable by name (property tweens).
    static void registerReflection(kit::Class& type);

    KrText() = default;
    ~KrText() override = default;
    /// A FieldWidth of 0 or less sizes the text field to its text, without word wrap.
    void construct(double X = 0, double Y = 0, double FieldWidth = 0,
                   const std::optional<std::string>& Text = std::nullopt, double Size = 8,
                   bool EmbeddedFont = true);

    /// Write through `set_borderStyle`.
    std::int32_t borderStyle = BORDER_NONE;
    /// 0xRRGGBB. Write through `set_borderColor`.
    std::uint32_t borderColor = 0;
    /// Pixels. Write through `set_borderSize`.
    double borderSize = 1;
    /// 0 to 1: the share of `borderSize` drawn as separate passes. Write through `set_borderQuality`.
    double borderQuality = 1;
    /// Where the text sits against its shadow, in units of `borderSize`.
    KrPoint* shadowOffset = nullptr;

    std::shared_ptr<kit::TextField> _textField;
    std::shared_ptr<kit::TextFormat> _defaultFormat;
    std::shared_ptr<kit::TextFormat> _formatAdjusted;
    std::vector<std::shared_ptr<kit::BitmapFilter>> _filters;
    std::int32_t _widthInc = 0;
    std::int32_t _heightInc = 0;

    virtual void addFormat(const std::shared_ptr<KrTextFormat>& Format, std::int32_t Start = -1,
                           std::int32_t End = -1);
    virtual void removeFormat(const std::shared_ptr<KrTextFormat>& Format);
    virtual void clearFormats();
    /// Font, size, colour (its top byte dropped), alignment and border at once. With Embedded, a
    /// font asset id (none: the default font); without, a font name (none: unchanged).
    virtual std::shared_ptr<KrText> setFormat(const std::optional<std::string>& Font = std::nullopt,
                                              double Size = 8, std::uint32_t Color = 0xFFFFFF,
                                              const std::optional<std::string>& Alignment = std::nullopt,
                                              std::int32_t BorderStyle = BORDER_NONE,
                                              std::uint32_t BorderColor = 0, bool Embedded = true);
    virtual void setBorderStyle(std::int32_t Style, std::uint32_t Color = 0, double Size = 1,
                                double Quality = 1);
    virtual void addFilter(const std::shared_ptr<kit::BitmapFilter>& Filter, std::int32_t WidthInc = 0,
                           std::int32_t HeightInc = 0);
    virtual void removeFilter(const std::shared_ptr<kit::BitmapFilter>& Filter);
    virtual void clearFilters();
    /// The default format over the whole text, then each range in order, in their own colours
    /// or, with UseBorderColor, in their border colours.
    virtual void applyFormats(kit::TextFormat& FormatAdjusted, bool UseBorderColor = false);
    virtual double set_fieldWidth(double Value);
    virtual double get_fieldWidth() const;
    virtual bool set_autoSize(bool Value);
    virtual bool get_autoSize() const;
    virtual std::string get_text() const;
    virtual std::string set_text(const std::string& Text);
    virtual double get_size() const;
    virtual double set_size(double Size);
    virtual std::string get_font() const;
    /// A font asset id; the format takes the font's name.
    virtual std::string set_font(const std::string& Font);
    virtual bool get_embedded() const;
    std::string get_systemFont() const { return get_font(); }
    /// A font name, used as it is.
    virtual std::string set_systemFont(const std::string& Font);
    virtual bool get_bold() const;
    virtual bool set_bold(bool Value);
    virtual bool get_italic() const;
    virtual bool set_italic(bool Value);
    virtual bool get_wordWrap() const;
    virtual bool set_wordWrap(bool Value);
    /// "left" until an alignment is set.
    virtual std::string get_alignment() const;
    virtual std::string set_alignment(const std::string& Alignment);
    virtual std::int32_t set_borderStyle(std::int32_t Style);
    virtual std::uint32_t set_borderColor(std::uint32_t Color);
    virtual double set_borderSize(double Value);
    virtual double set_borderQuality(double Value);
    virtual std::shared_ptr<kit::TextField> get_textField() const;
    /// Makes the bitmap fit the text (a new one only when the size changes), else clears it.
    virtual void regenGraphics();
    /// The text field's default format, without margins, indent and leading.
    virtual kit::TextFormat dtfCopy() const;
    /// "right", "center" and "justify" as they are; anything else "left".
    virtual std::string convertTextAlignmentFromString(const std::optional<std::string>& StrAlign) const;
    virtual void updateFormat(const kit::TextFormat& Format);

    void destroy() override;
    /// Only alpha is transformed: the colour comes from the text's formats.
    void updateColorTransform() override;
    /// Draws the text into the bitmap; with RunOnCpu, also into `framePixels`. A border's passes
    /// stop where their copies leave the bitmap: the work is bounded by the bitmap, not the size.
    void calcFrame(bool RunOnCpu = false) override;
    void updateFrameData() override;
    /// The text's default colour.
    std::uint32_t set_color(std::uint32_t Color) override;
    /// The text's bitmap leaves the cache once no sprite uses it.
    std::shared_ptr<CachedGraphics> set_cachedGraphics(const std::shared_ptr<CachedGraphics>& Value) override;

    const std::vector<std::shared_ptr<KrTextFormat>>& formats() const { return _formats; }

private:
    /// Sorted by `start`.
    std::vector<std::shared_ptr<KrTextFormat>> _formats;
    // The text field takes the default format and applies it to the whole text; redraw.
    void applyDefaultFormat();
    void drawTextField();
};

} // namespace kestrel
