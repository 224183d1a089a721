/*
 * Registers the plain-sprite group's class under its dotted name, and builds a group at a position
 * with a member limit.
 */
#include "kestrel/group/KrSpriteGroup.hpp"

#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(KrSpriteGroup, "kestrel.group.KrSpriteGroup")

void KrSpriteGroup::construct(double X, double Y, std::int32_t MaxSize) {
    KrTypedSpriteGroup<KrSprite>::construct(X, Y);
    // Runs after the base construct. The new group has no members yet, so setting the limit here
    // cuts or destroys nothing.
    set_maxSize(MaxSize);
}

} // namespace kestrel
