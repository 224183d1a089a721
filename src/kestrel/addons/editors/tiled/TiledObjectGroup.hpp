#pragma once

#include "kestrel/addons/editors/tiled/TiledPropertySet.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kit {
class XmlElement;
}

namespace kestrel {

class TiledMap;
class TiledObject;

/// An object layer of a TMX map: its objects in document order.
class TiledObjectGroup {
public:
    TiledObjectGroup() = default;
    virtual ~TiledObjectGroup() = default;
    /// The map owns the group and outlives it.
    void construct(const kit::XmlElement& source, TiledMap* parent);

    TiledMap* map = nullptr;
    std::string name;
    std::int32_t color = 0;
    double opacity = 1;
    bool visible = true;
    std::shared_ptr<TiledPropertySet> properties;
    std::vector<std::shared_ptr<TiledObject>> objects;
};

} // namespace kestrel
