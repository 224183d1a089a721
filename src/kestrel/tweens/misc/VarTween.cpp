#include "kestrel/tweens/misc/VarTween.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kit/Error.hpp"

#include <cmath>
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
        return [](const kit::Object& o) { return static_cast<const KrObject&>(o).isDestroyed(); };
    }
    if (dynamic_cast<const KrCamera*>(object) != nullptr) {
        return [](const kit::Object& o) { return static_cast<const KrCamera&>(o).isDestroyed(); };
    }
    return nullptr;
}

void VarTween::destroy() {
    KrTween::destroy();
    _object = nullptr;
    _isDestroyed = nullptr;
    _properties = kit::Value();
}

VarTween* VarTween::tween(const std::shared_ptr<kit::Object>& Target, const kit::Value& Properties,
                          double Duration) {
    _object = Target;
    _isDestroyed = destroyedTest(Target.get());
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
    if (_isDestroyed != nullptr && _object && _isDestroyed(*_object)) {
        _object = nullptr;
        _isDestroyed = nullptr;
        _letGo = true;
    }
    if (_vars.empty() && !_letGo) {
        initializeVars();
    }
    KrTween::update();
    for (std::size_t i = _vars.size(); i-- > 0;) {
        // Checked at each field: a setter may end this tween, which lets the object go.
        if (!_object) {
            break;
        }
        _access[i]->set(*_object, kit::Value(_startValues[i] + _range[i] * scale));
    }
}

void VarTween::initializeVars() {
    if (!_properties.isRecord()) {
        throw kit::Error("Unsupported properties container - use an object containing key/value pairs.");
    }
    for (const auto& [name, target] : _properties.asRecord()) {
        const kit::Class::Property* access = _object ? _object->getClass().findProperty(name) : nullptr;
        kit::Value current;
        if (access != nullptr) {
            current = access->get(*_object);
        }
        // A field that cannot be written is no more accessible than one that is not there.
        if (access == nullptr || !access->set || current.isNone()) {
            throw kit::Error("The Object does not have the property \"" + name +
                             "\", or it is not accessible.");
        }
        const double start = numberOf(current);
        if (std::isnan(start)) {
            throw kit::Error("The property \"" + name + "\" is not numeric.");
        }
        // The field is numeric: a target that is no number (NaN, or a text that spells none) is named.
        const double end = numberOf(target);
        if (std::isnan(end)) {
            throw kit::Error("The target value of the property \"" + name + "\" is not a number.");
        }
        _vars.push_back(name);
        _startValues.push_back(start);
        _range.push_back(end - start);
        _access.push_back(access);
    }
}

} // namespace kestrel
