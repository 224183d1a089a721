#pragma once

#include "kestrel/interfaces/IKrDestroyable.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrel {

class KrAnimationController;

/// What the animation controller needs of any animation: a name, the sprite frame index it shows,
/// and a way to hand that index to the controller.
class KrBaseAnimation : public IKrDestroyable {
public:
    KrBaseAnimation() = default;
    ~KrBaseAnimation() override = default;
    void construct(KrAnimationController* Parent, std::string Name);

    /// The owning controller; null after `destroy`. The controller outlives its animations.
    KrAnimationController* parent = nullptr;
    /// Empty after `destroy`.
    std::string name;
    /// The sprite frame index shown at present. Write through `set_curIndex`.
    std::int32_t curIndex = 0;

    /// Shows the index on the sprite, but only while this animation is the current one.
    virtual std::int32_t set_curIndex(std::int32_t Value);
    void destroy() override;
    virtual void update();
    /// A copy for another controller; none here.
    virtual std::shared_ptr<KrBaseAnimation> clone(KrAnimationController* Parent);
};

} // namespace kestrel
