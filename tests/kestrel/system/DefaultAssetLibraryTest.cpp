/*
 * Tests the asset library that reads the serialised manifest file in the current folder when it is
 * constructed. The helpers `str`, `record` and `list` build manifest text token by token. The
 * fixture gives each test its own empty folder and makes it the current folder, so the relative
 * "manifest" and "assets/..." paths resolve there. `load` writes a manifest, builds a library and
 * captures what it prints, so a warning shows up as captured output and an empty string means
 * none. `LiveReloadTest` adds a headless application whose clock the test moves, so the manifest's
 * periodic re-read can be driven frame by frame.
 */
#include "kestrel/system/DefaultAssetLibrary.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/system/frontEnds/LogFrontEnd.hpp"
#include "kit/Application.hpp"
#include "kit/ByteArray.hpp"
#include "kit/FileSystem.hpp"
#include "kit/HeadlessBackend.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kestrel::AssetType;
using kestrel::DefaultAssetLibrary;

// A serialised string token, percent-encoding what the format needs encoded.
std::string str(const std::string& text) {
    // Digits for the two-character code that follows each '%'.
    static const char* hex = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : text) {
        // Letters, digits and these four marks pass unchanged; any other byte is escaped, so "a b"
        // becomes "a%20b".
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            // High nibble first, then low: a space (0x20) gives '2' then '0'.
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    // The length counts encoded characters, so "a b" gives "y5:a%20b", not "y3:".
    return "y" + std::to_string(encoded.size()) + ":" + encoded;
}

// A record is "o", then key and value strings in pairs, closed by "g"; the fields here always come
// in the order id, path, type.
std::string record(const std::string& id, const std::string& path, const std::string& type) {
    return "o" + str("id") + str(id) + str("path") + str(path) + str("type") + str(type) + "g";
}

// A list wraps its elements in "a" ... "h"; with no elements it is "ah".
std::string list(std::initializer_list<std::string> elements) {
    std::string out = "a";
    for (const auto& e : elements)
        out += e;
    return out + "h";
}

// Runs each test inside its own empty folder, which stands for the game's folder.
class DefaultAssetLibraryTest : public ::testing::Test {
protected:
    // The old folder is saved so TearDown can return to it. The name holds the process id and the
    // test's name, so concurrent runs and separate tests never share a folder. Any leftover from
    // an aborted run is deleted before the folder is recreated.
    void SetUp() override {
        _start = fs::current_path();
        _folder =
            fs::temp_directory_path() / ("kr-assets-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(_folder);
        fs::create_directories(_folder / "assets");
        fs::current_path(_folder);
    }
    // Leaves the folder before deleting it, so later tests do not start inside a removed
    // directory.
    void TearDown() override {
        fs::current_path(_start);
        fs::remove_all(_folder);
    }

    static void writeFile(const std::string& name, const std::string& content) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the next line reads it. Binary mode writes the bytes unchanged, and an
        // existing file is overwritten.
        std::ofstream(name, std::ios::binary) << content;
    }

    // Makes a library from `manifest` and returns what it wrote on standard output.
    std::string load(const std::string& manifest, std::shared_ptr<DefaultAssetLibrary>& library) {
        writeFile("manifest", manifest);
        ::testing::internal::CaptureStdout();
        // The capture surrounds only the construction, so any output comes from reading the
        // manifest there.
        library = kestrel::make<DefaultAssetLibrary>();
        return ::testing::internal::GetCapturedStdout();
    }

    fs::path _start;
    fs::path _folder;
};

