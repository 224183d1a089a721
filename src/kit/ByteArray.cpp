#include "kit/ByteArray.hpp"

#include "kit/Error.hpp"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace kit {

ByteArray::ByteArray(std::vector<std::uint8_t> bytes) : _bytes(std::move(bytes)) {}

std::shared_ptr<ByteArray> ByteArray::readFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    auto result = std::make_shared<ByteArray>();
    // Read in chunks rather than trusting the size reported up front: files can change under us.
    char chunk[65536];
    while (in) {
        in.read(chunk, sizeof chunk);
        auto got = in.gcount();
        if (got > 0)
            result->_bytes.insert(result->_bytes.end(), chunk, chunk + got);
    }
    if (in.bad())
        return nullptr;
    return result;
}

std::string ByteArray::readUTFBytes(std::size_t count) {
    if (position > _bytes.size() || count > _bytes.size() - position)
        throw Error("End of file was encountered");
    const char* begin = reinterpret_cast<const char*>(_bytes.data()) + position;
    position += count;
    return std::string(begin, strnlen(begin, count));
}

std::string ByteArray::toString() const {
    return std::string(reinterpret_cast<const char*>(_bytes.data()), _bytes.size());
}

} // namespace kit
