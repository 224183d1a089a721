#pragma once

namespace kestrel {

/// The console front end. This engine shows no console; the class holds its settings.
class ConsoleFrontEnd {
public:
    ConsoleFrontEnd() = default;
    virtual ~ConsoleFrontEnd() = default;

    bool autoPause = true;
};

} // namespace kestrel
