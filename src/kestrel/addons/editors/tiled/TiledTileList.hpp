#pragma once

#include "kestrel/addons/editors/tiled/TiledTile.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kestrel {

/// The resolved cells of a layer, in the order they were resolved: for each, the tile it holds,
/// or none when no tile set holds it. Kept as the raw 32-bit values, 5 bytes a cell, and read
/// back as `TiledTile`s: a 200 x 200 layer would otherwise cost megabytes of tile objects.
class TiledTileList {
public:
    std::size_t size() const { return _ids.size(); }
    bool empty() const { return _ids.empty(); }
    void clear() {
        _ids.clear();
        _found.clear();
    }
    void reserve(std::size_t count) {
        _ids.reserve(count);
        _found.reserve(count);
    }
    /// A cell whose tile set was found (true) or not.
    void push(std::uint32_t rawId, bool found) {
        _ids.push_back(rawId);
        _found.push_back(found ? 1 : 0);
    }
    /// Adds `count` entries and returns where their raw values and found flags go.
    std::pair<std::uint32_t*, std::uint8_t*> extend(std::size_t count) {
        const std::size_t start = _ids.size();
        _ids.resize(start + count);
        _found.resize(start + count);
        return {_ids.data() + start, _found.data() + start};
    }
    /// The tile of entry i, none for a cell of no tile set; i must be below `size`.
    std::optional<TiledTile> operator[](std::size_t i) const {
        return _found[i] != 0 ? std::optional<TiledTile>(TiledTile(_ids[i])) : std::nullopt;
    }

private:
    std::vector<std::uint32_t> _ids;
    std::vector<std::uint8_t> _found;
};

} // namespace kestrel