TEST_F(DefaultAssetLibraryTest, ReadsRecordsAndAnswersLookups) {
    writeFile("assets/map.tmx", "<map/>");
    // The second record names "assets/map.tmx" again through a string reference and wins.
    const std::string text = "a" + record("assets/map.tmx", "assets/old.tmx", "BINARY") + "o" + str("type") +
                             str("TEXT") + str("id") + "R1" + str("path") + "R1" + str("extra") + "n" + "g" +
                             record("song", "assets/music/song.wav", "MUSIC") +
                             record("beep", "assets/sounds/beep.ogg", "SOUND") +
                             record("logo", "assets/images/logo.png", "IMAGE") + "h";
    std::shared_ptr<DefaultAssetLibrary> library;
    // No output: the extra field with a null value and the fields given in a different order are
    // both accepted.
    EXPECT_EQ(load(text, library), "");

    // Strings are numbered from 0 in reading order: "id", "assets/map.tmx", "path" and so on. "R1"
    // therefore repeats "assets/map.tmx" as both the id and the path of the second record, whose
    // path replaces "assets/old.tmx".
    EXPECT_EQ(library->getPath("assets/map.tmx"), "assets/map.tmx");
    EXPECT_EQ(library->type.at("assets/map.tmx"), AssetType::TEXT);
    EXPECT_EQ(library->getPath("nothing"), std::nullopt);
    EXPECT_EQ(library->getText("assets/map.tmx"), "<map/>");
    // Reads the file itself: "<map/>" is 6 bytes.
    ASSERT_NE(library->getBytes("assets/map.tmx"), nullptr);
    EXPECT_EQ(library->getBytes("assets/map.tmx")->length(), 6u);
    // The id is known, but its file was never written.
    EXPECT_EQ(library->getBytes("logo"), nullptr) << "the file does not exist";
    EXPECT_EQ(library->getText("nothing"), std::nullopt);

    std::optional<std::string> got = "unset";
    library->loadText("assets/map.tmx", [&](const std::optional<std::string>& t) { got = t; });
    // The callback has already run when `loadText` returns.
    EXPECT_EQ(got, "<map/>");
    library->loadText("logo", [&](const std::optional<std::string>& t) { got = t; });
    EXPECT_EQ(got, std::nullopt);
    // A null callback is accepted.
    library->loadText("logo", nullptr);

    // Ids come back sorted.
    EXPECT_EQ(library->list(), (std::vector<std::string>{"assets/map.tmx", "beep", "logo", "song"}));
    // A SOUND query also returns the MUSIC asset.
    EXPECT_EQ(library->list(AssetType::SOUND), (std::vector<std::string>{"beep", "song"}));
    EXPECT_EQ(library->list(AssetType::IMAGE), (std::vector<std::string>{"logo"}));
    // BINARY matches every type, so all four ids are listed.
    EXPECT_EQ(library->list(AssetType::BINARY).size(), 4u);
    EXPECT_TRUE(library->list(AssetType::FONT).empty());
}

TEST_F(DefaultAssetLibraryTest, ExistsMatchesTypesAndTreatsSoundAndMusicAlike) {
    std::shared_ptr<DefaultAssetLibrary> library;
    load(list({record("song", "a.wav", "MUSIC"), record("beep", "b.ogg", "SOUND"),
               record("t", "t.txt", "TEXT")}),
         library);
    struct Case {
        const char* id;
        std::optional<AssetType> type;
        bool exists;
    };
    // No type means any type. BINARY matches anything listed, SOUND and MUSIC stand for each other
    // in both directions, and an unknown id is false whatever type is asked.
    const Case cases[] = {
        {"song", AssetType::SOUND, true},      {"song", AssetType::MUSIC, true},
        {"song", AssetType::IMAGE, false},     {"song", std::nullopt, true},
        {"song", AssetType::BINARY, true},     {"beep", AssetType::MUSIC, true},
        {"t", AssetType::TEXT, true},          {"t", AssetType::SOUND, false},
        {"t", AssetType::BINARY, true},        {"missing", std::nullopt, false},
        {"missing", AssetType::BINARY, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(library->exists(c.id, c.type), c.exists)
            << c.id << " as " << (c.type ? DefaultAssetLibrary::typeName(*c.type) : "none");
    }
}

TEST_F(DefaultAssetLibraryTest, EmptyOrMissingManifest) {
    std::shared_ptr<DefaultAssetLibrary> library;
    // An empty file and an empty list both give an empty library without a warning.
    EXPECT_EQ(load("", library), "") << "an empty manifest is no fault";
    EXPECT_TRUE(library->list().empty());
    EXPECT_EQ(load("ah", library), "");
    EXPECT_TRUE(library->list().empty());

    // Without a manifest the read gets no bytes, and the warning says so, prefixed with the class
    // name.
    fs::remove("manifest");
    ::testing::internal::CaptureStdout();
    library = kestrel::make<DefaultAssetLibrary>();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("DefaultAssetLibrary:"), std::string::npos);
    EXPECT_NE(out.find(": Warning: Could not load asset manifest (bytes was null)\n"), std::string::npos)
        << out;
    EXPECT_TRUE(library->list().empty());
}

