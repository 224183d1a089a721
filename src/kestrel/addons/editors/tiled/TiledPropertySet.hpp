#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kit {
class XmlElement;
}

namespace kestrel {

/// The custom properties of a map, tile set, tile, layer, object group or object: names to texts.
class TiledPropertySet {
public:
    TiledPropertySet() = default;
    virtual ~TiledPropertySet() = default;

    std::map<std::string, std::string> keys;

    /// The value, or none.
    virtual std::optional<std::string> get(const std::string& key) const;
    virtual bool contains(const std::string& key) const;
    virtual std::optional<std::string> resolve(const std::string& key) const;
    /// The names, in name order.
    virtual std::vector<std::string> keysIterator() const;
    /// Takes every "property" child of a "properties" element in document order; a later
    /// property of a name replaces the earlier.
    virtual void extend(const kit::XmlElement& properties);
};

} // namespace kestrel
