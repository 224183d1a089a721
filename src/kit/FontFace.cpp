/*
 * Opens font files, or font bytes already in memory, with FreeType and checks that each is a
 * usable outline font with a Unicode map. It then rasterises glyphs into 8-bit coverage masks,
 * cached per size and style. load keeps the bytes inside the FontFace, because FreeType reads the
 * face from them for its whole life, and then findPixelGrid looks for a pixel-font grid in the
 * ASCII outlines. sized makes one Sized per rounded size, bold and italic. Every Sized shares the
 * one FreeType face, so each glyph or kerning lookup first calls select to put the face back at
 * its own size.
 */
#include "kit/FontFace.hpp"

#include "kit/Error.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace kit {

namespace {

// Font files past this size are refused before they are read: no font the game ships comes near.
constexpr std::uintmax_t MAX_FONT_FILE = std::uintmax_t(64) << 20;

// FreeType's library handle, made on first use and kept for the program's life.
FT_Library library() {
    // One handle serves every face. When FT_Init_FreeType fails, the handle is reset to null, so
    // the next call tries again instead of handing out a broken handle.
    static FT_Library handle = nullptr;
    if (handle == nullptr && FT_Init_FreeType(&handle) != 0) {
        handle = nullptr;
        throw Error("Cannot start the FreeType font library");
    }
    return handle;
}

Error fontError(const std::string& path, const std::string& problem) {
    return Error("Cannot use font file \"" + path + "\": " + problem);
}

FT_Face faceOf(void* face) {
    return static_cast<FT_Face>(face);
}

// The coarsest grids looked for, in font pixels per em: pixel fonts draw a glyph in a few
// dozen pixels at most, and an outline font fits none of these.
constexpr int GRID_MIN_PER_EM = 4;
constexpr int GRID_MAX_PER_EM = 64;
// How far, in grid units, a point may lie off its grid line and still count as on it: fonts
// converted from bitmaps carry a few points a unit or two off (375 written as 376).
constexpr double GRID_TOLERANCE = 0.05;
// Points of the probe glyphs needed before a grid is believed.
constexpr std::size_t GRID_MIN_POINTS = 32;

// Where a grid of `unit` that holds every value lies (font units from 0 to its first line), or
// a negative number when the values lie on no such grid.
double gridOffset(const std::vector<double>& values, double unit) {
    // The first value, reduced into [0, unit), fixes where the grid lies, and every value must
    // then be a whole number of units from it. With 1000 units per em and 8 per em the unit is
    // 125: values 250, 375 and 376 give offset 0, and 376 is 3.008 steps away, inside the
    // tolerance.
    const double offset = values.front() - std::floor(values.front() / unit) * unit;
    for (double v : values) {
        const double steps = (v - offset) / unit;
        if (std::abs(steps - std::round(steps)) > GRID_TOLERANCE) {
            return -1;
        }
    }
    return offset;
}

// A pixel font's glyph coverage: only whole pixels are ink.
void hardenCoverage(std::vector<std::uint8_t>& coverage) {
    for (std::uint8_t& c : coverage) {
        c = c >= 128 ? 255 : 0;
    }
}

} // namespace

std::shared_ptr<FontFace> FontFace::open(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        throw fontError(path, "no such file");
    }
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        throw fontError(path, "cannot read its size");
    }
    if (size == 0) {
        throw fontError(path, "the file is empty");
    }
    if (size > MAX_FONT_FILE) {
        throw fontError(path, "the file is too large for a font");
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        throw fontError(path, "read error");
    }
    return load(path, std::move(bytes));
}

