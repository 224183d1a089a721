#pragma once

#include "kit/EventDispatcher.hpp"
#include "kit/ID3Info.hpp"
#include "kit/SoundData.hpp"

#include <cstddef>
#include <memory>
#include <string>

namespace kit {

class ByteArray;
class SoundChannel;
class SoundTransform;

// A sound decoded into memory, played any number of times at once through SoundChannels.
//
// Loading decodes the whole file (WAV or Ogg Vorbis) to the mixer's rate; a broken or truncated
// file raises kit::Error naming it. An Ogg Vorbis file with a TITLE or ARTIST comment sends one
// "id3" event (Event::ID3) with `id3` filled: on the game thread before the next frame when an
// application runs, else before the load returns. A file without them sends none.
class Sound : public EventDispatcher, public std::enable_shared_from_this<Sound> {
public:
    Sound() = default;
    ~Sound() override;

    // A sound loaded from a local file path or file: URL.
    static std::shared_ptr<Sound> fromFile(const std::string& url);

    // Loads from a local file path or a file: URL (the game has no network: other schemes raise
    // kit::Error). Replaces what was loaded before.
    void load(const std::string& url);
    // Loads the first `length` bytes of an encoded file held in memory.
    void loadCompressedDataFromByteArray(const ByteArray& bytes, std::size_t length);

    // Starts playing at startTime milliseconds; after the end it goes back to startTime `loops`
    // more times. Returns the channel, or null when nothing is loaded or every voice is busy.
    std::shared_ptr<SoundChannel> play(double startTime = 0, int loops = 0,
                                       const SoundTransform* transform = nullptr);

    const ID3Info& id3() const { return _id3; }
    // Milliseconds of sound; 0 before a load.
    double length() const;
    bool loaded() const { return _data != nullptr; }
    const std::shared_ptr<const SoundData>& data() const { return _data; }

    // The local path of a file: URL (percent escapes decoded) or of a plain path. Raises
    // kit::Error for any other scheme.
    static std::string localPath(const std::string& url);

private:
    void loadBytes(const std::uint8_t* bytes, std::size_t size, const std::string& name);

    std::shared_ptr<const SoundData> _data;
    ID3Info _id3;
};

} // namespace kit
