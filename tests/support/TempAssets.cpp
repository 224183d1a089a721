/*
 * Sets up a private temporary folder and a fresh DefaultAssetLibrary, and installs that library in
 * KrAssets::library. Each add method writes a file into the folder and records its path and type
 * under the id. The destructor clears KrAssets::library only if it still holds this object's
 * library, then deletes the folder.
 */
#include "support/TempAssets.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/system/DefaultAssetLibrary.hpp"
#include "kestrel/system/KrAssets.hpp"
#include "kit/PngCodec.hpp"

#include <atomic>
#include <fstream>

#include <unistd.h>

namespace kittest {

namespace {

// Flattens an id into one file name, e.g. "img/a:b" becomes "img_a_b", so every asset lands
// directly in the folder.
std::string fileNameFor(const std::string& id) {
    std::string name = id;
    for (char& ch : name) {
        if (ch == '/' || ch == '\\' || ch == ':') {
            ch = '_';
        }
    }
    return name;
}

} // namespace

TempAssets::TempAssets() {
    // The process id keeps test programs that run at once apart, the count the folders of one
    // program; a folder of an earlier process that had the same id is emptied first.
    static std::atomic<int> counter{0};
    _folder = std::filesystem::temp_directory_path() /
              ("kr-assets-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(_folder);
    std::filesystem::create_directories(_folder);
    _library = kestrel::make<kestrel::DefaultAssetLibrary>();
    kestrel::KrAssets::library = _library;
}

TempAssets::~TempAssets() {
    // A library installed later by someone else is left in place.
    if (kestrel::KrAssets::library == _library) {
        kestrel::KrAssets::library = nullptr;
    }
    // Uses the error_code overload so a failed delete cannot throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(_folder, ignored);
}

std::filesystem::path TempAssets::pathOf(const std::string& id) const {
    return _folder / fileNameFor(id);
}

void TempAssets::addImage(const std::string& id, const kit::BitmapData& bitmap) {
    kestrel::KrAssets::library = _library;
    kit::PngCodec::encodeFile(bitmap, pathOf(id).string());
    _library->path[id] = pathOf(id).string();
    _library->type[id] = kestrel::AssetType::IMAGE;
}

void TempAssets::addFile(const std::string& id, const std::string& bytes, const std::string& typeName) {
    kestrel::KrAssets::library = _library;
    std::ofstream(pathOf(id), std::ios::binary) << bytes;
    _library->path[id] = pathOf(id).string();
    // An unknown type name falls back to TEXT.
    _library->type[id] =
        kestrel::DefaultAssetLibrary::typeFromName(typeName).value_or(kestrel::AssetType::TEXT);
}

} // namespace kittest
