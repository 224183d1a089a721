#pragma once

#include <functional>
#include <memory>

namespace kestrel {

class KrSound;

/// One event of a button: a function to call and a sound to play when it fires.
class KrButtonEvent {
public:
    KrButtonEvent() = default;
    virtual ~KrButtonEvent() = default;
    void construct(std::function<void()> Callback = nullptr, std::shared_ptr<KrSound> sound = nullptr);

    std::function<void()> callback;
    std::shared_ptr<KrSound> sound;

    /// Drops the function and destroys the sound.
    virtual void destroy();
    /// Calls the function, then plays the sound from its beginning.
    virtual void fire();
};

} // namespace kestrel
