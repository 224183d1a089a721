#include "ApplicationMain.hpp"

#include "Main.hpp"

#include "kit/FileSystem.hpp"
#include "kit/Lib.hpp"
#include "kit/SharedObject.hpp"
#include "kit/Stage.hpp"

#include <exception>
#include <string>

int ApplicationMain::windowFlags() {
    return kit::Lib::HARDWARE | kit::Lib::RESIZABLE | kit::Lib::VSYNC | kit::Lib::ALLOW_SHADERS;
}

void ApplicationMain::main() {
    kit::Lib::setPackage(std::string(COMPANY), std::string(FILE), std::string(PACKAGE), std::string(VERSION));
    kit::SharedObject::setFolderName(std::string(SAVE_FOLDER));
    kit::Lib::create(&ApplicationMain::onWindowReady, WIDTH, HEIGHT, FRAME_RATE, BACKGROUND, windowFlags(),
                     std::string(TITLE));
}

void ApplicationMain::onWindowReady() {
    const auto stage = kit::Lib::stage();
    stage->align = kit::StageAlign::TOP_LEFT;
    // The engine does its own scaling.
    stage->scaleMode = kit::StageScaleMode::NO_SCALE;

    // "manifest" and "assets/..." are found next to the executable, wherever the program was
    // started from. When that fails they resolve against the starting folder instead.
    try {
        kit::FileSystem::setWorkingDirectory(kit::FileSystem::executableDirectory());
    } catch (const std::exception&) {
    }

    Main::main();
}
