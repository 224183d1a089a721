// Any bytes as the asset manifest: the records before a fault are listed and the fault is
// logged, never a crash, a hang or an allocation the input did not pay for. The library reads
// "manifest" from the working directory, so the fuzzer works in a scratch folder.
#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/system/DefaultAssetLibrary.hpp"
#include "kit/Error.hpp"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kestrel::KrStatics::init();
    const auto folder =
        std::filesystem::temp_directory_path() / ("kr-manifest-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::ofstream("manifest", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    kestrel::make<kestrel::DefaultAssetLibrary>();
    return 0;
}
