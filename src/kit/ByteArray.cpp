#include "kit/ByteArray.hpp"

#include "kit/Error.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <zlib.h>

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
    if (count == 0) {
        // An empty array has no storage to point into.
        return {};
    }
    const char* begin = reinterpret_cast<const char*>(_bytes.data()) + position;
    position += count;
    return std::string(begin, strnlen(begin, count));
}

std::string ByteArray::toString() const {
    return std::string(reinterpret_cast<const char*>(_bytes.data()), _bytes.size());
}

void ByteArray::uncompress(std::size_t maxLength) {
    constexpr std::size_t CHUNK = 65536;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        throw Error("Cannot inflate zlib data: out of memory");
    std::vector<std::uint8_t> out;
    // Deflate packs at most 1032 output bytes into one input byte: room for all the output the
    // input can pay for, up to the limit, so the buffer is allocated once.
    constexpr std::size_t MAX_RATIO = 1032;
    out.reserve(std::min(maxLength, _bytes.size() > (SIZE_MAX - CHUNK) / MAX_RATIO
                                        ? maxLength
                                        : _bytes.size() * MAX_RATIO + CHUNK));
    std::size_t consumed = 0;
    int status = Z_OK;
    std::string problem;
    while (status != Z_STREAM_END) {
        if (stream.avail_in == 0 && consumed < _bytes.size()) {
            const std::size_t take = std::min(CHUNK, _bytes.size() - consumed);
            stream.next_in = _bytes.data() + consumed;
            stream.avail_in = static_cast<uInt>(take);
            consumed += take;
        }
        const std::size_t before = out.size();
        // Within the reserved room while there is some, so the output is never moved.
        const std::size_t room = out.capacity() - before;
        const std::size_t chunk = room >= 258 ? std::min(room, CHUNK) : CHUNK;
        out.resize(before + chunk);
        stream.next_out = out.data() + before;
        stream.avail_out = static_cast<uInt>(chunk);
        status = inflate(&stream, Z_NO_FLUSH);
        out.resize(before + (chunk - stream.avail_out));
        if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR ||
            status == Z_STREAM_ERROR) {
            problem = stream.msg != nullptr ? std::string("corrupt zlib data (") + stream.msg + ")"
                                            : "corrupt zlib data";
            break;
        }
        if (out.size() > maxLength) {
            problem = "zlib data inflates to more than " + std::to_string(maxLength) + " bytes";
            break;
        }
        // No progress with every input byte handed over: the stream ends before its end marker.
        if (status == Z_BUF_ERROR ||
            (status == Z_OK && stream.avail_in == 0 && consumed >= _bytes.size() && stream.avail_out != 0)) {
            problem = "zlib data is cut short";
            break;
        }
    }
    inflateEnd(&stream);
    if (!problem.empty())
        throw Error("Cannot inflate: " + problem);
    _bytes = std::move(out);
    position = 0;
}

} // namespace kit
