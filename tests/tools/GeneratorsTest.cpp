// The generators in tools/ rebuild the committed assets byte for byte: a change to a generator
// must be committed together with the files it writes, and a hand edit of a generated file is
// caught here.

#include "MapFiveState.hpp"
#include "MapFourState.hpp"
#include "MapOneState.hpp"
#include "MapThreeState.hpp"
#include "MapTwoState.hpp"
#include "MissionPlay.hpp"
#include "MissionRules.hpp"

#include "support/GamePlayTest.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/text/KrText.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/loaders/CachedGraphics.hpp"
#include "kit/BitmapData.hpp"
#include "kit/TextField.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kestrel::KrG;
using kestrel::KrText;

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
    // Python: the mission's texts in place of the defaults (the name "EARTH", one status text, no
    // hints, a short win message).
    const char* texts = "{}";
};

class MapGeneratorTest : public ::testing::TestWithParam<BadLevel> {};

// The generator's own checks are what keeps the levels winnable and the missions' texts
// readable; prove each bites.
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
texts = )" + bad.texts + R"(
layout = {'rows': rows, 'theme': 0, 'compress': False, 'teleport_to': None,
          'name': 'EARTH', 'status': ['Find   the   component'], 'hints': [], 'win': 'SUCCESS'}
layout.update(texts)
level = m.Level('bad', layout)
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
                 "gets into the first or last column"},
        // Two screens high, the hero on the ground at the bottom: the first hint over the left
        // end of a high shelf from the start.
        BadLevel{
            "hint_over_shelf",
            R"(["." * 20] * 6 + ["B" + "." * 18 + "B"] + ["B" + "." * 10 + "=" * 8 + "B"] + ["B" + "." * 18 + "B"] * 8 + ["B.P..o.......E.....B"] + ["#" * 20] * 3)",
            R"(tile (11, 7) lies under the hint "FIND  THE  COMPONENTS" with the view at (0, 160))",
            R"({'hints': [('FIND  THE  COMPONENTS', 64, 25), ('USE  THE  TELEPORTOR', 94, 25)]})"},
        // A shaft's right wall through the rows of both hints at the start.
        BadLevel{
            "hints_over_wall",
            R"(["." * 10 + "B" + "." * 9] * 10 + ["B" + "." * 18 + "B"] * 2 + ["B.P..o.......E.....B"] + ["#" * 20] * 2)",
            R"(tile (10, 3) lies under the hint "FIND  THE  COMPONENTS" with the view at (0, 0))",
            R"({'hints': [('FIND  THE  COMPONENTS', 114, 25), ('YOU  CAN  FALL  FROM  GREAT  DISTANCES', 144, 25)]})"},
        // The right border wall up to the win message's rows, where the view stops at the exit.
        BadLevel{
            "win_over_border",
            R"(["." * 25] + ["B" + "." * 23 + "B"] * 10 + ["B.P..o" + "." * 12 + "E" + "." * 5 + "B"] + ["#" * 25] * 3)",
            R"(tile (24, 5) lies under the win message "YOU  HAVE  SAVED  EARTH  AND  THE  UNIVERSE" with the view at (160, 0))",
            R"({'win': 'YOU  HAVE  SAVED  EARTH  AND  THE  UNIVERSE'})"}),
    [](const ::testing::TestParamInfo<BadLevel>& param) { return std::string(param.param.name); });

// The generator keeps the levels clear of the missions' texts by boxes it works out itself
// (`text_boxes` in tools/make_maps.py). Each box must hold its text as the mission draws it, at
// its size and in its place, and the generator must know every text each mission shows.
struct TextBox {
    std::string kind;
    std::string text;
    int x0, y0, x1, y1;
};

