/*
 * Tests PngCodec: an exact round trip through memory and files, and failures on broken, oversized
 * or non-regular input with messages naming file and reason. Helpers build PNG bytes by hand from
 * chunks: a big-endian length, a type, data and a zlib CRC32 over type and data. This lets a test
 * corrupt one field while the rest stays valid. Where AllocationCounter is available, it confirms
 * that declared sizes are not allocated before the data is there.
 */
#include "kit/PngCodec.hpp"

#include "kit/BitmapData.hpp"
#include "kit/Error.hpp"
#include "support/AllocationCounter.hpp"
#include "support/PixelAssert.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using kit::BitmapData;
using kit::PngCodec;

namespace {

std::shared_ptr<BitmapData> sample() {
    // Mixed alphas, including zero and partial values, which the exact round trip must keep pixel
    // for pixel.
    return kittest::bitmapFromRows(
        {{0xFFFF0000, 0x8000FF00, 0x00000000}, {0x010203FF, 0xFFFFFFFF, 0x7F123456}});
}

// Offset of the first byte of the named chunk's type field.
std::size_t findChunk(const std::vector<std::uint8_t>& png, const char* type) {
    // Scans from the end of the 8-byte signature; 0 means not found, since no match can start
    // before offset 8.
    for (std::size_t i = 8; i + 4 <= png.size(); ++i) {
        if (std::equal(type, type + 4, png.begin() + std::ptrdiff_t(i))) {
            return i;
        }
    }
    return 0;
}

void putBigEndian(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        // Most significant byte first: v >> 24 goes to at, v >> 16 to at + 1, and so on.
        bytes[at + i] = std::uint8_t(v >> (24 - 8 * i));
    }
}

// Rewrites the IHDR size and its CRC, so that only the size is wrong.
std::vector<std::uint8_t> withSize(std::vector<std::uint8_t> png, std::uint32_t w, std::uint32_t h) {
    std::size_t type = findChunk(png, "IHDR");
    // The IHDR data starts after the 4 type bytes: width at type + 4, height at type + 8.
    putBigEndian(png, type + 4, w);
    putBigEndian(png, type + 8, h);
    // The CRC covers the 4 type bytes and 13 data bytes, so 17 bytes from type, stored right after
    // the data at type + 17.
    std::uint32_t crc = std::uint32_t(crc32(0, png.data() + type, 4 + 13));
    putBigEndian(png, type + 4 + 13, crc);
    return png;
}

} // namespace

TEST(PngCodecTest, RoundTripKeepsEveryPixelExactly) {
    auto original = sample();
    auto bytes = PngCodec::encode(*original);
    auto decoded = PngCodec::decode(bytes.data(), bytes.size(), "memory");
    EXPECT_PIXELS_EQ(*decoded, *original);

    auto path =
        std::filesystem::temp_directory_path() / ("kitgfx-roundtrip-" + std::to_string(::getpid()) + ".png");
    PngCodec::encodeFile(*original, path.string());
    auto loaded = BitmapData::load(path.string());
    std::filesystem::remove(path);
    EXPECT_PIXELS_EQ(*loaded, *original);
}