// Refuses empty and oversized data with the same messages open uses, so both sources fail alike.
std::shared_ptr<FontFace> FontFace::fromBytes(const std::string& label, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        throw fontError(label, "the file is empty");
    }
    if (bytes.size() > MAX_FONT_FILE) {
        throw fontError(label, "the file is too large for a font");
    }
    return load(label, std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

std::shared_ptr<FontFace> FontFace::load(const std::string& path, std::vector<unsigned char> bytes) {
    // Built with new because make_shared cannot reach the private constructor. The bytes are moved
    // in before the face is made: FreeType reads the face from this buffer, so it must stay at
    // this address while the face lives.
    std::shared_ptr<FontFace> font(new FontFace());
    font->_path = path;
    font->_bytes = std::move(bytes);

    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library(), font->_bytes.data(), static_cast<FT_Long>(font->_bytes.size()), 0,
                           &face) != 0) {
        throw fontError(path, "not a font FreeType can read");
    }
    // Stored at once, so that when a check below throws, ~FontFace still frees the face as the
    // shared pointer is dropped.
    font->_face = face;
    if (!FT_IS_SCALABLE(face)) {
        throw fontError(path, "not an outline font");
    }
    if (face->num_glyphs <= 0) {
        throw fontError(path, "the font has no glyphs");
    }
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        throw fontError(path, "the font has no Unicode character map");
    }
    // A file cut short can still open; reading one glyph proves its outlines are there.
    if (FT_Set_Char_Size(face, 0, 16 * 64, 72, 72) != 0) {
        throw fontError(path, "the font cannot be scaled");
    }
    // 16 * 64 above is 16 points in 26.6 fixed point, which is 16 pixels at 72 dpi. A font without
    // '?' gives index 0, and the probe loads its .notdef glyph instead.
    FT_UInt probe = FT_Get_Char_Index(face, '?');
    if (FT_Load_Glyph(face, probe, FT_LOAD_DEFAULT) != 0) {
        throw fontError(path, "its glyph outlines cannot be read");
    }
    font->_hasKerning = FT_HAS_KERNING(face);
    font->findPixelGrid();
    const std::string family = face->family_name != nullptr ? face->family_name : "";
    const std::string style = face->style_name != nullptr ? face->style_name : "";
    if (family.empty()) {
        throw fontError(path, "the font has no family name");
    }
    // For example, family "Sans" with style "Bold" gives "Sans Bold", and with "Regular" just
    // "Sans".
    font->_fullName = (style.empty() || style == "Regular") ? family : family + " " + style;
    return font;
}

void FontFace::findPixelGrid() {
    FT_Face face = faceOf(_face);
    const double em = face->units_per_EM;
    std::vector<double> xs;
    std::vector<double> ys;
    std::vector<double> advances;
    // Loads the 94 printable ASCII glyphs unscaled, in font units, and skips characters the font
    // lacks and glyphs without outlines. Space, which has no points, is left out.
    for (char32_t c = 0x21; c < 0x7F; ++c) {
        const FT_UInt index = FT_Get_Char_Index(face, c);
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0 ||
            face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
            continue;
        }
        const FT_Outline& outline = face->glyph->outline;
        for (int i = 0; i < outline.n_points; ++i) {
            xs.push_back(static_cast<double>(outline.points[i].x));
            ys.push_back(static_cast<double>(outline.points[i].y));
        }
        advances.push_back(static_cast<double>(face->glyph->metrics.horiAdvance));
    }
    // With fewer than 32 points a grid could fit by chance, so the font stays an outline font with
    // _gridPerEm at 0.
    if (em <= 0 || xs.size() < GRID_MIN_POINTS) {
        return;
    }
    // Grids are tried coarsest first. Points on a grid of 8 per em also lie on 16, 24 and every
    // other multiple, so the first match is the font's real pixel size.
    for (int perEm = GRID_MIN_PER_EM; perEm <= GRID_MAX_PER_EM; ++perEm) {
        const double unit = em / perEm;
        const double offsetX = gridOffset(xs, unit);
        const double offsetY = offsetX < 0 ? -1 : gridOffset(ys, unit);
        // Advances are distances: whole units, measured from the pen, not from the grid's lines.
        const double advanceOffset = offsetY < 0 ? -1 : gridOffset(advances, unit);
        // Advances are distances from the pen, so they must be whole units from zero: their offset
        // has to lie within the tolerance of 0 or of a whole unit, such as 1 or 124 with a unit of
        // 125.
        if (advanceOffset >= 0 &&
            (advanceOffset < unit * GRID_TOLERANCE || advanceOffset > unit * (1 - GRID_TOLERANCE))) {
            _gridPerEm = perEm;
            _gridOffsetX = offsetX;
            _gridOffsetY = offsetY;
            return;
        }
    }
}

