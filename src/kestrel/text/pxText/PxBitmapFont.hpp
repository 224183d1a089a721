#pragma once

#include <map>
#include <memory>
#include <string>

namespace kestrel {

/// A font whose glyphs are cut from one image. Fonts are kept by name in a static store, which
/// every state switch and game reset empties so that no font outlives the graphics it was cut
/// from.
class PxBitmapFont {
public:
    PxBitmapFont() = default;
    virtual ~PxBitmapFont() = default;

    /// The fonts kept by name.
    static std::map<std::string, std::shared_ptr<PxBitmapFont>> _storedFonts;

    /// Empties the store.
    static void clearStorage();
};

} // namespace kestrel
