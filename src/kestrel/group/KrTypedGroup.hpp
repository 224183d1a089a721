#pragma once

#include "kestrel/KrBasic.hpp"
#include "kestrel/group/KrGroupMembers.hpp"
#include "kestrel/group/KrGroupNesting.hpp"
#include "kestrel/group/KrMemberIndex.hpp"
#include "kestrel/group/KrTypedGroupIterator.hpp"
#include "kestrel/system/KrCollisionType.hpp"
#include "kestrel/util/KrFlagScope.hpp"
#include "kestrel/util/KrRandom.hpp"
#include "kestrel/util/KrSort.hpp"
#include "kit/Class.hpp"
#include "kit/Error.hpp"
#include "kit/Value.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace kestrel {

/// An ordered list of members that is itself a `KrBasic`: updating, drawing, killing or
/// destroying the group does the same to its members, in slot order.
///
/// Slots may be empty: removing without splicing leaves a hole that the next `add` fills, so
/// members keep their indices and the list does not reallocate. With a `maxSize` the group is a
/// ring: once full, `recycle` hands out its members again, oldest first.
///
/// Every walk goes from slot 0 while the slot is below `length`, reading `length` again after
/// each call, so members added by a callback are visited in the same walk.
///
/// The slots are changed through the group's operations only: the group keeps an index of its
/// members and a count of its holes beside them, so that `add` takes constant time.
///
/// A group never holds itself, directly or through its members (sprite groups through their
/// inner group): `add`, `replace` and `recycle` raise `kit::Error` for a group that would, and
/// change nothing.
///
/// Every public call that runs game code (members' hooks, visitors, setters, comparisons, a
/// recycled member's constructor) holds the group for the call, and runs its own copy of the
/// callback and of the names and values it was given: the game code may let go of the last
/// reference to the group (a wave restarted by putting a new group in the field that held the
/// old one), and the walk reads the group again after each call. A walk over a group destroyed
/// meanwhile finds no members and ends.
template <class T>
class KrTypedGroup : public KrBasic, public KrGroupMembers {
    KIT_CLASS(KrTypedGroup, KrBasic)

public:
    using Member = std::shared_ptr<T>;
    using MemberList = std::vector<Member>;
    using Iterator = KrTypedGroupIterator<T>;
    using Callback = std::function<void(const Member&)>;
    using Filter = std::function<bool(const Member&)>;

    /// Checks the invariants when a change to the group starts and when it ends, in the checking
    /// build only.
    struct ChangeCheck {
        const KrTypedGroup& group;
        explicit ChangeCheck(const KrTypedGroup& checked) : group(checked) {
#ifdef KR_CHECKING
            group.checkInvariants();
#endif
        }
        ~ChangeCheck() {
#ifdef KR_CHECKING
            group.checkInvariants();
#endif
        }
        ChangeCheck(const ChangeCheck&) = delete;
        ChangeCheck& operator=(const ChangeCheck&) = delete;
    };
    /// A comparison taking the order and two members (either may be an empty slot).
    using Comparison = std::function<std::int32_t(std::int32_t, const Member&, const Member&)>;

    /// Makes `maxSize` settable and `length` readable by name.
    static void registerReflection(kit::Class& type) {
        type.property("maxSize", &KrTypedGroup::get_maxSize, &KrTypedGroup::set_maxSize);
        type.addProperty("length", [](const kit::Object& self) {
            return kit::Value(static_cast<const KrTypedGroup&>(self).length);
        });
    }

    KrTypedGroup() = default;
    ~KrTypedGroup() override = default;

    void construct(std::int32_t MaxSize = 0) {
        set_maxSize(MaxSize);
        collisionType = KrCollisionType::GROUP;
    }

    /// The slots; null once the group is destroyed.
    std::shared_ptr<MemberList> members = std::make_shared<MemberList>();
    /// 0: unlimited.
    std::int32_t maxSize = 0;
    /// The number of slots, empty ones included.
    std::int32_t length = 0;
    /// Where a full ring hands out its next member.
    std::int32_t _marker = 0;

    /// Aborts with a message when the group is inconsistent: the length is not the number of
    /// slots, the group is past its limit, or the ring's marker is outside it. Run after every
    /// change in the checking build, so corruption shows where it happens.
    void checkInvariants() const {
        if (!members) {
            return;
        }
        const char* broken = nullptr;
        if (length != static_cast<std::int32_t>(members->size())) {
            broken = "the length is not the number of slots";
        } else if (maxSize > 0 && length > maxSize) {
            broken = "the group holds more members than its limit";
        } else if (_marker < 0 || (maxSize > 0 && _marker >= maxSize)) {
            broken = "the ring's marker is outside the group";
        }
        if (broken != nullptr) {
            std::fprintf(stderr, "KrTypedGroup invariant broken: %s (length %d, slots %zu, maxSize %d)\n",
                         broken, length, members->size(), maxSize);
            std::abort();
        }
    }

