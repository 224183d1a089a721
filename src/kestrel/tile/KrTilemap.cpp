#include "kestrel/tile/KrTilemap.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/system/KrCollisionType.hpp"
#include "kestrel/system/frontEnds/SignalFrontEnd.hpp"
#include "kestrel/tile/KrTile.hpp"
#include "kestrel/tile/KrTilemapBuffer.hpp"
#include "kestrel/util/KrCallbackPoint.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrRect.hpp"
#include "kestrel/util/loaders/CachedGraphics.hpp"
#include "kit/Class.hpp"
#include "kit/Error.hpp"

#include <cmath>

namespace kestrel {

KIT_DEFINE_CLASS(KrTilemap, "kestrel.tile.KrTilemap")

std::shared_ptr<KrTilemapBuffer> KrTilemap::_helperBuffer;

void KrTilemap::staticInit() { _helperBuffer = std::make_shared<KrTilemapBuffer>(); }

void KrTilemap::construct() {
    KrObject::construct();
    collisionType = KrCollisionType::TILEMAP;
    set_immovable(true);
    set_moves(false);
}

void KrTilemap::destroy() {
    _tileObjects.clear();
    _buffers.clear();
    KrObject::destroy();
}

void KrTilemap::draw() {}

bool KrTilemap::overlaps(const std::shared_ptr<KrBasic>& ObjectOrGroup, bool InScreenSpace,
                         const std::shared_ptr<KrCamera>& Camera) {
    return tilemapOverlapsCallback(ObjectOrGroup, 0, 0, InScreenSpace, Camera);
}

bool KrTilemap::overlapsAt(double X, double Y, const std::shared_ptr<KrBasic>& ObjectOrGroup, bool InScreenSpace,
                           const std::shared_ptr<KrCamera>& Camera) {
    return tilemapOverlapsAtCallback(ObjectOrGroup, X, Y, InScreenSpace, Camera);
}

bool KrTilemap::overlapsPoint(KrPoint*, bool, const std::shared_ptr<KrCamera>&) { return false; }

bool KrTilemap::set_pixelPerfectRender(bool Value) { return KrObject::set_pixelPerfectRender(Value); }

KrTilemap* KrTilemap::loadMap(const MapData&, const KrGraphic&, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                              std::int32_t, std::int32_t) {
    return this;
}

void KrTilemap::setCustomTileMappings(std::shared_ptr<std::vector<std::int32_t>> mappings,
                                      std::shared_ptr<std::vector<std::int32_t>> randomIndices,
                                      std::shared_ptr<std::vector<std::vector<std::int32_t>>> randomChoices,
                                      RandomSource randomLambda) {
    customTileRemap = std::move(mappings);
    _randomIndices = std::move(randomIndices);
    _randomChoices = std::move(randomChoices);
    _randomLambda = std::move(randomLambda);
}

std::vector<std::int32_t>& KrTilemap::getData() { return _data; }
std::vector<std::int32_t> KrTilemap::getData(bool) { return _data; }
void KrTilemap::setDirty(bool) {}

std::shared_ptr<std::vector<KrPoint*>> KrTilemap::findPath(KrPoint*, KrPoint*, bool, bool, bool) { return nullptr; }

bool KrTilemap::tilemapOverlapsCallback(const std::shared_ptr<KrBasic>& ObjectOrGroup, double, double, bool,
                                        const std::shared_ptr<KrCamera>&) {
    if (auto object = std::dynamic_pointer_cast<KrObject>(ObjectOrGroup)) {
        return overlapsWithCallback(object);
    }
    return false;
}

bool KrTilemap::tilemapOverlapsAtCallback(const std::shared_ptr<KrBasic>& ObjectOrGroup, double X, double Y, bool,
                                          const std::shared_ptr<KrCamera>&) {
    if (auto object = std::dynamic_pointer_cast<KrObject>(ObjectOrGroup)) {
        _point->set(X, Y);
        return overlapsWithCallback(object, {}, false, _point);
    }
    return false;
}

bool KrTilemap::overlapsWithCallback(const std::shared_ptr<KrObject>&, const ProcessCallback&, bool, KrPoint*) {
    return false;
}

std::int32_t KrTilemap::getTile(std::int32_t, std::int32_t) const { return 0; }
std::int32_t KrTilemap::getTileByIndex(std::int32_t) const { return 0; }
std::int32_t KrTilemap::getTileCollisions(std::int32_t) const { return NONE; }
std::shared_ptr<std::vector<std::int32_t>> KrTilemap::getTileInstances(std::int32_t) const { return nullptr; }
std::shared_ptr<std::vector<KrPoint*>> KrTilemap::getTileCoords(std::int32_t, bool) const { return nullptr; }
bool KrTilemap::setTile(std::int32_t, std::int32_t, std::int32_t, bool) { return false; }
bool KrTilemap::setTileByIndex(std::int32_t, std::int32_t, bool) { return false; }
void KrTilemap::setTileProperties(std::int32_t, std::int32_t, TileCallback, const kit::Class*, std::int32_t) {}
void KrTilemap::follow(const std::shared_ptr<KrCamera>&, std::int32_t, bool) {}

KrRect* KrTilemap::getBounds(KrRect* Bounds) {
    KrRect* bounds = Bounds != nullptr ? Bounds : KrRect::get();
    return bounds->set(x, y, width, height);
}

bool KrTilemap::ray(KrPoint*, KrPoint*, KrPoint*, double) { return true; }
void KrTilemap::updateFrameData() {}
std::shared_ptr<KrSprite> KrTilemap::tileToKrSprite(std::int32_t, std::int32_t, std::int32_t) { return nullptr; }
void KrTilemap::updateBuffers() {}
void KrTilemap::drawTilemap(KrTilemapBuffer&, const std::shared_ptr<KrCamera>&) {}
void KrTilemap::simplifyPath(std::vector<KrPoint*>&) {}
void KrTilemap::raySimplifyPath(std::vector<KrPoint*>&) {}
std::shared_ptr<std::vector<std::int32_t>> KrTilemap::computePathDistance(std::int32_t, std::int32_t, bool, bool) {
    return nullptr;
}
void KrTilemap::walkPath(const std::vector<std::int32_t>&, std::int32_t, std::vector<KrPoint*>&) {}
void KrTilemap::updateTile(std::int32_t) {}
void KrTilemap::autoTile(std::int32_t) {}

std::shared_ptr<KrTilemapBuffer> KrTilemap::createBuffer(const std::shared_ptr<KrCamera>& Camera) {
    auto buffer = std::make_shared<KrTilemapBuffer>();
    buffer->construct(_tileWidth, _tileHeight, widthInTiles, heightInTiles, Camera);
    return buffer;
}

void KrTilemap::onGameResize(std::int32_t, std::int32_t) {}

std::shared_ptr<CachedGraphics> KrTilemap::set_cachedGraphics(const std::shared_ptr<CachedGraphics>& Value) {
    cachedGraphics = Value;
    return cachedGraphics;
}

void KrTilemap::setScaleXYCallback(KrCallbackPoint*) {}
void KrTilemap::setScaleXCallback(KrCallbackPoint*) {}
void KrTilemap::setScaleYCallback(KrCallbackPoint*) {}

} // namespace kestrel
