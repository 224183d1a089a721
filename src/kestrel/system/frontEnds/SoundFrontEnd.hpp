#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrel {

class KrSound;

/// The sound front end, `KrG::sound`: the music, every other sound made through it, and the
/// global volume and mute flag.
class SoundFrontEnd {
public:
    SoundFrontEnd() = default;
    virtual ~SoundFrontEnd() = default;

    /// The music, outside `list`.
    std::shared_ptr<KrSound> music;
    bool muted = false;
    /// Told the effective global volume (0 when muted) whenever the volume is set or muted.
    std::function<void(double)> volumeHandler;
    /// Key names whose release raises, lowers or mutes the global volume (`KrKeyboard::onKeyUp`).
    std::vector<std::string> volumeUpKeys{"PLUS", "NUMPADPLUS"};
    std::vector<std::string> volumeDownKeys{"MINUS", "NUMPADMINUS"};
    std::vector<std::string> muteKeys{"ZERO", "NUMPADZERO"};
    /// Whether the volume keys show the sound tray.
    bool soundTrayEnabled = true;
    /// Every other sound object made through the front end.
    std::vector<std::shared_ptr<KrSound>> list;
    /// 0 to 1. Read here; write through `set_volume`.
    double volume = 1.0;

    /// Starts the music track. Silent until the platform layer plays audio.
    virtual void playMusic(const std::string& Music, double Volume = 1, bool Looped = true);
    /// Pauses the music and every sound. Nothing plays until the platform layer plays audio.
    virtual void pause();
    /// Destroys the music and the sounds, except those marked persistent unless `ForceDestroy`.
    virtual void destroy(bool ForceDestroy = false);
    /// Once per update step: the music, then the other sounds.
    virtual void update();
    virtual void onFocusLost();
    virtual void onFocus();
    /// The volume and mute flag from the save slot; 0.5 and unmuted when it holds none.
    virtual void loadSavedPrefs();
    /// Clamps to 0 .. 1 and tells the `volumeHandler`.
    virtual double set_volume(double Volume);
};

} // namespace kestrel
