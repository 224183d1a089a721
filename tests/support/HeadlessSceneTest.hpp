#pragma once

#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"
#include "kit/Application.hpp"
#include "kit/BitmapData.hpp"
#include "kit/HeadlessBackend.hpp"
#include "kit/Lib.hpp"
#include "kit/SharedObject.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace kittest {

/// The real engine, headless, on top of a test's own fixture `Base`: `bootScene` starts the
/// application with a game whose first state is `State`, saves go to a private folder named
/// after the running test, and frames are stepped one at a time.
template <class Base>
class HeadlessSceneTest : public Base {
protected:
    /// Boots a game of the window's size and runs the boot's own frame: the first state is up and
    /// drawn once.
    template <class State>
    void bootScene(int width, int height) {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        saves = std::filesystem::temp_directory_path() /
                (std::string(test->test_suite_name()) + "-" + std::string(test->name()) + "-" +
                 std::to_string(::getpid()));
        std::filesystem::remove_all(saves);
        kit::SharedObject::setRootDirectory(saves.string());
        kestrel::registerClass<State>();
        app = kit::Application::startHeadless();
        machine = app->headless();
        kit::Lib::create(
            [this, width, height] {
                game = kestrel::make<kestrel::KrGame>(width, height, &State::staticClass(), 1.0, 60, 60, true,
                                                      false);
                kit::Lib::current()->addChild(game);
            },
            width, height, 60.0, 0, 0, "Test");
        step();
    }

    void TearDown() override {
        game.reset();
        app.reset();
        Base::TearDown();
        kit::SharedObject::setRootDirectory("");
        std::filesystem::remove_all(saves);
    }

    void step() {
        machine->advanceTime(17);
        app->step();
    }

    std::uint32_t pixel(int x, int y) { return app->frame().getPixel32(x, y); }

    std::filesystem::path saves;
    std::unique_ptr<kit::Application> app;
    kit::HeadlessBackend* machine = nullptr;
    std::shared_ptr<kestrel::KrGame> game;
};

} // namespace kittest
