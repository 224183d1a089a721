#pragma once

#include "kit/BitmapData.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace kestrel {
class DefaultAssetLibrary;
}

namespace kittest {

/// A private folder of asset files listed in an asset library that the engine's asset lookups
/// use (`KrAssets::library`) for as long as the object lives; adding a file installs the library
/// again, so a statics reset in between does not lose it.
class TempAssets {
public:
    TempAssets();
    ~TempAssets();
    TempAssets(const TempAssets&) = delete;
    TempAssets& operator=(const TempAssets&) = delete;

    /// Writes the bitmap as PNG and lists it as an image under `id`.
    void addImage(const std::string& id, const kit::BitmapData& bitmap);
    /// Writes the bytes as they are and lists them under `id` with the manifest type name.
    void addFile(const std::string& id, const std::string& bytes, const std::string& typeName = "TEXT");

    const std::filesystem::path& folder() const { return _folder; }
    std::filesystem::path pathOf(const std::string& id) const;

private:
    std::filesystem::path _folder;
    std::shared_ptr<kestrel::DefaultAssetLibrary> _library;
};

} // namespace kittest
