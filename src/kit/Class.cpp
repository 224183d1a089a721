/*
 * Keeps a process-wide table of class descriptions by name and resolves properties and methods by
 * walking each description's chain of bases. Registration fills each class's own maps, and
 * getProperty, setProperty and callMethod look names up through the object's class, raising a
 * kit::Error that names the class when nothing matches. The registry holds plain pointers, so a
 * registered Class must outlive its entry or be forgotten through ClassRegistry::clear, which
 * first empties every class's tables.
 */
#include "kit/Class.hpp"

#include "kit/Error.hpp"
#include "kit/Object.hpp"

#include <vector>

namespace kit {

namespace {

// A function-local static is built on first use, so classes can register from other static
// initializers without depending on initialization order.
std::map<std::string, Class*, std::less<>>& registry() {
    static std::map<std::string, Class*, std::less<>> classes;
    return classes;
}

} // namespace

Class::Class(std::string name, const Class* base) : _name(std::move(name)), _base(base) {}

// The walk starts at this class itself, so every class counts as a subclass of itself.
bool Class::isSubclassOf(const Class& other) const {
    for (const Class* type = this; type != nullptr; type = type->_base) {
        if (type == &other) {
            return true;
        }
    }
    return false;
}

std::shared_ptr<Object> Class::create() const {
    if (!_factory) {
        throw Error("Cannot create an instance of " + _name + ": it has no factory");
    }
    return _factory();
}

std::vector<std::string> Class::ownPropertyNames() const {
    std::vector<std::string> names;
    names.reserve(_properties.size());
    for (const auto& entry : _properties) {
        names.push_back(entry.first);
    }
    return names;
}

void Class::addProperty(const std::string& name, Getter getter, Setter setter) {
    // Assigning replaces any property already registered under the name; a subclass entry shadows
    // its base's, since lookup stops at the first match.
    _properties[name] = Property{std::move(getter), std::move(setter)};
}

void Class::addMethod(const std::string& name, Method method) {
    _methods[name] = std::move(method);
}

const Class::Property* Class::findProperty(const std::string& name) const {
    // Nearest class first: the most derived definition of a name wins.
    for (const Class* type = this; type != nullptr; type = type->_base) {
        auto found = type->_properties.find(name);
        if (found != type->_properties.end()) {
            return &found->second;
        }
    }
    return nullptr;
}

const Class::Method* Class::findMethod(const std::string& name) const {
    for (const Class* type = this; type != nullptr; type = type->_base) {
        auto found = type->_methods.find(name);
        if (found != type->_methods.end()) {
            return &found->second;
        }
    }
    return nullptr;
}

void Class::clear() {
    _factory = nullptr;
    _properties.clear();
    _methods.clear();
}

void ClassRegistry::add(Class& type) {
    // A second class under the same name replaces the first in the table.
    registry()[type.name()] = &type;
}

Class* ClassRegistry::find(const std::string& name) {
    auto found = registry().find(name);
    return found == registry().end() ? nullptr : found->second;
}

void ClassRegistry::clear() {
    // The registry does not own the classes, so each one's factory, properties and methods are
    // dropped here, releasing whatever their functions captured.
    for (auto& [name, type] : registry()) {
        type->clear();
    }
    registry().clear();
}

Value getProperty(const Object& object, const std::string& name) {
    const Class::Property* property = object.getClass().findProperty(name);
    if (property == nullptr) {
        throw Error(object.getClass().name() + " has no field " + name);
    }
    return property->get(object);
}

void setProperty(Object& object, const std::string& name, const Value& value) {
    const Class::Property* property = object.getClass().findProperty(name);
    if (property == nullptr) {
        throw Error(object.getClass().name() + " has no field " + name);
    }
    // A property registered without a setter is read-only.
    if (!property->set) {
        throw Error(object.getClass().name() + "." + name + " is read-only");
    }
    property->set(object, value);
}

Value callMethod(Object& object, const std::string& name, std::span<const Value> arguments) {
    const Class::Method* method = object.getClass().findMethod(name);
    if (method == nullptr) {
        throw Error(object.getClass().name() + " has no method " + name);
    }
    return (*method)(object, arguments);
}

} // namespace kit