    // ----- life cycle -----------------------------------------------------------------------

    /// Marks the group gone, then destroys every member and drops the list.
    void destroy() override {
        const auto keep = heldForCall();
        KrBasic::destroy();
        std::shared_ptr<MemberList> list = std::move(members);
        members = nullptr;
        _index.clear();
        _holes = 0;
        if (!list) {
            return;
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(length) && i < list->size(); ++i) {
            Member member = (*list)[i];
            if (member) {
                member->destroy();
            }
        }
    }

    /// Kills the existing members, then the group itself.
    void kill() override {
        const auto keep = heldForCall();
        for (std::int32_t i = 0; i < length; ++i) {
            Member member = slot(i);
            if (member && member->exists) {
                member->kill();
            }
        }
        KrBasic::kill();
    }

    /// Revives the group itself, not its members.
    void revive() override {
        // A subclass's flag setters are game code.
        const auto keep = heldForCall();
        KrBasic::revive();
    }

    void update() override {
        const auto keep = heldForCall();
        for (std::int32_t i = 0; i < length; ++i) {
            Member member = slot(i);
            if (member && member->exists && member->active) {
                member->update();
            }
        }
    }

    void draw() override {
        const auto keep = heldForCall();
        for (std::int32_t i = 0; i < length; ++i) {
            Member member = slot(i);
            if (member && member->exists && member->visible) {
                member->draw();
            }
        }
    }

    // ----- membership -----------------------------------------------------------------------

    /// Puts the object in the first empty slot, else at the end. Answers the object when it is
    /// (or already was) a member, and null for a null object or a full group. Raises
    /// `kit::Error` for a group that holds this one.
    virtual Member add(const Member& Element) {
        [[maybe_unused]] ChangeCheck check(*this);
        if (!Element || !members) {
            return nullptr;
        }
        if (contains(Element)) {
            return Element;
        }
        refuseNesting(Element);
        // Only a group with holes is searched for one.
        std::int32_t index = _holes > 0 ? getFirstNull() : -1;
        if (index != -1) {
            (*members)[static_cast<std::size_t>(index)] = Element;
            --_holes;
            _index.add(Element.get());
            return Element;
        }
        _holes = 0;
        if (maxSize > 0 && length >= maxSize) {
            return nullptr;
        }
        refuseResizeWhileSorting();
        members->push_back(Element);
        _index.add(Element.get());
        length = static_cast<std::int32_t>(members->size());
        return Element;
    }

    /// A member to reuse, or a new one made from ObjectClass.
    ///
    /// Unlimited: the first member that does not exist (see `getFirstAvailable`), revived when
    /// asked. Limited and full: the slot at the ring's marker, whatever its class and state.
    /// Otherwise a new object of ObjectClass is created without arguments and added; none
    /// without a class. A new member is not revived: it is alive from construction.
    virtual Member recycle(const kit::Class* ObjectClass = nullptr,
                           const kit::ValueList& ConstructorArgs = {}, bool Force = false,
                           bool Revive = true) {
        // Held first: the check at the end reads the group after the new member's constructor.
        const auto keep = heldForCall();
        [[maybe_unused]] ChangeCheck check(*this);
        if (!members) {
            return nullptr;
        }
        if (maxSize < 1) {
            Member available = getFirstAvailable(ObjectClass, Force);
            if (available) {
                if (Revive) {
                    available->revive();
                }
                return available;
            }
        } else if (length >= maxSize) {
            const std::int32_t index = _marker;
            Member reused = slot(index);
            // A slot emptied by a removal without splice gets a new member, so the ring keeps
            // its size and order; one that cannot join leaves the ring where it was.
            Member created;
            if (!reused && ObjectClass != nullptr) {
                created = createMember(*ObjectClass, ConstructorArgs);
                refuseNesting(created);
            }
            if (++_marker >= maxSize) {
                _marker = 0;
            }
            if (reused) {
                if (Revive) {
                    reused->revive();
                }
                return reused;
            }
            if (!created) {
                return nullptr;
            }
            // The new member's constructor is game code: a group it destroyed, cleared or
            // filled has no empty slot at the marker any more, and the member joins as `add`
            // would have it.
            if (!members || index >= static_cast<std::int32_t>(members->size()) ||
                (*members)[static_cast<std::size_t>(index)]) {
                return add(created);
            }
            (*members)[static_cast<std::size_t>(index)] = created;
            _holes = _holes > 0 ? _holes - 1 : 0;
            _index.add(created.get());
            return created;
        }
        if (ObjectClass == nullptr) {
            return nullptr;
        }
        return add(createMember(*ObjectClass, ConstructorArgs));
    }

