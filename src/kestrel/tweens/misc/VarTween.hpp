#pragma once

#include "kestrel/tweens/KrTween.hpp"
#include "kit/Class.hpp"
#include "kit/Value.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrel {

/// Tweens numeric fields of any reflectable object, by name, through its class's properties:
/// a property's setter runs at every write. Made by `KrTween::tween`.
///
/// The start values are read once, in the first update that begins with the start delay over;
/// every later run goes from the same start values. An engine object (a `KrObject`, a camera, a
/// sound) that is destroyed while the tween runs is let go and no longer written, and so is a
/// sound loaded again, which is how a sound is recycled for another; the tween runs out its time
/// and ends as usual.
class VarTween : public KrTween {
    KIT_CLASS(VarTween, KrTween)

public:
    VarTween() = default;
    ~VarTween() override = default;
    void construct(const TweenSettings* Options = nullptr);

    /// Drops the object and the values record; the three lists keep their contents.
    void destroy() override;
    /// Writes start + range × `scale` into each field, the last name first, until a setter ends
    /// the tween or sets it up again.
    void update() override;
    /// Sets the tween up for `Target` alone, whatever it tweened before: the fields are looked
    /// up on it afresh, in the first update after the start delay.
    virtual VarTween* tween(const std::shared_ptr<kit::Object>& Target, const kit::Value& Properties,
                            double Duration);
    /// Reads the start values. Raises an error when the values are not a record, when the
    /// object lacks a field or cannot write it, when a field is not numeric, or when a target
    /// value is not a number (NaN, or a text that spells no number); no field is kept then, so
    /// the next update reads them all again.
    virtual void initializeVars();
    const std::shared_ptr<kit::Object>& object() const { return _object; }

private:
    // Whether the object was destroyed since the tween was set up, when it had lived `Lives`
    // lives (see `livesOf`).
    using DestroyedTest = bool (*)(const kit::Object& Object, std::uint32_t Lives);
    // How to tell that the object was destroyed, for the kinds that can tell; null for any other
    // object, which the tween keeps writing.
    static DestroyedTest destroyedTest(const kit::Object* object);
    // The destroys a sound has been through; 0 for other objects.
    static std::uint32_t livesOf(const kit::Object* object);

    /// The object whose fields are written; null once it is let go.
    std::shared_ptr<kit::Object> _object;
    /// A record: one entry per field to tween, holding the target value.
    kit::Value _properties;
    /// The field names being tweened, in the record's order (by name).
    std::vector<std::string> _vars;
    /// Each field's value when `_vars` was filled.
    std::vector<double> _startValues;
    /// Each target value minus its start value.
    std::vector<double> _range;
    // The write access of each field in `_vars`, looked up once.
    std::vector<const kit::Class::Property*> _access;
    // Whether `_object` was destroyed, for engine objects (a `KrObject`, a camera, a sound),
    // whose destruction lets them go; null for other objects.
    DestroyedTest _isDestroyed = nullptr;
    // `livesOf(_object)` when the tween was set up.
    std::uint32_t _lives = 0;
    // Counts the set-ups and destroys: a field loop that game code has set up again or ended
    // stops there.
    std::uint32_t _setups = 0;
    // Set when `_object` was destroyed: no field is read or written any more.
    bool _letGo = false;
};

} // namespace kestrel
