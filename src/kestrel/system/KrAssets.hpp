#pragma once

#include <memory>
#include <optional>
#include <string>

namespace kit {
class BitmapData;
class Font;
class Graphics;
class Sound;
} // namespace kit

namespace kestrel {

class DefaultAssetLibrary;

/// The engine's static asset helpers: the default font names, the logo drawing, and the asset
/// lookups every engine loader goes through.
class KrAssets {
public:
    KrAssets() = delete;

    /// The name of the embedded default font.
    static constexpr const char* FONT_DEFAULT = "Atari Small";
    /// The font name the debugging overlays use.
    static constexpr const char* FONT_DEBUGGER = "Arial";

    /// The asset library the lookups ask; made from the manifest on the first request when
    /// nothing has been set. Tests and tools may set their own.
    static std::shared_ptr<DefaultAssetLibrary> library;

    /// Forgets the library (a statics reset), so the next request reads the manifest again;
    /// registers the default font, built into the platform, under FONT_DEFAULT and makes it the
    /// font that unknown font names fall back to.
    static void staticInit();

    /// Draws the engine logo into the square (0, 0) to (100, 100) as five filled polygons.
    static void drawLogo(kit::Graphics& graphics);
    /// A freshly decoded image of the asset, never kept by the library: the graphics cache is
    /// the one place images are held. Raises a kit::Error naming the id when there is no such
    /// image or it cannot be decoded.
    static std::shared_ptr<kit::BitmapData> getBitmapData(const std::string& id);
    /// The font asset `id`: a font file listed in the manifest under that id, or a font file at
    /// that path, opened and registered with the platform; a name the platform already knows
    /// gives that font. Any other id gives a font of that name that the platform does not know,
    /// which text fields draw with the default font after one warning. A font file that cannot
    /// be used raises a kit::Error naming it.
    static std::shared_ptr<kit::Font> getFont(const std::string& id);
    /// The text of the asset, or none when it cannot be read or is not listed.
    static std::optional<std::string> getText(const std::string& id);
    /// One of the engine's own sounds, named without its extension: the sound asset `id` + ".ogg"
    /// (see `getSoundAsset`).
    static std::shared_ptr<kit::Sound> getSound(const std::string& id);
    /// Loads every sound asset the manifest lists into the sound front end's cache, in list order.
    static void cacheSounds();
    /// The sound asset with that id, or null when the manifest does not list it. With UseCache
    /// the sound is kept and handed out again for the same id (until a live reload or a statics
    /// reset). Raises a kit::Error naming the file when it is unreadable or not a sound.
    static std::shared_ptr<kit::Sound> getSoundAsset(const std::string& id, bool UseCache = true);

private:
    static DefaultAssetLibrary& getLibrary();
};

} // namespace kestrel
