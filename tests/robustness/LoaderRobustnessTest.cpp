// Every reader of files against damaged copies of the game's own files: cut at many offsets,
// with single bits flipped, with the magic number broken. Each case either reads or ends in a
// kit::Error naming the file; the sanitizers see no fault and nothing hangs.
#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/addons/editors/tiled/TiledLayer.hpp"
#include "kestrel/addons/editors/tiled/TiledMap.hpp"
#include "kit/AudioDecoder.hpp"
#include "kit/Error.hpp"
#include "kit/FontFace.hpp"
#include "kit/PngCodec.hpp"
#include "kit/SharedObject.hpp"
#include "kit/XmlDocument.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A path that cannot be opened yields no bytes, which the size checks in the tests then catch.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The damaged copies of one sample: cut at 48 offsets spread over the file (and just after the
// start), one bit flipped at 48 places, and the first bytes overwritten.
std::vector<std::pair<std::string, Bytes>> damagedCopies(const Bytes& sample) {
    std::vector<std::pair<std::string, Bytes>> copies;
    const std::size_t n = sample.size();
    for (std::size_t i = 0; i < 48; ++i) {
        // Cuts 0 to 7 fall just after the start, and cut 0 gives an empty file. From i = 8 they
        // spread as i * n / 48: for n = 960 they run 160, 180, and so on up to 940. No cut reaches
        // n, so every cut copy is shorter than the sample.
        const std::size_t at = i < 8 ? i : i * n / 48;
        copies.emplace_back("cut at " + std::to_string(at),
                            Bytes(sample.begin(), sample.begin() + std::ptrdiff_t(at)));
    }
    for (std::size_t i = 0; i < 48; ++i) {
        // The modulo needs a non-empty sample, which every caller supplies. For n = 960, i = 1
        // flips bit 1 at 7932 % 960 = 252.
        const std::size_t at = (i * 7919 + 13) % n;
        Bytes flipped = sample;
        flipped[at] ^= std::uint8_t(1u << (i % 8));
        copies.emplace_back("bit " + std::to_string(i % 8) + " flipped at " + std::to_string(at), flipped);
    }
    Bytes magic = sample;
    // Bounded by n so a sample shorter than four bytes is not overrun. In all, 48 + 48 + 1 = 97
    // copies are made.
    for (std::size_t i = 0; i < 4 && i < n; ++i) {
        magic[i] = 'X';
    }
    copies.emplace_back("wrong magic number", magic);
    return copies;
}

struct Reader {
    const char* name;
    const char* sample;
    // Reads the bytes as the file `name`; throws kit::Error on a broken file.
    std::function<void(const Bytes&, const std::string& name)> read;
};

class LoaderRobustnessTest : public ::testing::Test {
protected:
    void SetUp() override {
        kestrel::KrStatics::reset();
        // The process id in the folder name stops test processes running side by side from sharing
        // scratch files.
        scratch = fs::temp_directory_path() / ("kr-robustness-" + std::to_string(::getpid()));
        fs::create_directories(scratch);
    }
    void TearDown() override {
        // Clears the save root that the save-slot test points into the scratch folder before that
        // folder is removed. KrStatics is reset here and in SetUp so no static state passes
        // between tests.
        kit::SharedObject::setRootDirectory("");
        fs::remove_all(scratch);
        kestrel::KrStatics::reset();
    }