    /// Takes the object out: its slot becomes empty, or with Splice the later members move down.
    /// Answers the object, or null when it is not a member. The object is left alive.
    virtual Member remove(const Member& Element, bool Splice = false) {
        [[maybe_unused]] ChangeCheck check(*this);
        if (!members || !contains(Element)) {
            return nullptr;
        }
        std::int32_t index = indexOf(Element);
        if (index < 0) {
            return nullptr;
        }
        if (Splice) {
            refuseResizeWhileSorting();
            members->erase(members->begin() + index);
            length = static_cast<std::int32_t>(members->size());
        } else {
            (*members)[static_cast<std::size_t>(index)] = nullptr;
            ++_holes;
        }
        _index.remove(Element.get());
        return Element;
    }

    /// Puts NewObject in OldObject's slot; null when OldObject is not a member. Raises
    /// `kit::Error` for a NewObject that holds this group.
    virtual Member replace(const Member& OldObject, const Member& NewObject) {
        [[maybe_unused]] ChangeCheck check(*this);
        if (!members || !contains(OldObject)) {
            return nullptr;
        }
        std::int32_t index = indexOf(OldObject);
        if (index < 0) {
            return nullptr;
        }
        if (NewObject) {
            refuseNesting(NewObject);
        }
        (*members)[static_cast<std::size_t>(index)] = NewObject;
        _index.remove(OldObject.get());
        if (NewObject) {
            _index.add(NewObject.get());
        } else {
            ++_holes;
        }
        return NewObject;
    }

    /// Sorts the slots in place by Function(Order, a, b), a first when it is negative. Stable
    /// (members that compare equal keep their order, so a per-frame sort by y does not make
    /// them flicker), allocation-free, and safe with a comparison that contradicts itself.
    ///
    /// The comparison may destroy the group; the sort then ends on the list it started with.
    /// It may not change the number of slots (add at the end, remove with Splice, `clear`,
    /// shrink `maxSize`), which the sort moves members within: that raises `kit::Error`.
    virtual void sort(const Comparison& Function, std::int32_t Order = KrSort::ASCENDING) {
        const auto keep = heldForCall();
        [[maybe_unused]] ChangeCheck check(*this);
        if (!members || !Function) {
            return;
        }
        // Held: destroying the group lets go of the list being sorted.
        const std::shared_ptr<MemberList> list = members;
        const Comparison compare = Function;
        // A comparison that sorts the group again gives the outer sort its flag back.
        const KrFlagScope sorting(_sorting);
        KrSort::sortList(
            *list, [&compare, Order](const Member& a, const Member& b) { return compare(Order, a, b); });
    }

    // ----- by name --------------------------------------------------------------------------

    /// Writes the field of every member by name, through its setter; member groups pass it on
    /// to their own members when Recurse is set.
    void setAll(const std::string& VariableName, const kit::Value& Value, bool Recurse = true) override {
        const auto keep = heldForCall();
        // Copies: a setter may free what the caller's references name.
        const std::string name = VariableName;
        const kit::Value value = Value;
        for (std::int32_t i = 0; i < length; ++i) {
            Member member = slot(i);
            if (!member) {
                continue;
            }
            if (Recurse && member->collisionType == KrCollisionType::GROUP) {
                asGroup(*member).setAll(name, value, Recurse);
            } else {
                kit::setProperty(*member, name, value);
            }
        }
    }

    /// Calls the method of every member by name with Args; member groups pass it on when
    /// Recurse is set.
    void callAll(const std::string& FunctionName, const kit::ValueList& Args = {},
                 bool Recurse = true) override {
        const auto keep = heldForCall();
        // Copies: a method may free what the caller's references name.
        const std::string name = FunctionName;
        const kit::ValueList args = Args;
        for (std::int32_t i = 0; i < length; ++i) {
            Member member = slot(i);
            if (!member) {
                continue;
            }
            if (Recurse && member->collisionType == KrCollisionType::GROUP) {
                asGroup(*member).callAll(name, args, Recurse);
            } else {
                kit::callMethod(*member, name, args);
            }
        }
    }

