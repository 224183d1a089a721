/*
 * Gives the engine one entry point to assets: every lookup goes through a single
 * DefaultAssetLibrary made on first use, and sounds and fonts read from files are kept in per-id
 * caches. Fonts are resolved in order as a registered name, a cached file, a manifest path, then a
 * plain file path. The library's change callback empties both caches after a live reload, so later
 * requests read the new files. staticInit resets the library pointer and both caches and registers
 * the default font.
 */
#include "kestrel/system/KrAssets.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/system/DefaultAssetLibrary.hpp"
#include "kestrel/system/frontEnds/SoundFrontEnd.hpp"
#include "kit/BitmapData.hpp"
#include "kit/DefaultFont.hpp"
#include "kit/Error.hpp"
#include "kit/Font.hpp"
#include "kit/Graphics.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <utility>

namespace kestrel {

// Null until getLibrary first runs; staticInit sets it back to null so the next request makes a
// fresh library.
std::shared_ptr<DefaultAssetLibrary> KrAssets::library;

namespace {

// The registry's cache of sounds by id.
std::map<std::string, std::shared_ptr<kit::Sound>>& soundCache() {
    static std::map<std::string, std::shared_ptr<kit::Sound>> cache;
    return cache;
}

// The fonts found for ids that name a file: finding one compares canonical paths, a dozen
// system calls per registered font, and every text that sets its format asks again.
std::map<std::string, kit::Font>& fontCache() {
    static std::map<std::string, kit::Font> cache;
    return cache;
}

} // namespace

namespace {

struct LogoPolygon {
    std::uint32_t color;
    std::array<std::pair<double, double>, 5> points;
    int count;
};

// A green peak between a yellow and a red wing, over a blue keel with a light-blue deck.
constexpr std::array<LogoPolygon, 5> LOGO{{
    {0x3FA34D, {{{50, 5}, {80, 60}, {20, 60}, {50, 5}}}, 4},
    {0xE9B949, {{{0, 35}, {16, 25}, {38, 45}, {24, 60}, {0, 35}}}, 5},
    {0xD64550, {{{100, 35}, {84, 25}, {62, 45}, {76, 60}, {100, 35}}}, 5},
    {0x2F4B9C, {{{10, 70}, {90, 70}, {80, 90}, {20, 90}, {10, 70}}}, 5},
    {0x5BC0EB, {{{20, 60}, {80, 60}, {90, 70}, {10, 70}, {20, 60}}}, 5},
}};

} // namespace

void KrAssets::staticInit() {
    library = nullptr;
    kit::Font::registerFont(FONT_DEFAULT, kit::DefaultFont::bytes(), kit::DefaultFont::LABEL);
    kit::Font::setDefaultFont(FONT_DEFAULT);
    soundCache().clear();
    fontCache().clear();
}

void KrAssets::drawLogo(kit::Graphics& graphics) {
    // Each polygon starts at its first point and draws lines to the next count - 1 points; the
    // peak has count 4, so its unused fifth slot is never drawn.
    for (const LogoPolygon& polygon : LOGO) {
        graphics.beginFill(polygon.color, 1);
        graphics.moveTo(polygon.points[0].first, polygon.points[0].second);
        for (int i = 1; i < polygon.count; ++i) {
            graphics.lineTo(polygon.points[i].first, polygon.points[i].second);
        }
        graphics.endFill();
    }
}

std::shared_ptr<kit::BitmapData> KrAssets::getBitmapData(const std::string& id) {
    auto bitmap = getLibrary().getBitmapData(id);
    if (!bitmap) {
        throw kit::Error("The image asset \"" + id + "\" could not be loaded");
    }
    return bitmap;
}

std::shared_ptr<kit::Font> KrAssets::getFont(const std::string& id) {
    // A registered name needs no file: the returned font only carries that name.
    if (kit::Font::isRegistered(id)) {
        auto font = std::make_shared<kit::Font>();
        font->fontName = id;
        return font;
    }
    if (auto found = fontCache().find(id); found != fontCache().end()) {
        return std::make_shared<kit::Font>(found->second);
    }
    std::optional<std::string> file = getLibrary().getPath(id);
    std::error_code ec;
    // An id the manifest does not list may still be a path to a font file; passing the error code
    // keeps a bad path from throwing.
    if (!file && std::filesystem::is_regular_file(id, ec)) {
        file = id;
    }
    if (file) {
        auto font = kit::Font::fromFile(*file);
        // Only fonts read from a file are cached, and later hits return a copy of the cached font.
        fontCache().emplace(id, *font);
        return font;
    }
    // With no file found, the font only carries the id as its name.
    auto unknown = std::make_shared<kit::Font>();
    unknown->fontName = id;
    return unknown;
}

std::optional<std::string> KrAssets::getText(const std::string& id) {
    return getLibrary().getText(id);
}

std::shared_ptr<kit::Sound> KrAssets::getSound(const std::string& id) {
    // Short sound ids take the .ogg extension, so "jump" is looked up as "jump.ogg".
    return getSoundAsset(id + ".ogg");
}

void KrAssets::cacheSounds() {
    for (const std::string& id : getLibrary().list(AssetType::SOUND)) {
        KrG::sound->cache(id);
    }
}

std::shared_ptr<kit::Sound> KrAssets::getSoundAsset(const std::string& id, bool UseCache) {
    if (UseCache) {
        auto found = soundCache().find(id);
        if (found != soundCache().end()) {
            return found->second;
        }
    }
    DefaultAssetLibrary& assets = getLibrary();
    std::shared_ptr<kit::Sound> sound;
    auto listed = assets.type.find(id);
    // MUSIC is tested first because exists with SOUND also answers true for MUSIC entries; this
    // way listed music is opened with getMusic.
    if (listed != assets.type.end() && listed->second == AssetType::MUSIC) {
        sound = assets.getMusic(id);
    } else if (assets.exists(id, AssetType::SOUND)) {
        sound = assets.getSound(id);
    }
    // A null result is not cached, so a missing sound is looked up again on each request.
    if (sound && UseCache) {
        soundCache()[id] = sound;
    }
    return sound;
}

DefaultAssetLibrary& KrAssets::getLibrary() {
    if (!library) {
        library = make<DefaultAssetLibrary>();
        // A live reload may point ids at new files: sounds and fonts are found again on the next
        // request.
        library->eventCallback = [](DefaultAssetLibrary&, const std::string&) {
            soundCache().clear();
            fontCache().clear();
        };
    }
    return *library;
}

} // namespace kestrel
