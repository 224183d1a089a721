/*
 * Wraps one platform sound and the channel that plays it. Each load (loadEmbedded, loadStream,
 * loadByteArray) first resets the object, then keeps the sound and marks it existing. play and
 * resume open a channel through startSound. pause, stop, kill and the channel's completion close
 * it again through cleanup and dropChannel. While a channel is open, each update reads its
 * position, works out the proximity factor and pan from the target, and pushes the combined volume
 * through updateTransform into the shared SoundTransform. Fades reach the object through a weak
 * pointer and the _lives count, so a destroy or reload cuts them off.
 */
#include "kestrel/system/KrSound.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/system/KrAssets.hpp"
#include "kestrel/system/frontEnds/SoundFrontEnd.hpp"
#include "kestrel/tweens/KrTween.hpp"
#include "kestrel/tweens/misc/NumTween.hpp"
#include "kit/ByteArray.hpp"
#include "kit/Class.hpp"
#include "kit/Event.hpp"
#include "kit/Sound.hpp"
#include "kit/SoundChannel.hpp"
#include "kit/SoundTransform.hpp"

#include <algorithm>
#include <cmath>

namespace kestrel {

KIT_DEFINE_CLASS(KrSound, "kestrel.system.KrSound")

void KrSound::registerReflection(kit::Class& type) {
    type.property("volume", &KrSound::get_volume, &KrSound::set_volume);
    type.property("pan", &KrSound::get_pan, &KrSound::set_pan);
}

KrSound::~KrSound() {
    // A channel or a platform sound that outlives this object must not call back into it.
    dropChannel();
    // The tag listener holds a raw this as well, so it is taken off here too; destroy has usually
    // done so already and zeroed the id.
    if (_sound && _id3Listener != 0) {
        _sound->removeEventListener(kit::Event::ID3, _id3Listener);
    }
}

void KrSound::construct() {
    _volumeAdjust = 1.0;
    _alreadyPaused = false;
    reset();
}

void KrSound::reset() {
    // destroy runs first: it stops the channel, drops the sound and counts a life. The fields
    // below then go back to their defaults.
    destroy();
    x = 0;
    y = 0;
    time = 0;
    _paused = false;
    _volume = 1.0;
    _volumeAdjust = 1.0;
    _looped = false;
    _target.reset();
    _radius = 0;
    _proximityPan = false;
    set_visible(false);
    amplitude = 0;
    amplitudeLeft = 0;
    amplitudeRight = 0;
    autoDestroy = false;
    // destroy has just dropped the transform, so a fresh one with volume 1 and pan 0 is made here.
    if (!_transform) {
        _transform = std::make_shared<kit::SoundTransform>(1, 0);
    }
    _transform->pan = 0;
}

void KrSound::destroy() {
    // Counting first means any fade closure made before this point ignores its later ticks, even
    // when a load recycles this object for another sound.
    ++_lives;
    if (const std::shared_ptr<KrTween> fading = _fade.lock()) {
        _fade.reset();
        fading->cancel();
    }
    _transform = nullptr;
    set_exists(false);
    set_active(false);
    _target.reset();
    name.clear();
    artist.clear();
    dropChannel();
    if (_sound) {
        if (_id3Listener != 0) {
            _sound->removeEventListener(kit::Event::ID3, _id3Listener);
        }
        _id3Listener = 0;
        _sound = nullptr;
    }
    onComplete = nullptr;
    KrBasic::destroy();
}

void KrSound::dropChannel() {
    if (!_channel) {
        return;
    }
    // The completion listener holds a raw this, so it is taken off before stop; a channel stopped
    // on purpose then never reaches stopped().
    _channel->removeEventListener(kit::Event::SOUND_COMPLETE, _completeListener);
    _completeListener = 0;
    _channel->stop();
    _channel = nullptr;
}

void KrSound::kill() {
    KrBasic::kill();
    cleanup(false);
}

void KrSound::update() {
    if (!_channel) {
        return;
    }
    time = _channel->position();

    double radialMultiplier = 1.0;
    if (auto target = _target.lock()) {
        const double distance = std::hypot(target->x - x, target->y - y);
        // A radius of 0 (or less) leaves no distance at which the sound is heard: silence, and
        // no division that could make NaN.
        if (_radius > 0) {
            // Example: radius 100 and a target 25 away give 1 - 0.25 = 0.75; at 100 or more the
            // clamp gives 0.
            radialMultiplier = 1.0 - std::clamp(distance / _radius, 0.0, 1.0);
        } else {
            radialMultiplier = 0.0;
        }
        // A NaN or doubly infinite coordinate makes the distance NaN, and clamp passes NaN
        // through; this turns that case into silence.
        if (std::isnan(radialMultiplier)) {
            radialMultiplier = 0.0;
        }
        if (_proximityPan && _transform) {
            const double offset = x - target->x;
            // Pan is the horizontal offset over the radius: a source 50 right of the target with
            // radius 100 gives 0.5. Without a positive radius only the side counts: -1, 0 or 1.
            double pan = _radius > 0 ? offset / _radius : (offset > 0 ? 1.0 : offset < 0 ? -1.0 : 0.0);
            _transform->pan = std::isnan(pan) ? 0.0 : std::clamp(pan, -1.0, 1.0);
        }
    }
    _volumeAdjust = radialMultiplier;
    updateTransform();

    // Dividing by the transform volume undoes the volume applied: a peak of 0.3 heard at volume
    // 0.5 reports 0.6. At volume 0 there is nothing to divide by, so all three are 0.
    if (_channel && _transform && _transform->volume > 0) {
        amplitudeLeft = _channel->leftPeak() / _transform->volume;
        amplitudeRight = _channel->rightPeak() / _transform->volume;
        amplitude = (amplitudeLeft + amplitudeRight) * 0.5;
    } else {
        amplitudeLeft = 0;
        amplitudeRight = 0;
        amplitude = 0;
    }
}

// Runs last in each load, after cleanup(true) reset the object. There is no channel yet, so
// updateTransform only sets the transform's volume. The object exists from here, inactive until
// played.
void KrSound::endLoad(bool Looped, bool AutoDestroy, Callback OnComplete) {
    _looped = Looped;
    autoDestroy = AutoDestroy;
    updateTransform();
    set_exists(true);
    onComplete = std::move(OnComplete);
}

KrSound* KrSound::loadEmbedded(const Source& EmbeddedSound, bool Looped, bool AutoDestroy,
                               Callback OnComplete) {
    cleanup(true);
    // A monostate source leaves _sound null. The object still exists, but the first play fails in
    // startSound and clears exists.
    if (const auto* sound = std::get_if<std::shared_ptr<kit::Sound>>(&EmbeddedSound)) {
        _sound = *sound;
    } else if (const auto* id = std::get_if<std::string>(&EmbeddedSound)) {
        _sound = KrAssets::getSoundAsset(*id);
    }
    endLoad(Looped, AutoDestroy, std::move(OnComplete));
    return this;
}

void KrSound::listenForTags() {
    // The lambda holds a raw this. destroy and the destructor remove it, and gotID3 removes it
    // after the first tag event.
    _id3Listener = _sound->addEventListener(kit::Event::ID3, [this](kit::Event& event) { gotID3(&event); });
}

KrSound* KrSound::loadStream(const std::string& SoundURL, bool Looped, bool AutoDestroy,
                             Callback OnComplete) {
    cleanup(true);
    _sound = std::make_shared<kit::Sound>();
    listenForTags();
    _sound->load(SoundURL);
    endLoad(Looped, AutoDestroy, std::move(OnComplete));
    return this;
}

KrSound* KrSound::loadByteArray(const kit::ByteArray& Bytes, bool Looped, bool AutoDestroy,
                                Callback OnComplete) {
    cleanup(true);
    _sound = std::make_shared<kit::Sound>();
    listenForTags();
    _sound->loadCompressedDataFromByteArray(Bytes, Bytes.length());
    endLoad(Looped, AutoDestroy, std::move(OnComplete));
    return this;
}

KrSound* KrSound::proximity(double X, double Y, const std::shared_ptr<KrObject>& TargetObject, double Radius,
                            bool Pan) {
    x = X;
    y = Y;
    // Held weakly: once the target is gone, update leaves the factor at 1, so the volume is full
    // again.
    _target = TargetObject;
    _radius = Radius;
    _proximityPan = Pan;
    return this;
}

KrSound* KrSound::play(bool ForceRestart) {
    if (!exists) {
        return this;
    }
    if (ForceRestart) {
        // This drops any channel and clears time and _paused, so the restart below goes to
        // startSound(0).
        cleanup(false, true);
    } else if (_channel) {
        return this;
    }
    if (_paused) {
        resume();
    } else {
        startSound(0);
    }
    return this;
}

// Only a paused sound resumes, from the saved time and without the loop count (see startSound).
KrSound* KrSound::resume() {
    if (_paused) {
        startSound(time);
    }
    return this;
}

KrSound* KrSound::pause() {
    if (_channel) {
        time = _channel->position();
        _paused = true;
        cleanup(false, false);
    }
    return this;
}

KrSound* KrSound::stop() {
    // With autoDestroy the whole object is reset for reuse; otherwise only the channel goes and
    // the position returns to 0.
    cleanup(autoDestroy, true);
    return this;
}

KrSound* KrSound::fadeOut(double Duration, double To) {
    fade(Duration, _volume, To);
    return this;
}

KrSound* KrSound::fadeIn(double Duration, double From, double To) {
    fade(Duration, From, To);
    return this;
}

void KrSound::fade(double Duration, double From, double To) {
    // Weak: a fade does not keep a sound alive that its owner has let go.
    std::weak_ptr<KrSound> sound = std::static_pointer_cast<KrSound>(shared_from_this());
    // Ticks act only while the destroy count matches the one seen here. The tween is kept weakly
    // in _fade so that destroy can cancel it.
    const std::uint32_t lives = _lives;
    _fade = KrTween::num(From, To, Duration, nullptr, [sound, lives](double Value) {
        const std::shared_ptr<KrSound> held = sound.lock();
        if (held && held->_lives == lives) {
            held->volumeTween(Value);
        }
    });
}

void KrSound::volumeTween(double Value) {
    set_volume(Value);
}

double KrSound::getActualVolume() {
    return _volume * _volumeAdjust;
}

void KrSound::setPosition(double X, double Y) {
    x = X;
    y = Y;
}

void KrSound::updateTransform() {
    if (!_transform) {
        return;
    }
    const SoundFrontEnd* front = KrG::sound.get();
    // With no sound front end the global factor is 1. Example: front volume 0.5, not muted, actual
    // volume 0.6 gives 0.3.
    const double global = front ? (front->muted ? 0.0 : 1.0) * front->volume : 1.0;
    _transform->volume = global * getActualVolume();
    if (_channel) {
        _channel->setSoundTransform(*_transform);
    }
}

void KrSound::startSound(double Position) {
    // Only a fresh start from 0 of a looped sound asks for repeats. A sound resumed part-way plays
    // once, and stopped() then restarts it from 0 to keep looping.
    const int numLoops = (_looped && Position == 0) ? 9999 : 0;
    time = Position;
    _paused = false;
    _channel = _sound ? _sound->play(time, numLoops, _transform.get()) : nullptr;
    if (!_channel) {
        set_exists(false);
        set_active(false);
        return;
    }
    _completeListener = _channel->addEventListener(kit::Event::SOUND_COMPLETE,
                                                   [this](kit::Event& event) { stopped(&event); });
    set_active(true);
}

void KrSound::stopped(kit::Event*) {
    // The callback may drop the last reference to this object (a state destroyed in it).
    std::shared_ptr<kit::Object> keepAlive = shared_from_this();
    if (onComplete) {
        // A copy: the callback may load something else into this object.
        Callback callback = onComplete;
        callback();
    }
    // cleanup(false) clears time and _paused, so play goes to startSound(0). If the callback
    // destroyed the object, exists is false and play returns at once.
    if (_looped) {
        cleanup(false);
        play();
    } else {
        cleanup(autoDestroy);
    }
}

void KrSound::cleanup(bool DestroySound, bool ResetPosition) {
    if (DestroySound) {
        reset();
        return;
    }
    dropChannel();
    set_active(false);
    if (ResetPosition) {
        time = 0;
        _paused = false;
    }
}

void KrSound::gotID3(kit::Event*) {
    if (!_sound) {
        return;
    }
    name = _sound->id3().songName;
    artist = _sound->id3().artist;
    _sound->removeEventListener(kit::Event::ID3, _id3Listener);
    _id3Listener = 0;
}

void KrSound::onFocus() {
    // A sound that was already paused before focus was lost stays paused when focus returns.
    if (!_alreadyPaused) {
        resume();
    }
}

void KrSound::onFocusLost() {
    _alreadyPaused = _paused;
    pause();
}

bool KrSound::get_playing() const {
    return _channel != nullptr;
}

double KrSound::get_volume() const {
    return _volume;
}

double KrSound::set_volume(double Value) {
    // Example: 1.5 stores 1 and -0.2 stores 0, but the caller gets back the value it passed.
    _volume = std::isnan(Value) ? 0.0 : std::clamp(Value, 0.0, 1.0);
    updateTransform();
    return Value;
}

double KrSound::get_pan() const {
    return _transform ? _transform->pan : 0.0;
}

double KrSound::set_pan(double Pan) {
    if (_transform) {
        _transform->pan = Pan;
    }
    return Pan;
}

} // namespace kestrel
