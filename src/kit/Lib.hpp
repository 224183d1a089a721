#pragma once

#include "kit/Backend.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit {

class Application;
class DisplayObjectContainer;
class Stage;

// The game's view of the running application (kit::Application::active()).
class Lib {
public:
    // Window flags of create.
    static constexpr int FULLSCREEN = 1;
    static constexpr int BORDERLESS = 2;
    static constexpr int RESIZABLE = 4;
    static constexpr int HARDWARE = 8;
    static constexpr int VSYNC = 16;
    static constexpr int HW_AA = 32;
    static constexpr int HW_AA_HIRES = 64;
    static constexpr int ALLOW_SHADERS = 128;

    // The application's identity; the file name names the window when no title is given.
    static void setPackage(const std::string& company, const std::string& file, const std::string& packageId,
                           const std::string& version);

    // Opens the window and calls onReady once the stage exists (inside the error boundary).
    // With a real window this returns only when the program's event loop has ended; with the
    // headless back end it returns after onReady and the first focus-in, and the caller steps
    // the frames. Raises kit::Error when no application is running or the window cannot open.
    static void create(const std::function<void()>& onReady, int width, int height, double frameRate = 60.0,
                       std::uint32_t color = 0xFFFFFF, int flags = 0, const std::string& title = "");

    // Milliseconds on the back end's clock (the headless clock is the test's), truncated to 32
    // bits. Before any application exists, the process's own steady clock.
    static std::int32_t getTimer();

    // The root display object, a child of the stage; null before create.
    static std::shared_ptr<DisplayObjectContainer> current();
    static std::shared_ptr<Stage> stage();

    // Opens the address in the system's browser.
    static void getURL(const std::string& url);

    // The command-line arguments, without the program's name.
    static const std::vector<std::string>& arguments();

    // The operating system's pointer over the window.
    static void showCursor();
    static void hideCursor();

    // A repeating timer on the game thread, between frames; see Application::setInterval.
    static int setInterval(std::function<void()> callback, double intervalMs);
    static void clearInterval(int id);

    static const std::string& company();
    static const std::string& fileName();
    static const std::string& packageId();
    static const std::string& version();

private:
    static Application& require();
};

} // namespace kit
