#pragma once

#include "kestrel/interfaces/IKrDestroyable.hpp"
#include "kit/Object.hpp"

#include <memory>
#include <string>
#include <vector>

namespace kit {
class BitmapData;
}

namespace kestrel {

class TextureAtlasFrame;

/// A texture atlas: the image's asset id and the frames read from its JSON description.
///
/// The description is a JSON object whose "frames" array holds one object per frame with
/// "filename", "frame" {x, y, w, h}, "rotated", "trimmed", "sourceSize" {w, h} and
/// "spriteSourceSize" {x, y}. A description that cannot be read, is not JSON, has no "frames"
/// array or has an element without the "frame", "sourceSize" or "spriteSourceSize" object
/// raises a kit::Error naming the description; nothing is kept from it then. Frame rectangles
/// reaching outside the image are cut to it.
class TexturePackerData : public kit::Object, public IKrDestroyable {
    KIT_CLASS(TexturePackerData, kit::Object)

public:
    TexturePackerData() = default;
    ~TexturePackerData() override = default;

    /// Stores both ids, then `parseData`.
    void construct(const std::string& Description = "", const std::string& AssetName = "");

    /// In the order of the description.
    std::vector<std::shared_ptr<TextureAtlasFrame>> frames;
    /// Asset id of the atlas image; empty for none.
    std::string assetName;
    /// Asset id of the JSON description; empty for none.
    std::string description;
    /// The atlas image, from the graphics cache.
    std::shared_ptr<kit::BitmapData> asset;

    /// Loads the image through the graphics cache and reads the frames; does nothing once frames
    /// are held or while either id is empty.
    virtual void parseData();
    /// Destroys the frames and forgets both ids and the image (which stays in the cache).
    void destroy() override;
};

} // namespace kestrel
