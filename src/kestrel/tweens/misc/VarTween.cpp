#include "kestrel/tweens/misc/VarTween.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/system/KrSound.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kit/Error.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace kestrel {

KIT_DEFINE_CLASS(VarTween, "kestrel.tweens.misc.VarTween")

namespace {

// A number as itself, a text as the number it spells; anything else is no number (NaN).
double numberOf(const kit::Value& value) {
    if (value.isNumber()) {
        return value.asNumber();
    }
    if (value.isString()) {
        return KrNumber::parseFloat(value.asString());
    }
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace

void VarTween::construct(const TweenSettings* Options) {
    KrTween::construct(Options);
}

VarTween::DestroyedTest VarTween::destroyedTest(const kit::Object* object) {
    if (dynamic_cast<const KrObject*>(object) != nullptr) {
        return
            [](const kit::Object& o, std::uint32_t) { return static_cast<const KrObject&>(o).isDestroyed(); };
    }
    if (dynamic_cast<const KrCamera*>(object) != nullptr) {
        return
            [](const kit::Object& o, std::uint32_t) { return static_cast<const KrCamera&>(o).isDestroyed(); };
    }
    if (dynamic_cast<const KrSound*>(object) != nullptr) {
        // Every destroy counts, the reset that recycles a sound for another included.
        return [](const kit::Object& o, std::uint32_t lives) {
            return static_cast<const KrSound&>(o).lives() != lives;
        };
    }
    return nullptr;
}

std::uint32_t VarTween::livesOf(const kit::Object* object) {
    const auto* sound = dynamic_cast<const KrSound*>(object);
    return sound != nullptr ? sound->lives() : 0;
}

void VarTween::destroy() {
    KrTween::destroy();
    ++_setups;
    _object = nullptr;
    _isDestroyed = nullptr;
    _properties = kit::Value();
}

VarTween* VarTween::tween(const std::shared_ptr<kit::Object>& Target, const kit::Value& Properties,
                          double Duration) {
    // A new set-up starts from the new object alone: the fields found on the last one, and
    // whether it was let go, belong to that one.
    ++_setups;
    _vars.clear();
    _startValues.clear();
    _range.clear();
    _access.clear();
    _letGo = false;
    _object = Target;
    _isDestroyed = destroyedTest(Target.get());
    _lives = livesOf(Target.get());
    _properties = Properties;
    duration = Duration;
    start();
    return this;
}

void VarTween::update() {
    const double delay = executions > 0 ? loopDelay : startDelay;
    if (_secondsSinceStart < delay) {
        KrTween::update();
        return;
    }
    if (_isDestroyed != nullptr && _object && _isDestroyed(*_object, _lives)) {
        _object = nullptr;
        _isDestroyed = nullptr;
        _letGo = true;
    }
    if (_vars.empty() && !_letGo) {
        initializeVars();
    }
    KrTween::update();
    if (!_object || _vars.empty()) {
        return;
    }
    // Held for the writes: a setter may end this tween or set it up again, either of which
    // drops the object; the fields of this set-up are written to it until then.
    const std::shared_ptr<kit::Object> target = _object;
    const std::uint32_t setup = _setups;
    for (std::size_t i = _vars.size(); i-- > 0;) {
        _access[i]->set(*target, kit::Value(_startValues[i] + _range[i] * scale));
        if (_setups != setup) {
            break;
        }
    }
}

void VarTween::initializeVars() {
    if (!_properties.isRecord()) {
        throw kit::Error("Unsupported properties container - use an object containing key/value pairs.");
    }
    // Held, and the fields gathered apart: a getter may set this tween up again or end it, and
    // an error leaves the fields unread, to be read again by the next update.
    const std::shared_ptr<kit::Object> target = _object;
    const kit::Value properties = _properties;
    const std::uint32_t setup = _setups;
    std::vector<std::string> vars;
    std::vector<double> startValues;
    std::vector<double> range;
    std::vector<const kit::Class::Property*> access;
    for (const auto& [name, wanted] : properties.asRecord()) {
        const kit::Class::Property* property = target ? target->getClass().findProperty(name) : nullptr;
        kit::Value current;
        if (property != nullptr) {
            current = property->get(*target);
            if (_setups != setup) {
                return;
            }
        }
        // A field that cannot be written is no more accessible than one that is not there.
        if (property == nullptr || !property->set || current.isNone()) {
            throw kit::Error("The Object does not have the property \"" + name +
                             "\", or it is not accessible.");
        }
        const double start = numberOf(current);
        if (std::isnan(start)) {
            throw kit::Error("The property \"" + name + "\" is not numeric.");
        }
        // The field is numeric: a target that is no number (NaN, or a text that spells none) is named.
        const double end = numberOf(wanted);
        if (std::isnan(end)) {
            throw kit::Error("The target value of the property \"" + name + "\" is not a number.");
        }
        vars.push_back(name);
        startValues.push_back(start);
        range.push_back(end - start);
        access.push_back(property);
    }
    _vars.insert(_vars.end(), vars.begin(), vars.end());
    _startValues.insert(_startValues.end(), startValues.begin(), startValues.end());
    _range.insert(_range.end(), range.begin(), range.end());
    _access.insert(_access.end(), access.begin(), access.end());
}

} // namespace kestrel
