/*
 * Boots the whole game headless. The constructor empties the save folder and makes it the root for
 * shared objects, resets the engine and game statics, starts a headless application, creates Main
 * at 640 x 480 and 60 fps, and runs one frame. The destructor undoes these steps and removes the
 * folder.
 */
#include "support/HeadlessGame.hpp"

#include "GameStatics.hpp"
#include "Main.hpp"

#include "kestrel/KrStatics.hpp"
#include "kit/Lib.hpp"
#include "kit/SharedObject.hpp"

#include <utility>

namespace kittest {

HeadlessGame::HeadlessGame(std::filesystem::path saves) : _saves(std::move(saves)) {
    std::filesystem::remove_all(_saves);
    kit::SharedObject::setRootDirectory(_saves.string());
    kestrel::KrStatics::reset();
    GameStatics::init();
    _app = kit::Application::startHeadless();
    _machine = _app->headless();
    kit::Lib::create([] { Main::main(); }, 640, 480, 60.0, 0, 0, "Quelvar");
    step();
}

HeadlessGame::~HeadlessGame() {
    _app.reset();
    kestrel::KrStatics::reset();
    GameStatics::init();
    kit::SharedObject::setRootDirectory("");
    std::filesystem::remove_all(_saves);
}

void HeadlessGame::step() {
    _machine->advanceTime(16);
    _app->step();
}

} // namespace kittest
