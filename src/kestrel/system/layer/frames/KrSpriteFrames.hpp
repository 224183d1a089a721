#pragma once

#include "kestrel/interfaces/IKrDestroyable.hpp"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrel {

class KrFrame;

/// An ordered, named set of frames: a grid cut or an atlas. It only refers to its frames; they
/// belong to the graphic's `TileSheetData`.
class KrSpriteFrames : public IKrDestroyable {
public:
    KrSpriteFrames() = default;
    ~KrSpriteFrames() override = default;

    void construct(const std::string& Name = "");

    /// In the order they were added.
    std::vector<std::shared_ptr<KrFrame>> frames;
    /// By frame name; a later frame with an equal name replaces the earlier one here.
    std::unordered_map<std::string, std::shared_ptr<KrFrame>> framesHash;
    /// The frame-set key of a grid cut, or the asset name of an atlas.
    std::string name;

    virtual void addFrame(const std::shared_ptr<KrFrame>& frame);
    /// Forgets the frames without touching them.
    void destroy() override;
};

} // namespace kestrel
