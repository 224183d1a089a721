#pragma once

#include "kestrel/interfaces/IKrInput.hpp"
#include "kit/EventDispatcher.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace kit {
class JoystickEvent;
class Stage;
} // namespace kit

namespace kestrel {

class KrGamepad;

/// The gamepad device, `KrG::gamepads`. It turns the stage's joystick events into the state of
/// one `KrGamepad` per device id, made when an event first names the device; the game reads
/// `lastActive`, the gamepad made most recently.
///
/// Device ids are stored from 0 to `MAX_DEVICE_ID`; an event for a device outside that range
/// gets a gamepad of its own that is not kept.
class KrGamepadManager : public IKrInput {
public:
    static constexpr std::int32_t MAX_DEVICE_ID = 1023;

    KrGamepadManager() = default;
    ~KrGamepadManager() override;
    /// Starts listening to the stage's joystick events.
    void construct();

    /// The first gamepad ever made; set once.
    std::shared_ptr<KrGamepad> firstActive;
    /// The gamepad made most recently.
    std::shared_ptr<KrGamepad> lastActive;
    /// The dead zone new gamepads get (0: their own default). Read here; write through
    /// `set_globalDeadZone`.
    double globalDeadZone = 0;

    /// The gamepad of this device, made (and made `lastActive`) when new.
    virtual std::shared_ptr<KrGamepad> getByID(std::int32_t GamepadID);
    /// Appends the ids of the gamepads with input, in id order, to the list and returns it.
    virtual std::vector<std::int32_t> getActiveGamepadIDs(std::vector<std::int32_t> IDsArray = {}) const;
    virtual std::vector<std::shared_ptr<KrGamepad>>
    getActiveGamepads(std::vector<std::shared_ptr<KrGamepad>> GamepadArray = {}) const;
    /// The id of `getFirstActiveGamepad`, or -1.
    virtual std::int32_t getFirstActiveGamepadID() const;
    /// The gamepad with the lowest id that has input, or null.
    virtual std::shared_ptr<KrGamepad> getFirstActiveGamepad() const;
    virtual bool anyButton() const;
    virtual bool anyInput() const;
    virtual bool anyPressed(std::int32_t ButtonID) const;
    virtual bool anyJustPressed(std::int32_t ButtonID) const;
    virtual bool anyJustReleased(std::int32_t ButtonID) const;
    /// Destroys the gamepads and stops listening to the stage.
    void destroy() override;
    void reset() override;
    virtual void handleButtonDown(const kit::JoystickEvent& FlashEvent);
    virtual void handleButtonUp(const kit::JoystickEvent& FlashEvent);
    virtual void handleAxisMove(const kit::JoystickEvent& FlashEvent);
    virtual void handleBallMove(const kit::JoystickEvent& FlashEvent);
    virtual void handleHatMove(const kit::JoystickEvent& FlashEvent);
    void update() override;
    void onFocus() override;
    void onFocusLost() override;
    /// Every gamepad made so far, with input or not.
    virtual std::int32_t get_numActiveGamepads() const;
    std::int32_t numActiveGamepads() const { return get_numActiveGamepads(); }
    /// Stores the dead zone and gives it to every existing gamepad.
    virtual double set_globalDeadZone(double DeadZone);

    const std::vector<std::shared_ptr<KrGamepad>>& gamepads() const { return _gamepads; }

private:
    /// By device id; ids never seen hold null.
    std::vector<std::shared_ptr<KrGamepad>> _gamepads;
    void removeListeners();

    std::weak_ptr<kit::Stage> _stage;
    std::vector<kit::EventDispatcher::ListenerId> _listeners;
};

} // namespace kestrel
