/*
 * Loads a bitmap font from one of two sources. One is a picture of glyph boxes separated by its
 * background colour, with a string of letters in box order. The other is an image with an
 * AngelCode XML description. Either loader resets the font first and puts the image into the
 * graphics cache through `adoptImage`. It then registers one tile per glyph, keyed by character
 * code, in `updateGlyphData`, which needs `cachedGraphics` already set. `render` appends draw data
 * per glyph and `getTextWidth` sums advances over the same code walk. A static map shares loaded
 * fonts by key until `clearStorage` disposes them.
 */
#include "kestrel/text/pxText/PxBitmapFont.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/system/frontEnds/BitmapFrontEnd.hpp"
#include "kestrel/system/layer/Region.hpp"
#include "kestrel/system/layer/TileSheetData.hpp"
#include "kestrel/system/layer/TileSheetExt.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kestrel/util/loaders/CachedGraphics.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Error.hpp"
#include "kit/Utf8.hpp"
#include "kit/XmlDocument.hpp"
#include "kit/XmlElement.hpp"

#include <cmath>

namespace kestrel {

const kit::Point PxBitmapFont::ZERO_POINT(0, 0);
// Shared by every font; entries stay until replaced under the same key or until `clearStorage`.
std::map<std::string, std::shared_ptr<PxBitmapFont>> PxBitmapFont::_storedFonts;

namespace {

// The character codes of a text; a byte sequence that is not UTF-8 reads as code 0.
template <class Visit>
void forEachCode(std::string_view text, Visit visit) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t at = pos;
        char32_t code = kit::Utf8::next(text, pos);
        // `next` yields the replacement code both for bytes that are not UTF-8 and for a real
        // replacement character. Comparing the consumed bytes tells them apart, so only
        // undecodable input maps to 0.
        if (code == kit::Utf8::REPLACEMENT && text.substr(at, pos - at) != "\xEF\xBF\xBD") {
            code = 0;
        }
        visit(static_cast<std::int32_t>(code));
    }
}

kit::Error fontError(const std::string& name, const std::string& problem) {
    return kit::Error("Bitmap font \"" + name + "\": " + problem);
}

} // namespace

PxBitmapFont& PxBitmapFont::loadPixelizer(const std::shared_ptr<kit::BitmapData>& pxBitmapData,
                                          const std::string& letters, const std::string& Name) {
    // A null picture still leaves the name and letter string set, but no glyphs.
    reset();
    _name = Name;
    _glyphString = letters;
    if (pxBitmapData) {
        _tileRects = std::make_shared<std::vector<kit::Rectangle>>();
        std::shared_ptr<kit::BitmapData> image = preparePixelizerBitmapData(pxBitmapData, *_tileRects);
        if (_tileRects->empty()) {
            // Resetting again before throwing leaves no half-loaded state behind.
            reset();
            throw fontError(Name, "the picture holds no glyph box");
        }
        // Must come before `updateGlyphData`, which takes its tile sheet from the cached graphics
        // set here.
        adoptImage(image);
        _region = make<Region>();
        _region->width = image->width();
        _region->height = image->height();
        updateGlyphData(cachedGraphics->get_tilesheet());
    }
    return *this;
}

PxBitmapFont& PxBitmapFont::loadAngelCode(const std::shared_ptr<kit::BitmapData>& pxBitmapData,
                                          const kit::XmlDocument* pxXMLData) {
    reset();
    // The name comes first so that errors thrown while reading the description can name the
    // source.
    _name = pxXMLData != nullptr ? pxXMLData->source() : std::string();
    if (pxBitmapData && pxXMLData != nullptr) {
        _symbols = std::make_shared<std::vector<HelperSymbol>>();
        std::shared_ptr<kit::BitmapData> image =
            prepareAngelCodeBitmapData(pxBitmapData, *pxXMLData, *_symbols);
        adoptImage(image);
        updateGlyphData(cachedGraphics->get_tilesheet());
    }
    return *this;
}

void PxBitmapFont::adoptImage(const std::shared_ptr<kit::BitmapData>& image) {
    // Each font gets its own cache entry under a fresh key made from "font".
    const std::string key = KrG::bitmap->getUniqueKey(std::string("font"));
    setCachedGraphics(KrG::bitmap->addWithSpaces(KrGraphic(image), 0, 0, 1, 1, false, key));
}

