#include "kestrel/system/DefaultAssetLibrary.hpp"

#include "kestrel/system/frontEnds/LogFrontEnd.hpp"
#include "kit/Application.hpp"
#include "kit/BitmapData.hpp"
#include "kit/ByteArray.hpp"
#include "kit/Class.hpp"
#include "kit/Error.hpp"
#include "kit/FileSystem.hpp"
#include "kit/Sound.hpp"
#include "kit/Value.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <utility>

KIT_DEFINE_CLASS(kestrel::DefaultAssetLibrary, "kestrel.system.DefaultAssetLibrary")

namespace kestrel {

namespace {

constexpr std::array<std::pair<std::string_view, AssetType>, 8> TYPE_NAMES{{
    {"BINARY", AssetType::BINARY},
    {"FONT", AssetType::FONT},
    {"IMAGE", AssetType::IMAGE},
    {"MOVIE_CLIP", AssetType::MOVIE_CLIP},
    {"MUSIC", AssetType::MUSIC},
    {"SOUND", AssetType::SOUND},
    {"TEMPLATE", AssetType::TEMPLATE},
    {"TEXT", AssetType::TEXT},
}};

// A fault in the manifest's text, with the character offset where it was found.
struct SyntaxError {
    std::string message;
    std::size_t offset;
};

// A list element that is not a usable asset record: like a syntax fault, it ends the reading.
struct RecordFault {
    std::string message;
};

// Reads the serialised text of the manifest into a kit::Value (lists, records, strings, none).
// Only the tokens a manifest uses are understood; anything else is a syntax error.
class ManifestReader {
public:
    explicit ManifestReader(std::string_view text) : _text(text) {}

    kit::Value readValue() {
        // Nesting is bounded so that a hostile file cannot exhaust the stack.
        if (_depth >= MAX_DEPTH)
            fail("Nesting too deep", _pos);
        const std::size_t start = _pos;
        switch (next()) {
        case 'n':
            return kit::Value();
        case 'y':
            return readString(start);
        case 'R':
            return readReference(start);
        case 'a':
            return readList();
        case 'o':
            return readRecord();
        case '\0':
            fail("Unexpected end of text", start);
        default:
            fail(std::string("Invalid char \"") + _text[start] + "\"", start);
        }
    }

    bool atEnd() const { return _pos >= _text.size(); }
    std::size_t position() const { return _pos; }
    char peek() const { return atEnd() ? '\0' : _text[_pos]; }
    void skipWhitespace() {
        while (!atEnd() &&
               (_text[_pos] == ' ' || _text[_pos] == '\n' || _text[_pos] == '\r' || _text[_pos] == '\t'))
            ++_pos;
    }

    // The top-level list is read one element at a time, so that the records before a fault are
    // kept. Call after peek() returned 'a'.
    void beginList() { ++_pos; }

    // What comes next in the top-level list: an element, a run of absent elements, or its end.
    enum class Item { Element, Absent, End };
    Item nextItem(kit::Value& element, std::size_t& absentCount) {
        const std::size_t start = _pos;
        switch (peek()) {
        case 'h':
            ++_pos;
            return Item::End;
        case 'u':
            ++_pos;
            absentCount = readCount(start);
            return Item::Absent;
        default:
            element = readValue();
            return Item::Element;
        }
    }

private:
    static constexpr int MAX_DEPTH = 64;
    static constexpr std::size_t MAX_ABSENT_RUN = 1 << 16;
    // Runs of absent elements and references to earlier strings make values without text of
    // their own: the bytes of everything made together are bounded, so a small broken file cannot
    // ask for gigabytes.
    static constexpr std::size_t MAX_MADE_BYTES = std::size_t(64) << 20;

    // Counts what a value about to be made costs; fails once the total is past the bound.
    void charge(std::size_t values, std::size_t textBytes, std::size_t offset) {
        const std::size_t cost = values * sizeof(kit::Value) + textBytes;
        if (cost > MAX_MADE_BYTES - _made)
            fail("Manifest makes more than " + std::to_string(MAX_MADE_BYTES >> 20) + " MB of values",
                 offset);
        _made += cost;
    }

    [[noreturn]] static void fail(std::string message, std::size_t offset) {
        throw SyntaxError{std::move(message), offset};
    }

