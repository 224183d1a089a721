#include "kestrel/system/frontEnds/InputFrontEnd.hpp"

#include "kestrel/util/KrListWalk.hpp"
#include "kit/Class.hpp"
#include "kit/Object.hpp"

#include <typeinfo>

namespace kestrel {

// Each walk goes through `KrListWalk`: a device may add another, or put another in its own place,
// while it is called, and the device being called stays alive through its call. The front end is
// held for the walk, whose list it owns: a device may give `KrG::inputs` another front end.
void InputFrontEnd::reset() {
    const std::shared_ptr<InputFrontEnd> held = weak_from_this().lock();
    KrListWalk::each(list, [](const std::shared_ptr<IKrInput>& device) { device->reset(); });
}

void InputFrontEnd::update() {
    const std::shared_ptr<InputFrontEnd> held = weak_from_this().lock();
    KrListWalk::each(list, [](const std::shared_ptr<IKrInput>& device) { device->update(); });
}

void InputFrontEnd::onFocus() {
    const std::shared_ptr<InputFrontEnd> held = weak_from_this().lock();
    KrListWalk::each(list, [](const std::shared_ptr<IKrInput>& device) { device->onFocus(); });
}

void InputFrontEnd::onFocusLost() {
    const std::shared_ptr<InputFrontEnd> held = weak_from_this().lock();
    KrListWalk::each(list, [](const std::shared_ptr<IKrInput>& device) { device->onFocusLost(); });
}

void InputFrontEnd::destroy() {
    const std::shared_ptr<InputFrontEnd> held = weak_from_this().lock();
    KrListWalk::each(list, [](const std::shared_ptr<IKrInput>& device) { device->destroy(); });
}

std::string InputFrontEnd::shortClassName(const IKrInput& device) {
    std::string name;
    if (const auto* object = dynamic_cast<const kit::Object*>(&device)) {
        name = object->getClass().name();
    }
    if (name.empty() || name == kit::Object::staticClass().name()) {
        // A device outside the class registry: its C++ type stands for its class.
        return typeid(device).name();
    }
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

} // namespace kestrel
