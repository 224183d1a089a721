/*
 * Reads an object group's attributes and properties, then builds one TiledObject per "object"
 * child in document order. Each object gets this group as its parent, so it can reach the map's
 * tile sets.
 */
#include "kestrel/addons/editors/tiled/TiledObjectGroup.hpp"

#include "kestrel/addons/editors/tiled/TiledNumber.hpp"
#include "kestrel/addons/editors/tiled/TiledObject.hpp"
#include "kit/XmlElement.hpp"

namespace kestrel {

void TiledObjectGroup::construct(const kit::XmlElement& source, TiledMap* parent) {
    properties = std::make_shared<TiledPropertySet>();
    objects.clear();
    map = parent;
    name = source.att("name");
    // The group is visible unless the attribute is present and not exactly "1", so "0" or "true"
    // hide it.
    visible = !source.has("visible") || source.att("visible") == "1";
    opacity = source.has("opacity") ? TiledNumber::toFloat(source.att("opacity")) : 1.0;
    if (source.has("color")) {
        const std::string text = source.att("color");
        // The first character (the '#' of "#ff8800") is dropped and the rest is read as hex,
        // giving 0xff8800 = 16746496. Without the attribute, color keeps its old value.
        color = TiledNumber::toInt("0x" + (text.empty() ? std::string() : text.substr(1)));
    }
    for (const kit::XmlElement& set : source.nodes("properties")) {
        properties->extend(set);
    }
    for (const kit::XmlElement& element : source.nodes("object")) {
        auto object = std::make_shared<TiledObject>();
        object->construct(element, this);
        objects.push_back(std::move(object));
    }
}

} // namespace kestrel
