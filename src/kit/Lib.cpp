/*
 * Static entry points that forward to the active Application, so the game can reach the window,
 * clock, timers and cursor without holding the application. Calls that need a running application
 * go through require, which throws kit::Error when Application::active() is null. The query calls
 * getTimer, current, stage and arguments fall back to a clock, null or an empty list instead. The
 * package identity lives in a file-local struct that setPackage replaces and the four accessors
 * read. create reads its file name as the default window title, so setPackage must come first for
 * that default to apply.
 */
#include "kit/Lib.hpp"

#include "kit/Application.hpp"
#include "kit/Error.hpp"
#include "kit/Numeric.hpp"
#include "kit/Stage.hpp"

#include <chrono>

namespace kit {

namespace {

struct Identity {
    std::string company;
    std::string file;
    std::string packageId;
    std::string version;
};

// Constant-initialised; filled once by setPackage.
Identity identity;

} // namespace

Application& Lib::require() {
    Application* application = Application::active();
    if (!application)
        throw Error("No application is running");
    return *application;
}

void Lib::setPackage(const std::string& company, const std::string& file, const std::string& packageId,
                     const std::string& version) {
    identity = Identity{company, file, packageId, version};
}

void Lib::create(const std::function<void()>& onReady, int width, int height, double frameRate,
                 std::uint32_t color, int flags, const std::string& title) {
    WindowRequest request;
    request.width = width;
    request.height = height;
    request.frameRate = frameRate;
    request.background = color;
    request.flags = flags;
    // An empty title falls back to the file name given to setPackage.
    request.title = title.empty() ? identity.file : title;
    require().create(request, onReady);
}

std::int32_t Lib::getTimer() {
    if (Application* application = Application::active())
        return application->getTimer();
    using namespace std::chrono;
    // The static start is taken on the first call made without an application, so this fallback
    // counts from that call, not from process start.
    static const steady_clock::time_point start = steady_clock::now();
    // toInt32 wraps rather than saturates, so after 2^31 ms, about 24.8 days, the value turns
    // negative.
    return toInt32(duration<double, std::milli>(steady_clock::now() - start).count());
}

std::shared_ptr<DisplayObjectContainer> Lib::current() {
    Application* application = Application::active();
    return application ? application->current() : nullptr;
}

std::shared_ptr<Stage> Lib::stage() {
    Application* application = Application::active();
    return application ? application->stage() : nullptr;
}

void Lib::getURL(const std::string& url) {
    require().backend().openURL(url);
}

const std::vector<std::string>& Lib::arguments() {
    // A static empty list lets the function return a reference even when no application exists.
    static const std::vector<std::string> none;
    Application* application = Application::active();
    return application ? application->arguments() : none;
}

void Lib::showCursor() {
    require().backend().setCursorVisible(true);
}
void Lib::hideCursor() {
    require().backend().setCursorVisible(false);
}

int Lib::setInterval(std::function<void()> callback, double intervalMs) {
    return require().setInterval(std::move(callback), intervalMs);
}

void Lib::clearInterval(int id) {
    require().clearInterval(id);
}

const std::string& Lib::company() {
    return identity.company;
}
const std::string& Lib::fileName() {
    return identity.file;
}
const std::string& Lib::packageId() {
    return identity.packageId;
}
const std::string& Lib::version() {
    return identity.version;
}

} // namespace kit
