/*
 * Implements the typed reads, record field access, calling and equality of the variant-backed
 * Value. type() reads the variant's index, so the order of the alternatives must match the Type
 * enumeration. Reads of the wrong type go through wrongType, which throws. The record helpers get,
 * has and remove instead fall back to none or false on a non-record.
 */
#include "kit/Value.hpp"

#include "kit/Error.hpp"
#include "kit/Numeric.hpp"
#include "kit/Object.hpp"

namespace kit {

namespace {

// Never returns, which lets asInt and asNumber end on it without a return statement.
[[noreturn]] void wrongType(const char* wanted, Value::Type actual) {
    throw Error(std::string("Expected a value of type ") + wanted + ", found " + Value::typeName(actual));
}

} // namespace

Value::Value(std::shared_ptr<ValueList> list) {
    // A null pointer leaves the value none, so a held list, record, object or callable pointer is
    // never null.
    if (list) {
        _data = std::move(list);
    }
}

Value::Value(std::shared_ptr<ValueRecord> record) {
    if (record) {
        _data = std::move(record);
    }
}

Value::Value(std::shared_ptr<Object> object) {
    if (object) {
        _data = std::move(object);
    }
}

Value::Value(ValueFunction function) {
    if (function) {
        // An empty function also becomes none; a set one is moved onto the heap so copies of the
        // Value share it.
        _data = std::make_shared<ValueFunction>(std::move(function));
    }
}

Value Value::newList() {
    return Value(std::make_shared<ValueList>());
}

Value Value::newRecord() {
    return Value(std::make_shared<ValueRecord>());
}

bool Value::asBool() const {
    if (!isBool()) {
        wrongType("bool", type());
    }
    return std::get<bool>(_data);
}

std::int32_t Value::asInt() const {
    if (isInt()) {
        return std::get<std::int32_t>(_data);
    }
    if (isDouble()) {
        // A double converts through toInt32 instead of failing.
        return toInt32(std::get<double>(_data));
    }
    wrongType("int", type());
}

double Value::asNumber() const {
    if (isDouble()) {
        return std::get<double>(_data);
    }
    if (isInt()) {
        return std::get<std::int32_t>(_data);
    }
    wrongType("number", type());
}

const std::string& Value::asString() const {
    if (!isString()) {
        wrongType("string", type());
    }
    return std::get<std::string>(_data);
}

ValueList& Value::asList() const {
    if (!isList()) {
        wrongType("list", type());
    }
    return *std::get<std::shared_ptr<ValueList>>(_data);
}

ValueRecord& Value::asRecord() const {
    if (!isRecord()) {
        wrongType("record", type());
    }
    return *std::get<std::shared_ptr<ValueRecord>>(_data);
}

const std::shared_ptr<Object>& Value::asObject() const {
    if (!isObject()) {
        wrongType("object", type());
    }
    return std::get<std::shared_ptr<Object>>(_data);
}

const ValueFunction& Value::asCallable() const {
    if (!isCallable()) {
        wrongType("callable", type());
    }
    return *std::get<std::shared_ptr<ValueFunction>>(_data);
}

Value Value::get(std::string_view key) const {
    if (!isRecord()) {
        return {};
    }
    const ValueRecord& record = asRecord();
    // The std::less<> comparator lets a string_view key be looked up without building a
    // std::string.
    auto found = record.find(key);
    return found == record.end() ? Value() : found->second;
}

bool Value::has(std::string_view key) const {
    return isRecord() && asRecord().contains(key);
}

void Value::set(std::string_view key, Value value) const {
    // asRecord raises the error for a non-record; the key is copied into a string only when the
    // field is new.
    ValueRecord& record = asRecord();
    auto found = record.find(key);
    if (found == record.end()) {
        record.emplace(std::string(key), std::move(value));
    } else {
        found->second = std::move(value);
    }
}

bool Value::remove(std::string_view key) const {
    if (!isRecord()) {
        return false;
    }
    ValueRecord& record = asRecord();
    auto found = record.find(key);
    if (found == record.end()) {
        return false;
    }
    record.erase(found);
    return true;
}

Value Value::call(const std::vector<Value>& arguments) const {
    return asCallable()(arguments);
}

bool Value::operator==(const Value& other) const {
    // Int against int compares exactly; any other pair of numbers compares as doubles, so 1 equals
    // 1.0.
    if (isNumber() && other.isNumber()) {
        if (isInt() && other.isInt()) {
            return asInt() == other.asInt();
        }
        return asNumber() == other.asNumber();
    }
    // Different alternatives are unequal, so true is not 1, and two nones are equal. Shared
    // pointers compare by address, which gives identity for lists, records, objects and callables.
    return _data == other._data;
}

const char* Value::typeName(Type type) {
    switch (type) {
    case Type::None:
        return "none";
    case Type::Bool:
        return "bool";
    case Type::Int:
        return "int";
    case Type::Double:
        return "double";
    case Type::String:
        return "string";
    case Type::List:
        return "list";
    case Type::Record:
        return "record";
    case Type::Object:
        return "object";
    case Type::Callable:
        return "callable";
    }
    // Reached only for a value outside the enumeration.
    return "unknown";
}

} // namespace kit
