#pragma once

namespace kestrel {

/// An object that knows its pool and can hand itself back to it.
class IKrPooled {
public:
    virtual ~IKrPooled() = default;

    /// Returns the object to its pool; the caller must not use it afterwards.
    virtual void put() = 0;
};

} // namespace kestrel
