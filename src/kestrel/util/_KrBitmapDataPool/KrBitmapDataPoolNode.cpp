/*
 * Builds and tears down the nodes of a doubly linked list in which each node owns the node after
 * it.
 */
#include "kestrel/util/_KrBitmapDataPool/KrBitmapDataPoolNode.hpp"

#include "kit/BitmapData.hpp"

#include <utility>

namespace kestrel {

KrBitmapDataPoolNode::KrBitmapDataPoolNode(std::shared_ptr<kit::BitmapData> Bmd, KrBitmapDataPoolNode* Prev,
                                           std::unique_ptr<KrBitmapDataPoolNode> Next)
    : bmd(std::move(Bmd)), prev(Prev), next(std::move(Next)) {}

KrBitmapDataPoolNode::~KrBitmapDataPoolNode() {
    // Each node's next is moved out before that node dies, so every destructor meets an empty
    // next, and freeing n nodes is a loop rather than n nested calls.
    std::unique_ptr<KrBitmapDataPoolNode> rest = std::move(next);
    while (rest) {
        rest = std::move(rest->next);
    }
}

} // namespace kestrel
