#include "kestrel/system/KrList.hpp"

namespace kestrel {

std::int32_t KrList::_NUM_CACHED_KR_LIST = 0;
KrList* KrList::_cachedListsHead = nullptr;
std::vector<std::unique_ptr<KrList>> KrList::_storage;

KrList* KrList::recycle() {
    if (_cachedListsHead == nullptr) {
        _storage.push_back(std::make_unique<KrList>());
        return _storage.back().get();
    }
    KrList* node = _cachedListsHead;
    _cachedListsHead = node->next;
    --_NUM_CACHED_KR_LIST;
    node->exists = true;
    node->next = nullptr;
    return node;
}

void KrList::clearCache() {
    while (_cachedListsHead != nullptr) {
        KrList* node = _cachedListsHead;
        _cachedListsHead = node->next;
        node->object = nullptr;
        node->next = nullptr;
    }
    _NUM_CACHED_KR_LIST = 0;
}

void KrList::destroy() {
    if (!exists) {
        return;
    }
    // Walked, not recursed: a list holds one node per object, and a long one must not run the
    // stack out. The run of nodes in use goes onto the pool in its own order, head on top, so
    // the next list taken from the pool reuses the nodes in the order they were linked.
    std::int32_t count = 0;
    KrList* last = this;
    for (KrList* node = this; node != nullptr && node->exists; node = node->next) {
        node->object = nullptr;
        node->exists = false;
        last = node;
        ++count;
    }
    last->next = _cachedListsHead;
    _cachedListsHead = this;
    _NUM_CACHED_KR_LIST += count;
}

} // namespace kestrel
