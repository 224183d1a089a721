#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace kit {

/// One TrueType (or other FreeType-readable) font file, opened once, with the glyph bitmaps it
/// has rasterised kept per size and style, so that laying out and drawing the same text again
/// rasterises nothing.
///
/// A pixel font (a font whose outlines all lie on a square grid of a few font pixels per em) is
/// drawn crisp: every outline edge snaps to a whole screen pixel, so each font pixel covers whole
/// screen pixels and no coverage is partial. Below one screen pixel per font pixel its strokes
/// and the gaps between them cannot all survive ("m" would merge into "n"), so a pixel font is
/// never drawn smaller than that: at 16 a font 24 pixels to the em is drawn as at 24.
class FontFace {
public:
    /// One rasterised glyph: an 8-bit coverage mask and where it sits against the pen.
    struct Glyph {
        std::vector<std::uint8_t> coverage;
        int width = 0;
        int height = 0;
        /// From the pen to the mask's left edge, in pixels.
        int left = 0;
        /// From the baseline up to the mask's top edge, in pixels.
        int top = 0;
        /// Pen advance in 1/64 pixel.
        std::int32_t advance = 0;
        std::uint32_t index = 0;
    };

    /// The glyphs of one size and style.
    class Sized {
    public:
        /// Pixels above and below the baseline that lines keep free.
        int ascent = 0;
        int descent = 0;
        /// The glyph for the code point: the font's own, else its replacement character, else
        /// "?"; rasterised on first use.
        const Glyph& glyph(char32_t codePoint);
        /// Pen adjustment between two glyph indices, in 1/64 pixel.
        std::int32_t kerning(std::uint32_t left, std::uint32_t right);

    private:
        // Only the face makes its sizes.
        friend class FontFace;
        Sized(FontFace* face, std::int64_t size64, bool bold, bool italic)
            : _face(face), _size64(size64), _bold(bold), _italic(italic) {}
        const Glyph& rasterise(char32_t codePoint);

        FontFace* _face = nullptr;
        std::int64_t _size64 = 0;
        // Screen pixels per font unit of a pixel font; 0 for other fonts.
        double _gridScale = 0;
        bool _bold = false;
        bool _italic = false;
        std::array<const Glyph*, 128> _ascii{};
        std::unordered_map<char32_t, Glyph> _glyphs;
    };

    /// Opens the file; a file that is missing or that FreeType cannot use raises kit::Error
    /// naming the file and the problem.
    static std::shared_ptr<FontFace> open(const std::string& path);
    /// A font from bytes already in memory (copied), named `label` in errors and by path();
    /// bytes FreeType cannot use raise kit::Error naming the label and the problem.
    static std::shared_ptr<FontFace> fromBytes(const std::string& label, std::span<const std::uint8_t> bytes);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& path() const { return _path; }
    /// The family name with the style name after it unless the style is "Regular".
    const std::string& fullName() const { return _fullName; }

    /// The glyphs at `size` pixels (sizes are kept to 1/64 pixel, from 1 to 4096 pixels; a size
    /// that is not finite counts as 1).
    Sized& sized(double size, bool bold, bool italic);

    /// Font pixels per em of a pixel font; 0 when the outlines lie on no such grid.
    int gridPixelsPerEm() const { return _gridPerEm; }

private:
    FontFace() = default;
    // Opens the bytes of a whole font file; `path` names it in errors.
    static std::shared_ptr<FontFace> load(const std::string& path, std::vector<unsigned char> bytes);
    // Puts the face at the size before FreeType renders at it.
    void select(std::int64_t size64);
    // Looks for the grid of a pixel font in the outlines of the printable ASCII glyphs.
    void findPixelGrid();
    // Moves every point of the loaded unscaled outline onto the grid, then to whole pixels at
    // `scale` screen pixels per font unit.
    void snapOutline(double scale) const;

    std::string _path;
    std::string _fullName;
    std::vector<unsigned char> _bytes;
    void* _face = nullptr;
    bool _hasKerning = false;
    std::int64_t _selected = -1;
    int _gridPerEm = 0;
    // Where the grid lies on each axis: font units from the origin to the first grid line.
    double _gridOffsetX = 0;
    double _gridOffsetY = 0;
    std::map<std::tuple<std::int64_t, bool, bool>, std::unique_ptr<Sized>> _sizes;
};

} // namespace kit
