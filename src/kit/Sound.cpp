/*
 * Turns a path or file: URL into a local path, reads its bytes, decodes them to the mixer's rate
 * and keeps the result as shared read-only SoundData. Each play hands that same pointer to the
 * mixer, together with a new SoundChannel made before the mixer picks a voice and bound to the
 * voice afterwards. When the decoder reports tags, the id3 event is posted to the active
 * application through a weak reference, so a sound destroyed before it runs sends nothing.
 */
#include "kit/Sound.hpp"

#include "kit/Application.hpp"
#include "kit/AudioDecoder.hpp"
#include "kit/AudioMixer.hpp"
#include "kit/ByteArray.hpp"
#include "kit/Error.hpp"
#include "kit/SoundChannel.hpp"
#include "kit/SoundTransform.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace kit {

Sound::~Sound() = default;

std::shared_ptr<Sound> Sound::fromFile(const std::string& url) {
    auto sound = std::make_shared<Sound>();
    sound->load(url);
    return sound;
}

std::string Sound::localPath(const std::string& url) {
    std::size_t colon = url.find(':');
    // A scheme is letters before a colon; one letter is a drive, not a scheme.
    bool hasScheme =
        colon != std::string::npos && colon > 1 && std::isalpha(static_cast<unsigned char>(url[0]));
    for (std::size_t i = 0; hasScheme && i < colon; ++i) {
        const char c = url[i];
        hasScheme = std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    }
    if (!hasScheme)
        return url;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "file")
        throw Error(url + ": only local files can be loaded");
    std::string rest = url.substr(colon + 1);
    // "file:///a/b" and "file://localhost/a/b" name /a/b; "file:a/b" a relative path.
    if (rest.rfind("//", 0) == 0) {
        const std::size_t slash = rest.find('/', 2);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // "%20" becomes a space. A '%' without two hex digits after it is copied as it is.
        if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
            path.push_back(static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            path.push_back(rest[i]);
        }
    }
    if (path.empty())
        throw Error(url + ": the URL names no file");
    return path;
}

void Sound::load(const std::string& url) {
    const std::string path = localPath(url);
    const auto bytes = ByteArray::readFile(path);
    if (!bytes)
        throw Error(path + ": the sound file cannot be read");
    loadBytes(bytes->data(), bytes->length(), path);
}

void Sound::loadCompressedDataFromByteArray(const ByteArray& bytes, std::size_t length) {
    // A length larger than the array is clamped, so the decoder never reads past its bytes.
    loadBytes(bytes.data(), std::min(length, bytes.length()), "sound bytes");
}

void Sound::loadBytes(const std::uint8_t* bytes, std::size_t size, const std::string& name) {
    AudioDecoder::Result decoded = AudioDecoder::decode(bytes, size, name, AudioMixer::instance().rate());
    _data = std::move(decoded.data);
    _id3 = decoded.tags;
    if (!decoded.hasTags)
        return;
    Application* application = Application::active();
    // The weak pointer is expired when no shared_ptr owns this Sound, for example one built on the
    // stack. In that case the event is sent at once, as it is with no application.
    std::weak_ptr<Sound> self = weak_from_this();
    if (application && !self.expired()) {
        application->post([self] {
            if (auto sound = self.lock()) {
                Event event(Event::ID3);
                sound->dispatchEvent(event);
            }
        });
        return;
    }
    Event event(Event::ID3);
    dispatchEvent(event);
}

double Sound::length() const {
    if (!_data || _data->rate <= 0)
        return 0;
    // For example, 44100 frames at 44100 Hz gives 1000 ms.
    return static_cast<double>(_data->frames) * 1000.0 / _data->rate;
}

std::shared_ptr<SoundChannel> Sound::play(double startTime, int loops, const SoundTransform* transform) {
    if (!_data)
        return nullptr;
    AudioMixer& mixer = AudioMixer::instance();
    const SoundTransform applied = transform ? *transform : SoundTransform();
    // NaN, infinite or negative start times all become 0.
    const double start = std::isfinite(startTime) ? std::max(startTime, 0.0) : 0.0;
    const auto startFrame = static_cast<std::int64_t>(
        std::min(std::floor(start * _data->rate / 1000.0), static_cast<double>(_data->frames)));
    auto channel = std::make_shared<SoundChannel>(-1, mixer.generation(), _data->rate, applied);
    const int voice = mixer.start(_data, startFrame, loops, applied.leftGain(), applied.rightGain(), channel);
    // When no voice is free, the unbound channel is dropped and the caller gets null.
    if (voice < 0)
        return nullptr;
    channel->bindVoice(voice);
    return channel;
}

} // namespace kit
