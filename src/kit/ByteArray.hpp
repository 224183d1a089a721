#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kit {

// A growable run of bytes with a read position.
class ByteArray {
public:
    ByteArray() = default;
    explicit ByteArray(std::vector<std::uint8_t> bytes);

    // The whole file at path, or null when it cannot be read (missing, a directory, no access).
    static std::shared_ptr<ByteArray> readFile(const std::string& path);

    std::size_t length() const { return _bytes.size(); }
    const std::uint8_t* data() const { return _bytes.data(); }
    std::vector<std::uint8_t>& bytes() { return _bytes; }
    const std::vector<std::uint8_t>& bytes() const { return _bytes; }

    std::size_t position = 0;

    // Reads count bytes from position as UTF-8 text and moves past them. Raises kit::Error when
    // fewer bytes are left. A zero byte ends the text early, as in the runtime the engine targets.
    std::string readUTFBytes(std::size_t count);
    // The whole content as text, from the first byte to the last; position is not used.
    std::string toString() const;
    // Replaces the content, a zlib stream, by the bytes it inflates to, reading and writing in
    // 64 KiB chunks, and sets position to 0. Raises kit::Error, leaving the content as it was,
    // when the stream is corrupt or cut short, or would inflate to more than maxLength bytes
    // (so a small file cannot ask for gigabytes).
    void uncompress(std::size_t maxLength);

private:
    std::vector<std::uint8_t> _bytes;
};

} // namespace kit
