#pragma once

namespace kestrel {

/// An input device held by the input front end and polled once per update step.
class IKrInput {
public:
    virtual ~IKrInput() = default;

    /// Every state back to released.
    virtual void reset() = 0;
    /// Promotes the one-step "just" states; once per update step.
    virtual void update() = 0;
    virtual void onFocus() = 0;
    virtual void onFocusLost() = 0;
    virtual void destroy() = 0;
};

} // namespace kestrel