void FontFace::snapOutline(double scale) const {
    FT_Face face = faceOf(_face);
    // snap moves a value to the nearest grid line, scales it and rounds it to a whole screen pixel
    // in 26.6. With 1000 units per em, 24 per em and scale 0.048, the value 376 goes to 375, then
    // to 18 pixels, stored as 1152.
    const double unit = static_cast<double>(face->units_per_EM) / _gridPerEm;
    const auto snap = [unit, scale](FT_Pos value, double offset) {
        const double onGrid = offset + std::round((static_cast<double>(value) - offset) / unit) * unit;
        return static_cast<FT_Pos>(std::floor(onGrid * scale + 0.5)) * 64;
    };
    // Rewrites FreeType's glyph slot in place, so the result lasts only until the next glyph load;
    // rasterise calls this straight after an unscaled load.
    FT_Outline& outline = face->glyph->outline;
    for (int i = 0; i < outline.n_points; ++i) {
        outline.points[i].x = snap(outline.points[i].x, _gridOffsetX);
        outline.points[i].y = snap(outline.points[i].y, _gridOffsetY);
    }
}

FontFace::~FontFace() {
    // The face is freed here in the body, before the member _bytes it reads from is destroyed.
    if (_face != nullptr) {
        FT_Done_Face(faceOf(_face));
    }
}

void FontFace::select(std::int64_t size64) {
    // _selected starts at -1, so the first call always sets a size. Later calls touch FreeType
    // only when the size changes.
    if (_selected != size64) {
        FT_Set_Char_Size(faceOf(_face), 0, static_cast<FT_F26Dot6>(size64), 72, 72);
        _selected = size64;
    }
}

FontFace::Sized& FontFace::sized(double size, bool bold, bool italic) {
    // Clamped before rounding: past the 64-bit range rounding has no defined result.
    const std::int64_t size64 = std::isfinite(size) ? std::llround(std::clamp(size, 1.0, 4096.0) * 64) : 64;
    auto key = std::make_tuple(size64, bold, italic);
    auto found = _sizes.find(key);
    if (found != _sizes.end()) {
        return *found->second;
    }
    // Each Sized lives behind a unique_ptr in the map, so the references handed out stay valid as
    // more sizes are added.
    std::unique_ptr<Sized> sized(new Sized(this, size64, bold, italic));
    select(size64);
    const FT_Size_Metrics& m = faceOf(_face)->size->metrics;
    // FreeType's scaled ascender and descender are in 26.6. Adding 63 and shifting right by 6
    // rounds them up to whole pixels, and the descender's sign is flipped to give a positive
    // depth.
    sized->ascent = static_cast<int>((m.ascender + 63) >> 6);
    sized->descent = static_cast<int>((-m.descender + 63) >> 6);
    if (_gridPerEm > 0) {
        FT_Face face = faceOf(_face);
        // Never less than one screen pixel per font pixel. A font with 24 pixels per em gives 2 at
        // size 48 and 1 at size 16, so at 16 with 1000 units per em the grid scale is 24 / 1000 =
        // 0.024.
        const double pixelsPerFontPixel = std::max(1.0, static_cast<double>(size64) / 64.0 / _gridPerEm);
        sized->_gridScale = pixelsPerFontPixel * _gridPerEm / face->units_per_EM;
        // A pixel font takes its line metrics from the unscaled face values at the grid scale, so
        // they match the snapped glyphs rather than the requested size.
        sized->ascent = static_cast<int>(std::ceil(face->ascender * sized->_gridScale));
        sized->descent = static_cast<int>(std::ceil(-face->descender * sized->_gridScale));
    }
    if (sized->ascent + sized->descent <= 0) {
        // A font that reports no height still gets the size, rounded up, as its ascent, so its
        // lines are not zero high.
        sized->ascent = static_cast<int>((size64 + 63) >> 6);
    }
    return *_sizes.emplace(key, std::move(sized)).first->second;
}

const FontFace::Glyph& FontFace::Sized::glyph(char32_t codePoint) {
    // ASCII code points go through a flat array of pointers into _glyphs. unordered_map keeps
    // element addresses across rehashing, so these pointers stay valid.
    if (codePoint < 128) {
        const Glyph* cached = _ascii[codePoint];
        if (cached != nullptr) {
            return *cached;
        }
        const Glyph& made = rasterise(codePoint);
        _ascii[codePoint] = &made;
        return made;
    }
    // Other code points are looked up in the map and rasterised once when absent.
    auto found = _glyphs.find(codePoint);
    return found != _glyphs.end() ? found->second : rasterise(codePoint);
}

