#pragma once

#include "kit/Object.hpp"
#include "kit/Value.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {
class BitmapData;
class ByteArray;
class Class;
class Sound;
} // namespace kit

namespace kestrel {

/// The kinds of asset the manifest can list; the names are those written in the manifest.
enum class AssetType { BINARY, FONT, IMAGE, MOVIE_CLIP, MUSIC, SOUND, TEMPLATE, TEXT };

/// Tells the asset registry where the program's asset files are, from the file "manifest" in the
/// working directory (the executable's directory once the program has booted).
///
/// Manifest format. The file is UTF-8 text holding one serialised list of records, written with
/// these tokens (every number in decimal digits, no sign):
///
///     a ... h        a list: its elements one after another, then "h"
///     u<count>       inside a list: that many absent elements
///     o ... g        a record: pairs of field name and value, then "g"
///     y<len>:<text>  a string, percent-encoded; len counts the characters of the encoded text
///     R<index>       the index-th string read with "y", counting from 0 in reading order
///     n              an absent value
///
/// Each record has the string fields "id", "path" and "type" (one of BINARY, FONT, IMAGE,
/// MOVIE_CLIP, MUSIC, SOUND, TEMPLATE, TEXT); other fields are ignored. For example
///
///     aoy2:idy17:assets%2Fmap.tmxy4:pathR1y4:typey4:TEXTgh
///
/// lists the text asset "assets/map.tmx" under its own path. Paths are relative to the game's
/// folder and must stay inside it: an absolute path outside it or a ".." step is refused.
///
/// A fault is reported on standard output as a warning naming the manifest and the problem.
/// A syntax fault or an unusable element (not a record, a field missing, an unknown type) ends
/// the reading there; a record whose path leaves the folder is skipped alone and the reading
/// goes on. Entries read before a fault stay.
class DefaultAssetLibrary : public kit::Object {
    KIT_CLASS(DefaultAssetLibrary, kit::Object)
public:
    using EventCallback = std::function<void(DefaultAssetLibrary&, const std::string&)>;
    using TextHandler = std::function<void(const std::optional<std::string>&)>;

    /// The manifest's file name, resolved against the working directory.
    static constexpr std::string_view MANIFEST = "manifest";
    /// The command-line argument that turns on watching the manifest.
    static constexpr std::string_view LIVE_RELOAD_ARGUMENT = "-livereload";
    /// How often the manifest's modification time is compared, in milliseconds.
    static constexpr int LIVE_RELOAD_INTERVAL = 2000;

    /// Set by the registry that holds the library; told "change" after a live reload.
    EventCallback eventCallback;

    /// Assets provided by a class instead of a file (nothing fills it in this program).
    std::map<std::string, const kit::Class*> className;
    std::map<std::string, std::string> path;
    std::map<std::string, AssetType> type;
    /// Modification time of the manifest when it was last read; used by live reload only.
    double lastModified = 0;
    /// The live-reload poll's platform timer id; 0 when the manifest is not watched.
    int timer = 0;

    /// Reads the manifest. When the running application's command-line arguments hold
    /// "-livereload", also starts a platform timer that runs `pollManifest` every
    /// LIVE_RELOAD_INTERVAL ms on the game thread, between frames, for as long as the library
    /// lives.
    void construct();

    virtual bool exists(const std::string& id, std::optional<AssetType> assetType = std::nullopt);
    /// The decoded image at the listed path; raises a kit::Error naming the file when it is
    /// unreadable or not an image, and when the id is not listed.
    virtual std::shared_ptr<kit::BitmapData> getBitmapData(const std::string& id);
    /// The bytes of the listed file, or null when it cannot be read or the id is not listed.
    virtual std::shared_ptr<kit::ByteArray> getBytes(const std::string& id);
    /// The sound at the listed path, opened as music; null when the id is not listed. Raises a
    /// kit::Error naming the file when it is unreadable or not a sound.
    virtual std::shared_ptr<kit::Sound> getMusic(const std::string& id);
    virtual std::optional<std::string> getPath(const std::string& id);
    /// The sound at the listed path; null when the id is not listed. Raises a kit::Error naming
    /// the file when it is unreadable or not a sound.
    virtual std::shared_ptr<kit::Sound> getSound(const std::string& id);
    /// The listed ids, in id order, that answer `exists` for the type (every id for none).
    virtual std::vector<std::string> list(std::optional<AssetType> assetType = std::nullopt);
    /// Hands the listed file's text (none when it cannot be read) to the handler, if any.
    virtual void loadText(const std::string& id, const TextHandler& handler);
    /// Reads the manifest into `path` and `type`; see the class comment for what a fault does.
    virtual void loadManifest();

    /// The file's text decoded as UTF-8, or none when its bytes cannot be read.
    std::optional<std::string> getText(const std::string& id);

    /// One live-reload tick: reads the manifest again when its modification time is newer
    /// than the last one seen, then tells `eventCallback` "change".
    void pollManifest();
    bool liveReload() const { return _liveReload; }

    /// The type whose manifest name is `name`, or none.
    static std::optional<AssetType> typeFromName(std::string_view name);
    static const char* typeName(AssetType assetType);

private:
    void addRecord(const kit::Value& element, std::size_t index, const std::filesystem::path& folder,
                   const std::string& where);
    void warn(int line, const std::string& text) const;

    bool _liveReload = false;
    std::string _manifestPath;
};

} // namespace kestrel
