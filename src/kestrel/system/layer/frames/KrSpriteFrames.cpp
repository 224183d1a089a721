/*
 * Keeps a named frame set as an ordered list plus a lookup by name; addFrame feeds both, and
 * construct and destroy empty both.
 */
#include "kestrel/system/layer/frames/KrSpriteFrames.hpp"

#include "kestrel/system/layer/frames/KrFrame.hpp"

namespace kestrel {

void KrSpriteFrames::construct(const std::string& Name) {
    name = Name;
    frames.clear();
    framesHash.clear();
}

void KrSpriteFrames::addFrame(const std::shared_ptr<KrFrame>& frame) {
    // Null frames are ignored.
    if (!frame) {
        return;
    }
    frames.push_back(frame);
    framesHash[frame->name] = frame;
}

void KrSpriteFrames::destroy() {
    frames.clear();
    framesHash.clear();
    name.clear();
}

} // namespace kestrel
