// Any bytes as a bitmap font, read both ways: as an AngelCode description over a fixed image, and
// as a pixelizer picture (the first byte gives the width, every further byte one pixel's grey).
// Each gives a font that measures and renders text, or a kit::Error naming the font, never a
// crash.
#include "kestrel/KrStatics.hpp"
#include "kestrel/text/pxText/PxBitmapFont.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Error.hpp"
#include "kit/XmlDocument.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace {

void use(kestrel::PxBitmapFont& font) {
    std::vector<double> records;
    for (std::string_view text :
         {std::string_view(font._glyphString), std::string_view("AV g\xC3\xA9\xFF")}) {
        font.render(records, text, 0xFF336699, 0xFFFFFF, 1, 3, 4, 1, 2.5);
        font.getTextWidth(text, -2, 1.5);
    }
    font.getFontHeight();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kestrel::KrStatics::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kestrel::PxBitmapFont font;
    try {
        auto description =
            kit::XmlDocument::parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.fnt");
        // A new image each time: releasing a font's graphic disposes of its image.
        font.loadAngelCode(std::make_shared<kit::BitmapData>(64, 64, true, 0xFFFFFFFF), description.get());
        use(font);
    } catch (const kit::Error&) {
    }
    if (size >= 2) {
        const int width = 1 + data[0] % 64;
        const int height = static_cast<int>(std::min<std::size_t>((size - 1) / width, 64));
        if (height > 0) {
            auto picture = std::make_shared<kit::BitmapData>(width, height, true, 0);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    picture->setPixel32(x, y, 0xFF000000u | data[1 + y * width + x] * 0x010101u);
                }
            }
            try {
                font.loadPixelizer(picture, "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789\xC3\xA9", "fuzz.png");
                use(font);
            } catch (const kit::Error&) {
            }
        }
    }
    // Gives the graphic back to the cache, which would otherwise keep every font's image.
    font.dispose();
    return 0;
}
