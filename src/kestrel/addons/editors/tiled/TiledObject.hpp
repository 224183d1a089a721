#pragma once

#include "kestrel/addons/editors/tiled/TiledPropertySet.hpp"
#include "kit/XmlElement.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrel {

class KrPoint;
class TiledObjectGroup;

/// One object of an object layer: a rectangle, ellipse, polygon, polyline or tile.
class TiledObject {
public:
    static constexpr std::uint32_t FLIPPED_VERTICALLY_FLAG = 0x40000000u;
    static constexpr std::uint32_t FLIPPED_HORIZONTALLY_FLAG = 0x80000000u;
    static constexpr std::int32_t RECTANGLE = 0;
    static constexpr std::int32_t ELLIPSE = 1;
    static constexpr std::int32_t POLYGON = 2;
    static constexpr std::int32_t POLYLINE = 3;
    static constexpr std::int32_t TILE = 4;

    TiledObject() = default;
    virtual ~TiledObject() = default;
    /// The group owns the object and outlives it.
    void construct(const kit::XmlElement& source, TiledObjectGroup* parent);

    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string name;
    std::string type;
    kit::XmlElement xmlData;
    /// Degrees.
    double angle = 0;
    /// The tile's global id with its flag bits, -1 for an object without a tile.
    std::int32_t gid = -1;
    std::shared_ptr<TiledPropertySet> custom;
    std::shared_ptr<TiledPropertySet> shared;
    TiledObjectGroup* group = nullptr;
    std::int32_t objectType = RECTANGLE;
    /// Vertices relative to the object, from the point pool; empty unless a polygon or polyline.
    std::vector<KrPoint*> points;

    virtual void getPoints(const kit::XmlElement& node);
    virtual bool get_flippedHorizontally() const;
    virtual bool get_flippedVertically() const;
};

} // namespace kestrel