    char next() { return atEnd() ? '\0' : _text[_pos++]; }

    // Decimal digits, saturating far above any real length so that huge numbers stay huge.
    std::optional<std::size_t> readNumber() {
        std::size_t value = 0;
        bool any = false;
        while (peek() >= '0' && peek() <= '9') {
            value = std::min<std::size_t>(value * 10 + static_cast<std::size_t>(next() - '0'), SIZE_MAX / 16);
            any = true;
        }
        if (!any)
            return std::nullopt;
        return value;
    }

    std::size_t readCount(std::size_t start) {
        auto count = readNumber();
        if (!count)
            fail("Invalid count of absent elements", start);
        return *count;
    }

    kit::Value readString(std::size_t start) {
        auto length = readNumber();
        if (!length || next() != ':')
            fail("Invalid string length", start);
        // The length counts characters, so a UTF-8 sequence counts once.
        const std::size_t begin = _pos;
        std::size_t pos = _pos;
        for (std::size_t count = 0; count < *length; ++count) {
            if (pos >= _text.size())
                fail("Invalid string length", start);
            ++pos;
            while (pos < _text.size() && (static_cast<unsigned char>(_text[pos]) & 0xC0) == 0x80)
                ++pos;
        }
        _pos = pos;
        charge(1, pos - begin, start);
        std::string decoded = percentDecode(_text.substr(begin, pos - begin), begin);
        _strings.push_back(decoded);
        return kit::Value(std::move(decoded));
    }

    kit::Value readReference(std::size_t start) {
        auto index = readNumber();
        if (!index || *index >= _strings.size())
            fail("Invalid string reference", start);
        charge(1, _strings[*index].size(), start);
        return kit::Value(_strings[*index]);
    }

    kit::Value readList() {
        kit::Value list = kit::Value::newList();
        ++_depth;
        for (;;) {
            const char c = peek();
            if (c == 'h') {
                ++_pos;
                break;
            }
            if (c == 'u') {
                const std::size_t start = _pos++;
                const std::size_t count = readCount(start);
                // A run of absent elements costs memory but no text: bound it so that a broken
                // file cannot ask for gigabytes.
                if (count > MAX_ABSENT_RUN)
                    fail("Invalid count of absent elements", start);
                charge(count, 0, start);
                list.asList().resize(list.asList().size() + count);
                continue;
            }
            list.asList().push_back(readValue());
        }
        --_depth;
        return list;
    }

