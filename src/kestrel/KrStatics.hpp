#pragma once

namespace kestrel {

/// The engine's static state, set up in one place and in dependency order: every class is
/// registered and every class's static initialiser runs here, never in a namespace-scope
/// constructor.
class KrStatics {
public:
    /// Registers every class and runs the static initialisers; does nothing the second time.
    static void init();
    /// Drops all static state and runs `init` again, so that each test starts from scratch.
    static void reset();
    static bool initialised();
};

} // namespace kestrel
