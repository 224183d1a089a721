// Any bytes as a texture-atlas description: frames cut from the atlas image, or a kit::Error
// naming the description, never a crash or an exception of the JSON library.
#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/system/DefaultAssetLibrary.hpp"
#include "kestrel/system/KrAssets.hpp"
#include "kestrel/util/loaders/TexturePackerData.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Error.hpp"
#include "kit/PngCodec.hpp"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {
// Named with the process id, so fuzzing processes running side by side each write their own files.
std::filesystem::path folder;
std::shared_ptr<kestrel::DefaultAssetLibrary> library;
} // namespace

// Runs once before any input: it writes a 64 x 32 opaque image and maps both asset names to files
// in the folder.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kestrel::KrStatics::init();
    folder = std::filesystem::temp_directory_path() / ("kr-atlas-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    kit::PngCodec::encodeFile(kit::BitmapData(64, 32, true, 0xFF336699), (folder / "atlas.png").string());
    library = kestrel::make<kestrel::DefaultAssetLibrary>();
    library->path["atlas.png"] = (folder / "atlas.png").string();
    library->type["atlas.png"] = kestrel::AssetType::IMAGE;
    library->path["atlas.json"] = (folder / "atlas.json").string();
    library->type["atlas.json"] = kestrel::AssetType::TEXT;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kestrel::KrAssets::library = library;
    // Truncated so no bytes of a longer earlier input remain; the temporary stream closes at the
    // end of the statement, before the load reads the file.
    std::ofstream(folder / "atlas.json", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    // Only kit::Error is caught, so any other exception escapes and the fuzzer reports it.
    try {
        kestrel::make<kestrel::TexturePackerData>("atlas.json", "atlas.png");
    } catch (const kit::Error&) {
    }
    return 0;
}
