#pragma once

#include "kit/BitmapFilter.hpp"
#include "kit/FontFace.hpp"
#include "kit/InteractiveObject.hpp"
#include "kit/Raster.hpp"
#include "kit/TextFormat.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

/// A box of formatted text: UTF-8 text, one format per character, laid out in lines (broken at
/// line feeds and, with word wrap, at blanks within the box's width) and drawn as antialiased
/// glyphs (a pixel font's crisp, see FontFace) in each character's colour.
///
/// The layout is made again only after a change, and the same text, formats and box always
/// measure the same. The box has a 2-pixel gutter on every side: a line of text starts 2 pixels
/// right of and below the box's corner, and an auto-sized box is the text's size plus 4.
/// Characters are counted in code points; a byte sequence that is not UTF-8 is one replacement
/// character per bad byte.
class TextField : public InteractiveObject {
public:
    static constexpr int GUTTER = 2;

    TextField();
    ~TextField() override = default;

    const std::string& text() const { return _text; }
    /// Replaces the text; every character takes the default format.
    void setText(std::string_view text);
    /// The number of characters.
    int length() const { return static_cast<int>(_chars.size()); }

    const TextFormat& defaultTextFormat() const { return _defaultFormat; }
    /// The format of text set from now on; the present text keeps its formats.
    void setDefaultTextFormat(const TextFormat& format);
    /// Lays the set entries of `format` over the characters from `beginIndex` up to, not
    /// including, `endIndex`: beginIndex -1 means the whole text, endIndex -1 the one character
    /// at beginIndex. Indices are cut to the text.
    void setTextFormat(const TextFormat& format, int beginIndex = -1, int endIndex = -1);
    /// The entries that all characters of the range share (the whole text for -1, -1); an
    /// entry that differs between them is unset.
    TextFormat getTextFormat(int beginIndex = -1, int endIndex = -1) const;

    double width() const;
    void setWidth(double value);
    double height() const;
    void setHeight(double value);

    bool wordWrap() const { return _wordWrap; }
    void setWordWrap(bool value);
    /// One of the TextFieldAutoSize texts.
    const std::string& autoSize() const { return _autoSize; }
    void setAutoSize(const std::string& value);

    bool multiline = false;
    bool selectable = true;
    /// Embedded and device fonts both come from the font registry; kept for the owner.
    bool embedFonts = false;
    /// Kept for the owner; not drawn (see BitmapFilter).
    std::vector<std::shared_ptr<BitmapFilter>> filters;

    /// The widest line and the height of all lines, in pixels, without the gutters.
    double textWidth() const;
    double textHeight() const;
    int numLines() const;

    void renderContent(const RasterState& state) const override;
    /// The whole box, whether or not text is drawn there.
    bool hitsContent(const Matrix& toStage, const Point& stagePoint, BitmapData& probe) const override;

private:
    struct Placed {
        const FontFace::Glyph* glyph;
        int x;
        int y;
        std::uint32_t color;
    };
    struct Line {
        int begin = 0;
        int end = 0;
        std::int64_t width64 = 0;
        int ascent = 0;
        int descent = 0;
        int leading = 0;
    };

    void invalidate() { _layoutValid = false; }
    void layout() const;
    // The steps of a layout, in order.
    // Each format's glyphs at its size; returns the default format's.
    const FontFace::Sized* resolveSizes() const;
    // Pens the characters of one line from `i` on, up to a line break or, with word wrap, up to
    // the blank before the first word past `wrap`; leaves `i` there. True when wrapped.
    bool breakLine(int& i, std::int64_t wrap) const;
    // Width and height of a line whose characters are penned; `next` is where breaking stopped.
    void measureLine(Line& line, int next, const FontFace::Sized* defaultSized) const;
    void sizeBox() const;
    void placeGlyphs(const std::vector<bool>& wrapped) const;
    std::uint16_t formatIndex(const TextFormat& format);
    void compactFormats();
    void drawGlyphs(BitmapData& target, const Raster::IntRect& clip, int dx, int dy, BlendMode mode,
                    const Blit::Modulation& mod) const;

    std::string _text;
    std::u32string _chars;
    TextFormat _defaultFormat;
    // Distinct formats in use; each character holds an index into it.
    std::vector<TextFormat> _formats;
    std::vector<std::uint16_t> _charFormat;
    bool _wordWrap = false;
    std::string _autoSize;
    double _width = 100;
    double _height = 100;

    mutable bool _layoutValid = false;
    mutable double _layoutWidth = 0;
    mutable double _layoutHeight = 0;
    mutable double _textWidth = 0;
    mutable double _textHeight = 0;
    mutable std::vector<Line> _lines;
    mutable std::vector<Placed> _placed;
    mutable std::vector<FontFace::Sized*> _sizedOf;
    // Per character: pen position and advance in 1/64 pixel, and the glyph.
    mutable std::vector<std::int64_t> _penX;
    mutable std::vector<std::int64_t> _advance;
    mutable std::vector<const FontFace::Glyph*> _glyphOf;
};

} // namespace kit
