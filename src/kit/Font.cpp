/*
 * Keeps one process-wide table from font names to a file path or in-memory bytes, opening each
 * face on first use and caching it in the entry. fromFile reuses an entry whose file resolves to
 * the same canonical path. resolve falls back to the default name with one warning per unknown
 * name. The Font objects handed out carry only the name.
 */
#include "kit/Font.hpp"

#include "kit/FontFace.hpp"

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

namespace kit {

namespace {

struct Entry {
    // The file, or the label of the bytes when the font is held in memory.
    std::string path;
    std::span<const std::uint8_t> bytes;
    std::shared_ptr<FontFace> face;
};

struct FontRegistry {
    std::map<std::string, Entry> fonts;
    std::set<std::string> warned;
    std::string defaultName;
};

FontRegistry& fontRegistry() {
    // The table is created on first use and never freed, so it stays reachable until the process
    // ends.
    static FontRegistry* instance = nullptr;
    if (instance == nullptr) {
        instance = new FontRegistry();
    }
    return *instance;
}

std::string canonical(const std::string& path) {
    std::error_code ec;
    // On failure the path is returned as given, so comparisons fall back to the literal text.
    std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : p.string();
}

FontFace* load(Entry& entry) {
    if (!entry.face) {
        // Empty bytes mark a file-backed entry.
        entry.face =
            entry.bytes.empty() ? FontFace::open(entry.path) : FontFace::fromBytes(entry.path, entry.bytes);
    }
    return entry.face.get();
}

std::shared_ptr<Font> describe(const std::string& name) {
    auto font = std::make_shared<Font>();
    font->fontName = name;
    return font;
}

} // namespace

std::shared_ptr<Font> Font::fromFile(const std::string& path) {
    FontRegistry& r = fontRegistry();
    const std::string where = canonical(path);
    for (auto& [name, entry] : r.fonts) {
        if (entry.bytes.empty() && canonical(entry.path) == where) {
            load(entry);
            return describe(name);
        }
    }
    std::shared_ptr<FontFace> face = FontFace::open(path);
    std::string name = face->fullName();
    // A second file whose full name is already taken is keyed by its path instead.
    if (r.fonts.count(name) != 0) {
        name = path;
    }
    r.fonts[name] = Entry{path, {}, face};
    return describe(name);
}

void Font::registerFont(const std::string& name, const std::string& path) {
    Entry& entry = fontRegistry().fonts[name];
    // An entry with the same file keeps its already opened face; anything else is reset so that
    // the face opens anew.
    if (entry.path != path || !entry.bytes.empty()) {
        entry = Entry{path, {}, nullptr};
    }
}

void Font::registerFont(const std::string& name, std::span<const std::uint8_t> bytes,
                        const std::string& label) {
    Entry& entry = fontRegistry().fonts[name];
    // Bytes are compared by address and size, not content; the span does not own them, so they
    // must stay valid while the entry may load them.
    if (entry.path != label || entry.bytes.data() != bytes.data() || entry.bytes.size() != bytes.size()) {
        entry = Entry{label, bytes, nullptr};
    }
}

void Font::setDefaultFont(const std::string& name) {
    fontRegistry().defaultName = name;
}

std::string Font::defaultFontName() {
    return fontRegistry().defaultName;
}

bool Font::isRegistered(const std::string& name) {
    return fontRegistry().fonts.count(name) != 0;
}

std::vector<std::shared_ptr<Font>> Font::enumerateFonts(bool) {
    std::vector<std::shared_ptr<Font>> list;
    // Names come out in map order, sorted; the flag is ignored.
    for (const auto& [name, entry] : fontRegistry().fonts) {
        list.push_back(describe(name));
    }
    return list;
}

FontFace* Font::resolve(const std::string& name) {
    FontRegistry& r = fontRegistry();
    auto found = r.fonts.find(name);
    if (found != r.fonts.end()) {
        return load(found->second);
    }
    auto fallback = r.fonts.find(r.defaultName);
    if (r.warned.insert(name).second) {
        std::fprintf(stderr, "Warning: unknown font \"%s\"; drawing with \"%s\"\n", name.c_str(),
                     r.defaultName.c_str());
        std::fflush(stderr);
    }
    // Null when the default name is not registered either.
    return fallback != r.fonts.end() ? load(fallback->second) : nullptr;
}

} // namespace kit
