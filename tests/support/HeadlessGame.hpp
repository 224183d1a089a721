#pragma once

#include "kit/Application.hpp"
#include "kit/HeadlessBackend.hpp"

#include <filesystem>
#include <memory>

namespace kittest {

/// The whole game as the program starts it (Main, the title screen first, the music started),
/// headless, with the repository's real manifest and assets, at its first frame. It saves into a
/// folder of its own, emptied when it starts and removed when it is taken down. The game-play
/// tests and the mission benchmark both boot the game through it, so it needs no test framework.
class HeadlessGame {
public:
    explicit HeadlessGame(std::filesystem::path saves);
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    /// One frame: one update step of 16 ms and one draw.
    void step();

    kit::Application& app() { return *_app; }
    kit::HeadlessBackend& machine() { return *_machine; }

private:
    std::filesystem::path _saves;
    std::unique_ptr<kit::Application> _app;
    kit::HeadlessBackend* _machine = nullptr;
};

} // namespace kittest
