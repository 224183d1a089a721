#pragma once

#include "kestrel/util/loaders/KrGraphic.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace kit {
class BitmapData;
}

namespace kestrel {

class CachedGraphics;

/// The graphics cache, `KrG::bitmap`: every bitmap the engine draws lives in one entry under a
/// text key, so loading the same image, class or solid rectangle again shares one bitmap and
/// one frame registry.
///
/// Keys. `create` without a key uses "WIDTHxHEIGHT:COLOR" (the colour as a signed 32-bit number:
/// 16x16:-1 for opaque white). A graphic added with a frame size gets the suffix
/// "FrameSize:W_H_Spacing:X_Y" after its base key: a class's dotted name, an asset id, an entry's
/// key, a region's entry's key, or for a bitmap the key of the entry holding it (else a fresh
/// "pixels" key). A key passed by the caller is used as it is. Generated keys never collide:
/// a number appended to make a key unique is set off by "#" when the key ends in a digit, and two
/// different bitmaps never share an entry.
///
/// A missing asset id raises the asset library's kit::Error, which names the id.
class BitmapFrontEnd {
public:
    BitmapFrontEnd() = default;
    virtual ~BitmapFrontEnd() = default;

    /// Starts empty (through `clearCache`).
    void construct();

    /// A persistent 2 x 2 white graphic whose tile 0 is one pixel centred at its top-left corner.
    /// It is not in the map: no key finds it and nothing clears it.
    virtual const std::shared_ptr<CachedGraphics>& get_whitePixel();
    /// After the graphics context was lost: every dumped entry reloads and releases again.
    virtual void onContext();
    /// Releases the graphics-memory copy of every reloadable entry.
    virtual void dumpCache();
    /// Whether an entry is stored under the key.
    virtual bool checkCache(const std::string& key) const;
    /// The entry of a solid-colour bitmap, shared by equal requests unless `unique`.
    virtual std::shared_ptr<CachedGraphics> create(std::int32_t width, std::int32_t height,
                                                   std::uint32_t color, bool unique = false,
                                                   const std::optional<std::string>& key = std::nullopt);
    /// `addWithSpaces` without a frame size.
    virtual std::shared_ptr<CachedGraphics> add(const KrGraphic& graphic, bool unique = false,
                                                const std::optional<std::string>& key = std::nullopt);
    /// The entry for the graphic, or null for no graphic. With a frame size every frame gets
    /// `spacingX` transparent columns at its right and `spacingY` rows at its bottom (pixels
    /// past the last whole frame are dropped). With `unique` the entry gets its own copy.
    virtual std::shared_ptr<CachedGraphics>
    addWithSpaces(const KrGraphic& graphic, std::int32_t frameWidth, std::int32_t frameHeight,
                  std::int32_t spacingX = 1, std::int32_t spacingY = 1, bool unique = false,
                  const std::optional<std::string>& key = std::nullopt);
    /// The entry under the key, or null.
    virtual std::shared_ptr<CachedGraphics> get(const std::string& key) const;
    /// The key of an entry whose bitmap is that very object, or none.
    virtual std::optional<std::string> getCacheKeyFor(const kit::BitmapData* bitmap) const;
    /// `baseKey` when free, else `baseKey` followed by 0, 1, 2, ... (after "#" when `baseKey`
    /// ends in a digit). Chooses, reserves nothing.
    virtual std::string getUniqueKey(const std::optional<std::string>& baseKey = std::nullopt) const;
    /// Takes the entry out of the map and destroys it; an unknown key does nothing.
    virtual void remove(const std::optional<std::string>& key);
    /// Removes and destroys every entry that is not persistent.
    virtual void clearCache();
    /// Removes and destroys every entry nobody uses that may go.
    virtual void clearUnused();
    /// How many entries the map holds.
    std::size_t cacheSize() const { return _cache.size(); }

private:
    std::unordered_map<std::string, std::shared_ptr<CachedGraphics>> _cache;
    std::shared_ptr<CachedGraphics> _whitePixel;
    // The entry made from `source` with the frame-size suffix `suffix`, when there is one.
    std::shared_ptr<CachedGraphics> findSpacedEntry(const kit::BitmapData* source,
                                                    const std::string& suffix) const;
    // Source bitmaps of the spaced entries made from bitmaps, so a bitmap loaded again with the
    // same frame size finds its entry whatever key it got.
    struct SpacedSource {
        std::weak_ptr<kit::BitmapData> bitmap;
        std::string suffix;
    };
    std::unordered_map<const CachedGraphics*, SpacedSource> _spacedSources;
};

} // namespace kestrel
