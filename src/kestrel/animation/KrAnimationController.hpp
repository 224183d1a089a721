#pragma once

#include "kestrel/animation/KrAnimation.hpp"
#include "kestrel/interfaces/IKrDestroyable.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

class KrFrame;
class KrPrerotatedAnimation;
class KrSprite;

/// A sprite's animations: named frame animations, at most one playing at a time, and the
/// prerotated animation of a sprite with baked rotations.
///
/// Every change of the shown frame index goes through `set_frameIndex`, which sets the sprite's
/// `frame` and calls `callback`. Nothing here raises errors: names and frames that are not found
/// are skipped.
class KrAnimationController : public IKrDestroyable {
public:
    using FrameList = KrAnimation::FrameList;
    /// (animation name or none, the animation's frame number, the frame index being left).
    using Callback = std::function<void(std::optional<std::string_view>, std::int32_t, std::int32_t)>;

    /// Characters `frameSortFunction` skips at the start and end of a frame name; set by
    /// `byPrefixHelper` just before it sorts.
    static std::int32_t prefixLength;
    static std::int32_t postfixLength;

    KrAnimationController() = default;
    /// Detaches the animations it still names, which the game may hold on to.
    ~KrAnimationController() override;
    KrAnimationController(const KrAnimationController&) = delete;
    KrAnimationController& operator=(const KrAnimationController&) = delete;
    void construct(KrSprite* Sprite);
    /// Called by a sprite as it is freed: a controller that names it stops naming it, so a
    /// controller the game still holds reads no freed sprite.
    void forgetSprite(const KrSprite* Sprite);
    /// This controller through its sprite's reference, when the sprite holds it; null for one
    /// the game made and keeps itself. Held by a call whose callback may free the sprite.
    std::shared_ptr<KrAnimationController> heldThroughSprite() const;

    /// The sprite frame index shown; -1 at first. Write through `set_frameIndex`.
    std::int32_t frameIndex = -1;
    Callback callback;
    /// The owner; it outlives its controller. Null after `destroy`.
    KrSprite* _sprite = nullptr;
    std::shared_ptr<KrAnimation> _curAnim;
    std::map<std::string, std::shared_ptr<KrAnimation>> _animations;
    std::shared_ptr<KrPrerotatedAnimation> _prerotated;

