/*
 * Builds one object from its XML element: attributes with defaults, an optional tile gid with the
 * shared properties of a set that knows it, its custom properties, and its shape from child
 * elements. For polygons and polylines, getPoints parses the vertices from a "points" attribute of
 * space-separated "x,y" pairs.
 */
#include "kestrel/addons/editors/tiled/TiledObject.hpp"

#include "kestrel/addons/editors/tiled/TiledMap.hpp"
#include "kestrel/addons/editors/tiled/TiledNumber.hpp"
#include "kestrel/addons/editors/tiled/TiledObjectGroup.hpp"
#include "kestrel/addons/editors/tiled/TiledTileSet.hpp"
#include "kestrel/util/KrPoint.hpp"

#include <string_view>

namespace kestrel {

void TiledObject::construct(const kit::XmlElement& source, TiledObjectGroup* parent) {
    xmlData = source;
    group = parent;
    name = source.attOr("name", "[object]");
    // Without a "type" attribute, the type is the group's name, or empty when there is no group.
    type = source.has("type") ? source.att("type") : (parent != nullptr ? parent->name : std::string());
    x = TiledNumber::toInt(source.att("x"));
    y = TiledNumber::toInt(source.att("y"));
    width = source.has("width") ? TiledNumber::toInt(source.att("width")) : 0;
    height = source.has("height") ? TiledNumber::toInt(source.att("height")) : 0;
    angle = source.has("rotation") ? TiledNumber::toFloat(source.att("rotation")) : 0.0;
    // Reset so that a repeated construct does not keep an earlier tile or shape.
    objectType = RECTANGLE;
    shared = nullptr;
    gid = -1;
    // A gid attribute that is present but empty leaves the object a rectangle with gid -1.
    if (source.has("gid") && !source.att("gid").empty()) {
        // Parsed unsigned and stored signed, so the flag bits survive: 0x80000005 is stored as
        // -2147483643.
        gid = static_cast<std::int32_t>(TiledNumber::toUInt(source.att("gid")));
        objectType = TILE;
        if (parent != nullptr && parent->map != nullptr) {
            for (const auto& [setName, set] : parent->map->tilesets) {
                // Takes the first set, in name order, that returns properties for the gid (flag
                // bits included); if none does, shared stays null.
                if (set && (shared = set->getPropertiesByGid(gid))) {
                    break;
                }
            }
        }
    }
    custom = std::make_shared<TiledPropertySet>();
    for (const kit::XmlElement& set : source.nodes("properties")) {
        custom->extend(set);
    }
    // Shape children are checked in this order and the first found wins, even over TILE; with
    // none, the earlier type stands.
    if (source.hasNode("ellipse")) {
        objectType = ELLIPSE;
    } else if (source.hasNode("polygon")) {
        objectType = POLYGON;
        getPoints(source.node("polygon"));
    } else if (source.hasNode("polyline")) {
        objectType = POLYLINE;
        getPoints(source.node("polyline"));
    }
}

// "0,0 10,5" gives the points (0,0) and (10,5). A pair without a comma reads its y from empty
// text.
void TiledObject::getPoints(const kit::XmlElement& node) {
    points.clear();
    const std::string text = node.att("points");
    const std::string_view all(text);
    std::size_t start = 0;
    while (true) {
        const std::size_t end = all.find(' ', start);
        const std::string_view pair =
            all.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        const std::size_t comma = pair.find(',');
        const double px = TiledNumber::toFloat(pair.substr(0, comma));
        const double py = comma == std::string_view::npos ? TiledNumber::toFloat("")
                                                          : TiledNumber::toFloat(pair.substr(comma + 1));
        points.push_back(KrPoint::get(px, py));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
}

// The stored gid is cast back to unsigned so the top flag bit can be tested.
bool TiledObject::get_flippedHorizontally() const {
    return (static_cast<std::uint32_t>(gid) & FLIPPED_HORIZONTALLY_FLAG) != 0;
}

bool TiledObject::get_flippedVertically() const {
    return (static_cast<std::uint32_t>(gid) & FLIPPED_VERTICALLY_FLAG) != 0;
}

} // namespace kestrel
