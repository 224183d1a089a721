#include "kestrel/text/pxText/PxBitmapFont.hpp"

namespace kestrel {

std::map<std::string, std::shared_ptr<PxBitmapFont>> PxBitmapFont::_storedFonts;

void PxBitmapFont::clearStorage() {
    _storedFonts.clear();
}

} // namespace kestrel
