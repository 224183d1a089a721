/*
 * Manages a sprite's named animations, builds their frame lists from the sprite's atlas frames,
 * and turns frame changes into shown sprite frames. Lists come from names, prefix plus index
 * strings, prefix plus parsed numbers, or a plain prefix sorted by the number in each name. play
 * makes one KrAnimation current, and update advances it. Each advance ends in set_frameIndex,
 * which wraps the index, shows the sprite frame and runs the callback. The callback may free the
 * sprite, the controller or the animation, so several methods hold shared pointers or copy values
 * before calling it. The static prefixLength and postfixLength are shared by every controller and
 * must be set by byPrefixHelper before frameSortFunction sorts with them.
 */
#include "kestrel/animation/KrAnimationController.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/animation/KrPrerotatedAnimation.hpp"
#include "kestrel/system/layer/frames/KrFrame.hpp"
#include "kestrel/system/layer/frames/KrSpriteFrames.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kestrel/util/KrRandom.hpp"
#include "kestrel/util/loaders/CachedGraphics.hpp"

#include <algorithm>
#include <utility>

namespace kestrel {

// Static, so every controller shares them; only byPrefixHelper writes them, just before its sort
// reads them.
std::int32_t KrAnimationController::prefixLength = 0;
std::int32_t KrAnimationController::postfixLength = 0;

namespace {

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// An empty postfix matches any text.
bool endsWith(const std::string& text, const std::string& postfix) {
    return text.size() >= postfix.size() &&
           text.compare(text.size() - postfix.size(), postfix.size(), postfix) == 0;
}

// The integer between the first `skipStart` and the last `skipEnd` characters of `text`; none
// when that span is empty or overlapping, or holds no number.
std::optional<std::int32_t> numberBetween(const std::string& text, std::size_t skipStart,
                                          std::size_t skipEnd) {
    // Keeps the substring length from underflowing: "run12.png" with skipStart 3 and skipEnd 4
    // reads "12", while skipping 6 and 4 of it gives none.
    if (skipStart + skipEnd > text.size()) {
        return std::nullopt;
    }
    std::int32_t value = 0;
    if (!KrNumber::parseInt(text.substr(skipStart, text.size() - skipEnd - skipStart), value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

// Animations can outlive the controller through other shared pointers. Clearing their parent makes
// a later advance see a changed controller and stop, instead of reaching this one.
KrAnimationController::~KrAnimationController() {
    auto detach = [this](KrBaseAnimation* animation) {
        if (animation != nullptr && animation->parent == this) {
            animation->parent = nullptr;
        }
    };
    for (const auto& entry : _animations) {
        detach(entry.second.get());
    }
    detach(_curAnim.get());
    detach(_prerotated.get());
}

void KrAnimationController::construct(KrSprite* Sprite) {
    // Starts at -1, so the first set_frameIndex to 0 counts as a change and shows the frame.
    frameIndex = -1;
    _sprite = Sprite;
    _animations.clear();
    callback = nullptr;
    _curAnim = nullptr;
    _prerotated = nullptr;
}

// Clears only when the pointer matches, so a sprite that is going away cannot unhook a controller
// that has moved to another sprite.
void KrAnimationController::forgetSprite(const KrSprite* Sprite) {
    if (_sprite == Sprite) {
        _sprite = nullptr;
    }
}

// Gives the sprite's owning pointer only when the sprite's animation field is this controller;
// callers hold it to keep the controller alive across callbacks.
std::shared_ptr<KrAnimationController> KrAnimationController::heldThroughSprite() const {
    return _sprite != nullptr && _sprite->animation.get() == this ? _sprite->animation : nullptr;
}

// A current animation takes priority; the prerotated animation follows the sprite's angle only
// when none is current.
void KrAnimationController::update() {
    if (_curAnim) {
        _curAnim->update();
    } else if (_prerotated && _sprite != nullptr) {
        _prerotated->set_angle(_sprite->angle);
    }
}

KrAnimationController* KrAnimationController::copyFrom(KrAnimationController* Controller) {
    destroyAnimations();
    if (Controller == nullptr) {
        return this;
    }
    // The new animations share the other controller's frame list objects rather than copies, so
    // add's trimming to this sprite's frame count applies to those shared lists.
    for (const auto& [name, other] : Controller->_animations) {
        if (other) {
            add(other->name, other->_frames, other->frameRate, other->looped);
        }
    }
    // The prerotated animation is rebuilt with this controller as its owner.
    if (Controller->_prerotated) {
        createPrerotated();
    }
    // Read before playing: the callback that playing runs may free the other controller.
    const std::int32_t index = Controller->frameIndex;
    // Held through the sprite, which reaches it by its field alone: the callback may destroy or
    // free the sprite, and the index is set after it.
    const std::shared_ptr<KrAnimationController> keep = heldThroughSprite();
    // Played by name here, so it only takes effect if add kept an animation of that name; add
    // drops a list that trimming leaves empty.
    if (std::optional<std::string> name = Controller->get_name()) {
        set_name(name);
    }
    // Set after playing, so the copied index replaces whatever frame playing showed.
    set_frameIndex(index);
    return this;
}

void KrAnimationController::createPrerotated(KrAnimationController* Controller) {
    // The owner becomes the new animation's parent and supplies the baked angle. All named
    // animations are destroyed first, so the prerotated one replaces them.
    KrAnimationController* owner = Controller != nullptr ? Controller : this;
    destroyAnimations();
    const double baked = owner->_sprite != nullptr ? owner->_sprite->bakedRotationAngle : 0.0;
    _prerotated = make<KrPrerotatedAnimation>(owner, baked);
}

void KrAnimationController::destroyAnimations() {
    clearAnimations();
    clearPrerotated();
}

void KrAnimationController::destroy() {
    destroyAnimations();
    _animations.clear();
    callback = nullptr;
    _sprite = nullptr;
}

void KrAnimationController::clearPrerotated() {
    if (_prerotated) {
        _prerotated->destroy();
    }
    _prerotated = nullptr;
}

void KrAnimationController::clearAnimations() {
    // The map is moved out first, so it is already empty while each animation's destroy runs and
    // iteration is over the local copy.
    auto animations = std::move(_animations);
    _animations.clear();
    for (auto& entry : animations) {
        if (entry.second) {
            entry.second->destroy();
        }
    }
    _curAnim = nullptr;
}

std::shared_ptr<KrAnimation> KrAnimationController::get(const std::string& Name) const {
    auto found = _animations.find(Name);
    return found != _animations.end() ? found->second : nullptr;
}

std::shared_ptr<KrAnimation> KrAnimationController::addAnimation(const std::string& Name,
                                                                 std::shared_ptr<FrameList> Frames,
                                                                 std::int32_t FrameRate, bool Looped) {
    auto animation = make<KrAnimation>(this, Name, std::move(Frames), FrameRate, Looped);
    // Replacing an entry leaves the old animation as it was: it may still be the current one.
    _animations[Name] = animation;
    return animation;
}

void KrAnimationController::add(const std::string& Name, const std::shared_ptr<FrameList>& Frames,
                                std::int32_t FrameRate, bool Looped) {
    if (!Frames) {
        return;
    }
    const std::int32_t count = get_frames();
    // The walk runs backwards so each erase shifts only entries already visited. Indices at or
    // past the frame count are removed from the caller's list itself: with 4 frames, {0, 5, 2, 4}
    // becomes {0, 2}.
    for (std::size_t i = Frames->size(); i-- > 0;) {
        if ((*Frames)[i] >= count) {
            Frames->erase(Frames->begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // If trimming empties the list, no animation is added and any existing entry of that name
    // stays.
    if (!Frames->empty()) {
        addAnimation(Name, Frames, FrameRate, Looped);
    }
}

void KrAnimationController::add(const std::string& Name, FrameList Frames, std::int32_t FrameRate,
                                bool Looped) {
    add(Name, std::make_shared<FrameList>(std::move(Frames)), FrameRate, Looped);
}

// An unknown name is ignored. The same range filter as add applies, but the input is read without
// being changed.
void KrAnimationController::append(const std::string& Name, const FrameList& Frames) {
    auto animation = get(Name);
    if (!animation || !animation->_frames) {
        return;
    }
    const std::int32_t count = get_frames();
    for (std::int32_t index : Frames) {
        if (index < count) {
            animation->_frames->push_back(index);
        }
    }
}

template <class Fill>
void KrAnimationController::addFromAtlas(const std::string& Name, std::int32_t FrameRate, bool Looped,
                                         Fill fill) {
    // Requires the sprite's cached graphics data. fill builds the list, and an empty result adds
    // nothing.
    if (!hasAtlasData()) {
        return;
    }
    auto indices = std::make_shared<FrameList>();
    fill(*indices);
    if (!indices->empty()) {
        addAnimation(Name, indices, FrameRate, Looped);
    }
}

template <class Fill>
void KrAnimationController::appendFromAtlas(const std::string& Name, Fill fill) {
    auto animation = get(Name);
    // fill appends straight to the existing list, with no range filter as in append.
    if (animation && animation->_frames && hasAtlasData()) {
        fill(*animation->_frames);
    }
}

void KrAnimationController::addByNames(const std::string& Name, const std::vector<std::string>& FrameNames,
                                       std::int32_t FrameRate, bool Looped) {
    addFromAtlas(Name, FrameRate, Looped, [&](FrameList& indices) { byNamesHelper(indices, FrameNames); });
}

void KrAnimationController::appendByNames(const std::string& Name,
                                          const std::vector<std::string>& FrameNames) {
    appendFromAtlas(Name, [&](FrameList& indices) { byNamesHelper(indices, FrameNames); });
}

// The built name is looked up exactly: "walk" + "01" + ".png" finds only "walk01.png", so padding
// must match the atlas.
void KrAnimationController::addByStringIndices(const std::string& Name, const std::string& Prefix,
                                               const std::vector<std::string>& Indices,
                                               const std::string& Postfix, std::int32_t FrameRate,
                                               bool Looped) {
    addFromAtlas(Name, FrameRate, Looped,
                 [&](FrameList& indices) { byStringIndicesHelper(indices, Prefix, Indices, Postfix); });
}

void KrAnimationController::appendByStringIndices(const std::string& Name, const std::string& Prefix,
                                                  const std::vector<std::string>& Indices,
                                                  const std::string& Postfix) {
    appendFromAtlas(Name,
                    [&](FrameList& indices) { byStringIndicesHelper(indices, Prefix, Indices, Postfix); });
}

// Matches each index against the number parsed from a frame's name, not against the name's text.
void KrAnimationController::addByIndices(const std::string& Name, const std::string& Prefix,
                                         const std::vector<std::int32_t>& Indices, const std::string& Postfix,
                                         std::int32_t FrameRate, bool Looped) {
    addFromAtlas(Name, FrameRate, Looped,
                 [&](FrameList& indices) { byIndicesHelper(indices, Prefix, Indices, Postfix); });
}

void KrAnimationController::appendByIndices(const std::string& Name, const std::string& Prefix,
                                            const std::vector<std::int32_t>& Indices,
                                            const std::string& Postfix) {
    appendFromAtlas(Name, [&](FrameList& indices) { byIndicesHelper(indices, Prefix, Indices, Postfix); });
}

std::int32_t KrAnimationController::findSpriteFrame(const std::string& Prefix, std::int32_t Index,
                                                    const std::string& Postfix) {
    if (_sprite == nullptr || !_sprite->framesData) {
        return -1;
    }
    const auto& list = _sprite->framesData->frames;
    const std::int32_t count = std::min(get_frames(), static_cast<std::int32_t>(list.size()));
    for (std::int32_t i = 0; i < count; ++i) {
        const auto& frame = list[static_cast<std::size_t>(i)];
        if (!frame) {
            continue;
        }
        const std::string& name = frame->name;
        if (startsWith(name, Prefix) && endsWith(name, Postfix)) {
            std::optional<std::int32_t> number = numberBetween(name, Prefix.size(), Postfix.size());
            if (number && *number == Index) {
                return i;
            }
        }
    }
    return -1;
}

void KrAnimationController::addByPrefix(const std::string& Name, const std::string& Prefix,
                                        std::int32_t FrameRate, bool Looped) {
    addFromAtlas(Name, FrameRate, Looped, [&](FrameList& indices) { byPrefixInto(indices, Prefix); });
}

void KrAnimationController::appendByPrefix(const std::string& Name, const std::string& Prefix) {
    appendFromAtlas(Name, [&](FrameList& indices) { byPrefixInto(indices, Prefix); });
}

// Frames are collected in atlas order, then sorted by number and appended.
void KrAnimationController::byPrefixInto(FrameList& AddTo, const std::string& Prefix) {
    std::vector<std::shared_ptr<KrFrame>> found;
    findByPrefix(found, Prefix);
    if (!found.empty()) {
        byPrefixHelper(AddTo, found, Prefix);
    }
}

// A null name stops and clears the current animation. An unknown name changes nothing. Another
// name stops the old animation, while the same name is only replayed, and Force decides whether it
// restarts.
void KrAnimationController::play(const std::optional<std::string>& AnimName, bool Force, std::int32_t Frame) {
    if (!AnimName) {
        if (_curAnim) {
            _curAnim->stop();
        }
        _curAnim = nullptr;
        return;
    }
    auto animation = get(*AnimName);
    if (!animation) {
        return;
    }
    if (_curAnim && _curAnim->name != *AnimName) {
        _curAnim->stop();
    }
    _curAnim = animation;
    _curAnim->play(Force, Frame);
}

void KrAnimationController::pause() {
    if (_curAnim) {
        _curAnim->paused = true;
    }
}

void KrAnimationController::resume() {
    if (_curAnim) {
        _curAnim->paused = false;
    }
}

std::shared_ptr<KrAnimation> KrAnimationController::getByName(const std::string& Name) const {
    return get(Name);
}

// Stops any animation first, so the random frame is not replaced on the next update.
void KrAnimationController::randomFrame() {
    if (_curAnim) {
        _curAnim->stop();
        _curAnim = nullptr;
    }
    set_frameIndex(KrRandom::intRanged(0, get_frames() - 1));
}

// The stored frame index is passed as the frame being left.
void KrAnimationController::fireCallback() {
    if (callback) {
        runCallback(frameIndex);
    }
}

// Left is the frame index being left. The second argument is the current animation's position, or
// Left when none is current.
void KrAnimationController::runCallback(std::int32_t Left) {
    // Copies held for the call: the callback may replace or clear itself, or free this
    // controller and the closure with it; and the map's reference may be the last one to the
    // animation whose name it reads.
    const Callback run = callback;
    const std::shared_ptr<KrAnimation> animation = _curAnim;
    std::optional<std::string_view> name;
    if (animation) {
        name = animation->name;
    }
    run(name, animation ? animation->curFrame : Left, Left);
}

void KrAnimationController::byNamesHelper(FrameList& AddTo, const std::vector<std::string>& FrameNames) {
    if (_sprite == nullptr || !_sprite->framesData) {
        return;
    }
    const auto& hash = _sprite->framesData->framesHash;
    for (const std::string& name : FrameNames) {
        auto found = hash.find(name);
        if (found != hash.end()) {
            AddTo.push_back(getFrameIndex(found->second));
        }
    }
}

void KrAnimationController::byStringIndicesHelper(FrameList& AddTo, const std::string& Prefix,
                                                  const std::vector<std::string>& Indices,
                                                  const std::string& Postfix) {
    std::vector<std::string> names;
    names.reserve(Indices.size());
    for (const std::string& index : Indices) {
        names.push_back(Prefix + index + Postfix);
    }
    byNamesHelper(AddTo, names);
}

void KrAnimationController::byIndicesHelper(FrameList& AddTo, const std::string& Prefix,
                                            const std::vector<std::int32_t>& Indices,
                                            const std::string& Postfix) {
    for (std::int32_t index : Indices) {
        const std::int32_t found = findSpriteFrame(Prefix, index, Postfix);
        if (found != -1) {
            AddTo.push_back(found);
        }
    }
}

// The postfix is taken from the first frame's name, starting at the first '.' at or after the
// prefix. For prefix "run" and first name "run10.png" that is ".png", giving lengths 3 and 4. The
// statics must be set before the sort, and stable_sort keeps frames with equal numbers in atlas
// order.
void KrAnimationController::byPrefixHelper(FrameList& AddTo,
                                           std::vector<std::shared_ptr<KrFrame>>& AnimFrames,
                                           const std::string& Prefix) {
    if (AnimFrames.empty() || !AnimFrames.front()) {
        return;
    }
    const std::string& name = AnimFrames.front()->name;
    const std::size_t dot = Prefix.size() <= name.size() ? name.find('.', Prefix.size()) : std::string::npos;
    const std::string postfix = dot != std::string::npos ? name.substr(dot) : std::string();
    prefixLength = static_cast<std::int32_t>(Prefix.size());
    postfixLength = static_cast<std::int32_t>(postfix.size());
    std::stable_sort(AnimFrames.begin(), AnimFrames.end(),
                     [](const std::shared_ptr<KrFrame>& a, const std::shared_ptr<KrFrame>& b) {
                         return frameSortFunction(a, b) < 0;
                     });
    for (const auto& frame : AnimFrames) {
        AddTo.push_back(getFrameIndex(frame));
    }
}

void KrAnimationController::findByPrefix(std::vector<std::shared_ptr<KrFrame>>& AnimFrames,
                                         const std::string& Prefix) {
    if (_sprite == nullptr || !_sprite->framesData) {
        return;
    }
    for (const auto& frame : _sprite->framesData->frames) {
        // An empty prefix matches every frame.
        if (frame && startsWith(frame->name, Prefix)) {
            AnimFrames.push_back(frame);
        }
    }
}

// C++ modulo keeps the sign: with 4 frames, 6 becomes 2 but -1 stays -1, which fails inList and
// shows a null frame. An unchanged index neither shows a frame again nor runs the callback.
std::int32_t KrAnimationController::set_frameIndex(std::int32_t Value) {
    // Without frame data, or with frame data but no frames (a graphic too small for a single
    // frame), there is nothing to wrap by and nothing to show.
    const std::int32_t count = _sprite != nullptr && _sprite->framesData ? get_frames() : 0;
    if (count > 0) {
        Value %= count;
        if (Value != frameIndex) {
            const std::int32_t left = frameIndex;
            // Stored and shown before the callback runs: a frame that it shows in turn (a
            // position changed, a graphic loaded) is the one left shown and stored.
            frameIndex = Value;
            const auto& list = _sprite->framesData->frames;
            const bool inList = Value >= 0 && static_cast<std::size_t>(Value) < list.size();
            _sprite->set_frame(inList ? list[static_cast<std::size_t>(Value)] : nullptr);
            if (callback) {
                runCallback(left);
            }
            return Value;
        }
    }
    frameIndex = Value;
    return Value;
}

std::optional<std::string> KrAnimationController::get_frameName() const {
    if (_sprite == nullptr || !_sprite->frame) {
        return std::nullopt;
    }
    return _sprite->frame->name;
}

// With an unknown name or no frame data the current animation keeps playing. A known name stops it
// and shows that frame.
std::string KrAnimationController::set_frameName(const std::string& Value) {
    if (_sprite == nullptr || !_sprite->framesData) {
        return Value;
    }
    const auto& hash = _sprite->framesData->framesHash;
    auto found = hash.find(Value);
    if (found == hash.end()) {
        return Value;
    }
    std::shared_ptr<KrFrame> frame = found->second;
    // Copied first: the callback may free the frame or sprite whose name Value is.
    std::string name = Value;
    if (_curAnim) {
        _curAnim->stop();
        _curAnim = nullptr;
    }
    if (frame) {
        set_frameIndex(getFrameIndex(frame));
    }
    return name;
}

std::optional<std::string> KrAnimationController::get_name() const {
    if (!_curAnim) {
        return std::nullopt;
    }
    return _curAnim->name;
}

std::optional<std::string> KrAnimationController::set_name(const std::optional<std::string>& Value) {
    // Plays without Force, so a looped or unfinished animation runs on from where it is.
    play(Value);
    return Value;
}

// Ignores paused: a paused looped animation is returned, while a finished one-shot or one with no
// rate reads as null though still held.
std::shared_ptr<KrAnimation> KrAnimationController::get_curAnim() const {
    if (_curAnim && _curAnim->delay > 0 && (_curAnim->looped || !_curAnim->finished)) {
        return _curAnim;
    }
    return nullptr;
}

// Null clears the pointer without stopping the old animation; passing the current animation again
// does nothing.
std::shared_ptr<KrAnimation> KrAnimationController::set_curAnim(const std::shared_ptr<KrAnimation>& Value) {
    if (!Value) {
        _curAnim = nullptr;
        return Value;
    }
    if (Value != _curAnim) {
        if (_curAnim) {
            _curAnim->stop();
        }
        // Played before it becomes current, so the sprite keeps its frame until the next advance.
        Value->play();
        _curAnim = Value;
    }
    return Value;
}

bool KrAnimationController::get_paused() const {
    return _curAnim ? _curAnim->paused : false;
}

bool KrAnimationController::set_paused(bool Value) {
    if (_curAnim) {
        _curAnim->paused = Value;
    }
    return Value;
}

bool KrAnimationController::get_finished() const {
    return _curAnim ? _curAnim->finished : true;
}

bool KrAnimationController::set_finished(bool Value) {
    // False is ignored: nothing here marks an animation unfinished.
    if (Value && _curAnim) {
        _curAnim->finished = true;
        set_frameIndex(_curAnim->get_numFrames() - 1);
    }
    return Value;
}

std::int32_t KrAnimationController::get_frames() const {
    return _sprite != nullptr ? _sprite->frames : 0;
}

// A linear search by pointer identity, giving -1 when the frame is not in the list.
std::int32_t KrAnimationController::getFrameIndex(const std::shared_ptr<KrFrame>& Frame) const {
    if (_sprite == nullptr || !_sprite->framesData || !Frame) {
        return -1;
    }
    const auto& list = _sprite->framesData->frames;
    auto found = std::find(list.begin(), list.end(), Frame);
    return found != list.end() ? static_cast<std::int32_t>(found - list.begin()) : -1;
}

// Names without a readable number count as 0. "run2.png" sorts before "run10.png" because 2 < 10,
// where text order would put "run10" first.
std::int32_t KrAnimationController::frameSortFunction(const std::shared_ptr<KrFrame>& A,
                                                      const std::shared_ptr<KrFrame>& B) {
    auto numberOf = [](const std::shared_ptr<KrFrame>& frame) {
        if (!frame) {
            return 0;
        }
        return numberBetween(frame->name, static_cast<std::size_t>(std::max(0, prefixLength)),
                             static_cast<std::size_t>(std::max(0, postfixLength)))
            .value_or(0);
    };
    const std::int32_t a = numberOf(A);
    const std::int32_t b = numberOf(B);
    if (b < a) {
        return 1;
    }
    if (a < b) {
        return -1;
    }
    return 0;
}

bool KrAnimationController::hasAtlasData() const {
    return _sprite != nullptr && _sprite->cachedGraphics && _sprite->cachedGraphics->data;
}

} // namespace kestrel