    // ----- search and counts ----------------------------------------------------------------

    /// The first member that does not exist and is an instance of ObjectClass (when given);
    /// with Force the member's class must be ObjectClass itself, not a subclass.
    virtual Member getFirstAvailable(const kit::Class* ObjectClass = nullptr, bool Force = false) {
        for (std::int32_t i = 0; i < length; ++i) {
            Member member = slot(i);
            if (!member || member->exists) {
                continue;
            }
            if (ObjectClass != nullptr) {
                if (!member->isInstanceOf(*ObjectClass)) {
                    continue;
                }
                if (Force && member->getClass().name() != ObjectClass->name()) {
                    continue;
                }
            }
            return member;
        }
        return nullptr;
    }

    /// The index of the first empty slot, or -1.
    virtual std::int32_t getFirstNull() {
        for (std::int32_t i = 0; i < length; ++i) {
            if (!slot(i)) {
                return i;
            }
        }
        return -1;
    }

    virtual Member getFirstExisting() {
        return findFirst([](const Member& member) { return member->exists; });
    }

    virtual Member getFirstAlive() {
        return findFirst([](const Member& member) { return member->exists && member->alive; });
    }

    /// Only `alive` counts: a killed member whose `exists` was set again is still dead.
    virtual Member getFirstDead() {
        return findFirst([](const Member& member) { return !member->alive; });
    }

    /// Members that exist and are alive; -1 when the group holds no member at all.
    virtual std::int32_t countLiving() {
        return count([](const Member& member) { return member->exists && member->alive; });
    }

    /// Members that are not alive; -1 when the group holds no member at all.
    virtual std::int32_t countDead() {
        return count([](const Member& member) { return !member->alive; });
    }

    /// A member drawn from the slots Start to End, both included (End 0 or less: to the last
    /// slot); null when an empty slot is drawn.
    virtual Member getRandom(std::int32_t Start = 0, std::int32_t End = 0) {
        if (!members) {
            return nullptr;
        }
        if (Start < 0) {
            Start = 0;
        }
        if (End <= 0) {
            End = length;
        }
        return KrRandom::getObject(*members, Start, End);
    }

    /// Empties the list; the former members are neither killed nor destroyed.
    virtual void clear() {
        [[maybe_unused]] ChangeCheck check(*this);
        refuseResizeWhileSorting();
        length = 0;
        if (members) {
            members->clear();
        }
        _index.clear();
        _holes = 0;
    }

    // ----- visiting -------------------------------------------------------------------------

    virtual Iterator iterator(Filter FilterFunction = nullptr) {
        return Iterator(members, std::move(FilterFunction));
    }

    virtual void forEach(const Callback& Function) {
        visit(Function, [](const Member&) { return true; });
    }

    virtual void forEachAlive(const Callback& Function) {
        visit(Function, [](const Member& member) { return member->exists && member->alive; });
    }

    virtual void forEachDead(const Callback& Function) {
        visit(Function, [](const Member& member) { return !member->alive; });
    }

    virtual void forEachExists(const Callback& Function) {
        visit(Function, [](const Member& member) { return member->exists; });
    }

    virtual void forEachOfType(const kit::Class& ObjectClass, const Callback& Function) {
        visit(Function, [&ObjectClass](const Member& member) { return member->isInstanceOf(ObjectClass); });
    }

    /// Sets the limit (its absolute value). Shrinking below the current length cuts the list at
    /// the limit, then destroys the members cut off, each once, in slot order. They have left
    /// the group before their `destroy` runs: one that takes itself out of the group finds it
    /// gone already, and debris one adds joins the group as `add` would have it.
    virtual std::int32_t set_maxSize(std::int32_t Size) {
        const auto keep = heldForCall();
        [[maybe_unused]] ChangeCheck check(*this);
        // The most negative size has no positive counterpart; it means the largest limit.
        const std::int32_t limit = Size >= 0 ? Size : (Size == INT32_MIN ? INT32_MAX : -Size);
        const bool shrinks = limit != 0 && members && limit < length;
        if (shrinks) {
            refuseResizeWhileSorting();
        }
        maxSize = limit;
        if (_marker >= maxSize) {
            _marker = 0;
        }
        if (!shrinks) {
            return maxSize;
        }
        // The group is at its new limit before any game code runs.
        const auto cutFrom = members->begin() + limit;
        MemberList cut(std::make_move_iterator(cutFrom), std::make_move_iterator(members->end()));
        members->erase(cutFrom, members->end());
        length = limit;
        for (const Member& member : cut) {
            if (member) {
                _index.remove(member.get());
            } else if (_holes > 0) {
                --_holes;
            }
        }
        for (const Member& member : cut) {
            if (member) {
                member->destroy();
            }
        }
        return maxSize;
    }

