#pragma once

/// The game's static state, after the engine's (kestrel::KrStatics): registers the game's
/// classes, so that states can be created from their class, and runs the game's static
/// initialisers.
class GameStatics {
public:
    GameStatics() = delete;

    /// Needs kestrel::KrStatics::init first. Running it again starts the game's statics afresh.
    static void init();
};
