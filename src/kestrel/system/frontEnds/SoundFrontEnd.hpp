#pragma once

#include "kestrel/system/KrSound.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {
class Sound;
}

namespace kestrel {

template <class T>
class KrTypedGroup;

/// The sound front end, `KrG::sound`: the music, every other sound made through it, the global
/// volume and mute flag, the volume keys, and a cache of loaded platform sounds.
///
/// Every operation that runs game code (the volume handler, the hooks of sounds of the game's own
/// classes) holds the front end for the call: the game code may put another in `KrG::sound`.
class SoundFrontEnd : public std::enable_shared_from_this<SoundFrontEnd> {
public:
    using VolumeHandler = std::function<void(double)>;

    SoundFrontEnd() = default;
    virtual ~SoundFrontEnd();
    /// The defaults, and `list` as a new group without size limit.
    void construct();

    /// The music, outside `list`.
    std::shared_ptr<KrSound> music;
    bool muted = false;
    /// Told the effective global volume (0 when muted) whenever the volume is set, and by the
    /// mute key.
    VolumeHandler volumeHandler;
    /// Key names of the volume keys, read by the keyboard on key release.
    std::vector<std::string> volumeUpKeys{"PLUS", "NUMPADPLUS"};
    std::vector<std::string> volumeDownKeys{"MINUS", "NUMPADMINUS"};
    std::vector<std::string> muteKeys{"ZERO", "NUMPADZERO"};
    /// Whether the volume keys show the sound tray.
    bool soundTrayEnabled = true;
    /// Every other sound object made through the front end; destroyed ones wait here for
    /// recycling.
    std::shared_ptr<KrTypedGroup<KrSound>> list;
    /// 0 to 1. Read here; write through `set_volume`.
    double volume = 1.0;

    /// Loads Music into the one music object (made on first use), marks it persistent and plays
    /// it.
    virtual void playMusic(const KrSound::Source& Music, double Volume = 1, bool Looped = true);
    /// A sound object recycled from `list`, loaded with the sound or else streamed from the URL;
    /// null when neither is given, or when `list` has been destroyed.
    virtual std::shared_ptr<KrSound> load(const KrSound::Source& EmbeddedSound = {}, double Volume = 1,
                                          bool Looped = false, bool AutoDestroy = false,
                                          bool AutoPlay = false,
                                          const std::optional<std::string>& URL = std::nullopt,
                                          KrSound::Callback OnComplete = nullptr);
    /// The platform sound of the asset, loaded once and kept.
    virtual std::shared_ptr<kit::Sound> cache(const std::string& EmbeddedSound);
    /// Plays the sound asset through a recycled sound object; null when `list` has been destroyed.
    virtual std::shared_ptr<KrSound> play(const std::string& EmbeddedSound, double Volume = 1,
                                          bool Looped = false, bool AutoDestroy = true,
                                          KrSound::Callback OnComplete = nullptr);
    /// Plays a sound file (a local path or file: URL) through a recycled sound object.
    virtual std::shared_ptr<KrSound> stream(const std::string& URL, double Volume = 1, bool Looped = false,
                                            bool AutoDestroy = true, KrSound::Callback OnComplete = nullptr);
    /// Pauses the music and every playing sound.
    virtual void pause();
    /// Resumes the music and every existing sound.
    virtual void resume();
    /// Destroys the music and the sounds, except those marked persistent unless `ForceDestroy`.
    virtual void destroy(bool ForceDestroy = false);
    /// Once per update step: the music, then the other sounds.
    virtual void update();
    virtual void onFocusLost();
    virtual void onFocus();
    /// The volume and mute flag from the save slot; 0.5 and unmuted when it holds none.
    virtual void loadSavedPrefs();
    /// Clamps to 0 .. 1, tells `volumeHandler`, stores. Returns the stored value.
    virtual double set_volume(double Volume);

private:
    std::map<std::string, std::shared_ptr<kit::Sound>> _soundCache;
};

} // namespace kestrel
