#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace kit {

class Object;
class Value;

using ValueList = std::vector<Value>;
using ValueRecord = std::map<std::string, Value, std::less<>>;
using ValueFunction = std::function<Value(const std::vector<Value>&)>;

/// A dynamic value: what the engine's records, option objects, save data and properties set by
/// name carry. Scalars are held by value; lists, records, objects and callables by reference, so
/// two copies of a record value are the same record, as in a garbage-collected runtime.
class Value {
public:
    enum class Type { None, Bool, Int, Double, String, List, Record, Object, Callable };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool value) : _data(value) {}
    /// Integers that fit 32 bits are stored as ints; wider ones as doubles.
    template <std::integral I>
    requires(!std::same_as<I, bool>) Value(I value) {
        if (std::in_range<std::int32_t>(value)) {
            _data = static_cast<std::int32_t>(value);
        } else {
            _data = static_cast<double>(value);
        }
    }
    Value(double value) : _data(value) {}
    Value(const char* value) : _data(std::string(value)) {}
    Value(std::string value) : _data(std::move(value)) {}
    Value(std::string_view value) : _data(std::string(value)) {}
    Value(std::shared_ptr<ValueList> list);
    Value(std::shared_ptr<ValueRecord> record);
    Value(std::shared_ptr<Object> object);
    template <class T>
    requires std::derived_from<T, Object> Value(std::shared_ptr<T> object)
        : Value(std::static_pointer_cast<Object>(std::move(object))) {}
    Value(ValueFunction function);
    /// Any function of the argument list (a lambda, say) becomes a callable.
    template <class F>
    requires(std::is_invocable_r_v<Value, F, const std::vector<Value>&> &&
             !std::same_as<std::remove_cvref_t<F>, ValueFunction> &&
             !std::same_as<std::remove_cvref_t<F>, Value>) Value(F function)
        : Value(ValueFunction(std::move(function))) {}

    /// A new, empty list or record.
    static Value newList();
    static Value newRecord();

    Type type() const { return static_cast<Type>(_data.index()); }
    bool isNone() const { return type() == Type::None; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInt() const { return type() == Type::Int; }
    bool isDouble() const { return type() == Type::Double; }
    bool isNumber() const { return isInt() || isDouble(); }
    bool isString() const { return type() == Type::String; }
    bool isList() const { return type() == Type::List; }
    bool isRecord() const { return type() == Type::Record; }
    bool isObject() const { return type() == Type::Object; }
    bool isCallable() const { return type() == Type::Callable; }

    /// Typed reads. A read of the wrong type raises a kit::Error naming both types, except that
    /// numbers convert: an int reads as a double, and a double reads as an int by truncation.
    bool asBool() const;
    std::int32_t asInt() const;
    double asNumber() const;
    const std::string& asString() const;
    ValueList& asList() const;
    ValueRecord& asRecord() const;
    const std::shared_ptr<Object>& asObject() const;
    template <class T>
    std::shared_ptr<T> asObjectOf() const {
        return isObject() ? std::dynamic_pointer_cast<T>(asObject()) : nullptr;
    }
    const ValueFunction& asCallable() const;

    /// Field access on a record. Reading an absent field, or a field of a non-record, gives none.
    Value get(std::string_view key) const;
    bool has(std::string_view key) const;
    /// Writes a field; raises a kit::Error when the value is not a record.
    void set(std::string_view key, Value value) const;
    bool remove(std::string_view key) const;

    /// Calls a callable with the arguments; raises a kit::Error when the value is not callable.
    Value call(const std::vector<Value>& arguments = {}) const;

    /// Scalars compare by value (an int and a double by numeric value); lists, records, objects
    /// and callables by identity.
    bool operator==(const Value& other) const;

    static const char* typeName(Type type);

private:
    std::variant<std::monostate, bool, std::int32_t, double, std::string, std::shared_ptr<ValueList>,
                 std::shared_ptr<ValueRecord>, std::shared_ptr<Object>, std::shared_ptr<ValueFunction>>
        _data;
};

} // namespace kit
