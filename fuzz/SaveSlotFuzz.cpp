// Any bytes as a stored save slot: opening it gives a record (what could be read) with a warning,
// never a crash, a hang or an allocation the input did not pay for; a flush then keeps the
// unreadable file aside and writes the record.
#include "kit/Error.hpp"
#include "kit/SharedObject.hpp"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
std::filesystem::path folder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    folder = std::filesystem::temp_directory_path() / ("kr-save-fuzz-" + std::to_string(::getpid()));
    // Standard error stays open: it carries the sanitizer's report and stack of a crash. The
    // warning every broken slot prints there is left out by scripts/fuzz.sh.
    kit::SharedObject::setRootDirectory(folder.string());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / kit::SharedObject::fileNameFor("kestrel"), std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    auto slot = kit::SharedObject::getLocal("kestrel");
    try {
        slot->flush();
    } catch (const kit::Error&) {
    }
    return 0;
}
