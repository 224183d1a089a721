/*
 * Holds properties as a name-to-text map: extend fills it from XML, and the other methods read it.
 */
#include "kestrel/addons/editors/tiled/TiledPropertySet.hpp"

#include "kit/XmlElement.hpp"

namespace kestrel {

std::optional<std::string> TiledPropertySet::get(const std::string& key) const {
    const auto found = keys.find(key);
    return found != keys.end() ? std::optional<std::string>(found->second) : std::nullopt;
}

bool TiledPropertySet::contains(const std::string& key) const {
    return keys.find(key) != keys.end();
}

// The same lookup as get.
std::optional<std::string> TiledPropertySet::resolve(const std::string& key) const {
    return get(key);
}

// The names come out sorted, because std::map iterates in key order.
std::vector<std::string> TiledPropertySet::keysIterator() const {
    std::vector<std::string> names;
    names.reserve(keys.size());
    for (const auto& [name, value] : keys) {
        names.push_back(name);
    }
    return names;
}

void TiledPropertySet::extend(const kit::XmlElement& properties) {
    for (const kit::XmlElement& property : properties.nodes("property")) {
        // A repeated name overwrites the earlier value.
        keys[property.att("name")] = property.att("value");
    }
}

} // namespace kestrel
