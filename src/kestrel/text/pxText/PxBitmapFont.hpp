#pragma once

#include "kestrel/text/pxText/PxFontSymbol.hpp"
#include "kestrel/text/pxText/_PxBitmapFont/HelperSymbol.hpp"
#include "kit/Point.hpp"
#include "kit/Rectangle.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kit {
class BitmapData;
class XmlDocument;
} // namespace kit

namespace kestrel {

class CachedGraphics;
class Region;
class TileSheetData;

/// A font whose glyphs are rectangles cut from one image: a pixelizer picture (solid glyph boxes
/// on a uniform background, the characters given in picture order) or an AngelCode description
/// (an XML document of "char" rectangles over an image). Each glyph rectangle is a tile of the
/// font's cached graphic, so a line of text renders to tile records.
///
/// Fonts are kept by name in a static store, which every state switch and game reset empties so
/// that no font outlives the graphics it was cut from. A font file that lacks what a font needs
/// raises a kit::Error naming it, instead of giving an empty font.
class PxBitmapFont {
public:
    /// The origin of every glyph tile.
    static const kit::Point ZERO_POINT;
    /// The largest pen offset or advance a description may give, either way: no glyph of an
    /// image of the largest size reaches farther, and sums of such values stay far from overflow.
    static constexpr std::int32_t MAX_OFFSET = 16384;

    PxBitmapFont() = default;
    virtual ~PxBitmapFont() = default;

    std::unordered_map<std::int32_t, PxFontSymbol> _glyphs;
    std::int32_t _num_letters = 0;
    std::int32_t _bgTileID = -1;
    /// The characters of the font in glyph order (UTF-8).
    std::string _glyphString;
    std::int32_t _maxHeight = 0;
    kit::Point _point;
    std::shared_ptr<std::vector<kit::Rectangle>> _tileRects;
    std::shared_ptr<std::vector<HelperSymbol>> _symbols;
    std::shared_ptr<Region> _region;
    /// Changed only by `setCachedGraphics`.
    std::shared_ptr<CachedGraphics> cachedGraphics;

    /// The fonts kept by name.
    static std::map<std::string, std::shared_ptr<PxBitmapFont>> _storedFonts;

    /// Cuts the glyph boxes out of the picture (which loses its background) for the letters in
    /// order. `Name` names the picture in errors; a picture without any box is an error.
    virtual PxBitmapFont& loadPixelizer(const std::shared_ptr<kit::BitmapData>& pxBitmapData,
                                        const std::string& letters,
                                        const std::string& Name = "pixelizer font");
    /// Takes the glyphs the description places on the image. An error names the description's
    /// file: one without a "font" element holding "chars", a "char" without its "id", "x", "y",
    /// "width" or "height", a rectangle outside the image, or an offset or advance past
    /// `MAX_OFFSET` pixels.
    virtual PxBitmapFont& loadAngelCode(const std::shared_ptr<kit::BitmapData>& pxBitmapData,
                                        const kit::XmlDocument* pxXMLData);
    virtual void updateGlyphData(const std::shared_ptr<TileSheetData>& tileSheet);
    virtual void reset();
    virtual std::shared_ptr<kit::BitmapData>
    preparePixelizerBitmapData(const std::shared_ptr<kit::BitmapData>& bitmapData,
                               std::vector<kit::Rectangle>& rects);
    virtual std::shared_ptr<kit::BitmapData>
    prepareAngelCodeBitmapData(const std::shared_ptr<kit::BitmapData>& bitmapData,
                               const kit::XmlDocument& xmlData, std::vector<HelperSymbol>& symbols);
    virtual void dispose();
    virtual void setGlyph(const std::shared_ptr<TileSheetData>& tileSheet, std::int32_t charID,
                          const kit::Rectangle& rect, std::int32_t offsetX = 0, std::int32_t offsetY = 0,
                          std::int32_t xAdvance = 0);
    /// Appends six numbers per drawn character (tile id, x, y, red, green, blue) to drawData.
    virtual void render(std::vector<double>& drawData, std::string_view text, std::uint32_t color,
                        std::uint32_t secondColor, double alpha, double offsetX, double offsetY,
                        std::int32_t letterSpacing, double scale, bool useColor = true);
    virtual std::int32_t getTextWidth(std::string_view text, std::int32_t letterSpacing = 0,
                                      double fontScale = 1);
    virtual std::int32_t getFontHeight() const;
    /// The graphic's bitmap, or none while it is dumped.
    virtual std::shared_ptr<kit::BitmapData> get_pixels() const;
    virtual std::int32_t get_bgTileID() const;
    virtual std::int32_t get_numLetters() const;
    virtual void setCachedGraphics(const std::shared_ptr<CachedGraphics>& value);

    static void store(const std::string& key, const std::shared_ptr<PxBitmapFont>& font);
    static std::shared_ptr<PxBitmapFont> fetch(const std::string& key);
    /// Disposes every stored font and empties the store.
    static void clearStorage();

private:
    // Registers the image in the graphics cache under a new "font" key as the font's graphic.
    void adoptImage(const std::shared_ptr<kit::BitmapData>& image);
    std::string _name;
};

} // namespace kestrel