// The warning goes through the program's trace function, which may put another in its place.
TEST_F(DefaultAssetLibraryTest, ATraceFunctionMayReplaceItselfWhileItTakesAWarning) {
    // The standard function is saved and put back at the end, so later tests do not call into this
    // test's dead locals.
    const kestrel::LogFrontEnd::TraceFunction standard = kestrel::LogFrontEnd::trace;
    std::vector<std::string> told;
    // The push of `name` comes after the function has replaced itself. The test can only pass if
    // the running function stays alive until it returns.
    kestrel::LogFrontEnd::trace = [&told, name = std::string("first")](const kit::Value&, const kit::Value&) {
        kestrel::LogFrontEnd::trace = [&told](const kit::Value&, const kit::Value&) {
            told.push_back("second");
        };
        told.push_back(name);
    };
    fs::remove("manifest");
    // Each construction warns once: the first warning goes to "first", the second to its
    // replacement.
    kestrel::make<DefaultAssetLibrary>();
    kestrel::make<DefaultAssetLibrary>();
    kestrel::LogFrontEnd::trace = standard;
    EXPECT_EQ(told, (std::vector<std::string>{"first", "second"}));
}

// Syntax faults stop the reading: the records before the fault stay, nothing after it is read.
TEST_F(DefaultAssetLibraryTest, SyntaxFaultsAreReportedWithFileAndPlace) {
    const std::string good = record("good", "assets/good.png", "IMAGE");
    const std::string after = record("after", "assets/after.png", "IMAGE");
    struct Case {
        std::string text;
        std::string message;
    };
    // Each case starts with a good record. Then come: a declared length longer than the text left,
    // a missing colon, no digits, a reference past the strings read, a null key, '%' without two
    // hex digits, an unknown token, text cut short, text after the closing "h", and 200 nested
    // list openings.
    std::vector<Case> cases = {
        {"a" + good + "oy2:idy99:short", "Invalid string length"},
        {"a" + good + "oy2:idy3short", "Invalid string length"},
        {"a" + good + "oy2:idyx:g", "Invalid string length"},
        {"a" + good + "oy2:idR40g" + after + "h", "Invalid string reference"},
        // Six strings were read before: indices 0 to 5 exist, 6 does not.
        {"a" + good + "oR6" + str("x") + "g" + after + "h", "Invalid string reference"},
        {"a" + good + "onn" + str("x") + "g" + after + "h", "Invalid object key"},
        {"a" + good + "o" + str("id") + "y3:a%zg" + after + "h", "Invalid percent-encoding"},
        {"a" + good + "Z" + after + "h", "Invalid char \"Z\""},
        {"a" + good, "Unexpected end of text"},
        {"a" + good + "o" + str("id"), "Unexpected end of text"},
        {"a" + good + "h trailing", "Unexpected text after the asset list"},
        {"a" + good + std::string(200, 'a'), "Nesting too deep"},
    };
    // Small texts that would make gigabytes: many runs of absent elements in one list, and many
    // references to one long string.
    std::string runs = "a" + good + "oy1:xa";
    // 1200 runs of 65536 absent elements make 78,643,200 elements from about 8 KB of text.
    for (int i = 0; i < 1200; ++i) {
        runs += "u65536";
    }
    // Indices 0 to 5 come from the good record, 6 is "x" and 7 is the long string. So 20000 "R7"
    // tokens would expand to 2,000,000,000 characters.
    std::string references = "a" + good + "oy1:xay100000:" + std::string(100000, 'r');
    for (int i = 0; i < 20000; ++i) {
        references += "R7";
    }
    const std::vector<Case> large = {
        {runs + "hg" + after + "h", "Manifest makes more than 64 MB of values"},
        {references + "hg" + after + "h", "Manifest makes more than 64 MB of values"},
    };
    cases.insert(cases.end(), large.begin(), large.end());
    for (const auto& c : cases) {
        std::shared_ptr<DefaultAssetLibrary> library;
        const std::string out = load(c.text, library);
        SCOPED_TRACE(c.text);
        // Each warning holds the message, the manifest's full path and the character where reading
        // stopped.
        EXPECT_NE(out.find("Warning: Could not load asset manifest (" + c.message + ")"), std::string::npos)
            << out;
        EXPECT_NE(out.find((_folder / "manifest").string()), std::string::npos) << "names the file: " << out;
        EXPECT_NE(out.find(" at character "), std::string::npos) << out;
        // Reading stops at the fault: the earlier record is kept, the later one is never read.
        EXPECT_EQ(library->getPath("good"), "assets/good.png");
        EXPECT_EQ(library->getPath("after"), std::nullopt);
    }
}

