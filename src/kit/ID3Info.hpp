#pragma once

#include <string>

namespace kit {

// The descriptive tags of a sound file: for Ogg Vorbis, its TITLE and ARTIST comments.
struct ID3Info {
    std::string songName;
    std::string artist;
};

} // namespace kit
