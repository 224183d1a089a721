#include "ApplicationMain.hpp"

#include "GameStatics.hpp"
#include "Main.hpp"
#include "MenuState.hpp"
#include "MusicState.hpp"
#include "Reg.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrState.hpp"
#include "kestrel/KrStatics.hpp"
#include "kit/Application.hpp"
#include "kit/Class.hpp"
#include "kit/DisplayObjectContainer.hpp"
#include "kit/Error.hpp"
#include "kit/FileSystem.hpp"
#include "kit/HeadlessBackend.hpp"
#include "kit/Lib.hpp"
#include "kit/Stage.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Keeps what the program asked of the window.
class RecordingBackend : public kit::HeadlessBackend {
public:
    void open(const kit::WindowRequest& request) override {
        requested = request;
        ++openCount;
        kit::HeadlessBackend::open(request);
    }
    kit::WindowRequest requested;
    int openCount = 0;
};

// Boots the program as the process entry does, on the headless back end, and steps its frames.
class BootTest : public ::testing::Test {
protected:
    void SetUp() override {
        _start = fs::current_path();
        auto backend = std::make_unique<RecordingBackend>();
        _backend = backend.get();
        _application = std::make_unique<kit::Application>(std::move(backend));
        kestrel::KrStatics::reset();
        GameStatics::init();
    }
    void TearDown() override {
        _application.reset();
        Reg::staticInit();
        fs::current_path(_start);
    }

    std::shared_ptr<Main> findMain() const {
        for (const auto& child : kit::Lib::current()->children()) {
            if (auto main = std::dynamic_pointer_cast<Main>(child))
                return main;
        }
        return nullptr;
    }

    void runFrames(int count, double ms = 1000.0 / 60) {
        for (int i = 0; i < count; ++i) {
            _backend->advanceTime(ms);
            ASSERT_TRUE(_application->step());
        }
    }

    fs::path _start;
    RecordingBackend* _backend = nullptr;
    std::unique_ptr<kit::Application> _application;
};

TEST_F(BootTest, AsksForTheWindowAndStartsTheGameWithItsFirstState) {
    ApplicationMain::main();

    ASSERT_EQ(_backend->openCount, 1);
    const kit::WindowRequest& request = _backend->requested;
    EXPECT_EQ(request.width, 640);
    EXPECT_EQ(request.height, 480);
    EXPECT_EQ(request.frameRate, 60.0);
    EXPECT_EQ(request.background, 0u);
    EXPECT_EQ(request.flags, 0x9C) << "hardware, resizable, vsync and shaders; not full screen or borderless";
    EXPECT_EQ(request.title, "Quelvar");
    EXPECT_EQ(kit::Lib::company(), "Grovetide");
    EXPECT_EQ(kit::Lib::fileName(), "QLVAR");
    EXPECT_EQ(kit::Lib::version(), "0.0.1");

    const auto stage = kit::Lib::stage();
    EXPECT_EQ(stage->align, kit::StageAlign::TOP_LEFT);
    EXPECT_EQ(stage->scaleMode, kit::StageScaleMode::NO_SCALE);
    EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(kit::FileSystem::executableDirectory()));

    const auto main = findMain();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->zoom, 1.0);
    EXPECT_EQ(main->gameWidth, 640);
    EXPECT_EQ(main->gameHeight, 480);
    EXPECT_EQ(main->framerate, 60);
    EXPECT_TRUE(main->skipSplash);
    EXPECT_FALSE(main->startFullscreen);
    EXPECT_EQ(main->initialState, &MenuState::staticClass());

    ASSERT_NE(kestrel::KrG::game, nullptr);
    EXPECT_EQ(kestrel::KrG::game->parent(), main.get());
    EXPECT_EQ(kestrel::KrG::width, 640);
    EXPECT_EQ(kestrel::KrG::height, 480);
    EXPECT_EQ(kestrel::KrG::game->stepMilliseconds(), 16);
    EXPECT_EQ(kestrel::KrG::drawFramerate, 60);
    ASSERT_NE(kestrel::KrG::get_state(), nullptr);
    EXPECT_TRUE(kestrel::KrG::get_state()->isExactly(MenuState::staticClass()))
        << "the splash screen is skipped: the first state is the title";
    ASSERT_NE(Reg::musicState, nullptr);
    EXPECT_EQ(Reg::musicOn, 0);

    // Frames of the injected clock run the game on the first state.
    const auto first = kestrel::KrG::get_state();
    runFrames(120);
    EXPECT_EQ(kestrel::KrG::get_state(), first);
    EXPECT_EQ(kestrel::KrG::game->ticks, _application->getTimer());
    EXPECT_DOUBLE_EQ(kestrel::KrG::elapsed, 0.016);
    EXPECT_EQ(_backend->presentedFrames(), 120);
}

