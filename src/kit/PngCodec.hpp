#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kit {

class BitmapData;

/// PNG reading and writing for BitmapData. Every PNG colour type is read as straight 8-bit
/// ARGB. A file that cannot be read throws kit::Error whose text names the file and the reason.
class PngCodec {
public:
    /// The largest file decodeFile reads: the largest bitmap's pixels, uncompressed, and room
    /// for the format's own overhead.
    static constexpr std::uint64_t MAX_FILE_SIZE = std::uint64_t(1) << 28 | std::uint64_t(1) << 25;

    /// Reads a regular file only, checks its signature and size before reading the rest; throws
    /// kit::Error naming the file and the reason.
    static std::shared_ptr<BitmapData> decodeFile(const std::string& path);
    /// `name` stands for the data in error messages.
    static std::shared_ptr<BitmapData> decode(const std::uint8_t* data, std::size_t size,
                                              const std::string& name);
    static std::vector<std::uint8_t> encode(const BitmapData& bitmap);
    /// Throws kit::Error naming the file when it cannot be written.
    static void encodeFile(const BitmapData& bitmap, const std::string& path);
};

} // namespace kit
