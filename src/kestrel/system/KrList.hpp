#pragma once

#include "kestrel/interfaces/IKrDestroyable.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace kestrel {

class KrObject;

/// One node of the singly linked object lists that the quad tree keeps per node.
///
/// Nodes come from a pool of their own, a stack linked through `next`, so that once the pool
/// holds enough of them a query makes none. The pool owns every node it ever made; a node is
/// handed out as a raw pointer and goes back with `destroy`, which takes the rest of its list
/// back with it.
///
/// `object` is not owned: the query that fills the list keeps the objects alive while it runs.
class KrList : public IKrDestroyable {
public:
    /// The number of nodes waiting in the pool.
    static std::int32_t _NUM_CACHED_KR_LIST;
    /// The top of the pool.
    static KrList* _cachedListsHead;

    /// A node from the pool (in use, with no `next`), or a new one when the pool is empty. The
    /// `object` of a pooled node is already null.
    static KrList* recycle();
    /// Empties the pool. The nodes stay allocated: a statics reset must not free a node that a
    /// running query still holds.
    static void clearCache();

    KrList() = default;
    ~KrList() override = default;
    KrList(const KrList&) = delete;
    KrList& operator=(const KrList&) = delete;

    KrObject* object = nullptr;
    KrList* next = nullptr;
    /// True while the node is in use.
    bool exists = true;

    /// Returns this node and every node after it to the pool; a node already there is left alone.
    void destroy() override;

private:
    static std::vector<std::unique_ptr<KrList>> _storage;
};

} // namespace kestrel
