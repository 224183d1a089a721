/*
 * Keeps the program's trace function and lets a log front end take it over. Redirecting swaps the
 * static `trace` for a function that holds the log and sends each trace to `processTraceData`.
 * That function joins the value and any custom parameters into one list for `advanced`. Ending
 * redirection restores whatever `trace` was when the log was made. The output operations here have
 * empty bodies.
 */
#include "kestrel/system/frontEnds/LogFrontEnd.hpp"

#include "kestrel/system/debug/LogStyle.hpp"
#include "kestrel/util/KrStringUtil.hpp"
#include "kit/Error.hpp"

#include <iostream>

namespace kestrel {

// Starts as the standard form; each log's constructor records whatever `trace` holds at that
// moment.
LogFrontEnd::TraceFunction LogFrontEnd::trace = &LogFrontEnd::standardTrace;

void LogFrontEnd::standardTrace(const kit::Value& Data, const kit::Value& Info) {
    std::string line;
    // Without a position record the line is only the text.
    if (Info.isRecord()) {
        line = KrStringUtil::valueToString(Info.get("fileName")) + ":" +
               KrStringUtil::valueToString(Info.get("lineNumber")) + ": ";
    }
    line += KrStringUtil::valueToString(Data);
    std::cout << line << '\n';
}

LogFrontEnd::LogFrontEnd() {
    redirectTraces = false;
    // If another log has already redirected traces, this log later restores that log's function,
    // not the standard one.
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
        std::shared_ptr<LogFrontEnd> self = weak_from_this().lock();
        if (!self) {
            throw kit::Error("LogFrontEnd.redirectTraces: the trace function must hold the log, so make "
                             "the log with kestrel::make");
        }
        // The lambda captures `self` by value, so the static function keeps this log alive.
        trace = [self](const kit::Value& Data, const kit::Value& Info) {
            // Held for the call: the log may end the redirection, which frees this function.
            const std::shared_ptr<LogFrontEnd> log = self;
            log->processTraceData(Data, Info);
        };
    } else {
        trace = _standardTraceFunction;
    }
    redirectTraces = Redirect;
    return Redirect;
}

void LogFrontEnd::processTraceData(const kit::Value& Data, const kit::Value& Info) {
    // For example, a value "a" with customParams [1, 2] reaches `advanced` as ["a", 1, 2];
    // customParams that is not a list is ignored.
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
