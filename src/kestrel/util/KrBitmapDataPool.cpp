/*
 * Keeps up to maxLength spare bitmaps for reuse in a doubly linked list. The head owns each node
 * through the next pointers, while prev and _tail are plain links. put adds at the head and, when
 * the pool is full, disposes the tail, which is the bitmap that has waited longest. get scans from
 * the head, so the most recently returned bitmap that fits is reused first. unlink is the only
 * path that removes a node, and it keeps length, _tail and the links in step.
 */
#include "kestrel/util/KrBitmapDataPool.hpp"

#include "kestrel/util/_KrBitmapDataPool/KrBitmapDataPoolNode.hpp"
#include "kit/BitmapData.hpp"

#include <utility>

namespace kestrel {

std::int32_t KrBitmapDataPool::maxLength = 8;
std::int32_t KrBitmapDataPool::length = 0;
std::unique_ptr<KrBitmapDataPoolNode> KrBitmapDataPool::_head;
KrBitmapDataPoolNode* KrBitmapDataPool::_tail = nullptr;
kit::Rectangle KrBitmapDataPool::_rect;

void KrBitmapDataPool::staticInit() {
    clear();
    maxLength = 8;
    _rect = kit::Rectangle();
}

std::shared_ptr<kit::BitmapData> KrBitmapDataPool::unlink(KrBitmapDataPoolNode* node) {
    // The bitmap and the next link are moved out first because replacing the owner's pointer below
    // destroys the node.
    std::shared_ptr<kit::BitmapData> bmd = std::move(node->bmd);
    KrBitmapDataPoolNode* before = node->prev;
    std::unique_ptr<KrBitmapDataPoolNode> after = std::move(node->next);
    if (after) {
        after->prev = before;
    } else {
        _tail = before;
    }
    // Replacing the owner's pointer frees the node.
    std::unique_ptr<KrBitmapDataPoolNode>& owner = before != nullptr ? before->next : _head;
    owner = std::move(after);
    --length;
    return bmd;
}

std::shared_ptr<kit::BitmapData> KrBitmapDataPool::get(std::int32_t Width, std::int32_t Height,
                                                       bool Transparent,
                                                       std::optional<std::uint32_t> FillColor,
                                                       bool ExactSize) {
    for (KrBitmapDataPoolNode* node = _head.get(); node != nullptr; node = node->next.get()) {
        const kit::BitmapData& candidate = *node->bmd;
        // A larger bitmap also fits unless ExactSize is set. It comes back at its own size, and
        // only the requested top-left Width by Height area is filled. Example: a pooled 64x64
        // asked for as 32x32 returns 64x64 with only columns and rows 0..31 filled. Without
        // FillColor, the old pixels stay.
        if (candidate.transparent() == Transparent && candidate.width() >= Width &&
            candidate.height() >= Height &&
            (!ExactSize || (candidate.width() == Width && candidate.height() == Height))) {
            std::shared_ptr<kit::BitmapData> bmd = unlink(node);
            if (FillColor) {
                _rect.setTo(0, 0, Width, Height);
                bmd->fillRect(_rect, *FillColor);
            }
            return bmd;
        }
    }
    return std::make_shared<kit::BitmapData>(Width, Height, Transparent, FillColor.value_or(0xFFFFFFFF));
}

void KrBitmapDataPool::put(const std::shared_ptr<kit::BitmapData>& Bmd) {
    if (!Bmd) {
        return;
    }
    if (length >= maxLength && _tail != nullptr) {
        // Evicts the oldest entry to make room and disposes its bitmap.
        unlink(_tail)->dispose();
    }
    auto node = std::make_unique<KrBitmapDataPoolNode>(Bmd, nullptr, std::move(_head));
    if (node->next) {
        node->next->prev = node.get();
    } else {
        _tail = node.get();
    }
    _head = std::move(node);
    ++length;
}

void KrBitmapDataPool::clear() {
    for (KrBitmapDataPoolNode* node = _head.get(); node != nullptr; node = node->next.get()) {
        // Every pooled bitmap is disposed; bitmaps already taken out by get are not touched.
        node->bmd->dispose();
    }
    _head.reset();
    _tail = nullptr;
    length = 0;
}

std::int32_t KrBitmapDataPool::set_maxLength(std::int32_t Value) {
    // Lowering the limit disposes the oldest entries until length fits; a negative value empties
    // the pool.
    while (length > Value && _tail != nullptr) {
        unlink(_tail)->dispose();
    }
    maxLength = Value;
    return Value;
}

} // namespace kestrel
