// One frame of each mission as the player sees it: the hero runs right through the level
// (RIGHT held, a jump at each landing) while the camera follows and scrolls; each frame is one
// update step and one draw, composed into the 640 x 480 window, headless, with the real assets.
// When the hero reaches the level's right end it goes back to the start; the kill zone and the
// exit are taken out so that no frame switches state.
//
// Run from the repository root (the game reads "manifest" and "assets/" there):
//   taskset -c 5 build/rel/bench/MissionBench --benchmark_repetitions=3
//
// Figures are kept in bench/RESULTS.md only.
#include "MapFiveState.hpp"
#include "MapFourState.hpp"
#include "MapOneState.hpp"
#include "MapThreeState.hpp"
#include "MapTwoState.hpp"
#include "TiledLevel.hpp"
#include "TiledLevelFive.hpp"
#include "TiledLevelFour.hpp"
#include "TiledLevelThree.hpp"
#include "TiledLevelTwo.hpp"
#include "UMapState.hpp"

#include "support/HeadlessGame.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/input/keyboard/KrKey.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kit/HeadlessBackend.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

// The game's saves go to a folder of its own, removed when the benchmark ends.
std::filesystem::path benchSaves() {
    return std::filesystem::temp_directory_path() / "quelvar-mission-bench";
}

template <class Mission>
void BM_MissionFrame(benchmark::State& bench) {
    kittest::HeadlessGame game(benchSaves());
    kit::HeadlessBackend* machine = &game.machine();
    const auto frame = [&] { game.step(); };
    kestrel::KrG::switchState(kestrel::make<Mission>());
    frame();
    frame();
    auto mission = std::dynamic_pointer_cast<Mission>(kestrel::KrG::get_state());
    if (!mission) {
        bench.SkipWithError("the mission did not start");
        return;
    }
    mission->floor = nullptr;
    const double startX = mission->player->x;
    const double startY = mission->player->y;
    const double endX = mission->level->fullWidth - 40.0;
    machine->keyDown(kestrel::KrKey::RIGHT);
    machine->keyDown(kestrel::KrKey::SPACE, ' ');

    double farthestScroll = 0;
    for (auto _ : bench) {
        frame();
        farthestScroll = std::max(farthestScroll, kestrel::KrG::camera->scroll->x);
        mission->exit->set_exists(false);
        if (mission->player->x >= endX || !mission->player->exists) {
            mission->player->revive();
            mission->player->setPosition(startX, startY);
        }
    }
    // Shows that the camera followed the hero through the level.
    bench.counters["farthest_scroll_px"] = farthestScroll;
}

// Entering a mission from the world map, as a player does: the switch (the world map destroyed,
// the mission created) and the mission's first frame, one update step and one draw. Between
// entries, untimed, the world map comes back and draws one frame.
template <class Mission>
void BM_MissionSwitch(benchmark::State& bench) {
    kittest::HeadlessGame game(benchSaves());
    const auto frame = [&] { game.step(); };
    bool entered = true;
    for (auto _ : bench) {
        bench.PauseTiming();
        kestrel::KrG::switchState(kestrel::make<UMapState>());
        frame();
        bench.ResumeTiming();
        kestrel::KrG::switchState(kestrel::make<Mission>());
        frame();
        entered = entered && std::dynamic_pointer_cast<Mission>(kestrel::KrG::get_state()) != nullptr;
    }
    if (!entered) {
        bench.SkipWithError("the mission did not start");
    }
}

BENCHMARK_TEMPLATE(BM_MissionSwitch, MapOneState)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_MissionSwitch, MapTwoState)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_MissionSwitch, MapThreeState)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_MissionSwitch, MapFourState)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_MissionSwitch, MapFiveState)->Unit(benchmark::kMillisecond);

BENCHMARK_TEMPLATE(BM_MissionFrame, MapOneState)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_MissionFrame, MapTwoState)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_MissionFrame, MapThreeState)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_MissionFrame, MapFourState)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_MissionFrame, MapFiveState)->Unit(benchmark::kMicrosecond);

} // namespace