void PxBitmapFont::updateGlyphData(const std::shared_ptr<TileSheetData>& tileSheet) {
    _glyphs.clear();
    if (_symbols) {
        // The letter string is rebuilt from the description, in its order.
        _glyphString.clear();
        for (const HelperSymbol& symbol : *_symbols) {
            const kit::Rectangle rect(symbol.x, symbol.y, symbol.width, symbol.height);
            std::int32_t ox = symbol.xoffset;
            const std::int32_t oy = symbol.yoffset;
            std::string ch;
            // Codes outside the Unicode scalar range add nothing to the string, but their glyph is
            // still stored under the raw code.
            if (symbol.charCode >= 0 && symbol.charCode <= 0x10FFFF &&
                !(symbol.charCode >= 0xD800 && symbol.charCode <= 0xDFFF)) {
                kit::Utf8::append(ch, static_cast<char32_t>(symbol.charCode));
            }
            _glyphString += ch;
            std::int32_t advance = symbol.xadvance;
            // A box wider than its advance would overlap the next glyph. Example: width 9 and
            // xadvance 7 give advance 9 and x offset 0.
            if (rect.width > symbol.xadvance) {
                advance = symbol.width;
                ox = 0;
            }
            // A space always sits one pixel down, whatever its description says.
            setGlyph(tileSheet, symbol.charCode, rect, ox, (ch == " " || ch.empty()) ? 1 : oy, advance);
        }
    } else if (_tileRects) {
        std::vector<std::int32_t> codes;
        // The i-th box takes the i-th letter. With letters "AB" and three boxes, the third box
        // goes to code 0. Every later extra box replaces it, so the last one wins.
        forEachCode(_glyphString, [&codes](std::int32_t code) { codes.push_back(code); });
        for (std::size_t i = 0; i < _tileRects->size(); ++i) {
            const kit::Rectangle& box = (*_tileRects)[i];
            setGlyph(tileSheet, i < codes.size() ? codes[i] : 0, box, 0, 0, KrNumber::toInt(box.width));
        }
    }
}

void PxBitmapFont::reset() {
    // Releases the cached image; the name is kept until the next load sets it.
    dispose();
    _maxHeight = 0;
    _glyphs.clear();
    _bgTileID = -1;
    _symbols = nullptr;
    _tileRects = nullptr;
    _glyphString.clear();
}

std::shared_ptr<kit::BitmapData>
PxBitmapFont::preparePixelizerBitmapData(const std::shared_ptr<kit::BitmapData>& bitmapData,
                                         std::vector<kit::Rectangle>& rects) {
    kit::BitmapData& image = *bitmapData;
    // The top-left pixel defines the background; any other colour belongs to a glyph box.
    const std::uint32_t bg = image.getPixel(0, 0);
    const int w = image.width();
    const int h = image.height();
    int cy = 0;
    while (cy < h) {
        int rowHeight = 0;
        int cx = 0;
        while (cx < w) {
            if (image.getPixel(cx, cy) != bg) {
                // A box reaching the picture's edge ends there: the scans never leave the picture.
                int gx = cx;
                // A box's width is measured along its top row and its height down its left column.
                while (gx < w && image.getPixel(gx, cy) != bg) {
                    ++gx;
                }
                int gy = cy;
                while (gy < h && image.getPixel(cx, gy) != bg) {
                    ++gy;
                }
                const int boxWidth = gx - cx;
                const int boxHeight = gy - cy;
                rects.emplace_back(cx, cy, boxWidth, boxHeight);
                rowHeight = std::max(rowHeight, boxHeight);
                _maxHeight = std::max(_maxHeight, boxHeight);
                cx += boxWidth;
            }
            // Steps past the one-pixel separator after a box, or to the next pixel when none
            // started here.
            ++cx;
        }
        // The next row starts one line below the tallest box of this row. Boxes 5 and 7 high at
        // row 0 put the next scan at row 8; a row without boxes moves down by one.
        cy += rowHeight + 1;
    }
    // Fills the background connected to the corner with 0, changing the caller's picture in place;
    // the same pointer is returned.
    image.floodFill(0, 0, 0);
    return bitmapData;
}

