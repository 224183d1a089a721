#pragma once

#include "kestrel/KrBasic.hpp"
#include "kestrel/group/KrTypedGroup.hpp"

#include <cstdint>
#include <functional>
#include <memory>

namespace kestrel {

class KrCamera;

/// The group of `KrBasic` used throughout the engine, with the helpers the overlap tests share.
class KrGroup : public KrTypedGroup<KrBasic> {
    KIT_CLASS(KrGroup, KrTypedGroup<KrBasic>)

public:
    /// One overlap test of a member: (member, X, Y, InScreenSpace, Camera).
    using OverlapCallback = std::function<bool(const std::shared_ptr<KrBasic>&, double, double, bool,
                                               const std::shared_ptr<KrCamera>&)>;

    KrGroup() = default;
    ~KrGroup() override = default;

    void construct(std::int32_t MaxSize = 0) { KrTypedGroup<KrBasic>::construct(MaxSize); }

    /// The group a group or sprite group stands for in overlap tests: a group itself, a sprite
    /// group's inner group (its "group" field), null for every other kind or a sprite group
    /// without an inner group.
    static std::shared_ptr<KrGroupMembers> resolveGroup(const std::shared_ptr<KrBasic>& ObjectOrGroup);

    /// Passes the members, in slot order, to Callback until one answers true. Members are not
    /// filtered by their flags. The walk covers the slots the group had when it began, fewer
    /// when members are spliced out meanwhile.
    ///
    /// A member may be a tile map whose tile callbacks are game code, which may let go of the
    /// object that asks (Asking, whose test Callback runs) or of the caller's camera: both are
    /// held for the walk.
    static bool overlaps(const OverlapCallback& Callback, const std::shared_ptr<KrGroupMembers>& Group,
                         double X, double Y, bool InScreenSpace, const std::shared_ptr<KrCamera>& Camera,
                         const kit::Object* Asking = nullptr);
};

} // namespace kestrel
