// One frame of each mission as the player sees it: the hero runs right through the level
// (RIGHT held, a jump at each landing) while the camera follows and scrolls; each frame is one
// update step and one draw, composed into the 640 x 480 window, headless, with the real assets.
// When the hero reaches the level's right end it goes back to the start; the kill zone and the
// exit are taken out so that no frame switches state.
//
// Run from the repository root (the game reads "manifest" and "assets/" there):
//   taskset -c 2 build/rel/bench/MissionBench
#include "GameStatics.hpp"
#include "Main.hpp"
#include "MapFiveState.hpp"
#include "MapFourState.hpp"
#include "MapOneState.hpp"
#include "MapThreeState.hpp"
#include "MapTwoState.hpp"
#include "TiledLevelTwo.hpp"
#include "TiledLevelThree.hpp"
#include "TiledLevelFour.hpp"
#include "TiledLevelFive.hpp"
#include "TiledLevel.hpp"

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

    for (auto _ : bench) {
        frame();
        mission->exit->set_exists(false);
        if (mission->player->x >= endX || !mission->player->exists) {
            mission->player->revive();
            mission->player->setPosition(startX, startY);
        }
    }
    app.reset();
    kestrel::KrStatics::reset();
    kit::SharedObject::setRootDirectory("");
    std::filesystem::remove_all(saves);
}

BENCHMARK_TEMPLATE(BM_MissionFrame, MapOneState)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_MissionFrame, MapTwoState)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_MissionFrame, MapThreeState)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_MissionFrame, MapFourState)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_MissionFrame, MapFiveState)->Unit(benchmark::kMicrosecond);

} // namespace
