// Any bytes as a TMX map: reading and decoding every layer must end in a map or a kit::Error,
// never a crash, a hang or an allocation the input did not pay for.
#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/addons/editors/tiled/TiledLayer.hpp"
#include "kestrel/addons/editors/tiled/TiledMap.hpp"
#include "kestrel/addons/editors/tiled/TiledTileSet.hpp"
#include "kit/Error.hpp"
#include "kit/XmlDocument.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kestrel::KrStatics::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        auto document =
            kit::XmlDocument::parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.tmx");
        auto map = kestrel::make<kestrel::TiledMap>(document);
        for (const auto& layer : map->layers) {
            try {
                layer->get_tileArray();
            } catch (const kit::Error&) {
            }
            try {
                layer->resolveCsvTiles(layer->get_csvData());
            } catch (const kit::Error&) {
            }
        }
        for (const auto& [name, set] : map->tilesets) {
            set->getRect(7);
            set->getPropertiesByGid(3);
        }
    } catch (const kit::Error&) {
    }
    return 0;
}
