#pragma once

#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/group/KrTypedGroup.hpp"
#include "kestrel/system/KrCollisionType.hpp"
#include "kestrel/util/KrCallbackPoint.hpp"
#include "kestrel/util/KrDestroyUtil.hpp"
#include "kestrel/util/KrFlagScope.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrSort.hpp"
#include "kit/BlendMode.hpp"
#include "kit/Class.hpp"
#include "kit/Value.hpp"

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kestrel {

/// A sprite that holds other sprites and moves and changes them as one.
///
/// The group has no graphic of its own: drawing and the members' per-step update go to the
/// inner `group`. Changes of the group's own values are carried to its existing members as
/// they happen: position and angle as differences, alpha as a factor, everything else
/// (facing, flips, colour, blend, flags, cameras, and the offset, origin, scale and scroll
/// factor points) as values. Values a member had before it joined are kept until the group's
/// next change of them.
///
/// In overlap and collision tests the engine stands the inner group in for the sprite group
/// (collision kind `SPRITEGROUP`); it finds it through the readable property "group", so every
/// member type in use must have its class registered with `registerReflection`.
///
/// Built with `kestrel::make<KrTypedSpriteGroup<T>>(X, Y, MaxSize)`.
template <class T>
class KrTypedSpriteGroup : public KrSprite {
    static_assert(std::derived_from<T, KrSprite>, "the members of a sprite group are sprites");
    KIT_CLASS(KrTypedSpriteGroup, KrSprite)

public:
    using Member = std::shared_ptr<T>;
    using Group = KrTypedGroup<T>;
    using MemberList = typename Group::MemberList;
    /// One of the group's transforms, carrying a value of type V to one member.
    template <class V>
    using Transform = void (KrTypedSpriteGroup::*)(const Member&, V);
    using CameraListRef = const std::shared_ptr<KrCameraList>&;

    /// Makes "group" (the inner group, which overlap tests stand in for this one) and "length"
    /// readable and "maxSize" settable by name.
    static void registerReflection(kit::Class& type) {
        type.addProperty("group", [](const kit::Object& self) {
            return kit::Value(static_cast<const KrTypedSpriteGroup&>(self).group);
        });
        type.addProperty("length", [](const kit::Object& self) {
            return kit::Value(static_cast<const KrTypedSpriteGroup&>(self).get_length());
        });
        type.property("maxSize", &KrTypedSpriteGroup::get_maxSize, &KrTypedSpriteGroup::set_maxSize);
    }

    KrTypedSpriteGroup() = default;
    /// A point whose change let go of the group outlives it to the end of that change: its
    /// callbacks, which call the group, end here.
    ~KrTypedSpriteGroup() override {
        KrDestroyUtil::destroy(_offsetPoint);
        KrDestroyUtil::destroy(_originPoint);
        KrDestroyUtil::destroy(_scalePoint);
        KrDestroyUtil::destroy(_scrollFactorPoint);
    }

    /// MaxSize 0 means unlimited; a negative size counts as its absolute value.
    void construct(double X = 0, double Y = 0, std::int32_t MaxSize = 0) {
        _skipTransformChildren = false;
        KrSprite::construct(X, Y);
        group = make<Group>(MaxSize);
        _sprites = group->members;
    }

    /// The members; null once the sprite group is destroyed.
    std::shared_ptr<Group> group;
    /// Set only while `setPosition` stores the group's own position, whose members it has
    /// already moved.
    bool _skipTransformChildren = false;
    /// The inner group's member list itself, not a copy; null once destroyed.
    std::shared_ptr<MemberList> _sprites;

    // ----- life cycle -----------------------------------------------------------------------

    /// Destroys the four callback points and the inner group with its members, then the
    /// sprite. Calling it again is harmless.
    void destroy() override {
        const auto keep = heldForCall();
        offset = nullptr;
        origin = nullptr;
        scale = nullptr;
        scrollFactor = nullptr;
        _offsetPoint = KrDestroyUtil::destroy(_offsetPoint);
        _originPoint = KrDestroyUtil::destroy(_originPoint);
        _scalePoint = KrDestroyUtil::destroy(_scalePoint);
        _scrollFactorPoint = KrDestroyUtil::destroy(_scrollFactorPoint);
        group = KrDestroyUtil::destroy(group);
        _sprites = nullptr;
        _hiddenMembers.clear();
        KrSprite::destroy();
    }

    /// Not alive, then not existing, both carried to the members; then the inner group.
    void kill() override {
        const auto keep = heldForCall();
        KrBasic::kill();
        if (group) {
            group->kill();
        }
    }

    /// Alive, then existing; then the inner group. The members that the group's `exists`
    /// turned off (as `kill` does) no longer exist, so no transform reaches them: they are
    /// revived here one by one, which brings back exactly what the group took.
    void revive() override {
        const auto keep = heldForCall();
        KrBasic::revive();
        if (group) {
            group->revive();
        }
        reviveHiddenMembers();
    }

    /// The members' own update, then the group's motion, which carries them along.
    ///
    /// The calls passed on to the inner group that run game code (the members' own functions, a
    /// visitor, a comparison) need no hold here: the game code may destroy this sprite group,
    /// which lets go of the inner group, but every such call of a group holds the group itself.
    void update() override {
        const auto keep = heldForCall();
        if (group) {
            group->update();
        }
        if (moves) {
            updateMotion();
        }
    }

    /// Only the members are drawn; the group has no picture.
    void draw() override {
        if (group) {
            group->draw();
        }
    }

    bool set_visible(bool Value) override {
        const auto keep = heldForCarry();
        if (exists && Value != visible) {
            transformChildren(&KrTypedSpriteGroup::visibleTransform, Value);
        }
        return KrBasic::set_visible(Value);
    }

    bool set_active(bool Value) override {
        const auto keep = heldForCarry();
        if (exists && Value != active) {
            transformChildren(&KrTypedSpriteGroup::activeTransform, Value);
        }
        return KrBasic::set_active(Value);
    }

    /// Carried to the existing members whether or not the group exists; the members it turns
    /// off are remembered for `revive`.
    bool set_exists(bool Value) override {
        const auto keep = heldForCarry();
        if (Value != exists) {
            if (!Value) {
                rememberHiddenMembers();
            }
            transformChildren(&KrTypedSpriteGroup::existsTransform, Value);
        }
        return KrBasic::set_exists(Value);
    }

    bool set_alive(bool Value) override {
        const auto keep = heldForCarry();
        if (exists && Value != alive) {
            transformChildren(&KrTypedSpriteGroup::aliveTransform, Value);
        }
        return KrBasic::set_alive(Value);
    }

    /// Replaces the sprite's and the object's: a sprite group has no animation, no previous
    /// position and no drawing helpers, and its offset, origin, scale and scroll factor are
    /// callback points that copy themselves to the members.
    void initVars() override {
        collisionType = KrCollisionType::SPRITEGROUP;
        offset = makeCallbackPoint<&KrTypedSpriteGroup::offsetCallback>(_offsetPoint);
        origin = makeCallbackPoint<&KrTypedSpriteGroup::originCallback>(_originPoint);
        scale = makeCallbackPoint<&KrTypedSpriteGroup::scaleCallback>(_scalePoint);
        scrollFactor = makeCallbackPoint<&KrTypedSpriteGroup::scrollFactorCallback>(_scrollFactorPoint);
        scale->set(1, 1);
        scrollFactor->set(1, 1);
        renewPoint(velocity, _ownVelocity, 0, 0);
        renewPoint(acceleration, _ownAcceleration, 0, 0);
        renewPoint(drag, _ownDrag, 0, 0);
        renewPoint(maxVelocity, _ownMaxVelocity, 10000, 10000);
        // The object's own screen-space tests write into this scratch point.
        renewPoint(_point, _ownPoint, 0, 0);
    }

    /// Whether an existing, visible member overlaps the point.
    bool overlapsPoint(KrPoint* Point, bool InScreenSpace = false,
                       const std::shared_ptr<KrCamera>& Camera = nullptr) override {
        return anyShownMemberAt(Point, [InScreenSpace, &Camera](const Member& member, KrPoint* probe) {
            return member->overlapsPoint(probe, InScreenSpace, Camera);
        });
    }

    /// Revives the group and moves it to (X, Y); then resets every member there, so all of
    /// them stand on the group's position.
    void reset(double X, double Y) override {
        const auto keep = heldForCall();
        revive();
        setPosition(X, Y);
        std::shared_ptr<MemberList> list = _sprites;
        for (std::size_t i = 0; list && i < list->size(); ++i) {
            Member member = (*list)[i];
            if (member) {
                member->reset(X, Y);
            }
        }
    }

    /// Whether an existing, visible member is on the camera's screen.
    bool isOnScreen(const std::shared_ptr<KrCamera>& Camera = nullptr) override {
        std::shared_ptr<MemberList> list = _sprites;
        for (std::size_t i = 0; list && i < list->size(); ++i) {
            Member member = (*list)[i];
            if (member && member->exists && member->visible && member->isOnScreen(Camera)) {
                return true;
            }
        }
        return false;
    }

    /// Moves every existing member by the change, x before y, even while the group itself
    /// does not exist; then stores the group's own position.
    void setPosition(double X = 0, double Y = 0) override {
        static constexpr std::array<Transform<double>, 2> shifts{&KrTypedSpriteGroup::xTransform,
                                                                 &KrTypedSpriteGroup::yTransform};
        const std::array<double, 2> deltas{X - x, Y - y};
        const auto keep = heldForCall();
        multiTransformChildren(shifts, deltas);
        // The setters may be a game's own and raise an error: the skip ends with this call
        // whichever way it leaves.
        const KrFlagScope skipping(_skipTransformChildren);
        set_x(X);
        set_y(Y);
    }

    double set_x(double Value) override {
        const auto keep = heldForCarry();
        if (exists && !_skipTransformChildren && Value != x) {
            transformChildren(&KrTypedSpriteGroup::xTransform, Value - x);
        }
        x = Value;
        return Value;
    }

    double set_y(double Value) override {
        const auto keep = heldForCarry();
        if (exists && !_skipTransformChildren && Value != y) {
            transformChildren(&KrTypedSpriteGroup::yTransform, Value - y);
        }
        y = Value;
        return Value;
    }

    /// The size follows the members; nothing is stored.
    double set_width(double Value) override { return Value; }
    double set_height(double Value) override { return Value; }

    /// The extent of every present member, existing or not, from the leftmost left edge to the
    /// rightmost right edge; 0 without members.
    double get_width() const override { return extent(&KrObject::x, &KrObject::get_width); }
    double get_height() const override { return extent(&KrObject::y, &KrObject::get_height); }

    bool set_solid(bool Solid) override {
        const auto keep = heldForCarry();
        if (exists && Solid != get_solid()) {
            transformChildren(&KrTypedSpriteGroup::solidTransform, Solid);
        }
        return KrObject::set_solid(Solid);
    }

    /// Turns each member by the change about its own origin; their positions do not turn.
    double set_angle(double Value) override {
        const auto keep = heldForCarry();
        if (exists && Value != angle) {
            transformChildren(&KrTypedSpriteGroup::angleTransform, Value - angle);
        }
        angle = Value;
        return Value;
    }

    bool set_moves(bool Value) override {
        const auto keep = heldForCarry();
        if (exists && Value != moves) {
            transformChildren(&KrTypedSpriteGroup::movesTransform, Value);
        }
        moves = Value;
        return Value;
    }

    bool set_immovable(bool Value) override {
        const auto keep = heldForCarry();
        if (exists && Value != immovable) {
            transformChildren(&KrTypedSpriteGroup::immovableTransform, Value);
        }
        immovable = Value;
        return Value;
    }

    /// Given to the existing members whenever the list differs (by identity) from the one the
    /// group reads now, whether or not the group exists.
    std::shared_ptr<KrCameraList> set_cameras(const std::shared_ptr<KrCameraList>& Value) override {
        if (Value == get_cameras()) {
            return KrObject::set_cameras(Value);
        }
        // The members' setters may change whatever Value refers to: the group stores the list
        // it carried.
        const auto keep = heldForCarry();
        const std::shared_ptr<KrCameraList> cameras = Value;
        transformChildren(&KrTypedSpriteGroup::camerasTransform, cameras);
        return KrObject::set_cameras(cameras);
    }

    bool set_pixelPerfectRender(bool Value) override {
        const auto keep = heldForCarry();
        if (exists && Value != pixelPerfectRender) {
            transformChildren(&KrTypedSpriteGroup::pixelPerfectTransform, Value);
        }
        return KrObject::set_pixelPerfectRender(Value);
    }

    /// Copies of the members (each its own `clone`) in NewSprite when it is a sprite group of
    /// this member type, else in a new one; the group's own position, alpha and flags are not
    /// copied.
    std::shared_ptr<KrSprite> clone(const std::shared_ptr<KrSprite>& NewSprite = nullptr) override {
        std::shared_ptr<KrTypedSpriteGroup> target = std::dynamic_pointer_cast<KrTypedSpriteGroup>(NewSprite);
        if (!target) {
            target = make<KrTypedSpriteGroup>(0.0, 0.0, get_maxSize());
        }
        target->set_maxSize(get_maxSize());
        std::shared_ptr<MemberList> list = _sprites;
        for (std::size_t i = 0; list && i < list->size(); ++i) {
            Member member = (*list)[i];
            if (member) {
                target->add(std::dynamic_pointer_cast<T>(member->clone()));
            }
        }
        return target;
    }

    // A sprite group never has a graphic: the loaders and the frame and pixel helpers do
    // nothing.

    std::shared_ptr<KrSprite> loadGraphicFromSprite(const std::shared_ptr<KrSprite>&) override {
        return self();
    }
    std::shared_ptr<KrSprite> loadGraphic(const KrGraphic&, bool = false, std::int32_t = 0, std::int32_t = 0,
                                          bool = false, const std::optional<std::string>& = {}) override {
        return self();
    }
    std::shared_ptr<KrSprite> loadRotatedGraphic(const KrGraphic&, std::int32_t = 16, std::int32_t = -1,
                                                 bool = false, bool = false,
                                                 const std::optional<std::string>& = {}) override {
        return self();
    }
    std::shared_ptr<KrSprite> loadGraphicFromTexture(const std::shared_ptr<CachedGraphics>&, bool = false,
                                                     const std::optional<std::string>& = {}) override {
        return self();
    }
    std::shared_ptr<KrSprite> loadGraphicFromTexture(const std::shared_ptr<TexturePackerData>&, bool = false,
                                                     const std::optional<std::string>& = {}) override {
        return self();
    }
    std::shared_ptr<KrSprite> loadRotatedGraphicFromTexture(const std::shared_ptr<TexturePackerData>&,
                                                            const std::string&, std::int32_t = 16,
                                                            bool = false, bool = false) override {
        return self();
    }
    std::shared_ptr<KrSprite> makeGraphic(std::int32_t, std::int32_t, std::uint32_t = 0xFFFFFFFF,
                                          bool = false, const std::optional<std::string>& = {}) override {
        return self();
    }
    void resetHelpers() override {}
    void stamp(const std::shared_ptr<KrSprite>&, std::int32_t = 0, std::int32_t = 0) override {}

    /// Replaces the colour in every present member's graphic, existing or not; with
    /// FetchPositions, the members' replaced positions one list after another.
    std::vector<KrPoint*> replaceColor(std::uint32_t Color, std::uint32_t NewColor,
                                       bool FetchPositions = false) override {
        std::vector<KrPoint*> positions;
        std::shared_ptr<MemberList> list = _sprites;
        for (std::size_t i = 0; list && i < list->size(); ++i) {
            Member member = (*list)[i];
            if (!member) {
                continue;
            }
            std::vector<KrPoint*> replaced = member->replaceColor(Color, NewColor, FetchPositions);
            if (FetchPositions) {
                positions.insert(positions.end(), replaced.begin(), replaced.end());
            }
        }
        return positions;
    }

    void updateColorTransform() override {}

    /// Whether the point lies on a pixel of an existing, visible member.
    bool pixelsOverlapPoint(KrPoint* Point, std::int32_t Mask = 0xFF,
                            const std::shared_ptr<KrCamera>& Camera = nullptr) override {
        return anyShownMemberAt(Point, [Mask, &Camera](const Member& member, KrPoint* probe) {
            return member->pixelsOverlapPoint(probe, Mask, Camera);
        });
    }

    void calcFrame(bool = false) override {}
    void updateFrameData() override {}
    std::shared_ptr<kit::BitmapData> get_pixels() const override { return nullptr; }
    std::shared_ptr<kit::BitmapData> set_pixels(const std::shared_ptr<kit::BitmapData>& Pixels) override {
        return Pixels;
    }
    std::shared_ptr<KrFrame> set_frame(const std::shared_ptr<KrFrame>& Value) override { return Value; }

    // The group's own colour values are stored as given: with no graphic there is no colour
    // transform, mirroring or blend flag to keep up to date.

    std::int32_t set_facing(std::int32_t Direction) override {
        const auto keep = heldForCarry();
        if (exists && Direction != facing) {
            transformChildren(&KrTypedSpriteGroup::facingTransform, Direction);
        }
        facing = Direction;
        return Direction;
    }

    /// Clamped to 0..1; the members' alphas are scaled by new / old. From 0 the factor is 0:
    /// the members of a group faded out stay at alpha 0 when it fades back in.
    double set_alpha(double Value) override {
        const auto keep = heldForCarry();
        Value = std::clamp(Value, 0.0, 1.0);
        if (exists && Value != alpha) {
            transformChildren(&KrTypedSpriteGroup::alphaTransform, alpha > 0 ? Value / alpha : 0.0);
        }
        alpha = Value;
        return Value;
    }

    std::uint32_t set_color(std::uint32_t Value) override {
        const auto keep = heldForCarry();
        if (exists && Value != color) {
            // Colours travel as the integer the facing uses too; the bits are kept.
            transformChildren(&KrTypedSpriteGroup::gColorTransform, static_cast<std::int32_t>(Value));
        }
        color = Value;
        return Value;
    }

    std::optional<kit::BlendMode> set_blend(std::optional<kit::BlendMode> Value) override {
        const auto keep = heldForCarry();
        if (exists && Value != blend) {
            transformChildren(&KrTypedSpriteGroup::blendTransform, Value);
        }
        blend = Value;
        return Value;
    }

    bool set_flipX(bool Value) override {
        const auto keep = heldForCarry();
        if (exists && Value != flipX) {
            transformChildren(&KrTypedSpriteGroup::flipXTransform, Value);
        }
        flipX = Value;
        return Value;
    }

    bool set_flipY(bool Value) override {
        const auto keep = heldForCarry();
        if (exists && Value != flipY) {
            transformChildren(&KrTypedSpriteGroup::flipYTransform, Value);
        }
        flipY = Value;
        return Value;
    }

    // ----- carrying values to the members ---------------------------------------------------

    /// Calls Function (member, Value) for every present, existing member in list order; alive,
    /// active and visible play no part. Nothing once destroyed.
    virtual void transformChildren(Transform<std::optional<kit::BlendMode>> Function,
                                   std::optional<kit::BlendMode> Value) {
        carry(Function, Value);
    }
    virtual void transformChildren(Transform<std::int32_t> Function, std::int32_t Value) {
        carry(Function, Value);
    }
    virtual void transformChildren(Transform<double> Function, double Value) { carry(Function, Value); }
    virtual void transformChildren(Transform<bool> Function, bool Value) { carry(Function, Value); }
    virtual void transformChildren(Transform<CameraListRef> Function, CameraListRef Value) {
        // Every member gets the list it was called with, whatever the members' setters change.
        const std::shared_ptr<KrCameraList> cameras = Value;
        carry<CameraListRef>(Function, cameras);
    }

    /// Every function i with value i, all for one member before the next. Nothing when there
    /// are fewer values than functions.
    virtual void multiTransformChildren(std::span<const Transform<double>> Functions,
                                        std::span<const double> Values) {
        if (!group || Values.size() < Functions.size()) {
            return;
        }
        const auto keep = heldForCarry();
        std::shared_ptr<MemberList> list = _sprites;
        for (std::size_t i = 0; list && i < list->size(); ++i) {
            Member member = (*list)[i];
            if (!member || !member->exists) {
                continue;
            }
            for (std::size_t f = 0; f < Functions.size(); ++f) {
                if (Functions[f] != nullptr) {
                    (this->*Functions[f])(member, Values[f]);
                }
            }
        }
    }

    virtual void transformChildren(Transform<KrPoint*> Function, KrPoint* Value) { carry(Function, Value); }

    // ----- membership -----------------------------------------------------------------------

    /// Adds the sprite to the inner group and, when it was actually added (not already a
    /// member, not turned away by a full group), makes it relative to the group: moved by the
    /// group's position, faded by its alpha, given its scroll factor and its own camera list.
    /// Angle, facing, flips, scale, colour, blend and flags reach it with their next change.
    virtual Member add(const Member& Sprite) {
        if (!Sprite || !group) {
            return nullptr;
        }
        // The sprite's setters may let go of this group or of whatever Sprite refers to.
        const auto keep = heldForCall();
        const Member sprite = Sprite;
        const bool wasMember = isMember(sprite);
        Member added = group->add(sprite);
        if (!added || wasMember) {
            return added;
        }
        sprite->set_x(sprite->x + x);
        sprite->set_y(sprite->y + y);
        sprite->set_alpha(sprite->alpha * alpha);
        copyPoint(sprite, &KrSprite::scrollFactor, scrollFactor);
        sprite->set_cameras(_cameras);
        return added;
    }

    /// The inner group's `recycle`; a sprite it creates joins without the adjustments of `add`.
    virtual Member recycle(const kit::Class* ObjectClass = nullptr,
                           const kit::ValueList& ConstructorArgs = {}, bool Force = false) {
        return group ? group->recycle(ObjectClass, ConstructorArgs, Force) : nullptr;
    }

    /// The sprite leaves with the position, alpha and other values it has.
    virtual Member remove(const Member& Sprite, bool Splice = false) {
        return group ? group->remove(Sprite, Splice) : nullptr;
    }

    /// NewObject enters unchanged, without the adjustments of `add`.
    virtual Member replace(const Member& OldObject, const Member& NewObject) {
        return group ? group->replace(OldObject, NewObject) : nullptr;
    }

    virtual void sort(const typename Group::Comparison& Function, std::int32_t Order = KrSort::ASCENDING) {
        if (group) {
            group->sort(Function, Order);
        }
    }

    virtual void setAll(const std::string& VariableName, const kit::Value& Value, bool Recurse = true) {
        if (group) {
            group->setAll(VariableName, Value, Recurse);
        }
    }

    virtual void callAll(const std::string& FunctionName, const kit::ValueList& Args = {},
                         bool Recurse = true) {
        if (group) {
            group->callAll(FunctionName, Args, Recurse);
        }
    }

    virtual Member getFirstAvailable(const kit::Class* ObjectClass = nullptr, bool Force = false) {
        return group ? group->getFirstAvailable(ObjectClass, Force) : nullptr;
    }
    virtual std::int32_t getFirstNull() { return group ? group->getFirstNull() : -1; }
    virtual Member getFirstExisting() { return group ? group->getFirstExisting() : nullptr; }
    virtual Member getFirstAlive() { return group ? group->getFirstAlive() : nullptr; }
    virtual Member getFirstDead() { return group ? group->getFirstDead() : nullptr; }
    virtual std::int32_t countLiving() { return group ? group->countLiving() : -1; }
    virtual std::int32_t countDead() { return group ? group->countDead() : -1; }
    virtual Member getRandom(std::int32_t StartIndex = 0, std::int32_t Length = 0) {
        return group ? group->getRandom(StartIndex, Length) : nullptr;
    }
    virtual void forEach(const typename Group::Callback& Function) {
        if (group) {
            group->forEach(Function);
        }
    }
    virtual void forEachAlive(const typename Group::Callback& Function) {
        if (group) {
            group->forEachAlive(Function);
        }
    }
    virtual void forEachDead(const typename Group::Callback& Function) {
        if (group) {
            group->forEachDead(Function);
        }
    }
    virtual void forEachExists(const typename Group::Callback& Function) {
        if (group) {
            group->forEachExists(Function);
        }
    }
    virtual void forEachOfType(const kit::Class& ObjectClass, const typename Group::Callback& Function) {
        if (group) {
            group->forEachOfType(ObjectClass, Function);
        }
    }
    /// Empties the member list; the former members are neither killed nor destroyed.
    virtual void clear() {
        if (group) {
            group->clear();
        }
    }
    virtual std::int32_t get_length() const { return group ? group->length : 0; }
    virtual std::int32_t get_maxSize() const { return group ? group->maxSize : 0; }
    /// Through the inner group's setter: shrinking destroys the members beyond the new size.
    virtual std::int32_t set_maxSize(std::int32_t Size) { return group ? group->set_maxSize(Size) : Size; }
    /// The inner group's member list; null once destroyed.
    virtual std::shared_ptr<MemberList> get_members() const { return group ? group->members : nullptr; }

    // ----- the transforms: each assigns through the member's own setter, so a member that is
    // itself a sprite group passes the change on -----------------------------------------------

    virtual void xTransform(const Member& Sprite, double X) { Sprite->set_x(Sprite->x + X); }
    virtual void yTransform(const Member& Sprite, double Y) { Sprite->set_y(Sprite->y + Y); }
    virtual void angleTransform(const Member& Sprite, double Angle) {
        Sprite->set_angle(Sprite->angle + Angle);
    }
    virtual void alphaTransform(const Member& Sprite, double Alpha) {
        Sprite->set_alpha(Sprite->alpha * Alpha);
    }
    virtual void facingTransform(const Member& Sprite, std::int32_t Facing) { Sprite->set_facing(Facing); }
    virtual void flipXTransform(const Member& Sprite, bool FlipX) { Sprite->set_flipX(FlipX); }
    virtual void flipYTransform(const Member& Sprite, bool FlipY) { Sprite->set_flipY(FlipY); }
    virtual void movesTransform(const Member& Sprite, bool Moves) { Sprite->set_moves(Moves); }
    virtual void pixelPerfectTransform(const Member& Sprite, bool PixelPerfect) {
        Sprite->set_pixelPerfectRender(PixelPerfect);
    }
    virtual void gColorTransform(const Member& Sprite, std::int32_t Color) {
        Sprite->set_color(static_cast<std::uint32_t>(Color));
    }
    virtual void blendTransform(const Member& Sprite, std::optional<kit::BlendMode> Blend) {
        Sprite->set_blend(Blend);
    }
    virtual void immovableTransform(const Member& Sprite, bool Immovable) {
        Sprite->set_immovable(Immovable);
    }
    virtual void visibleTransform(const Member& Sprite, bool Visible) { Sprite->set_visible(Visible); }
    virtual void activeTransform(const Member& Sprite, bool Active) { Sprite->set_active(Active); }
    virtual void solidTransform(const Member& Sprite, bool Solid) { Sprite->set_solid(Solid); }
    virtual void aliveTransform(const Member& Sprite, bool Alive) { Sprite->set_alive(Alive); }
    virtual void existsTransform(const Member& Sprite, bool Exists) { Sprite->set_exists(Exists); }
    virtual void camerasTransform(const Member& Sprite, CameraListRef Cameras) {
        Sprite->set_cameras(Cameras);
    }
    virtual void offsetTransform(const Member& Sprite, KrPoint* Offset) {
        copyPoint(Sprite, &KrSprite::offset, Offset);
    }
    virtual void originTransform(const Member& Sprite, KrPoint* Origin) {
        copyPoint(Sprite, &KrSprite::origin, Origin);
    }
    virtual void scaleTransform(const Member& Sprite, KrPoint* Scale) {
        copyPoint(Sprite, &KrSprite::scale, Scale);
    }
    virtual void scrollFactorTransform(const Member& Sprite, KrPoint* ScrollFactor) {
        copyPoint(Sprite, &KrSprite::scrollFactor, ScrollFactor);
    }

    virtual void offsetCallback(KrPoint* Offset) {
        transformChildren(&KrTypedSpriteGroup::offsetTransform, Offset);
    }
    virtual void originCallback(KrPoint* Origin) {
        transformChildren(&KrTypedSpriteGroup::originTransform, Origin);
    }
    virtual void scaleCallback(KrPoint* Scale) {
        transformChildren(&KrTypedSpriteGroup::scaleTransform, Scale);
    }
    virtual void scrollFactorCallback(KrPoint* ScrollFactor) {
        transformChildren(&KrTypedSpriteGroup::scrollFactorTransform, ScrollFactor);
    }

private:
    using PointCallback = void (KrTypedSpriteGroup::*)(KrPoint*);

    // The owners of the four callback points that `offset`, `origin`, `scale` and
    // `scrollFactor` point to.
    std::shared_ptr<KrCallbackPoint> _offsetPoint;
    std::shared_ptr<KrCallbackPoint> _originPoint;
    std::shared_ptr<KrCallbackPoint> _scalePoint;
    std::shared_ptr<KrCallbackPoint> _scrollFactorPoint;
    // Members that the group's `exists` turned off, for `revive` to bring back.
    std::vector<std::weak_ptr<T>> _hiddenMembers;

    template <class V>
    void carry(Transform<V> Function, V Value) {
        if (!group || Function == nullptr) {
            return;
        }
        // Held locally: a member's setter may destroy this group during the walk, or let go of
        // it.
        const auto keep = heldForCarry();
        std::shared_ptr<MemberList> list = _sprites;
        for (std::size_t i = 0; list && i < list->size(); ++i) {
            Member member = (*list)[i];
            if (member && member->exists) {
                (this->*Function)(member, Value);
            }
        }
    }

    // The point holds itself while its change is carried (a member's setter that destroys the
    // group lets go of it, and the transforms still read it), and the carry holds the group.
    // The closure captures only `this`, so the point's copy of it for each call allocates nothing.
    template <PointCallback Callback>
    KrPoint* makeCallbackPoint(std::shared_ptr<KrCallbackPoint>& owner) {
        owner = make<KrCallbackPoint>([this](KrCallbackPoint* point) { (this->*Callback)(point); });
        return owner.get();
    }

    // Holds this group for a public call that runs game code: the members' setters, its own
    // setters when a game overrides them. Per call, never per member.
    std::shared_ptr<const kit::Object> heldForCall() const { return weak_from_this().lock(); }

    // Holds this group for a setter's call, when there are members to carry the value to: a
    // member's setter may let go of the last reference to the group before the setter stores
    // its own value. A group without members pays nothing.
    std::shared_ptr<const kit::Object> heldForCarry() const {
        return _sprites && !_sprites->empty() ? heldForCall() : nullptr;
    }

    // The member's point is read again for y: its x setter may be game code that destroys the
    // member, which lets go of the point.
    static void copyPoint(const Member& Sprite, KrPoint* KrSprite::*Field, const KrPoint* source) {
        if (source == nullptr) {
            return;
        }
        const double X = source->x;
        const double Y = source->y;
        if (KrPoint* target = (*Sprite).*Field) {
            target->set_x(X);
        }
        if (KrPoint* target = (*Sprite).*Field) {
            target->set_y(Y);
        }
    }

    bool isMember(const Member& Sprite) const {
        if (group && group->members == _sprites) {
            return group->contains(Sprite);
        }
        return _sprites && std::find(_sprites->begin(), _sprites->end(), Sprite) != _sprites->end();
    }

    // Edge ends over every present member: the least `Position` to the greatest
    // `Position` + `Size`.
    double extent(double KrObject::*Position, double (KrObject::*Size)() const) const {
        if (!group || group->length == 0 || !_sprites) {
            return 0;
        }
        bool any = false;
        double low = 0;
        double high = 0;
        // A member's size getter may be a game's own and change the group: the list is held and
        // walked by index.
        const std::shared_ptr<MemberList> sprites = _sprites;
        for (std::size_t i = 0; i < sprites->size(); ++i) {
            const Member member = (*sprites)[i];
            if (!member) {
                continue;
            }
            const double start = (*member).*Position;
            const double end = start + ((*member).*Size)();
            low = any ? std::min(low, start) : start;
            high = any ? std::max(high, end) : end;
            any = true;
        }
        return any ? high - low : 0;
    }

    // Asks the existing, visible members in order until one answers true. Each member's test
    // would put a weak point back to the pool, leaving the next member a released point: the
    // members share one ordinary copy, and the caller's weak point goes back once.
    template <class Query>
    bool anyShownMemberAt(KrPoint* Point, Query query) {
        if (Point == nullptr) {
            return false;
        }
        KrPoint* probe = Point->_weak ? KrPoint::get(Point->x, Point->y) : Point;
        bool hit = false;
        std::shared_ptr<MemberList> list = _sprites;
        for (std::size_t i = 0; list && i < list->size() && !hit; ++i) {
            Member member = (*list)[i];
            hit = member && member->exists && member->visible && query(member, probe);
        }
        if (probe != Point) {
            probe->put();
            Point->putWeak();
        }
        return hit;
    }

    // Each hiding starts a fresh list: a member hidden by an earlier hiding and since killed by
    // the game itself is not the group's to bring back.
    void rememberHiddenMembers() {
        _hiddenMembers.clear();
        if (!_sprites) {
            return;
        }
        for (const Member& member : *_sprites) {
            if (member && member->exists) {
                _hiddenMembers.push_back(member);
            }
        }
    }

    // Revives the hidden members that are still members and still do not exist; the list is
    // taken first, since a member's revive may hide others again. A member's revive that
    // raises an error leaves it and the members after it hidden, for the next revive.
    void reviveHiddenMembers() {
        std::vector<std::weak_ptr<T>> hidden;
        hidden.swap(_hiddenMembers);
        std::size_t next = 0;
        try {
            for (; next < hidden.size(); ++next) {
                Member member = hidden[next].lock();
                if (member && !member->exists && isMember(member)) {
                    member->revive();
                }
            }
        } catch (...) {
            _hiddenMembers.insert(_hiddenMembers.end(), hidden.begin() + static_cast<std::ptrdiff_t>(next),
                                  hidden.end());
            throw;
        }
        // Keep the storage for the next time the group is hidden.
        hidden.clear();
        if (_hiddenMembers.empty()) {
            _hiddenMembers.swap(hidden);
        }
    }
};

template <class T>
kit::Class& KrTypedSpriteGroup<T>::staticClass() {
    static kit::Class descriptor("kestrel.group.KrTypedSpriteGroup", &KrSprite::staticClass());
    return descriptor;
}

} // namespace kestrel