std::shared_ptr<kit::BitmapData>
PxBitmapFont::prepareAngelCodeBitmapData(const std::shared_ptr<kit::BitmapData>& bitmapData,
                                         const kit::XmlDocument& xmlData,
                                         std::vector<HelperSymbol>& symbols) {
    kit::XmlElement chars;
    for (const kit::XmlElement& font : xmlData.root().nodes("font")) {
        if (font.hasNode("chars")) {
            // When several "font" elements hold "chars", the last one is used.
            chars = font.node("chars");
        }
    }
    if (!chars.valid()) {
        throw fontError(_name, "no \"font\" element holds a \"chars\" element");
    }
    for (const kit::XmlElement& element : chars.nodes("char")) {
        const auto problem = [this, &symbols](const std::string& text) {
            // Characters are numbered from 1, counting those accepted so far.
            return fontError(_name, "char " + std::to_string(symbols.size() + 1) + " " + text);
        };
        const auto read = [&element, &problem](const char* attribute, bool required) {
            std::int32_t value = 0;
            // A missing optional attribute reads as 0. A missing required one, or one without a
            // number, throws.
            if (!element.has(attribute)) {
                if (required) {
                    throw problem(std::string("is missing attribute ") + attribute);
                }
                return value;
            }
            if (!KrNumber::parseInt(element.att(attribute), value)) {
                throw problem(std::string("has no number in attribute ") + attribute);
            }
            return value;
        };
        // Offsets and advances are added to heights and pen positions: a value no glyph could
        // need is refused before any sum of them can overflow.
        const auto readOffset = [&read, &problem](const char* attribute) {
            const std::int32_t value = read(attribute, false);
            if (value < -MAX_OFFSET || value > MAX_OFFSET) {
                throw problem(std::string("has ") + attribute + " " + std::to_string(value) + ", more than " +
                              std::to_string(MAX_OFFSET) + " pixels");
            }
            return value;
        };
        HelperSymbol symbol;
        symbol.x = read("x", true);
        symbol.y = read("y", true);
        symbol.width = read("width", true);
        symbol.height = read("height", true);
        symbol.xoffset = readOffset("xoffset");
        symbol.yoffset = readOffset("yoffset");
        symbol.xadvance = readOffset("xadvance");
        symbol.charCode = read("id", true);
        // The sums are taken in 64 bits, so a huge x plus width cannot wrap and pass the check.
        if (symbol.width < 0 || symbol.height < 0 || symbol.x < 0 || symbol.y < 0 ||
            std::int64_t(symbol.x) + symbol.width > bitmapData->width() ||
            std::int64_t(symbol.y) + symbol.height > bitmapData->height()) {
            throw problem("(id " + std::to_string(symbol.charCode) + ") lies outside the image");
        }
        symbols.push_back(symbol);
    }
    return bitmapData;
}

void PxBitmapFont::dispose() {
    _symbols = nullptr;
    _tileRects = nullptr;
    // The cache release goes through `hold`, like every other change of `cachedGraphics`;
    // `_maxHeight` keeps its value.
    setCachedGraphics(nullptr);
    _region = nullptr;
    _glyphs.clear();
}

void PxBitmapFont::setGlyph(const std::shared_ptr<TileSheetData>& tileSheet, std::int32_t charID,
                            const kit::Rectangle& rect, std::int32_t offsetX, std::int32_t offsetY,
                            std::int32_t xAdvance) {
    PxFontSymbol symbol;
    symbol.tileID =
        tileSheet && tileSheet->tileSheet ? tileSheet->tileSheet->addTileRectID(rect, &ZERO_POINT) : -1;
    symbol.xoffset = offsetX;
    symbol.yoffset = offsetY;
    symbol.xadvance = xAdvance;
    // A repeated code replaces the earlier glyph, but `_num_letters` counts every call.
    _glyphs[charID] = symbol;
    ++_num_letters;
    // A glyph's height includes its vertical offset: a 10-pixel box with offset 3 raises
    // `_maxHeight` to at least 13.
    const std::int32_t height = KrNumber::floorInt(rect.height) + offsetY;
    if (height > _maxHeight) {
        _maxHeight = height;
    }
}