// An element that is not a usable record stops the reading like a syntax fault: the records
// before it are listed, those after it are not.
TEST_F(DefaultAssetLibraryTest, UnusableRecordsStopTheReading) {
    const std::string good = record("good", "assets/good.png", "IMAGE");
    const std::string after = record("after", "assets/after.png", "IMAGE");
    struct Case {
        std::string element;
        std::string problem;
    };
    // Elements are counted from 0, so the element after `good` is "record 1". A null id counts as
    // missing, an empty object as an id is not a string, and "n" and "u3" are not records.
    const std::vector<Case> cases = {
        {record("bad", "assets/x", "PICTURE"), "record 1: unknown asset type \"PICTURE\""},
        {str("just a string"), "record 1: element is not a record"},
        {"o" + str("id") + str("bad") + str("type") + str("TEXT") + "g",
         "record 1: field \"path\" is missing"},
        {"o" + str("id") + "n" + str("path") + str("p") + str("type") + str("TEXT") + "g",
         "record 1: field \"id\" is missing"},
        {"o" + str("id") + "o" + "g" + str("path") + str("p") + str("type") + str("TEXT") + "g",
         "record 1: field \"id\" is not a string"},
        {"n", "record 1: element is not a record"},
        {"u3", "record 1: element is not a record"},
    };
    for (const auto& c : cases) {
        std::shared_ptr<DefaultAssetLibrary> library;
        const std::string out = load("a" + good + c.element + after + "h", library);
        SCOPED_TRACE(c.element);
        EXPECT_NE(out.find("Warning: Could not load asset manifest (" + c.problem + ")"), std::string::npos)
            << out;
        EXPECT_NE(out.find((_folder / "manifest").string()), std::string::npos) << out;
        EXPECT_EQ(library->list(), (std::vector<std::string>{"good"}));
    }

    // "u0" holds no element at all, so nothing stops.
    std::shared_ptr<DefaultAssetLibrary> spaced;
    // No warning, and the record after the empty run is read.
    EXPECT_EQ(load("a" + good + "u0" + after + "h", spaced), "");
    EXPECT_EQ(spaced->list(), (std::vector<std::string>{"after", "good"}));

    std::shared_ptr<DefaultAssetLibrary> library;
    // The top level must be a list.
    const std::string out = load(str("not a list"), library);
    EXPECT_NE(out.find("(the manifest is not a list of records)"), std::string::npos) << out;
    EXPECT_TRUE(library->list().empty());
}

