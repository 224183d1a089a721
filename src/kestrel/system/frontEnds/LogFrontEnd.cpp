#include "kestrel/system/frontEnds/LogFrontEnd.hpp"

#include "kestrel/system/debug/LogStyle.hpp"
#include "kestrel/util/KrNumber.hpp"

#include <iostream>

namespace kestrel {

namespace {

std::string traceText(const kit::Value& value) {
    switch (value.type()) {
    case kit::Value::Type::None:
        return "null";
    case kit::Value::Type::Bool:
        return KrNumber::toString(value.asBool());
    case kit::Value::Type::Int:
        return KrNumber::toString(value.asInt());
    case kit::Value::Type::Double:
        return KrNumber::toString(value.asNumber());
    case kit::Value::Type::String:
        return value.asString();
    default:
        return std::string("[") + kit::Value::typeName(value.type()) + "]";
    }
}

} // namespace

LogFrontEnd::TraceFunction LogFrontEnd::trace = &LogFrontEnd::standardTrace;

void LogFrontEnd::standardTrace(const kit::Value& Data, const kit::Value& Info) {
    std::string line;
    if (Info.isRecord()) {
        line = traceText(Info.get("fileName")) + ":" + traceText(Info.get("lineNumber")) + ": ";
    }
    line += traceText(Data);
    std::cout << line << '\n';
}

LogFrontEnd::LogFrontEnd() {
    redirectTraces = false;
    _standardTraceFunction = trace;
}

void LogFrontEnd::add(const kit::Value&) {}
void LogFrontEnd::warn(const kit::Value&) {}
void LogFrontEnd::error(const kit::Value&) {}
void LogFrontEnd::notice(const kit::Value&) {}
void LogFrontEnd::advanced(const kit::Value&, const std::shared_ptr<LogStyle>&, bool) {}
void LogFrontEnd::clear() {}

bool LogFrontEnd::set_redirectTraces(bool Redirect) {
    if (Redirect) {
        trace = [this](const kit::Value& Data, const kit::Value& Info) { processTraceData(Data, Info); };
    } else {
        trace = _standardTraceFunction;
    }
    redirectTraces = Redirect;
    return Redirect;
}

void LogFrontEnd::processTraceData(const kit::Value& Data, const kit::Value& Info) {
    kit::Value entries = kit::Value::newList();
    entries.asList().push_back(Data);
    kit::Value customParams = Info.get("customParams");
    if (customParams.isList()) {
        for (const kit::Value& param : customParams.asList()) {
            entries.asList().push_back(param);
        }
    }
    advanced(entries, LogStyle::NORMAL, true);
}

} // namespace kestrel
