#pragma once

#include <memory>

namespace kit {
class BitmapData;
}

namespace kestrel {

/// One entry of `KrBitmapDataPool`'s list: the node owns the nodes after it through `next`.
class KrBitmapDataPoolNode {
public:
    std::shared_ptr<kit::BitmapData> bmd;
    /// The node nearer the head, or null at the head.
    KrBitmapDataPoolNode* prev = nullptr;
    /// The node nearer the tail, or null at the tail.
    std::unique_ptr<KrBitmapDataPoolNode> next;

    KrBitmapDataPoolNode(std::shared_ptr<kit::BitmapData> Bmd, KrBitmapDataPoolNode* Prev,
                         std::unique_ptr<KrBitmapDataPoolNode> Next);
    /// Unlinks the rest of the list one node at a time: a long list must not recurse.
    ~KrBitmapDataPoolNode();
};

} // namespace kestrel