void PxBitmapFont::render(std::vector<double>& drawData, std::string_view text, std::uint32_t color,
                          std::uint32_t secondColor, double, double offsetX, double offsetY,
                          std::int32_t letterSpacing, double scale, bool useColor) {
    // These factors scale each channel of `secondColor`: 1/255 without useColor, otherwise the
    // matching channel of `color` over 255.
    double fr = 1.0 / 255;
    double fg = 1.0 / 255;
    double fb = 1.0 / 255;
    if (useColor) {
        // The 24-bit colour only: an alpha byte must not reach the red factor.
        fr = ((color >> 16) & 0xFF) / 255.0;
        fg = ((color >> 8) & 0xFF) / 255.0;
        fb = (color & 0xFF) / 255.0;
    }
    const std::uint32_t c = secondColor & 0xFFFFFFu;
    const double r = (c >> 16) * fr;
    const double g = ((c >> 8) & 0xFF) * fg;
    const double b = (c & 0xFF) * fb;
    // `_point` is the pen; only x moves, and after the call it holds the end position.
    _point = kit::Point(offsetX, offsetY);
    forEachCode(text, [&](std::int32_t code) {
        auto found = _glyphs.find(code);
        if (found == _glyphs.end()) {
            // Codes without a glyph draw nothing and do not move the pen.
            return;
        }
        const PxFontSymbol& glyph = found->second;
        // Each drawn glyph appends six values: tile id, x, y, red, green and blue.
        drawData.push_back(glyph.tileID);
        drawData.push_back(_point.x + glyph.xoffset * scale);
        drawData.push_back(_point.y + glyph.yoffset * scale);
        drawData.push_back(r);
        drawData.push_back(g);
        drawData.push_back(b);
        // Example: advance 6, scale 2 and letterSpacing 1 move the pen by 13.
        _point.x += glyph.xadvance * scale + letterSpacing;
    });
}

std::int32_t PxBitmapFont::getTextWidth(std::string_view text, std::int32_t letterSpacing, double fontScale) {
    // Advances are summed in 64 bits before scaling, so long texts cannot overflow the sum.
    std::int64_t w = 0;
    std::int32_t count = 0;
    forEachCode(text, [&](std::int32_t code) {
        // Every code counts toward the spacing, including codes without a glyph, which add no
        // advance.
        ++count;
        auto found = _glyphs.find(code);
        if (found != _glyphs.end()) {
            w += found->second.xadvance;
        }
    });
    // Example: advances 5 and 6 at scale 2 give floor(22 + 0.5) = 22, plus one spacing of 1, which
    // makes 23.
    std::int32_t result = KrNumber::floorInt(static_cast<double>(w) * fontScale + 0.5);
    if (count >= 2) {
        result += (count - 1) * letterSpacing;
    }
    return result;
}

std::int32_t PxBitmapFont::getFontHeight() const {
    return _maxHeight;
}

std::shared_ptr<kit::BitmapData> PxBitmapFont::get_pixels() const {
    // Null once the cache has dumped the image.
    return cachedGraphics && !cachedGraphics->isDumped ? cachedGraphics->bitmap : nullptr;
}

std::int32_t PxBitmapFont::get_bgTileID() const {
    return _bgTileID;
}

std::int32_t PxBitmapFont::get_numLetters() const {
    return _num_letters;
}

void PxBitmapFont::setCachedGraphics(const std::shared_ptr<CachedGraphics>& value) {
    CachedGraphics::hold(cachedGraphics, value);
}

void PxBitmapFont::store(const std::string& key, const std::shared_ptr<PxBitmapFont>& font) {
    // Storing under an existing key replaces the earlier font.
    _storedFonts[key] = font;
}

std::shared_ptr<PxBitmapFont> PxBitmapFont::fetch(const std::string& key) {
    auto found = _storedFonts.find(key);
    return found != _storedFonts.end() ? found->second : nullptr;
}

void PxBitmapFont::clearStorage() {
    // Fonts still held elsewhere survive the clear, but without their image or glyphs.
    for (auto& [key, font] : _storedFonts) {
        if (font) {
            font->dispose();
        }
    }
    _storedFonts = {};
}

} // namespace kestrel
