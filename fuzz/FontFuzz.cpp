// Any bytes as a TrueType file: a face that measures and draws glyphs, or a kit::Error, never a
// crash. FreeType reads fonts from files only, so each input is written to a scratch file.
#include "kit/Error.hpp"
#include "kit/FontFace.hpp"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
std::string scratch;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    scratch =
        (std::filesystem::temp_directory_path() / ("kr-font-fuzz-" + std::to_string(::getpid()) + ".ttf"))
            .string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::ofstream(scratch, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    try {
        auto face = kit::FontFace::open(scratch);
        if (face) {
            for (double size : {8.0, 25.0}) {
                kit::FontFace::Sized& glyphs = face->sized(size, size > 10, false);
                std::uint32_t previous = 0;
                for (char32_t code : {U'A', U'V', U'g', U' ', U'\u00e9', U'\u4e2d', U'\ufffd'}) {
                    const kit::FontFace::Glyph& glyph = glyphs.glyph(code);
                    glyphs.kerning(previous, glyph.index);
                    previous = glyph.index;
                }
            }
        }
    } catch (const kit::Error&) {
    }
    return 0;
}
