#pragma once

#include <memory>

namespace kestrel {

class KrBasic;
class KrGroupMembers;

/// How groups lie inside one another. A group that held itself, directly or through its
/// members, would send every walk over groups (update, draw, kill, the quad tree's overlap)
/// round for ever, so a group asks here before a group or sprite group joins it.
class KrGroupNesting {
public:
    KrGroupNesting() = delete;

    /// Whether `Group` is the group `Member` stands for (itself, or a sprite group's inner
    /// group) or lies among that group's members at any depth. False for an object that stands
    /// for no group. Each group is walked once, so a diamond costs no more than its groups and a
    /// cycle that is somehow already there ends the walk instead of running it for ever.
    static bool reaches(const std::shared_ptr<KrBasic>& Member, const KrGroupMembers* Group);
};

} // namespace kestrel