const FontFace::Glyph& FontFace::Sized::rasterise(char32_t codePoint) {
    FT_Face face = faceOf(_face->_face);
    FT_UInt index = FT_Get_Char_Index(face, codePoint);
    // Control characters below 0x20 keep index 0 and so draw the font's .notdef glyph. Other
    // missing characters try U+FFFD, then '?', and end at index 0 if neither exists.
    if (index == 0 && codePoint >= 0x20) {
        index = FT_Get_Char_Index(face, 0xFFFD);
        if (index == 0) {
            index = FT_Get_Char_Index(face, '?');
        }
    }
    Glyph glyph;
    glyph.index = index;
    // The face is shared with every other Sized, so it is put back at this size before loading.
    _face->select(_size64);
    const bool grid = _gridScale > 0;
    // NO_BITMAP keeps embedded bitmap strikes out, so every glyph arrives as an outline that
    // snapping, oblique and embolden can work on.
    const FT_Int32 load = grid ? FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP : FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP;
    if (FT_Load_Glyph(face, index, load) == 0 && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_GlyphSlot slot = face->glyph;
        if (grid) {
            // Unscaled, so the points can be put on the font's grid before they meet the pixels.
            _face->snapOutline(_gridScale);
            // Unscaled loads give the advance in font units: 500 units at scale 0.048 is 24
            // pixels, stored as 1536 in 26.6.
            slot->advance.x = static_cast<FT_Pos>(std::llround(slot->metrics.horiAdvance * _gridScale * 64));
        }
        if (_italic) {
            FT_GlyphSlot_Oblique(slot);
        }
        if (_bold) {
            FT_GlyphSlot_Embolden(slot);
        }
        // Read after emboldening, which widens the advance.
        glyph.advance = static_cast<std::int32_t>(slot->advance.x);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 &&
            slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            const FT_Bitmap& b = slot->bitmap;
            glyph.width = static_cast<int>(b.width);
            glyph.height = static_cast<int>(b.rows);
            glyph.left = slot->bitmap_left;
            glyph.top = slot->bitmap_top;
            glyph.coverage.resize(static_cast<std::size_t>(glyph.width) *
                                  static_cast<std::size_t>(glyph.height));
            for (int y = 0; y < glyph.height; ++y) {
                // FreeType's rows are pitch bytes apart and can be wider than the glyph, so only
                // width bytes of each row are copied, packed one after another.
                const unsigned char* row = b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch;
                std::copy(row, row + glyph.width,
                          glyph.coverage.begin() + static_cast<std::ptrdiff_t>(y) * glyph.width);
            }
            if (grid) {
                hardenCoverage(glyph.coverage);
            }
        }
    }
    // A glyph that fails to load or render is still stored, empty but with its index, so the
    // failure is not retried. It is stored under the requested code point, so a fallback glyph is
    // kept once for each code point that needed it.
    return _glyphs.insert_or_assign(codePoint, std::move(glyph)).first->second;
}

std::int32_t FontFace::Sized::kerning(std::uint32_t left, std::uint32_t right) {
    // Pairs involving index 0, the missing glyph, get no adjustment.
    if (!_face->_hasKerning || left == 0 || right == 0) {
        return 0;
    }
    _face->select(_size64);
    FT_Vector delta{};
    // For a pixel font, kerning is taken in font units and scaled like the outlines; otherwise
    // FreeType returns it already scaled in 26.6.
    const FT_UInt mode = _gridScale > 0 ? FT_KERNING_UNSCALED : FT_KERNING_DEFAULT;
    if (FT_Get_Kerning(faceOf(_face->_face), left, right, mode, &delta) != 0) {
        return 0;
    }
    if (_gridScale > 0) {
        // Whole pixels, like the glyphs it moves.
        return static_cast<std::int32_t>(std::llround(delta.x * _gridScale)) * 64;
    }
    return static_cast<std::int32_t>(delta.x);
}

} // namespace kit
