#pragma once

#include "kestrel/interfaces/IKrDestroyable.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace kestrel {

class KrGamepadButton;
class KrPoint;

/// One gamepad: its buttons by id (`XboxButtonID` names the layout), its analogue axes, a hat
/// (directional pad) and a ball. Made by the gamepad manager the first time an event names the
/// device.
///
/// Button ids are stored from 0 to `MAX_BUTTON_ID`; a button outside that range is never
/// stored, so events for it change nothing that a query can see and every query for it
/// answers "not pressed".
class KrGamepad : public IKrDestroyable {
public:
    static constexpr std::int32_t JUST_RELEASED = -1;
    static constexpr std::int32_t RELEASED = 0;
    static constexpr std::int32_t PRESSED = 1;
    static constexpr std::int32_t JUST_PRESSED = 2;
    /// The highest button id kept; far above any real pad's, low enough that no event can make
    /// the button list large.
    static constexpr std::int32_t MAX_BUTTON_ID = 1023;

    KrGamepad() = default;
    ~KrGamepad() override = default;
    /// `DeadZone`: replaces the default 0.15 when not 0.
    void construct(std::int32_t ID, double DeadZone = 0);

    std::int32_t id = 0;
    /// By button id; ids never seen hold null.
    std::vector<std::shared_ptr<KrGamepadButton>> buttons;
    /// Axis, hat and ball values nearer to 0 than this read as 0.
    double deadZone = 0.15;
    /// Negative x left, positive x right, negative y up, positive y down. Owned; from the pool.
    KrPoint* hat = nullptr;
    KrPoint* ball = nullptr;
    /// Raw axis values as the platform last delivered them.
    std::vector<double> axis;

    /// The button with this id, made and stored when new (not stored for ids out of range).
    virtual std::shared_ptr<KrGamepadButton> getButton(std::int32_t ButtonID);
    /// Promotes the button states; once per update step.
    virtual void update();
    /// Buttons released, axes, hat and ball back to 0, without a "just released" step.
    virtual void reset();
    void destroy() override;
    /// The button's state is exactly `Status`; false for a button without events.
    virtual bool checkStatus(std::int32_t ButtonID, std::int32_t Status) const;
    virtual bool anyPressed(const std::vector<std::int32_t>& ButtonIDArray) const;
    virtual bool anyJustPressed(const std::vector<std::int32_t>& ButtonIDArray) const;
    virtual bool anyJustReleased(const std::vector<std::int32_t>& ButtonIDArray) const;
    virtual bool pressed(std::int32_t ButtonID) const;
    virtual bool justPressed(std::int32_t ButtonID) const;
    virtual bool justReleased(std::int32_t ButtonID) const;
    /// The lowest id of a button in the state; -1 when none.
    virtual std::int32_t firstPressedButtonID() const;
    virtual std::int32_t firstJustPressedButtonID() const;
    virtual std::int32_t firstJustReleasedButtonID() const;
    virtual double getAxis(std::int32_t AxisID) const;
    virtual double getXAxis(std::int32_t AxisID) const;
    virtual double getYAxis(std::int32_t AxisID) const;
    /// Some button is down.
    virtual bool anyButton() const;
    /// Some button is down, or an axis, the ball or the hat is off 0 (raw, without dead zone).
    virtual bool anyInput() const;
    /// The axis value when its magnitude is beyond `deadZone`, else 0; 0 for axes the pad lacks.
    virtual double getAxisValue(std::int32_t AxisID) const;
    virtual bool get_dpadUp() const;
    virtual bool get_dpadDown() const;
    virtual bool get_dpadLeft() const;
    virtual bool get_dpadRight() const;
    bool dpadUp() const { return get_dpadUp(); }
    bool dpadDown() const { return get_dpadDown(); }
    bool dpadLeft() const { return get_dpadLeft(); }
    bool dpadRight() const { return get_dpadRight(); }

private:
    // The stored button with this id, or null.
    const KrGamepadButton* buttonAt(std::int32_t ButtonID) const;
    std::int32_t firstButtonWhere(bool (*test)(std::int32_t)) const;
};

} // namespace kestrel
