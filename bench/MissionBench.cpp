// One frame of each mission as the player sees it: the hero runs right through the level
// (RIGHT held, a jump at each landing) while the camera follows and scrolls; each frame is one
// update step and one draw, composed into the 640 x 480 window, headless, with the real assets.
// When the hero reaches the level's right end it goes back to the start; the kill zone and the
// exit are taken out so that no frame switches state.
//
// Run from the repository root (the game reads "manifest" and "assets/" there):
//   taskset -c 5 build/rel/bench/MissionBench --benchmark_repetitions=3
//
// Release build, Intel Xeon (8 vCPUs at 2.6 GHz, shared host), pinned to one core, 2026-12-14,
// medians of three, wall time per frame (update and draw):
//
//   mission        one     two    three    four    five
//   frame, us      237     235     211     197     205
//
// Every mission stays far under the 1 ms goal (6 % of a 60 Hz frame).
//
// Entering a mission (BM_MissionSwitch: the world map destroyed, the mission created, its first
// update and draw), same machine, 2026-12-15, shared with other engineers' builds (load about
// 30 on 8 vCPUs), so wall times ran 4 to 5 times the CPU times; pinned to one core, medians of
// three, two alternating runs of each build, CPU time per entry:
//
//   mission                       one      two      three    four     five
//   before, ms                    4.9-5.5  6.9-7.5  9.7-10.3 7.6-8.0  7.0-9.0
//   after, ms                     0.9-1.3  0.9-1.2  0.7-0.9  0.7-0.9  0.8-1.0
//
// Before, each entry decoded the mission's pictures again (the engine empties its bitmap cache
// on every switch; the background alone is up to 1280 x 1280) and every text's font look-up
// canonicalised file paths. The missions now keep their pictures' cache entries and the font
// look-ups are remembered; what remains is the map's tile layers, the texts and the first draw.
#include "GameStatics.hpp"
#include "Main.hpp"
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

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/input/keyboard/KrKey.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kit/Application.hpp"
#include "kit/HeadlessBackend.hpp"
#include "kit/Lib.hpp"
#include "kit/SharedObject.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

template <class Mission>
void BM_MissionFrame(benchmark::State& bench) {
    const auto saves = std::filesystem::temp_directory_path() / "quelvar-mission-bench";
    kit::SharedObject::setRootDirectory(saves.string());
    kestrel::KrStatics::reset();
    GameStatics::init();
    auto app = kit::Application::startHeadless();
    auto* machine = app->headless();
    kit::Lib::create([] { Main::main(); }, 640, 480, 60.0, 0, 0, "Quelvar");
    const auto frame = [&] {
        machine->advanceTime(16);
        app->step();
    };
    frame();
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
    app.reset();
    kestrel::KrStatics::reset();
    kit::SharedObject::setRootDirectory("");
    std::filesystem::remove_all(saves);
}

// Entering a mission from the world map, as a player does: the switch (the world map destroyed,
// the mission created) and the mission's first frame, one update step and one draw. Between
// entries, untimed, the world map comes back and draws one frame.
template <class Mission>
void BM_MissionSwitch(benchmark::State& bench) {
    const auto saves = std::filesystem::temp_directory_path() / "quelvar-mission-bench";
    kit::SharedObject::setRootDirectory(saves.string());
    kestrel::KrStatics::reset();
    GameStatics::init();
    auto app = kit::Application::startHeadless();
    auto* machine = app->headless();
    kit::Lib::create([] { Main::main(); }, 640, 480, 60.0, 0, 0, "Quelvar");
    const auto frame = [&] {
        machine->advanceTime(16);
        app->step();
    };
    frame();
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
    app.reset();
    kestrel::KrStatics::reset();
    kit::SharedObject::setRootDirectory("");
    std::filesystem::remove_all(saves);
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