TEST_F(DefaultAssetLibraryTest, PathsMustStayInsideTheGameFolder) {
    // An absolute path is accepted when it lies inside the folder.
    const std::string inside = (fs::current_path() / "assets" / "ok.png").string();
    struct Case {
        std::string path;
        bool accepted;
    };
    // "..hidden" is an ordinary name and is accepted. "assets/../manifest" is refused even though
    // it would resolve inside the folder, as are absolute paths outside it, the empty path and a
    // path with an embedded NUL.
    const std::vector<Case> cases = {
        {"assets/images/hero.png", true},
        {"./assets/hero.png", true},
        {"assets/..hidden/x.png", true},
        {inside, true},
        {"../secret.txt", false},
        {"assets/../../secret.txt", false},
        {"assets/../manifest", false},
        {"/etc/passwd", false},
        {(fs::current_path() / ".." / "x.png").string(), false},
        {"", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        std::shared_ptr<DefaultAssetLibrary> library;
        // A refused path skips its own record only.
        const std::string out = load(
            list({record("asset", c.path, "IMAGE"), record("next", "assets/next.png", "IMAGE")}), library);
        SCOPED_TRACE(c.path);
        // An accepted path prints nothing. A refused one prints a warning but still lets the next
        // record load.
        EXPECT_EQ(library->exists("asset"), c.accepted) << out;
        EXPECT_EQ(out.empty(), c.accepted) << out;
        EXPECT_TRUE(library->exists("next")) << out;
    }
}

// The poll runs on the platform's timer between frames; the test moves the headless clock.
class LiveReloadTest : public DefaultAssetLibraryTest {
protected:
    void startApplication(std::vector<std::string> arguments) {
        auto backend = std::make_unique<kit::HeadlessBackend>();
        // The raw pointer is taken before the application takes ownership of the backend; it stays
        // valid as long as `_application` lives.
        _backend = backend.get();
        _application = std::make_unique<kit::Application>(std::move(backend), std::move(arguments));
        _application->create(kit::WindowRequest{}, [] {});
    }
    // Runs frames of 100 ms until `ms` have passed.
    void runFor(double ms) {
        // Runs ceil(ms / 100) frames: 4000 ms gives 40 frames.
        for (double t = 0; t < ms; t += 100) {
            _backend->advanceTime(100);
            _application->step();
        }
    }
    void TearDown() override {
        // The application goes first, so its timers stop before the base class leaves and deletes
        // the folder.
        _application.reset();
        DefaultAssetLibraryTest::TearDown();
    }

    kit::HeadlessBackend* _backend = nullptr;
    std::unique_ptr<kit::Application> _application;
};

TEST_F(LiveReloadTest, ANewerManifestIsReadAtTheNextTickAndRemovedIdsStay) {
    const auto setTime = [](fs::file_time_type time) { fs::last_write_time("manifest", time); };
    // The file time starts in the past, so "past + 1 s" is newer but still never in the future.
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(2);
    writeFile("manifest", list({record("a", "assets/a.png", "IMAGE")}));
    setTime(past);

    startApplication({"-livereload"});
    auto library = kestrel::make<DefaultAssetLibrary>();
    ASSERT_TRUE(library->liveReload());
    // The library records the file's time when it is built.
    EXPECT_EQ(library->lastModified, kit::FileSystem::modificationTime("manifest"));
    std::vector<std::string> events;
    library->eventCallback = [&](DefaultAssetLibrary& from, const std::string& name) {
        EXPECT_EQ(&from, library.get());
        events.push_back(name);
    };

    // Rewritten but with the same time: nothing happens.
    writeFile("manifest", list({record("b", "assets/b.png", "IMAGE")}));
    setTime(past);
    // Changed contents alone are not seen: only a newer modification time triggers a re-read.
    runFor(4000);
    EXPECT_EQ(library->list(), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(events.empty());

    // Newer: within one interval the new id appears, the removed one stays, the registry is told
    // once.
    setTime(past + std::chrono::seconds(1));
    // One interval is enough for the poll to notice the newer time.
    runFor(DefaultAssetLibrary::LIVE_RELOAD_INTERVAL);
    EXPECT_EQ(library->list(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(events, (std::vector<std::string>{"change"}));
    runFor(4000);
    EXPECT_EQ(events.size(), 1u) << "the same time again is not newer";

    // A manifest that disappears is left alone until it comes back.
    fs::remove("manifest");
    // A missing file neither clears nor changes what was read.
    runFor(4000);
    EXPECT_EQ(library->list().size(), 2u);

    // The watched file stays the one in the folder the library started in.
    fs::create_directories("elsewhere");
    fs::current_path("elsewhere");
    writeFile("../manifest", list({record("c", "assets/c.png", "IMAGE")}));
    // "../manifest" is the watched file and gets a current, newer time; "elsewhere/manifest" is a
    // decoy. One more event means only the watched file counted.
    writeFile("manifest", list({record("d", "assets/d.png", "IMAGE")}));
    runFor(DefaultAssetLibrary::LIVE_RELOAD_INTERVAL);
    fs::current_path(_folder);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(LiveReloadTest, OnlyTheExactArgumentTurnsItOn) {
    writeFile("manifest", list({}));
    // Each of these differs from "-livereload" in its suffix, in the dash or in case.
    startApplication({"-livereload=1", "livereload", "-LIVERELOAD"});
    auto library = kestrel::make<DefaultAssetLibrary>();
    EXPECT_FALSE(library->liveReload());
    // With live reload off, no poll timer is set.
    EXPECT_EQ(library->timer, 0);
}

// The game's own manifest, at the top of the repository, must read without a warning and list
// only files that exist.
TEST(ShippedManifestTest, ReadsCleanlyAndListsExistingFiles) {
    // The path is relative, so the test must run from the repository's top folder.
    ASSERT_TRUE(fs::exists("manifest")) << "run from the repository's top folder";
    ::testing::internal::CaptureStdout();
    auto library = kestrel::make<DefaultAssetLibrary>();
    // Any printed warning would make this output non-empty.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    for (const auto& id : library->list()) {
        const auto assetPath = library->getPath(id);
        ASSERT_TRUE(assetPath);
        // Every listed id must resolve to a regular file, not a folder or a missing path.
        EXPECT_TRUE(fs::is_regular_file(*assetPath)) << id << " -> " << *assetPath;
    }
}

} // namespace
