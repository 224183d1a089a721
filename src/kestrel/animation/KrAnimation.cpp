#include "kestrel/animation/KrAnimation.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/animation/KrAnimationController.hpp"
#include "kestrel/util/KrRandom.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestrel {

void KrAnimation::construct(KrAnimationController* Parent, std::string Name,
                            std::shared_ptr<FrameList> Frames, std::int32_t FrameRate, bool Looped) {
    looped = true;
    _frameTimer = 0;
    paused = true;
    delay = 0;
    finished = true;
    curFrame = 0;
    KrBaseAnimation::construct(Parent, std::move(Name));
    set_frameRate(FrameRate);
    _frames = std::move(Frames);
    looped = Looped;
}

void KrAnimation::destroy() {
    _frames = nullptr;
    name.clear();
    KrBaseAnimation::destroy();
}

bool KrAnimation::isRunning() const {
    return delay > 0 && (looped || !finished) && !paused;
}

void KrAnimation::update() {
    if (!isRunning()) {
        return;
    }
    _frameTimer += KrG::elapsed;
    // A looped animation shows the same frame again after each whole cycle, so the cycles that
    // fit in a long step are skipped by division: a huge frame rate costs at most one cycle of
    // frames per step instead of one pass per frame.
    if (looped) {
        const double cycle = delay * std::max<std::int32_t>(get_numFrames(), 1);
        if (_frameTimer > cycle + delay) {
            _frameTimer -= std::floor((_frameTimer - delay) / cycle) * cycle;
        }
    }
    // A timer exactly at the delay waits for the next step.
    if (!(_frameTimer > delay)) {
        return;
    }
    // Each frame change runs the controller's callback, which may destroy this animation, let it
    // go (the sprite destroyed, freed or given another graphic, the animation replaced) or free
    // the controller. The animation is then kept alive through the step, apart from the plain
    // path that every animated sprite takes.
    if (parent != nullptr && parent->callback) {
        advanceKeptAlive();
    } else {
        advance();
    }
}

void KrAnimation::advanceKeptAlive() {
    // Only the current animation's frame changes reach the controller, which holds it.
    const std::shared_ptr<KrAnimation> keep = parent->_curAnim.get() == this ? parent->_curAnim : nullptr;
    // The controller too, which the step reads again after each change, when its sprite holds
    // it: a callback that frees the sprite would free it with it. The game holds a controller of
    // its own making.
    const std::shared_ptr<KrAnimationController> controller = parent->heldThroughSprite();
    advance();
}

void KrAnimation::advance() {
    // The step ends once the animation has lost the controller it started with, or stopped
    // being the one it plays.
    const KrAnimationController* const owner = parent;
    const bool current = owner != nullptr && owner->_curAnim.get() == this;
    while (_frameTimer > delay) {
        _frameTimer -= delay;
        // Any position at or past the last one, not only the last, wraps a looped animation to
        // its first frame and finishes a one-shot (the setter keeps it on its last); counting on
        // from there would never show a frame again, and could overflow.
        const std::int32_t last = get_numFrames() - 1;
        if (curFrame >= last) {
            set_curFrame(looped ? 0 : last + 1);
        } else {
            set_curFrame(curFrame + 1);
        }
        // Each frame change may run a callback that stops, pauses or replaces this animation, or
        // sets its rate to none: the step asks again, after every frame, what it asked before
        // the first. Past the end of a one-shot every further pass would only show the last
        // frame again, and the remainder is dropped by the next play; so a huge frame rate
        // cannot spin either.
        if (parent != owner || (current && parent->_curAnim.get() != this) || !isRunning()) {
            break;
        }
    }
}

std::shared_ptr<KrBaseAnimation> KrAnimation::clone(KrAnimationController* Parent) {
    return make<KrAnimation>(Parent, name, _frames, frameRate, looped);
}

void KrAnimation::play(bool Force, std::int32_t Frame) {
    if (!Force && (looped || !finished)) {
        paused = false;
        finished = false;
        // Shows the present frame again on the sprite when this animation is current.
        set_curFrame(curFrame);
        return;
    }
    const std::int32_t numFrames = get_numFrames();
    paused = false;
    _frameTimer = 0;
    finished = delay <= 0 || Frame == numFrames - 1;
    if (Frame < 0) {
        set_curFrame(Frame); // the setter draws a random frame
    } else if (Frame < numFrames) {
        set_curFrame(Frame);
    } else {
        set_curFrame(0);
    }
}

void KrAnimation::restart() {
    play(true, 0);
}

void KrAnimation::stop() {
    finished = true;
    paused = true;
}

std::int32_t KrAnimation::set_frameRate(std::int32_t Value) {
    delay = 0;
    frameRate = Value;
    if (Value > 0) {
        delay = 1.0 / Value;
    }
    return Value;
}

std::int32_t KrAnimation::set_curFrame(std::int32_t Value) {
    const std::int32_t numFrames = get_numFrames();
    if (Value < 0) {
        curFrame = KrRandom::intRanged(0, numFrames - 1);
    } else if (looped || Value < numFrames) {
        curFrame = Value;
    } else {
        finished = true;
        curFrame = numFrames - 1;
    }
    const bool inList = curFrame >= 0 && curFrame < numFrames;
    set_curIndex(inList ? (*_frames)[static_cast<std::size_t>(curFrame)] : 0);
    return Value;
}

std::int32_t KrAnimation::get_numFrames() const {
    return _frames ? static_cast<std::int32_t>(_frames->size()) : 0;
}

} // namespace kestrel
