/*
 * Drives the headless game for game-play tests. SetUp boots a HeadlessGame in a temporary save
 * folder of its own and caches its application and machine; TearDown destroys the game and drops
 * both pointers. The input helpers pass key and pad events to the machine between frames, and the
 * route helpers say where a scripted walk holds the jump.
 */
#include "support/GamePlayTest.hpp"

#include "kit/PngCodec.hpp"

#include <cstdlib>
#include <fstream>

#include <unistd.h>

namespace kittest {

int stepsFor(double seconds) {
    double counter = 0;
    int steps = 0;
    while (!(counter >= seconds)) {
        counter += 0.016;
        ++steps;
    }
    return steps;
}

bool mapOneJumpAt(double x) {
    // Both ends of each range are inclusive here.
    return (x >= 230 && x <= 290) || (x >= 530 && x <= 576);
}

bool mapFiveJumpAt(double x) {
    constexpr double windows[][2] = {{230, 290},   {380, 416},   {560, 1040},
                                     {1180, 1250}, {1430, 1500}, {1720, 1790}};
    for (const auto& window : windows) {
        // Unlike map one, each window excludes its right end.
        if (x >= window[0] && x < window[1]) {
            return true;
        }
    }
    return false;
}

void GamePlayTest::SetUp() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite name, test name and process id keep parallel runs from sharing or deleting each
    // other's saves.
    saves = std::filesystem::temp_directory_path() /
            ("quelvar-" + std::string(test->test_suite_name()) + "-" + std::string(test->name()) + "-" +
             std::to_string(::getpid()));
    game = std::make_unique<HeadlessGame>(saves);
    app = &game->app();
    machine = &game->machine();
}

void GamePlayTest::TearDown() {
    game.reset();
    app = nullptr;
    machine = nullptr;
}

void GamePlayTest::step(int frames) {
    for (int i = 0; i < frames; ++i) {
        game->step();
    }
}

int GamePlayTest::stepUntil(const std::function<bool()>& done, int limit) {
    // done is checked before each step, so it is checked limit + 1 times: with limit 2 it is
    // checked, step, checked, step, checked, and the result is -1 if it still does not hold.
    for (int frames = 0;; ++frames) {
        if (done()) {
            return frames;
        }
        if (frames == limit) {
            return -1;
        }
        step();
    }
}

void GamePlayTest::tap(int keyCode, std::optional<int> charCode) {
    machine->keyDown(keyCode, charCode);
    step();
    machine->keyUp(keyCode, charCode);
    step();
}

void GamePlayTest::keyDown(int keyCode, std::optional<int> charCode) {
    machine->keyDown(keyCode, charCode);
}

void GamePlayTest::keyUp(int keyCode, std::optional<int> charCode) {
    machine->keyUp(keyCode, charCode);
}

void GamePlayTest::padButton(int button, bool down) {
    machine->joystickButton(0, button, down);
}

void GamePlayTest::padAxis(double x) {
    machine->joystickAxis(0, {x, 0.0});
}

void GamePlayTest::saveFrame(const std::string& name) const {
    const char* folder = std::getenv("KR_TEST_OUTPUT");
    // Without the variable, nothing is written and the call does nothing.
    if (folder == nullptr) {
        return;
    }
    std::filesystem::create_directories(folder);
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto path = std::filesystem::path(folder) /
                      (std::string(test->test_suite_name()) + "-" + test->name() + "-" + name + ".png");
    const auto bytes = kit::PngCodec::encode(app->frame());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace kittest