    std::string writeScratch(const std::string& name, const Bytes& bytes) {
        const fs::path path = scratch / name;
        // trunc replaces an earlier file of the same name. The temporary stream closes at the end
        // of the statement, so the bytes are on disk before the path is returned.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }

    fs::path scratch;
};

TEST_F(LoaderRobustnessTest, DamagedFilesReadOrFailNamingTheFile) {
    const Reader readers[] = {
        {"PNG", "assets/tiled/coin.png",
         [](const Bytes& b, const std::string& name) { kit::PngCodec::decode(b.data(), b.size(), name); }},
        {"WAV", "assets/sounds/hit.wav",
         [](const Bytes& b, const std::string& name) {
             kit::AudioDecoder::decode(b.data(), b.size(), name, 44100);
         }},
        {"Ogg Vorbis", "assets/sounds/beep.ogg",
         [](const Bytes& b, const std::string& name) {
             kit::AudioDecoder::decode(b.data(), b.size(), name, 44100);
         }},
        {"TMX, plain base64", "assets/tiled/mapone.tmx",
         [](const Bytes& b, const std::string& name) {
             auto map = kestrel::make<kestrel::TiledMap>(kit::XmlDocument::parse(
                 std::string_view(reinterpret_cast<const char*>(b.data()), b.size()), name));
             for (const auto& layer : map->layers) {
                 // Asks each layer for its tile array, so the encoded tile data is read and not
                 // only the XML.
                 layer->get_tileArray();
             }
         }},
        {"TMX, zlib", "assets/tiled/maptwo.tmx",
         [](const Bytes& b, const std::string& name) {
             auto map = kestrel::make<kestrel::TiledMap>(kit::XmlDocument::parse(
                 std::string_view(reinterpret_cast<const char*>(b.data()), b.size()), name));
             for (const auto& layer : map->layers) {
                 layer->get_tileArray();
             }
         }},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.name);
        const Bytes sample = readAll(reader.sample);
        // Fails early if the asset is missing or tiny, which also keeps damagedCopies' modulo away
        // from an empty sample.
        ASSERT_GT(sample.size(), 64u) << reader.sample;
        // The intact sample must read, so errors below come from the damage alone.
        ASSERT_NO_THROW(reader.read(sample, "intact")) << "the undamaged sample reads";
        for (const auto& [what, bytes] : damagedCopies(sample)) {
            SCOPED_TRACE(what);
            // A damaged copy may read without error. Only kit::Error is caught, so any other
            // exception escapes and fails the test.
            try {
                reader.read(bytes, "damaged.file");
            } catch (const kit::Error& error) {
                EXPECT_NE(std::string(error.what()).find("damaged.file"), std::string::npos) << error.what();
            }
        }
    }
}

// Fonts are opened from files: the damaged copies go through a scratch file.
TEST_F(LoaderRobustnessTest, DamagedFontsOpenOrFailNamingTheFile) {
    const Bytes sample = readAll("assets/fonts/arcade.ttf");
    ASSERT_GT(sample.size(), 1000u);
    for (const auto& [what, bytes] : damagedCopies(sample)) {
        SCOPED_TRACE(what);
        // Every pass rewrites the same scratch file, and an error must name its full path.
        const std::string path = writeScratch("damaged.ttf", bytes);
        try {
            auto face = kit::FontFace::open(path);
            // Sizing the face and loading glyphs, one outside ASCII, reads past the header into
            // the glyph data.
            kit::FontFace::Sized& glyphs = face->sized(25, false, false);
            for (char32_t code : {U'A', U'g', U'\u00e9'}) {
                glyphs.glyph(code);
            }
        } catch (const kit::Error& error) {
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        }
    }
}

// A save slot never fails: what cannot be read is left out with a warning, and the record is
// always a record.
TEST_F(LoaderRobustnessTest, DamagedSaveSlotsReadAsARecord) {
    kit::SharedObject::setRootDirectory((scratch / "saves").string());
    const std::string text =
        "{\n\t\"mute\": false,\n\t\"volume\": 0.5,\n\t\"windowSettings\": [true, false, true],\n"
        "\t\"nan\": {\"$kit\": \"nan\"}\n}\n";
    const Bytes sample(text.begin(), text.end());
    fs::create_directories(scratch / "saves");
    for (const auto& [what, bytes] : damagedCopies(sample)) {
        SCOPED_TRACE(what);
        // The folder is rebuilt each pass, so no file from the previous copy can be read.
        fs::remove_all(scratch / "saves");
        fs::create_directories(scratch / "saves");
        std::ofstream(scratch / "saves" / kit::SharedObject::fileNameFor("kestrel"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ::testing::internal::CaptureStderr();
        auto slot = kit::SharedObject::getLocal("kestrel");
        ::testing::internal::GetCapturedStderr();
        // Even the empty cut-at-0 copy must give a record.
        EXPECT_TRUE(slot->data.isRecord());
    }
}

// Missing files, empty files and folders where a file should be, for the readers that open paths.
TEST_F(LoaderRobustnessTest, MissingEmptyAndFolderPathsFailNamingThePath) {
    const std::string missing = (scratch / "missing.file").string();
    // An empty byte vector writes a zero-length file.
    const std::string empty = writeScratch("empty.file", {});
    const std::string folder = (scratch / "folder.file").string();
    fs::create_directories(folder);
    const std::pair<const char*, std::function<void(const std::string&)>> readers[] = {
        {"PNG", [](const std::string& path) { kit::PngCodec::decodeFile(path); }},
        {"font", [](const std::string& path) { kit::FontFace::open(path); }},
    };
    for (const auto& [name, read] : readers) {
        for (const std::string& path : {missing, empty, folder}) {
            SCOPED_TRACE(std::string(name) + " " + path);
            try {
                read(path);
                // ADD_FAILURE rather than FAIL, so the remaining paths and readers still run.
                ADD_FAILURE() << "no error";
            } catch (const kit::Error& error) {
                EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
            }
        }
    }
}

} // namespace
