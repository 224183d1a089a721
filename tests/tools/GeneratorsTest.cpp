// The generators in tools/ rebuild the committed assets byte for byte: a change to a generator
// must be committed together with the files it writes, and a hand edit of a generated file is
// caught here.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Generator {
    const char* script;
    // Where its files land below the output root; every file it writes there is compared.
    std::vector<const char*> folders;
    // A file the generator reads from the system, without which it cannot run here.
    const char* needs;
};

const Generator GENERATORS[] = {
    {"tools/make_images.py", {"assets/images", "assets/tiled"}, nullptr},
    {"tools/make_maps.py", {"assets/tiled"}, nullptr},
    {"tools/make_sounds.py", {"assets/sounds", "assets/music"}, nullptr},
    {"tools/make_font.py", {"assets/fonts"}, "/usr/share/fonts/pc/Px_VGA_SquarePx.ttf"},
};

class GeneratorsTest : public ::testing::TestWithParam<Generator> {
protected:
    void SetUp() override {
        _out = fs::temp_directory_path() / ("kr-generators-" + std::to_string(::getpid()) + "-" +
                                            fs::path(GetParam().script).stem().string());
        fs::remove_all(_out);
        fs::create_directories(_out);
    }
    void TearDown() override { fs::remove_all(_out); }

    fs::path _out;
};

TEST_P(GeneratorsTest, RebuildsTheCommittedFilesByteForByte) {
    const Generator& generator = GetParam();
    if (generator.needs && !fs::exists(generator.needs))
        GTEST_SKIP() << generator.script << " needs " << generator.needs;
    const std::string command = "python3 " + std::string(generator.script) + " '" + _out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    int compared = 0;
    for (const char* folder : generator.folders) {
        ASSERT_TRUE(fs::is_directory(_out / folder)) << generator.script << " wrote nothing to " << folder;
        for (const auto& entry : fs::directory_iterator(_out / folder)) {
            const fs::path committed = fs::path(folder) / entry.path().filename();
            ASSERT_TRUE(fs::exists(committed)) << committed << " is generated but not committed";
            EXPECT_TRUE(readFile(entry.path()) == readFile(committed))
                << committed << " differs from what " << generator.script << " writes";
            ++compared;
        }
    }
    EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Tools, GeneratorsTest, ::testing::ValuesIn(GENERATORS),
                         [](const ::testing::TestParamInfo<Generator>& param) {
                             return fs::path(param.param.script).stem().string();
                         });

TEST(ManifestGeneratorTest, TheManifestListsExactlyTheAssetFiles) {
    const fs::path out = fs::temp_directory_path() / ("kr-manifest-" + std::to_string(::getpid()));
    const std::string command = "python3 tools/make_manifest.py . '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_TRUE(readFile(out) == readFile("manifest"))
        << "the manifest is out of date: run tools/make_manifest.py";
    fs::remove(out);
}

struct BadLevel {
    const char* name;
    // Python: the level's rows.
    const char* rows;
    const char* problem;
};

class MapGeneratorTest : public ::testing::TestWithParam<BadLevel> {};

// The generator's own checks are what keeps the levels winnable and the HUD readable; prove
// each bites.
TEST_P(MapGeneratorTest, ABadLevelStopsTheGenerator) {
    const BadLevel& bad = GetParam();
    const fs::path dir =
        fs::temp_directory_path() / ("kr-badlevel-" + std::to_string(::getpid()) + "-" + bad.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string script = std::string(R"(
import sys
sys.path.insert(0, 'tools')
import make_maps as m
rows = )") + bad.rows + R"(
level = m.Level('bad', {'rows': rows, 'theme': 0, 'compress': False, 'teleport_to': None,
                        'hud_name': 'EARTH', 'hud_status': 'Find   the   component'})
m.check_rules(level)
try:
    m.check_reachable(level)
except m.LevelError as e:
    print(e)
    sys.exit(3)
)";
    std::ofstream(dir / "bad.py") << script;
    const std::string command =
        "python3 '" + (dir / "bad.py").string() + "' > '" + (dir / "out.txt").string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_NE(readFile(dir / "out.txt").find(bad.problem), std::string::npos) << readFile(dir / "out.txt");
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MapGeneratorTest,
    ::testing::Values(
        // The only component three tiles above the ground.
        BadLevel{
            "unreachable",
            R"(["B........B", "B...o....B", "B........B", "B........B", "B.P....E.B", "##########", "##########"])",
            "cannot reach the component at tile (4, 1)"},
        // One screen, its border walls up to the top row, under the mission's name.
        BadLevel{"wall_under_name",
                 R"(["B" + "." * 18 + "B"] * 12 + ["B.P..o.......E.....B"] + ["#" * 20] * 2)",
                 "tile (0, 0) lies under the mission's name with the view at (0, 0)"},
        // Two screens wide: a shelf in the top row, under the status line once the view
        // has scrolled.
        BadLevel{
            "shelf_under_status",
            R"(["." * 30 + "====" + "." * 6] + ["B" + "." * 38 + "B"] * 11 + ["B.P..o" + "." * 30 + "E..B"] + ["#" * 40] * 2)",
            "lies under the status line"},
        // A border wall open where the hero walks: past it the map ends.
        BadLevel{"open_wall", R"(["B" + "." * 18 + "B"] * 12 + [".P...o.......E.....B"] + ["#" * 20] * 2)",
                 "gets into the first or last column"}),
    [](const ::testing::TestParamInfo<BadLevel>& param) { return std::string(param.param.name); });

} // namespace
