/*
 * Flips Reg::musicOn on each release of M and pauses or restarts the shared music holder; when no
 * holder exists yet, only the flag changes.
 */
#include "MusicSwitch.hpp"

#include "MusicState.hpp"
#include "Reg.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/input/keyboard/KrKey.hpp"
#include "kestrel/input/keyboard/KrKeyboard.hpp"

void updateMusicSwitch() {
    if (!kestrel::KrG::keys->checkStatus(kestrel::KrKey::M, kestrel::KrKey::JUST_RELEASED)) {
        return;
    }
    if (Reg::musicOn == 0) {
        Reg::musicOn = 1;
        if (Reg::musicState) {
            Reg::musicState->pause();
        }
    } else {
        Reg::musicOn = 0;
        if (Reg::musicState) {
            Reg::musicState->start();
        }
    }
}
