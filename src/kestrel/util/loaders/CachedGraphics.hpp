#pragma once

#include "kestrel/interfaces/IKrDestroyable.hpp"
#include "kit/Object.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kit {
class BitmapData;
class Class;
} // namespace kit

namespace kestrel {

class TextureRegion;
class TexturePackerData;
class TileSheetData;

/// One entry of the graphics cache (`KrG::bitmap`): a bitmap under a text key, its frame
/// registry, and a count of the users holding it.
///
/// Users add 1 to `useCount` (through `set_useCount`) when they take the entry and subtract 1
/// when they let go; when the count falls to 0 the entry leaves the cache and is destroyed,
/// unless it is `persist` or `destroyOnNoUse` is false. A destroyed entry has no bitmap, key or
/// tile sheet and must not be used again.
class CachedGraphics : public kit::Object, public IKrDestroyable {
    KIT_CLASS(CachedGraphics, kit::Object)

public:
    CachedGraphics() = default;
    ~CachedGraphics() override = default;

    void construct(const std::string& Key = "", std::shared_ptr<kit::BitmapData> Bitmap = nullptr,
                   bool Persist = false);

    std::string key;
    std::shared_ptr<kit::BitmapData> bitmap;
    /// The asset id the bitmap can be loaded from again.
    std::optional<std::string> assetsKey;
    /// The embedded-bitmap class the bitmap can be made from again.
    const kit::Class* assetsClass = nullptr;
    /// The atlas description when the graphic is a texture atlas. Not owned by the entry: the
    /// code that made it may hand it to further sprites after this entry is gone.
    std::shared_ptr<TexturePackerData> data;
    /// Survives `clearCache`, `clearUnused` and a use count of 0.
    bool persist = false;
    /// Read here; write through `set_destroyOnNoUse`.
    bool destroyOnNoUse = true;
    /// The bitmap's graphics-memory copy has been released by `dump`.
    bool isDumped = false;
    /// Read here; write through `set_useCount`.
    std::int32_t useCount = 0;
    std::shared_ptr<TileSheetData> _tilesheet;

    /// Releases the graphics-memory copy of a reloadable bitmap.
    virtual void dump();
    /// Reloads a dumped bitmap and rebuilds the tiles over it.
    virtual void undump();
    /// After the graphics context was lost: reload, then release again.
    virtual void onContext();
    /// A new region of this entry covering the named atlas or grid frame (whole pixels), or the
    /// whole bitmap when the name is unknown.
    virtual std::shared_ptr<TextureRegion> getRegionForFrame(const std::string& frameName);
    /// Disposes the bitmap and the frame registry; the entry does not leave the cache by itself.
    void destroy() override;
    /// The frame registry, made on first read.
    virtual const std::shared_ptr<TileSheetData>& get_tilesheet();
    /// A freshly loaded copy of the graphic from its reload source, or null without one.
    virtual std::shared_ptr<kit::BitmapData> getBitmapFromSystem();
    /// Whether there is a reload source.
    virtual bool get_canBeDumped() const;
    /// At 0 or less the entry leaves the cache first, unless kept (see the class comment).
    virtual std::int32_t set_useCount(std::int32_t Value);

    /// Makes `Holder` (a user's field) hold `Value`: the new entry is counted before the old one
    /// is let go, and holding the same entry again changes no count.
    static void hold(std::shared_ptr<CachedGraphics>& Holder, const std::shared_ptr<CachedGraphics>& Value);
    /// Setting it on an unused, non-persistent entry removes the entry at once.
    virtual bool set_destroyOnNoUse(bool Value);
};

} // namespace kestrel