    kit::Value readRecord() {
        kit::Value record = kit::Value::newRecord();
        ++_depth;
        for (;;) {
            if (peek() == 'g') {
                ++_pos;
                break;
            }
            const std::size_t keyStart = _pos;
            if (atEnd())
                fail("Unexpected end of text", keyStart);
            kit::Value key = readValue();
            if (!key.isString())
                fail("Invalid object key", keyStart);
            record.set(key.asString(), readValue());
        }
        --_depth;
        return record;
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    static std::string percentDecode(std::string_view encoded, std::size_t offset) {
        std::string out;
        out.reserve(encoded.size());
        for (std::size_t i = 0; i < encoded.size(); ++i) {
            if (encoded[i] != '%') {
                out += encoded[i];
                continue;
            }
            const int high = i + 1 < encoded.size() ? hexDigit(encoded[i + 1]) : -1;
            const int low = i + 2 < encoded.size() ? hexDigit(encoded[i + 2]) : -1;
            if (high < 0 || low < 0)
                fail("Invalid percent-encoding", offset + i);
            out += static_cast<char>(high * 16 + low);
            i += 2;
        }
        return out;
    }

    std::string_view _text;
    std::size_t _pos = 0;
    int _depth = 0;
    std::size_t _made = 0;
    std::vector<std::string> _strings;
};

// Why a record cannot be used, or none when it can.
std::optional<std::string> checkPath(const std::string& assetPath, const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    if (assetPath.empty())
        return "empty path";
    if (assetPath.find('\0') != std::string::npos)
        return "path holds a zero byte";
    const fs::path p(assetPath);
    for (const auto& part : p) {
        if (part == "..")
            return "path \"" + assetPath + "\" steps out with \"..\"";
    }
    if (p.is_absolute()) {
        const fs::path relative = p.lexically_normal().lexically_relative(folder.lexically_normal());
        if (relative.empty() || *relative.begin() == "..")
            return "absolute path \"" + assetPath + "\" is outside the game's folder";
    }
    return std::nullopt;
}

std::optional<std::string> stringField(const kit::Value& record, std::string_view name, std::string& out) {
    const kit::Value field = record.get(name);
    if (field.isNone())
        return "field \"" + std::string(name) + "\" is missing";
    if (!field.isString())
        return "field \"" + std::string(name) + "\" is not a string";
    out = field.asString();
    return std::nullopt;
}

} // namespace

void DefaultAssetLibrary::construct() {
    loadManifest();
    kit::Application* application = kit::Application::active();
    if (!application)
        return;
    const auto& arguments = application->arguments();
    if (std::find(arguments.begin(), arguments.end(), LIVE_RELOAD_ARGUMENT) == arguments.end())
        return;
    // Remembered in full: the poll must keep watching this file even if the working directory
    // changes later.
    _manifestPath = kit::FileSystem::fullPath(std::string(MANIFEST));
    _liveReload = true;
    try {
        lastModified = kit::FileSystem::modificationTime(_manifestPath);
    } catch (const kit::Error&) {
        // No manifest yet: the first one written is newer than 0 and will be read.
        lastModified = 0;
    }
    std::weak_ptr<DefaultAssetLibrary> self =
        std::static_pointer_cast<DefaultAssetLibrary>(shared_from_this());
    timer = application->setInterval(
        [self] {
            if (auto library = self.lock())
                library->pollManifest();
        },
        LIVE_RELOAD_INTERVAL);
}

bool DefaultAssetLibrary::exists(const std::string& id, std::optional<AssetType> assetType) {
    auto found = type.find(id);
    if (found == type.end())
        return false;
    if (!assetType || *assetType == AssetType::BINARY || *assetType == found->second)
        return true;
    const auto isAudio = [](AssetType t) { return t == AssetType::SOUND || t == AssetType::MUSIC; };
    return isAudio(*assetType) && isAudio(found->second);
}

std::shared_ptr<kit::BitmapData> DefaultAssetLibrary::getBitmapData(const std::string& id) {
    auto assetPath = getPath(id);
    if (!assetPath)
        throw kit::Error("There is no image asset with id \"" + id + "\" in the asset manifest");
    return kit::BitmapData::load(*assetPath);
}

std::shared_ptr<kit::ByteArray> DefaultAssetLibrary::getBytes(const std::string& id) {
    auto assetPath = getPath(id);
    if (!assetPath)
        return nullptr;
    return kit::ByteArray::readFile(*assetPath);
}

std::shared_ptr<kit::Sound> DefaultAssetLibrary::getMusic(const std::string& id) {
    // Music and sounds are both decoded whole at load: a track of a few minutes is a few tens of
    // megabytes, and the mixer then never waits on the disk.
    auto assetPath = getPath(id);
    if (!assetPath)
        return nullptr;
    return kit::Sound::fromFile(*assetPath);
}

std::optional<std::string> DefaultAssetLibrary::getPath(const std::string& id) {
    auto found = path.find(id);
    if (found == path.end())
        return std::nullopt;
    return found->second;
}

std::shared_ptr<kit::Sound> DefaultAssetLibrary::getSound(const std::string& id) {
    auto assetPath = getPath(id);
    if (!assetPath)
        return nullptr;
    return kit::Sound::fromFile(*assetPath);
}

std::vector<std::string> DefaultAssetLibrary::list(std::optional<AssetType> assetType) {
    std::vector<std::string> ids;
    for (const auto& [id, listed] : type) {
        (void)listed;
        if (!assetType || exists(id, assetType))
            ids.push_back(id);
    }
    return ids;
}

void DefaultAssetLibrary::loadText(const std::string& id, const TextHandler& handler) {
    auto text = getText(id);
    if (handler)
        handler(text);
}

std::optional<std::string> DefaultAssetLibrary::getText(const std::string& id) {
    auto bytes = getBytes(id);
    if (!bytes)
        return std::nullopt;
    return bytes->toString();
}

void DefaultAssetLibrary::loadManifest() {
    const std::string manifestName(MANIFEST);
    auto bytes = kit::ByteArray::readFile(manifestName);
    if (!bytes) {
        warn(__LINE__, "Warning: Could not load asset manifest (bytes was null)");
        return;
    }
    bytes->position = 0;
    if (bytes->length() == 0)
        return;
    const std::string text = bytes->toString();
    if (text.empty())
        return;

    const std::string where = " in \"" + kit::FileSystem::fullPath(manifestName) + "\"";
    const std::filesystem::path folder(kit::FileSystem::workingDirectory());

    const auto syntaxWarning = [&](const SyntaxError& error) {
        warn(__LINE__, "Warning: Could not load asset manifest (" + error.message + ")" + where +
                           " at character " + std::to_string(error.offset));
    };

    ManifestReader reader(text);
    reader.skipWhitespace();
    if (reader.peek() != 'a') {
        try {
            reader.readValue();
        } catch (const SyntaxError& error) {
            syntaxWarning(error);
            return;
        }
        warn(__LINE__,
             "Warning: Could not load asset manifest (the manifest is not a list of records)" + where);
        return;
    }
    reader.beginList();
    std::size_t index = 0;
    try {
        for (;;) {
            kit::Value element;
            std::size_t absent = 0;
            const auto item = reader.nextItem(element, absent);
            if (item == ManifestReader::Item::End)
                break;
            if (item == ManifestReader::Item::Absent) {
                if (absent > 0)
                    throw RecordFault{"record " + std::to_string(index) + ": element is not a record"};
                continue;
            }
            addRecord(element, index++, folder, where);
        }
        reader.skipWhitespace();
        if (!reader.atEnd())
            throw SyntaxError{"Unexpected text after the asset list", reader.position()};
    } catch (const SyntaxError& error) {
        syntaxWarning(error);
    } catch (const RecordFault& fault) {
        warn(__LINE__, "Warning: Could not load asset manifest (" + fault.message + ")" + where);
    }
}

void DefaultAssetLibrary::addRecord(const kit::Value& element, std::size_t index,
                                    const std::filesystem::path& folder, const std::string& where) {
    std::optional<std::string> problem;
    std::string id;
    std::string assetPath;
    std::string typeText;
    if (!element.isRecord()) {
        problem = "element is not a record";
    } else if (!(problem = stringField(element, "id", id)) &&
               !(problem = stringField(element, "path", assetPath)) &&
               !(problem = stringField(element, "type", typeText))) {
        if (!typeFromName(typeText))
            problem = "unknown asset type \"" + typeText + "\"";
    }
    if (problem)
        throw RecordFault{"record " + std::to_string(index) + ": " + *problem};
    // A path leaving the game's folder is refused on its own; the records after it still count.
    if ((problem = checkPath(assetPath, folder))) {
        warn(__LINE__, "Warning: Could not load asset manifest (record " + std::to_string(index) + ": " +
                           *problem + ")" + where + "; the record is skipped");
        return;
    }
    if (className.count(id) != 0)
        return;
    path[id] = assetPath;
    type[id] = *typeFromName(typeText);
}

void DefaultAssetLibrary::pollManifest() {
    double modified = 0;
    try {
        modified = kit::FileSystem::modificationTime(_manifestPath);
    } catch (const kit::Error&) {
        // Removed or being replaced: keep what was read and look again at the next tick.
        return;
    }
    if (!(modified > lastModified))
        return;
    lastModified = modified;
    loadManifest();
    if (eventCallback)
        eventCallback(*this, "change");
}

std::optional<AssetType> DefaultAssetLibrary::typeFromName(std::string_view name) {
    for (const auto& [text, value] : TYPE_NAMES) {
        if (text == name)
            return value;
    }
    return std::nullopt;
}

const char* DefaultAssetLibrary::typeName(AssetType assetType) {
    for (const auto& [text, value] : TYPE_NAMES) {
        if (value == assetType)
            return text.data();
    }
    return "";
}

void DefaultAssetLibrary::warn(int line, const std::string& text) const {
    kit::Value info = kit::Value::newRecord();
    info.set("fileName", "DefaultAssetLibrary");
    info.set("lineNumber", line);
    // A copy: a trace function of the game's own may put another in its place.
    if (const LogFrontEnd::TraceFunction trace = LogFrontEnd::trace)
        trace(kit::Value(text), info);
}

} // namespace kestrel
