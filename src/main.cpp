#include "ApplicationMain.hpp"
#include "GameStatics.hpp"

#include "kestrel/KrStatics.hpp"
#include "kit/Application.hpp"

// The platform runs the entry with the back end chosen at start-up. An error before the window
// is requested is shown in a message box; one inside the window's callbacks ends with code 1.
int main(int argc, char** argv) {
    return kit::runApplication(argc, argv, [] {
        kestrel::KrStatics::init();
        GameStatics::init();
        ApplicationMain::main();
    });
}
