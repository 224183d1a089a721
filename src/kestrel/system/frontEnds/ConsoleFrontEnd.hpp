#pragma once

namespace kestrel {

/// The console front end. This engine shows no console.
class ConsoleFrontEnd {
public:
    ConsoleFrontEnd() = default;
    virtual ~ConsoleFrontEnd() = default;
};

} // namespace kestrel
