// Any bytes through the byte array's readers: the first byte chooses a text length to read, the
// rest is the content, read as text and inflated as a zlib stream within a bound.
#include "kit/ByteArray.hpp"
#include "kit/Error.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    kit::ByteArray bytes(std::vector<std::uint8_t>(data + 1, data + size));
    try {
        bytes.readUTFBytes(data[0]);
        bytes.readUTFBytes(bytes.length() - bytes.position);
    } catch (const kit::Error&) {
    }
    bytes.toString();
    try {
        bytes.uncompress(std::size_t(1) << 20);
    } catch (const kit::Error&) {
    }
    return 0;
}
