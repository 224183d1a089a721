#pragma once

#include "kit/Value.hpp"

#include <functional>
#include <memory>

namespace kestrel {

class LogStyle;

/// The log front end. Its output operations do nothing: calls are allowed everywhere and cost
/// nothing.
class LogFrontEnd : public std::enable_shared_from_this<LogFrontEnd> {
public:
    /// A trace function: the value, then the position record ("fileName", "lineNumber" and
    /// optionally "customParams", a list) or none.
    using TraceFunction = std::function<void(const kit::Value& Data, const kit::Value& Info)>;

    /// The program's trace function. Its standard form writes one line to standard output:
    /// file name, ":", line number, ": ", text.
    static TraceFunction trace;
    static void standardTrace(const kit::Value& Data, const kit::Value& Info);

    LogFrontEnd();
    virtual ~LogFrontEnd() = default;

    /// Read here; write through `set_redirectTraces`.
    bool redirectTraces = false;
    /// The trace function in place when the front end was made, restored when redirection ends.
    TraceFunction _standardTraceFunction;

    virtual void add(const kit::Value& Data);
    virtual void warn(const kit::Value& Data);
    virtual void error(const kit::Value& Data);
    virtual void notice(const kit::Value& Data);
    virtual void advanced(const kit::Value& Data, const std::shared_ptr<LogStyle>& Style,
                          bool FireOnce = false);
    virtual void clear();
    /// Routes the program's trace output through `processTraceData`, or restores the standard one.
    /// The redirected trace function holds this front end, so it keeps taking traces after
    /// `KrG::log` is given another, until redirection ends. A front end not made with
    /// `kestrel::make` cannot be held: redirecting it raises a `kit::Error`.
    virtual bool set_redirectTraces(bool Redirect);
    /// Passes the value and the position record's "customParams" to `advanced` as one list.
    virtual void processTraceData(const kit::Value& Data, const kit::Value& Info = kit::Value());
};

} // namespace kestrel
