#include "kestrel/group/KrGroupNesting.hpp"

#include "kestrel/KrBasic.hpp"
#include "kestrel/group/KrGroup.hpp"
#include "kestrel/group/KrGroupMembers.hpp"
#include "kestrel/group/KrMemberIndex.hpp"
#include "kestrel/system/KrCollisionType.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrel {

bool KrGroupNesting::reaches(const std::shared_ptr<KrBasic>& Member, const KrGroupMembers* Group) {
    std::shared_ptr<KrGroupMembers> start = KrGroup::resolveGroup(Member);
    if (!start || Group == nullptr) {
        return false;
    }
    // Breadth first over the groups found so far; held, since a sprite group's inner group is
    // read through a getter that may hand out a reference of its own.
    std::vector<std::shared_ptr<KrGroupMembers>> found{start};
    KrMemberIndex seen;
    seen.add(start.get());
    for (std::size_t next = 0; next < found.size(); ++next) {
        const std::shared_ptr<KrGroupMembers> group = found[next];
        if (group.get() == Group) {
            return true;
        }
        const std::int32_t length = group->get_length();
        for (std::int32_t i = 0; i < length; ++i) {
            const std::shared_ptr<KrBasic> member = group->memberAt(i);
            if (!member || (member->collisionType != KrCollisionType::GROUP &&
                            member->collisionType != KrCollisionType::SPRITEGROUP)) {
                continue;
            }
            std::shared_ptr<KrGroupMembers> inner = KrGroup::resolveGroup(member);
            if (inner && seen.count(inner.get()) == 0) {
                seen.add(inner.get());
                found.push_back(std::move(inner));
            }
        }
    }
    return false;
}

} // namespace kestrel
