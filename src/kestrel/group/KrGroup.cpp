/*
 * Holds the overlap helpers shared by groups. resolveGroup turns a group or sprite group into the
 * member view that overlap tests read. overlaps then runs a per-member test across that view until
 * one test answers true. A group that shrinks during the walk ends it early.
 */
#include "kestrel/group/KrGroup.hpp"

#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(KrGroup, "kestrel.group.KrGroup")

std::shared_ptr<KrGroupMembers> KrGroup::resolveGroup(const std::shared_ptr<KrBasic>& ObjectOrGroup) {
    if (!ObjectOrGroup) {
        return nullptr;
    }
    if (ObjectOrGroup->collisionType == KrCollisionType::GROUP) {
        return std::dynamic_pointer_cast<KrGroupMembers>(ObjectOrGroup);
    }
    if (ObjectOrGroup->collisionType == KrCollisionType::SPRITEGROUP) {
        // Sprite groups are generic over their member type, so their inner group is reached by
        // name rather than through one C++ type.
        if (ObjectOrGroup->getClass().findProperty("group") == nullptr) {
            return nullptr;
        }
        kit::Value inner = kit::getProperty(*ObjectOrGroup, "group");
        return inner.isObject() ? std::dynamic_pointer_cast<KrGroupMembers>(inner.asObject()) : nullptr;
    }
    return nullptr;
}

bool KrGroup::overlaps(const OverlapCallback& Callback, const std::shared_ptr<KrGroupMembers>& Group,
                       double X, double Y, bool InScreenSpace, const std::shared_ptr<KrCamera>& Camera,
                       const kit::Object* Asking) {
    if (!Group || !Callback) {
        return false;
    }
    // Keeps the asking object alive through the walk; an object not owned by a shared_ptr locks to
    // null and is simply not held.
    const std::shared_ptr<const kit::Object> held =
        Asking != nullptr ? Asking->weak_from_this().lock() : nullptr;
    const std::shared_ptr<KrCamera> camera = Camera;
    // Read once so that members added during the walk are not visited.
    std::int32_t length = Group->get_length();
    for (std::int32_t i = 0; i < length && i < Group->get_length(); ++i) {
        std::shared_ptr<KrBasic> member = Group->memberAt(i);
        if (member && Callback(member, X, Y, InScreenSpace, camera)) {
            return true;
        }
    }
    return false;
}

} // namespace kestrel