    std::int32_t get_maxSize() const {
        return maxSize;
    }

    /// Whether the object fills a slot, in constant time.
    bool contains(const Member& Element) const {
        return members && _index.count(Element.get()) > 0;
    }

    // ----- the untyped view -----------------------------------------------------------------

    std::int32_t get_length() const override {
        return length;
    }

    std::shared_ptr<KrBasic> memberAt(std::int32_t index) const override {
        return slot(index);
    }

    /// The member in slot `index`, or null for an empty slot, an index outside the list or a
    /// destroyed group.
    Member slot(std::int32_t index) const {
        if (!members || index < 0 || static_cast<std::size_t>(index) >= members->size()) {
            return nullptr;
        }
        return (*members)[static_cast<std::size_t>(index)];
    }

protected:
    std::int32_t indexOf(const Member& Element) const {
        if (!members || !Element) {
            return -1;
        }
        for (std::size_t i = 0; i < members->size(); ++i) {
            if ((*members)[i] == Element) {
                return static_cast<std::int32_t>(i);
            }
        }
        return -1;
    }

private:
    /// The members by identity, for `contains`.
    KrMemberIndex _index;
    /// At least the number of empty slots: with none, `add` appends without a search.
    std::int32_t _holes = 0;
    /// True while `sort` runs, which moves members within the list's present slots.
    bool _sorting = false;

    /// This group, held by a call that runs game code and reads the group afterwards. Null for a
    /// group that no `shared_ptr` owns.
    std::shared_ptr<const kit::Object> heldForCall() const {
        return weak_from_this().lock();
    }

    void refuseResizeWhileSorting() const {
        if (_sorting) {
            throw kit::Error(
                "KrGroup: a sort's comparison cannot add slots to, splice out of, clear or shrink "
                "the group it sorts; change the group after the sort");
        }
    }

    template <class Predicate>
    Member findFirst(Predicate predicate) const {
        for (std::int32_t i = 0; i < length; ++i) {
            Member member = slot(i);
            if (member && predicate(member)) {
                return member;
            }
        }
        return nullptr;
    }

    template <class Predicate>
    std::int32_t count(Predicate predicate) const {
        std::int32_t counted = 0;
        bool anyMember = false;
        for (std::int32_t i = 0; i < length; ++i) {
            Member member = slot(i);
            if (!member) {
                continue;
            }
            anyMember = true;
            if (predicate(member)) {
                ++counted;
            }
        }
        return anyMember ? counted : -1;
    }

    template <class Predicate>
    void visit(const Callback& Function, Predicate predicate) {
        const auto keep = heldForCall();
        const Callback visitor = Function;
        for (std::int32_t i = 0; i < length; ++i) {
            Member member = slot(i);
            if (member && predicate(member)) {
                visitor(member);
            }
        }
    }

    // Only a group or sprite group entering is walked: a plain object costs one comparison.
    void refuseNesting(const Member& Element) const {
        const std::int32_t kind = Element->collisionType;
        if ((kind == KrCollisionType::GROUP || kind == KrCollisionType::SPRITEGROUP) &&
            KrGroupNesting::reaches(Element, this)) {
            throw kit::Error("KrGroup: a group cannot hold itself, directly or through its members");
        }
    }

    static KrGroupMembers& asGroup(KrBasic& member) {
        auto* group = dynamic_cast<KrGroupMembers*>(&member);
        if (group == nullptr) {
            throw kit::Error("Invalid Cast");
        }
        return *group;
    }

    Member createMember(const kit::Class& type, const kit::ValueList& ConstructorArgs) const {
        // The class registry creates objects without arguments only; passing arguments that
        // would be silently dropped would build a different object than the caller asked for.
        if (!ConstructorArgs.empty()) {
            throw kit::Error("Cannot recycle " + type.name() +
                             " with constructor arguments: classes are created "
                             "without arguments");
        }
        Member created = std::dynamic_pointer_cast<T>(type.create());
        if (!created) {
            throw kit::Error("Invalid Cast: " + type.name() + " cannot be a member of this group");
        }
        return created;
    }
};

template <class T>
kit::Class& KrTypedGroup<T>::staticClass() {
    static kit::Class descriptor("kestrel.group.KrTypedGroup", &KrBasic::staticClass());
    return descriptor;
}

} // namespace kestrel
