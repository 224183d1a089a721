#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kestrel {

/// Walks a group's slots once, skipping empty slots and members the filter rejects.
///
/// It walks the group's own list, not a copy. Members added after the iterator was made are
/// not visited; members spliced out shorten the walk instead of leaving it reading past the end.
template <class T>
class KrTypedGroupIterator {
public:
    using Member = std::shared_ptr<T>;
    using MemberList = std::vector<Member>;
    using Filter = std::function<bool(const Member&)>;

    explicit KrTypedGroupIterator(std::shared_ptr<MemberList> GroupMembers, Filter FilterFunction = nullptr)
        : _groupMembers(std::move(GroupMembers)), _filter(std::move(FilterFunction)),
          _length(_groupMembers ? static_cast<std::int32_t>(_groupMembers->size()) : 0) {}
    virtual ~KrTypedGroupIterator() = default;

    /// The next member that passes, or null when there is none.
    virtual Member next() {
        if (!hasNext()) {
            return nullptr;
        }
        return (*_groupMembers)[static_cast<std::size_t>(_cursor++)];
    }

    /// Moves past empty slots and rejected members to the next one that passes; asking again
    /// without `next` stays there.
    virtual bool hasNext() {
        while (_cursor < end()) {
            const Member& member = (*_groupMembers)[static_cast<std::size_t>(_cursor)];
            if (member && (!_filter || _filter(member))) {
                return true;
            }
            ++_cursor;
        }
        return false;
    }

    std::shared_ptr<MemberList> _groupMembers;
    Filter _filter;
    std::int32_t _cursor = 0;
    std::int32_t _length = 0;

private:
    // The length at creation, but never past the list as it is now: a member spliced out
    // during the walk must not leave the cursor reading beyond the end.
    std::int32_t end() const {
        if (!_groupMembers) {
            return 0;
        }
        auto now = static_cast<std::int32_t>(_groupMembers->size());
        return now < _length ? now : _length;
    }
};

} // namespace kestrel