std::vector<TextBox> generatedTextBoxes(const std::string& level) {
    const fs::path dir = fs::temp_directory_path() / ("kr-textboxes-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "boxes.py") << R"(
import sys
sys.path.insert(0, 'tools')
import make_maps as m
from levels import LEVELS
for kind, text, box in m.text_boxes(m.Level(sys.argv[1], LEVELS[sys.argv[1]])):
    print(kind, *box, text, sep='\t')
)";
    const std::string command =
        "python3 '" + (dir / "boxes.py").string() + "' " + level + " > '" + (dir / "out.txt").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<TextBox> boxes;
    std::istringstream lines(readFile(dir / "out.txt"));
    for (std::string line; std::getline(lines, line);) {
        TextBox box;
        std::istringstream fields(line);
        fields >> box.kind >> box.x0 >> box.y0 >> box.x1 >> box.y1;
        fields.ignore(1);
        std::getline(fields, box.text);
        boxes.push_back(box);
    }
    fs::remove_all(dir);
    return boxes;
}

class MapGeneratorTextsTest : public kittest::GamePlayTest {
protected:
    template <class Mission>
    void expectTheBoxesHoldTheTexts(const std::string& level) {
        SCOPED_TRACE(level);
        const std::vector<TextBox> boxes = generatedTextBoxes(level);
        KrG::switchState(kestrel::make<Mission>());
        Mission* mission = stepUntilState<Mission>(2);
        ASSERT_NE(mission, nullptr);

        const MissionRules& rules = Mission::RULES;
        std::vector<std::shared_ptr<KrText>> hints = {mission->hintText, mission->hintTextTwo};
        if constexpr (requires { mission->hintTextFour; }) {
            hints.push_back(mission->hintTextThree);
            hints.push_back(mission->hintTextFour);
        }
        // Each text the mission shows, by kind, once in the generator's list however often the
        // mission uses it.
        using Text = std::pair<std::string, std::string>;
        std::set<Text> shown = {
            {"name", rules.name}, {"win", rules.winMessage}, {"status", MissionPlay<Mission>::YOU_DIED}};
        for (const char* status :
             {rules.afterHints, rules.allCollected, rules.statusFromTimer, rules.winWord}) {
            shown.emplace("status", status);
        }
        for (const auto& hint : hints) {
            shown.emplace("hint", hint->get_text());
        }
        std::multiset<Text> generated;
        for (const TextBox& box : boxes) {
            generated.emplace(box.kind, box.text);
        }
        EXPECT_EQ(std::multiset<Text>(shown.begin(), shown.end()), generated);

        for (const TextBox& box : boxes) {
            SCOPED_TRACE(box.kind + " \"" + box.text + "\"");
            std::shared_ptr<KrText> sprite;
            if (box.kind == "name") {
                sprite = mission->introtext;
            } else if (box.kind == "status") {
                sprite = mission->status;
            } else if (box.kind == "win") {
                sprite = mission->debugText;
            } else {
                for (const auto& hint : hints) {
                    if (hint->get_text() == box.text) {
                        sprite = hint;
                    }
                }
            }
            ASSERT_NE(sprite, nullptr);
            sprite->set_text(box.text);
            sprite->calcFrame();
            // The box is the text's line with the field's gutter round it.
            const auto& field = sprite->get_textField();
            EXPECT_EQ(box.x1 - box.x0, field->textWidth() + 4);
            EXPECT_EQ(box.y1 - box.y0, field->textHeight() + 4);
            EXPECT_EQ(box.y0, sprite->y);
            EXPECT_EQ(sprite->scrollFactor->x, 0);
            EXPECT_EQ(sprite->scrollFactor->y, 0);
            // Every pixel of the text on the screen lies in the box.
            const kit::BitmapData& pixels = *sprite->cachedGraphics->bitmap;
            int ink = 0;
            for (int y = 0; y < pixels.height(); ++y) {
                for (int x = 0; x < pixels.width(); ++x) {
                    if ((pixels.getPixel32(x, y) >> 24) == 0) {
                        continue;
                    }
                    ++ink;
                    const double sx = sprite->x + x;
                    const double sy = sprite->y + y;
                    ASSERT_TRUE(sx >= box.x0 && sx < box.x1 && sy >= box.y0 && sy < box.y1)
                        << "a pixel at (" << sx << ", " << sy << ") outside (" << box.x0 << ", " << box.y0
                        << ") - (" << box.x1 << ", " << box.y1 << ")";
                }
            }
            EXPECT_GT(ink, 0);
        }
    }
};

TEST_F(MapGeneratorTextsTest, EveryTextBoxHoldsItsTextAsTheMissionDrawsIt) {
    expectTheBoxesHoldTheTexts<MapOneState>("mapone");
    expectTheBoxesHoldTheTexts<MapTwoState>("maptwo");
    expectTheBoxesHoldTheTexts<MapThreeState>("mapthree");
    expectTheBoxesHoldTheTexts<MapFourState>("mapfour");
    expectTheBoxesHoldTheTexts<MapFiveState>("mapfive");
}

} // namespace
