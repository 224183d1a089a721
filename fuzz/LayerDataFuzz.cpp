// Any bytes as the text of a layer's data: the first byte picks the encoding and the declared
// size, the rest is the element's text. Decoding must give exactly width x height cells or a
// kit::Error. The raw bytes are also inflated as a zlib stream under a small limit.
#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/addons/editors/tiled/TiledLayer.hpp"
#include "kestrel/addons/editors/tiled/TiledMap.hpp"
#include "kit/ByteArray.hpp"
#include "kit/Error.hpp"
#include "kit/XmlDocument.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kestrel::KrStatics::init();
    return 0;
}

namespace {

std::string escaped(const std::uint8_t* data, std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '<') {
            text += "&lt;";
        } else if (c == '&') {
            text += "&amp;";
        } else {
            text += c;
        }
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t selector = data[0];
    const int width = 1 + (selector & 7);
    const int height = 1 + ((selector >> 3) & 3);
    const char* encodings[] = {R"(encoding="base64")", R"(encoding="base64" compression="zlib")",
                               R"(encoding="csv")", R"(encoding="base64" compression="gzip")"};
    const std::string text =
        R"(<map width=")" + std::to_string(width) + R"(" height=")" + std::to_string(height) +
        R"(" tilewidth="16" tileheight="16"><tileset name="t" tilewidth="16" tileheight="16">)"
        R"(<image source="t.png" width="64" height="64"/></tileset><layer name="l" width=")" +
        std::to_string(width) + R"(" height=")" + std::to_string(height) + R"("><data )" +
        encodings[(selector >> 5) & 3] + ">" + escaped(data + 1, size - 1) + "</data></layer></map>";
    try {
        auto map = kestrel::make<kestrel::TiledMap>(kit::XmlDocument::parse(text, "fuzz.tmx"));
        kestrel::TiledLayer& layer = *map->layers.at(0);
        if (((selector >> 5) & 3) == 2) {
            layer.resolveCsvTiles(layer.get_csvData());
        } else {
            const std::vector<std::int32_t>& cells = layer.get_tileArray();
            if (cells.size() != static_cast<std::size_t>(width * height)) {
                std::abort();
            }
        }
    } catch (const kit::Error&) {
    }
    try {
        kit::ByteArray bytes(std::vector<std::uint8_t>(data, data + size));
        bytes.uncompress(4096);
        if (bytes.length() > 4096) {
            std::abort();
        }
    } catch (const kit::Error&) {
    }
    return 0;
}