TEST(PngCodecTest, BrokenFilesFailWithTheFileNameAndReason) {
    const auto good = PngCodec::encode(*sample());
    std::vector<std::uint8_t> badCrc = good;
    std::size_t idat = findChunk(badCrc, "IDAT");
    // The chunk length is the big-endian word in the 4 bytes before the type.
    std::size_t idatLength = (std::size_t(badCrc[idat - 4]) << 24) | (std::size_t(badCrc[idat - 3]) << 16) |
                             (std::size_t(badCrc[idat - 2]) << 8) | badCrc[idat - 1];
    // The CRC sits at type + 4 + length; changing it leaves the data intact, so only the checksum
    // is wrong.
    badCrc[idat + 4 + idatLength] ^= 0x55;
    std::vector<std::uint8_t> badData = good;
    // Changes the second data byte of the first IDAT chunk without updating its CRC; the error
    // must mention IDAT.
    badData[idat + 5] ^= 0x55;
    std::vector<std::uint8_t> truncated(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
    std::vector<std::uint8_t> headerOnly(good.begin(), good.begin() + 8);
    std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", {}, "empty"},
        {"not a PNG", text, "not a PNG"},
        {"signature only", headerOnly, "truncated"},
        {"truncated", truncated, "truncated"},
        {"bad CRC", badCrc, "CRC"},
        {"corrupt image data", badData, "IDAT"},
        {"huge width", withSize(good, 1000000, 2), "width exceeds"},
        {"huge area", withSize(good, 16000, 16000), "too large"},
        {"zero size", withSize(good, 0, 0), "IHDR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            PngCodec::decode(c.bytes.data(), c.bytes.size(), "levels/broken.png");
            ADD_FAILURE() << "no error";
        } catch (const kit::Error& e) {
            std::string message = e.what();
            EXPECT_NE(message.find("levels/broken.png"), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
    }
}

TEST(PngCodecTest, MissingFileNamesTheFile) {
    try {
        BitmapData::load("no/such/image.png");
        ADD_FAILURE() << "no error";
    } catch (const kit::Error& e) {
        EXPECT_NE(std::string(e.what()).find("no/such/image.png"), std::string::npos) << e.what();
    }
}

namespace {

// A chunk's length field, type and data, as given (the caller adds a CRC where it matters).
std::vector<std::uint8_t> chunk(const char* type, std::uint32_t declaredLength,
                                const std::vector<std::uint8_t>& data) {
    // 8 bytes of length and type, then the data; no CRC is appended.
    std::vector<std::uint8_t> out(8);
    putBigEndian(out, 0, declaredLength);
    std::memcpy(out.data() + 4, type, 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<std::uint8_t> header(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr(13, 0);
    putBigEndian(ihdr, 0, width);
    putBigEndian(ihdr, 4, height);
    // Remaining IHDR bytes stay zero for compression, filter and interlace.
    ihdr[8] = 8; // bit depth
    ihdr[9] = 6; // RGBA
    auto c = chunk("IHDR", 13, ihdr);
    std::vector<std::uint8_t> crc(4);
    // The CRC skips the length field: it covers the type and the 13 data bytes from offset 4.
    putBigEndian(crc, 0, std::uint32_t(crc32(0, c.data() + 4, 4 + 13)));
    c.insert(c.end(), crc.begin(), crc.end());
    png.insert(png.end(), c.begin(), c.end());
    return png;
}

std::string decodeError(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    try {
        PngCodec::decode(bytes.data(), bytes.size(), name);
    } catch (const kit::Error& e) {
        return e.what();
    }
    // An empty string means decode raised no error.
    return "";
}

} // namespace

// Files that declare far more than they hold fail without allocating what they declare: metadata
// chunks are skipped unread, and image data too short for the dimensions is refused before the
// pixels are allocated.
TEST(PngCodecTest, DeclaredSizesAreNotAllocatedBeforeTheDataIsThere) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    for (const char* type : {"tEXt", "zTXt", "iTXt", "sPLT", "pCAL", "iCCP"}) {
        auto bytes = header(1, 1);
        // Declares almost 2 GiB but holds 8 bytes; the decoder must report truncation rather than
        // reserve the declared length.
        auto big = chunk(type, 0x7FFFFFF0u, {'k', 'e', 'y', 0, 'v', 'a', 'l', 'u'});
        bytes.insert(bytes.end(), big.begin(), big.end());
        cases.push_back({type, bytes});
    }
    // A start of image data (a zlib header and no more) and the end.
    auto noData = header(8192, 8192);
    // Just a zlib header. 8192 x 8192 RGBA at 4 bytes each is 256 MiB, which must not be allocated
    // before the data that fills it arrives.
    std::vector<std::uint8_t> idat = chunk("IDAT", 2, {0x78, 0x9C});
    std::vector<std::uint8_t> crc(4);
    putBigEndian(crc, 0, std::uint32_t(crc32(0, idat.data() + 4, 4 + 2)));
    idat.insert(idat.end(), crc.begin(), crc.end());
    // chunk adds no CRC, so these four bytes stand in the CRC position of the empty IEND.
    auto end = chunk("IEND", 0, {0xAE, 0x42, 0x60, 0x82});
    noData.insert(noData.end(), idat.begin(), idat.end());
    noData.insert(noData.end(), end.begin(), end.end());
    cases.push_back({"8192 x 8192 without image data", noData});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kittest::AllocationCounter allocations;
        const std::string message = decodeError(c.bytes, "big.png");
        EXPECT_NE(message.find("big.png"), std::string::npos) << message;
        EXPECT_NE(message.find("truncated"), std::string::npos) << message;
        if (kittest::AllocationCounter::available()) {
            // No single allocation during the failed decode may reach 1 MiB.
            EXPECT_LT(allocations.largest(), std::size_t(1) << 20);
        }
    }
}

// Only regular files are read, and only as far as their signature and size allow.
TEST(PngCodecTest, DecodeFileReadsOnlyRegularFilesOfAReasonableSize) {
    const auto dir = std::filesystem::temp_directory_path() / ("kit-png-files-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto fifo = dir / "pipe.png";
    // A FIFO would block any read without a writer, so it must be rejected by type before opening
    // for reading.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto hugeText = dir / "huge.txt.png";
    { std::ofstream(hugeText) << "not an image"; }
    // A sparse 600 MiB file that starts with text; the signature check must refuse it without
    // reading it whole.
    std::filesystem::resize_file(hugeText, std::uintmax_t(600) << 20); // sparse
    const auto hugePng = dir / "huge.png";
    {
        auto bytes = header(16, 16);
        std::ofstream(hugePng, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // A valid header, but one byte past MAX_FILE_SIZE; it must be refused by its size alone.
    std::filesystem::resize_file(hugePng, PngCodec::MAX_FILE_SIZE + 1);

    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {"/dev/zero", "not a regular file"},  {fifo.string(), "not a regular file"},
        {dir.string(), "not a regular file"}, {hugeText.string(), "not a PNG"},
        {hugePng.string(), "larger than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        kittest::AllocationCounter allocations;
        try {
            PngCodec::decodeFile(c.path);
            ADD_FAILURE() << "no error";
        } catch (const kit::Error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.path), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
        if (kittest::AllocationCounter::available()) {
            EXPECT_LT(allocations.largest(), std::size_t(1) << 20);
        }
    }
    std::filesystem::remove_all(dir);
}
