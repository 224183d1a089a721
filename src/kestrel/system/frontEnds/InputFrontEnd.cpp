#include "kestrel/system/frontEnds/InputFrontEnd.hpp"

#include "kit/Class.hpp"
#include "kit/Object.hpp"

#include <typeinfo>

namespace kestrel {

// Indexed walks: a device may add another while it is called.
void InputFrontEnd::reset() {
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i]->reset();
    }
}

void InputFrontEnd::update() {
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i]->update();
    }
}

void InputFrontEnd::onFocus() {
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i]->onFocus();
    }
}

void InputFrontEnd::onFocusLost() {
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i]->onFocusLost();
    }
}

void InputFrontEnd::destroy() {
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i]->destroy();
    }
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
