#pragma once

#include "kit/Value.hpp"

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace kit {

class Object;

namespace detail {

template <class V>
V fromValue(const Value& value) {
    using Plain = std::remove_cvref_t<V>;
    if constexpr (std::is_same_v<Plain, Value>) {
        return value;
    } else if constexpr (std::is_same_v<Plain, bool>) {
        return value.asBool();
    } else if constexpr (std::is_floating_point_v<Plain>) {
        return static_cast<Plain>(value.asNumber());
    } else if constexpr (std::is_integral_v<Plain>) {
        // Colours and flags travel as 32-bit patterns; unsigned targets keep the bits.
        return static_cast<Plain>(value.asInt());
    } else if constexpr (std::is_same_v<Plain, std::string>) {
        return value.asString();
    } else {
        // A shared pointer to some object type.
        using Pointee = typename Plain::element_type;
        return value.isNone() ? Plain() : value.template asObjectOf<Pointee>();
    }
}

template <class V>
Value toValue(V&& value) {
    using Plain = std::remove_cvref_t<V>;
    if constexpr (std::is_integral_v<Plain> && std::is_unsigned_v<Plain> && !std::is_same_v<Plain, bool> &&
                  sizeof(Plain) == 4) {
        return Value(static_cast<std::int32_t>(value));
    } else {
        return Value(std::forward<V>(value));
    }
}

} // namespace detail

/// The description of a reflectable class: its full dotted name, its base, how to create one
/// with no arguments, and its properties and methods by name. Lookups search the base classes
/// too, so a subclass inherits its base's table.
class Class {
public:
    using Factory = std::function<std::shared_ptr<Object>()>;
    using Getter = std::function<Value(const Object&)>;
    using Setter = std::function<void(Object&, const Value&)>;
    using Method = std::function<Value(Object&, std::span<const Value>)>;

    struct Property {
        Getter get;
        Setter set; // empty for a read-only property
    };

    Class(std::string name, const Class* base);
    Class(const Class&) = delete;
    Class& operator=(const Class&) = delete;

    const std::string& name() const { return _name; }
    const Class* base() const { return _base; }
    bool isSubclassOf(const Class& other) const;

    void setFactory(Factory factory) { _factory = std::move(factory); }
    bool hasFactory() const { return static_cast<bool>(_factory); }
    /// A new instance made with no arguments; raises a kit::Error when the class has no factory.
    std::shared_ptr<Object> create() const;

    void addProperty(const std::string& name, Getter getter, Setter setter = {});
    void addMethod(const std::string& name, Method method);
    const Property* findProperty(const std::string& name) const;
    /// The names of the properties this class itself registers (not its bases'), in name order.
    std::vector<std::string> ownPropertyNames() const;
    const Method* findMethod(const std::string& name) const;

    /// Registers a property from a getter and a setter member function (the setter may return
    /// the stored value, as the engine's setters do).
    template <class T, class G, class SetterArg, class SetterResult>
    void property(const std::string& name, G (T::*getter)() const, SetterResult (T::*setter)(SetterArg)) {
        addProperty(
            name,
            [getter](const Object& self) { return detail::toValue((static_cast<const T&>(self).*getter)()); },
            [setter](Object& self, const Value& value) {
                (static_cast<T&>(self).*setter)(detail::fromValue<SetterArg>(value));
            });
    }

    /// Registers a property read from a public field and written through a setter member function,
    /// so that writes by name have the setter's effects as writes from code do.
    template <class T, class F, class SetterArg, class SetterResult>
    requires(!std::is_function_v<F>) void property(const std::string& name, F T::*member,
                                                   SetterResult (T::*setter)(SetterArg)) {
        addProperty(
            name,
            [member](const Object& self) { return detail::toValue(static_cast<const T&>(self).*member); },
            [setter](Object& self, const Value& value) {
                (static_cast<T&>(self).*setter)(detail::fromValue<std::remove_cvref_t<SetterArg>>(value));
            });
    }

    /// Registers a property backed directly by a public field.
    template <class T, class F>
    void field(const std::string& name, F T::*member) {
        addProperty(
            name,
            [member](const Object& self) { return detail::toValue(static_cast<const T&>(self).*member); },
            [member](Object& self, const Value& value) {
                static_cast<T&>(self).*member = detail::fromValue<F>(value);
            });
    }

    /// Registers a method that takes no arguments and returns nothing.
    template <class T>
    void method(const std::string& name, void (T::*function)()) {
        addMethod(name, [function](Object& self, std::span<const Value>) {
            (static_cast<T&>(self).*function)();
            return Value();
        });
    }

    /// Removes the properties, methods and factory; the name and base stay.
    void clear();

private:
    std::string _name;
    const Class* _base;
    Factory _factory;
    std::map<std::string, Property, std::less<>> _properties;
    std::map<std::string, Method, std::less<>> _methods;
};

/// Classes by full dotted name.
class ClassRegistry {
public:
    static void add(Class& type);
    /// The class registered under the name, or nullptr.
    static Class* find(const std::string& name);
    /// Forgets every class and clears each one's tables; used when static state is reset.
    static void clear();
};

/// Reads a property by name; raises a kit::Error naming the class and the field when there is none.
Value getProperty(const Object& object, const std::string& name);
/// Writes a property by name through its setter; raises a kit::Error when there is none or it is read-only.
void setProperty(Object& object, const std::string& name, const Value& value);
/// Calls a method by name; raises a kit::Error when there is none.
Value callMethod(Object& object, const std::string& name, std::span<const Value> arguments = {});

} // namespace kit
