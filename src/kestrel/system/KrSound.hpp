#pragma once

#include "kestrel/KrBasic.hpp"
#include "kit/EventDispatcher.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>

namespace kit {
class ByteArray;
class Event;
class Sound;
class SoundChannel;
class SoundTransform;
} // namespace kit

namespace kestrel {

class KrObject;
class KrTween;

/// One playable sound: loads a platform sound, plays, pauses, resumes, stops and loops it, fades
/// its volume, follows a target object for distance-based volume and pan, and reports its end.
///
/// A new sound object is unloaded: it does not exist, is not active and is not visible until a
/// load makes it exist; it is active only while playing. The volume heard is
/// (0 when `KrG::sound` is muted, else 1) x `KrG::sound->volume` x `volume` x the proximity factor.
class KrSound : public KrBasic {
    KIT_CLASS(KrSound, KrBasic)

public:
    /// What a sound can be loaded from: a platform sound, or the id of a sound asset.
    using Source = std::variant<std::monostate, std::shared_ptr<kit::Sound>, std::string>;
    using Callback = std::function<void()>;

    /// Makes `volume` and `pan` settable by name (property tweens).
    static void registerReflection(kit::Class& type);

    KrSound() = default;
    ~KrSound() override;
    /// Unloaded: see `reset`.
    void construct();

    /// Position of the sound source, for proximity.
    double x = 0;
    double y = 0;
    /// Survives a state switch (see `SoundFrontEnd::destroy`).
    bool persist = false;
    /// Song name and artist from the sound's tags, once they arrive.
    std::string name;
    std::string artist;
    /// Peaks of the channel divided by its volume, per update: what the sound itself plays.
    double amplitude = 0;
    double amplitudeLeft = 0;
    double amplitudeRight = 0;
    /// Reset the object when it stops or finishes, so that it can be recycled.
    bool autoDestroy = false;
    /// Run each time playback reaches its end, looped or not.
    Callback onComplete;
    /// Playback position in milliseconds: updated while playing, kept while paused.
    double time = 0;

    void destroy() override;
    void kill() override;
    /// While playing: position, proximity volume and pan, and the amplitudes.
    void update() override;

    /// Back to the unloaded state, every setting at its default.
    virtual void reset();
    /// Loads a platform sound, or the sound asset of that id. Returns this object.
    virtual KrSound* loadEmbedded(const Source& EmbeddedSound, bool Looped = false, bool AutoDestroy = false,
                                  Callback OnComplete = nullptr);
    /// Loads from a local file path or file: URL; a broken file raises a kit::Error naming it.
    virtual KrSound* loadStream(const std::string& SoundURL, bool Looped = false, bool AutoDestroy = false,
                                Callback OnComplete = nullptr);
    /// Loads an encoded sound file held in memory.
    virtual KrSound* loadByteArray(const kit::ByteArray& Bytes, bool Looped = false, bool AutoDestroy = false,
                                   Callback OnComplete = nullptr);
    /// Volume (and pan, with Pan) follow the distance to Object: full at 0, silent at Radius.
    virtual KrSound* proximity(double X, double Y, const std::shared_ptr<KrObject>& TargetObject,
                               double Radius, bool Pan = true);
    /// Restarts when ForceRestart; otherwise resumes a paused sound or starts a stopped one.
    virtual KrSound* play(bool ForceRestart = false);
    virtual KrSound* resume();
    virtual KrSound* pause();
    virtual KrSound* stop();
    /// Tweens the volume from its current value to To over Duration seconds.
    virtual KrSound* fadeOut(double Duration = 1, double To = 0);
    /// Tweens the volume from From to To over Duration seconds; does not start playback.
    virtual KrSound* fadeIn(double Duration = 1, double From = 0, double To = 1);
    /// The fades' callback.
    virtual void volumeTween(double Value);
    /// Own volume times the proximity factor.
    virtual double getActualVolume();
    virtual void setPosition(double X = 0, double Y = 0);
    /// Hands the effective volume and the pan to the channel.
    virtual void updateTransform();
    /// How many times the sound was destroyed, the reset of every load included: what was set
    /// up on the sound before a change of this count belongs to a sound that is gone.
    std::uint32_t lives() const { return _lives; }

protected:
    virtual void startSound(double Position);
    /// The channel's completion.
    virtual void stopped(kit::Event* event = nullptr);
    virtual void cleanup(bool DestroySound, bool ResetPosition = true);
    virtual void gotID3(kit::Event* event = nullptr);

public:
    /// Pauses a playing sound, remembering whether it was paused already.
    virtual void onFocus();
    virtual void onFocusLost();
    virtual bool get_playing() const;
    virtual double get_volume() const;
    /// Clamps to 0 .. 1 (NaN counts as 0). Returns the value given.
    virtual double set_volume(double Value);
    virtual double get_pan() const;
    virtual double set_pan(double Pan);

protected:
    std::shared_ptr<kit::Sound> _sound;
    std::shared_ptr<kit::SoundChannel> _channel;
    std::shared_ptr<kit::SoundTransform> _transform;
    bool _paused = false;
    double _volume = 1.0;
    double _volumeAdjust = 1.0;
    bool _looped = false;
    std::weak_ptr<KrObject> _target;
    double _radius = 0;
    bool _proximityPan = false;
    bool _alreadyPaused = false;

private:
    void endLoad(bool Looped, bool AutoDestroy, Callback OnComplete);
    // Starts a fade from `From` to `To`, which ends when the sound is destroyed.
    void fade(double Duration, double From, double To);
    void listenForTags();
    void dropChannel();

    // The latest fade, cancelled by `destroy`.
    std::weak_ptr<KrTween> _fade;
    // Counts the destroys: a fade set before the last one no longer touches the sound, which
    // may have been recycled for another.
    std::uint32_t _lives = 0;
    kit::EventDispatcher::ListenerId _completeListener = 0;
    kit::EventDispatcher::ListenerId _id3Listener = 0;
};

} // namespace kestrel