    /// Advances the current animation, or, with none, turns the prerotated one to the sprite's
    /// angle.
    virtual void update();
    virtual KrAnimationController* copyFrom(KrAnimationController* Controller);
    /// Replaces every animation by a prerotated one for the given controller's sprite (this
    /// controller's when null).
    virtual void createPrerotated(KrAnimationController* Controller = nullptr);
    virtual void destroyAnimations();
    void destroy() override;
    virtual void clearPrerotated();
    virtual void clearAnimations();
    virtual std::shared_ptr<KrAnimation> get(const std::string& Name) const;
    /// Drops from `Frames` itself every index the sprite does not have (from the end); stores an
    /// animation when any index is left, replacing one of the same name.
    virtual void add(const std::string& Name, const std::shared_ptr<FrameList>& Frames,
                     std::int32_t FrameRate = 30, bool Looped = true);
    /// As `add`, for a list of the caller's that need not be kept.
    void add(const std::string& Name, FrameList Frames, std::int32_t FrameRate = 30, bool Looped = true);
    virtual void append(const std::string& Name, const FrameList& Frames);
    virtual void addByNames(const std::string& Name, const std::vector<std::string>& FrameNames,
                            std::int32_t FrameRate = 30, bool Looped = true);
    virtual void appendByNames(const std::string& Name, const std::vector<std::string>& FrameNames);
    virtual void addByStringIndices(const std::string& Name, const std::string& Prefix,
                                    const std::vector<std::string>& Indices, const std::string& Postfix,
                                    std::int32_t FrameRate = 30, bool Looped = true);
    virtual void appendByStringIndices(const std::string& Name, const std::string& Prefix,
                                       const std::vector<std::string>& Indices, const std::string& Postfix);
    virtual void addByIndices(const std::string& Name, const std::string& Prefix,
                              const std::vector<std::int32_t>& Indices, const std::string& Postfix,
                              std::int32_t FrameRate = 30, bool Looped = true);
    virtual void appendByIndices(const std::string& Name, const std::string& Prefix,
                                 const std::vector<std::int32_t>& Indices, const std::string& Postfix);
    /// The index of the frame named Prefix, Index, Postfix; -1 when there is none.
    virtual std::int32_t findSpriteFrame(const std::string& Prefix, std::int32_t Index,
                                         const std::string& Postfix);
    /// Frames ordered by the number in their names (run2 before run10), not by text.
    virtual void addByPrefix(const std::string& Name, const std::string& Prefix, std::int32_t FrameRate = 30,
                             bool Looped = true);
    virtual void appendByPrefix(const std::string& Name, const std::string& Prefix);
    /// No name stops the current animation; an unknown name does nothing.
    virtual void play(const std::optional<std::string>& AnimName = std::nullopt, bool Force = false,
                      std::int32_t Frame = 0);
    virtual void pause();
    virtual void resume();
    virtual std::shared_ptr<KrAnimation> getByName(const std::string& Name) const;
    virtual void randomFrame();
    /// The callback may destroy or free the sprite, load another graphic, replace the animations
    /// or itself: its closure and the current animation stay alive until it returns.
    virtual void fireCallback();
    virtual void byNamesHelper(FrameList& AddTo, const std::vector<std::string>& FrameNames);
    virtual void byStringIndicesHelper(FrameList& AddTo, const std::string& Prefix,
                                       const std::vector<std::string>& Indices, const std::string& Postfix);
    virtual void byIndicesHelper(FrameList& AddTo, const std::string& Prefix,
                                 const std::vector<std::int32_t>& Indices, const std::string& Postfix);
    /// Sorts `AnimFrames` in place, then appends their indices.
    virtual void byPrefixHelper(FrameList& AddTo, std::vector<std::shared_ptr<KrFrame>>& AnimFrames,
                                const std::string& Prefix);
    virtual void findByPrefix(std::vector<std::shared_ptr<KrFrame>>& AnimFrames, const std::string& Prefix);
    /// Wraps the index by the sprite's frame count (a negative index stays negative), stores it
    /// and shows that frame, then runs the callback; returns the wrapped index. A frame that the
    /// callback shows in turn stands, and the callback may free this controller.
    virtual std::int32_t set_frameIndex(std::int32_t Value);
    virtual std::optional<std::string> get_frameName() const;
    virtual std::string set_frameName(const std::string& Value);
    virtual std::optional<std::string> get_name() const;
    virtual std::optional<std::string> set_name(const std::optional<std::string>& Value);
    /// The current animation while it can still advance; none otherwise.
    virtual std::shared_ptr<KrAnimation> get_curAnim() const;
    virtual std::shared_ptr<KrAnimation> set_curAnim(const std::shared_ptr<KrAnimation>& Value);
    virtual bool get_paused() const;
    virtual bool set_paused(bool Value);
    virtual bool get_finished() const;
    virtual bool set_finished(bool Value);
    virtual std::int32_t get_frames() const;
    /// The frame's position in the sprite's frame list; -1 when it is not there.
    virtual std::int32_t getFrameIndex(const std::shared_ptr<KrFrame>& Frame) const;

    /// -1, 0 or 1: orders frames by the number between `prefixLength` and `postfixLength`.
    static std::int32_t frameSortFunction(const std::shared_ptr<KrFrame>& A,
                                          const std::shared_ptr<KrFrame>& B);

private:
    // Runs `callback` for a change away from the index Left. Nothing of this controller is read
    // once the callback has returned.
    void runCallback(std::int32_t Left);
    bool hasAtlasData() const;
    // The shared steps of the name-based adders: only with atlas data, and an empty list adds nothing.
    template <class Fill>
    void addFromAtlas(const std::string& Name, std::int32_t FrameRate, bool Looped, Fill fill);
    template <class Fill>
    void appendFromAtlas(const std::string& Name, Fill fill);
    void byPrefixInto(FrameList& AddTo, const std::string& Prefix);
    std::shared_ptr<KrAnimation> addAnimation(const std::string& Name, std::shared_ptr<FrameList> Frames,
                                              std::int32_t FrameRate, bool Looped);
};

} // namespace kestrel
