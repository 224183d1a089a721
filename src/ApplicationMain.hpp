#pragma once

#include <string_view>

/// The program's entry: states the application's identity, asks the platform for the window and,
/// once it is ready, lays out the stage and starts the game (Main).
class ApplicationMain {
public:
    ApplicationMain() = delete;

    static constexpr std::string_view COMPANY = "Grovetide";
    static constexpr std::string_view FILE = "QLVAR";
    static constexpr std::string_view PACKAGE = "com.grovetide.quelvar";
    static constexpr std::string_view VERSION = "0.0.1";
    static constexpr std::string_view TITLE = "Quelvar";
    /// The folder, inside the user's data folder, that holds the saves.
    static constexpr std::string_view SAVE_FOLDER = "quelvar";
    static constexpr int WIDTH = 640;
    static constexpr int HEIGHT = 480;
    static constexpr double FRAME_RATE = 60.0;
    static constexpr unsigned BACKGROUND = 0;

    /// The window flags: hardware, resizable, vsync and shaders allowed.
    static int windowFlags();

    /// Identity, then the window. Returns when the platform's event loop has ended (at once with
    /// the headless back end, whose frames the caller steps).
    static void main();

    /// The window-ready handler: stage layout, working directory, then Main.
    static void onWindowReady();
};