// Resizing the window keeps the game's proportions: the picture is scaled and centred.
TEST_F(BootTest, AResizedWindowKeepsTheGameProportions) {
    ApplicationMain::main();
    kit::InputEvent resize;
    resize.kind = kit::InputEvent::Kind::Resize;
    resize.x = 1280;
    resize.y = 720;
    _backend->push(resize);
    runFrames(2);
    const kestrel::KrGame& game = *kestrel::KrG::game;
    EXPECT_DOUBLE_EQ(game.scaleX, 1.5);
    EXPECT_DOUBLE_EQ(game.scaleY, 1.5);
    EXPECT_EQ(game.x, 160);
    EXPECT_EQ(game.y, 0);
    EXPECT_EQ(kestrel::KrG::width, 640) << "the game size stays what the boot chose";
}

// A first state that notes whether the music holder existed when it was built.
class RecordingMenu : public MenuState {
public:
    void create() override {
        MenuState::create();
        created = true;
        musicExisted = Reg::musicState != nullptr;
    }
    static inline bool created = false;
    static inline bool musicExisted = false;
};

TEST_F(BootTest, TheMusicStartsAfterTheFirstStateWasCreated) {
    MenuState::staticClass().setFactory(
        [] { return std::static_pointer_cast<kit::Object>(kestrel::make<RecordingMenu>()); });
    RecordingMenu::created = false;
    ApplicationMain::main();
    EXPECT_TRUE(RecordingMenu::created);
    EXPECT_FALSE(RecordingMenu::musicExisted);
    EXPECT_NE(Reg::musicState, nullptr);
}

TEST_F(BootTest, MainInitialisesOnceWhenAddedToTheStageAgain) {
    ApplicationMain::main();
    const auto main = findMain();
    ASSERT_NE(main, nullptr);
    const kestrel::KrGame* game = kestrel::KrG::game;
    const auto children = main->numChildren();

    kit::Event again(kit::Event::ADDED_TO_STAGE);
    main->dispatchEvent(again);
    EXPECT_EQ(kestrel::KrG::game, game);
    EXPECT_EQ(main->numChildren(), children);
}

// A failure inside the window's callbacks (here the first state's creation) is written with its
// call stack to standard error and ends the program with code 1.
TEST_F(BootTest, AnErrorDuringSetUpEndsWithCodeOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            MenuState::staticClass().setFactory(
                []() -> std::shared_ptr<kit::Object> { throw kit::Error("the title screen failed"); });
            ApplicationMain::main();
            std::exit(3);
        },
        ::testing::ExitedWithCode(1), "the title screen failed");
}

// The process entry's route: registration, static initialisers, then the entry, inside the
// platform's start-up.
int runEntryThatFailsBeforeTheWindow() {
    ::setenv("KIT_BACKEND", "headless", 1);
    char name[] = "quelvar";
    char* argv[] = {name, nullptr};
    return kit::runApplication(1, argv, [] {
        kestrel::KrStatics::init();
        GameStatics::init();
        throw kit::Error("a static initialiser failed");
    });
}

// An error before the window is requested (a static initialiser, the entry itself) reaches the
// process entry, which shows it in a box captioned "Error" and ends with code 1: a failure.
TEST(EntryTest, AnErrorBeforeTheWindowIsShownAndEndsWithCodeOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(runEntryThatFailsBeforeTheWindow()), ::testing::ExitedWithCode(1),
                "Error: a static initialiser failed");
}

// The built program itself, started from another folder, boots on the headless back end and
// ends cleanly; it finds its files next to the executable.
TEST(EntryTest, TheProgramBootsHeadless) {
    const fs::path program = fs::path(kit::FileSystem::executableDirectory()).parent_path() / "quelvar";
    if (!fs::exists(program))
        GTEST_SKIP() << "the quelvar executable is not built";
    const fs::path errors =
        fs::temp_directory_path() / ("quelvar-boot-" + std::to_string(::getpid()) + ".txt");
    const std::string command =
        "cd / && KIT_BACKEND=headless '" + program.string() + "' > /dev/null 2> '" + errors.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(fs::file_size(errors), 0u) << "nothing reported on standard error";
    fs::remove(errors);
}

} // namespace
