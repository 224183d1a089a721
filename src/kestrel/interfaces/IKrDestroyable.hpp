#pragma once

namespace kestrel {

/// Anything that can be told to let go of what it holds. `destroy` drops the object's references
/// and marks it dead; it never frees the object and may be called more than once.
class IKrDestroyable {
public:
    virtual ~IKrDestroyable() = default;

    virtual void destroy() = 0;
};

} // namespace kestrel
