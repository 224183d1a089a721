/*
 * Checks how PluginFrontEnd lists plugins and runs its update, draw, onStateSwitch and onResize
 * passes over them. Every test plugin appends "<name>.<pass>" to the shared `calls` log, and the
 * tests compare that log with the order they expect. The first test drives one front end through
 * adding, lookup, flags and removal. The fixture tests put a fresh front end into `KrG::plugins`
 * and loop over PASSES. In each pass a plugin either replaces that front end or throws partway
 * through.
 */
#include "kestrel/system/frontEnds/PluginFrontEnd.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"
#include "kit/Error.hpp"
#include "support/EngineTest.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using kestrel::KrG;

// Shared log for every plugin class here. Entries persist between tests, so each test clears it
// before recording.
std::vector<std::string> calls;

class Ticker : public kestrel::KrPlugin {
    KIT_CLASS(Ticker, kestrel::KrPlugin)
public:
    std::string name = "ticker";
    void update() override { calls.push_back(name + ".update"); }
    void draw() override { calls.push_back(name + ".draw"); }
    void onStateSwitch() override { calls.push_back(name + ".switch"); }
};
KIT_DEFINE_CLASS(Ticker, "test.Ticker")

// Same short name as Ticker, from another package.
class OtherTicker : public kestrel::KrPlugin {
    KIT_CLASS(OtherTicker, kestrel::KrPlugin)
};
KIT_DEFINE_CLASS(OtherTicker, "test.other.Ticker")

class Spawner : public Ticker {
    KIT_CLASS(Spawner, Ticker)
public:
    // Must be set before the first update pass, which dereferences it.
    kestrel::PluginFrontEnd* front = nullptr;
    void update() override {
        calls.push_back("spawner.update");
        // This is pushed straight onto the list in the middle of a pass, bypassing add. The pass's
        // iteration therefore has to cope with the list growing under it.
        auto late = kestrel::make<kestrel::KrPlugin>();
        front->list.push_back(late);
    }
};
KIT_DEFINE_CLASS(Spawner, "test.Spawner")

TEST(PluginFrontEndTest, ListRulesAndPasses) {
    kestrel::KrStatics::reset();
    calls.clear();
    kestrel::PluginFrontEnd plugins;
    auto ticker = kestrel::make<Ticker>();
    EXPECT_EQ(plugins.add(ticker), ticker);
    // Adding the same object again returns it without listing it twice.
    EXPECT_EQ(plugins.add(ticker), ticker);
    auto other = kestrel::make<OtherTicker>();
    // OtherTicker shares Ticker's short class name. add hands it back but leaves it unlisted, so
    // the list keeps only ticker.
    EXPECT_EQ(plugins.add(other), other);
    EXPECT_EQ(plugins.list.size(), 1u) << "a short class name is listed once";

    auto spawner = kestrel::make<Spawner>();
    spawner->front = &plugins;
    spawner->name = "spawner";
    plugins.add(spawner);
    // Asked for the base class, get gives ticker, the earliest listed plugin, even though spawner
    // also matches.
    EXPECT_EQ(plugins.get(kestrel::KrPlugin::staticClass()), ticker);
    EXPECT_EQ(plugins.get(Spawner::staticClass()), spawner);

    // Trace of the expected log: ticker, once inactive, is skipped by update but still drawn.
    // Spawner, once it no longer exists, is skipped by onStateSwitch. The plugin that spawner
    // added logs nothing.
    ticker->set_active(false);
    plugins.update();
    EXPECT_EQ(plugins.list.size(), 3u) << "a plugin added during the pass is visited in it";
    plugins.draw();
    spawner->set_exists(false);
    plugins.onStateSwitch();
    EXPECT_EQ(calls,
              (std::vector<std::string>{"spawner.update", "ticker.draw", "spawner.draw", "ticker.switch"}));

    // Spawner derives from Ticker, so removing the type drops both and leaves only the plugin
    // added during update. A second try finds nothing.
    EXPECT_TRUE(plugins.removeType(Ticker::staticClass()));
    EXPECT_EQ(plugins.list.size(), 1u);
    EXPECT_FALSE(plugins.removeType(Ticker::staticClass()));
    // Removing a plugin that is not listed still returns it and changes nothing.
    EXPECT_EQ(plugins.remove(ticker), ticker);
    EXPECT_EQ(plugins.list.size(), 1u);
}

// Records every pass as "<name>.<pass>" and runs `script`, when set, in each of its calls.
class ScriptedPlugin : public kestrel::KrPlugin {
public:
    std::string name;
    std::function<void()> script;
    void update() override { called("update"); }
    void draw() override { called("draw"); }
    void onStateSwitch() override { called("onStateSwitch"); }
    void onResize(std::int32_t, std::int32_t) override { called("onResize"); }

private:
    void called(const std::string& pass) {
        calls.push_back(name + "." + pass);
        if (script) {
            // Runs a copy, so the callable survives its whole run even if the script reassigns
            // `script` or drops the plugin's front end.
            const std::function<void()> run = script;
            run();
        }
    }
};

// Fixes the size so that onResize fits the same one-argument signature as the other passes.
void resize(kestrel::PluginFrontEnd& plugins) {
    plugins.onResize(800, 600);
}

// Each entry calls one pass on the front end it is given. The name is used for SCOPED_TRACE and
// for the expected log entries.
const std::pair<std::function<void(kestrel::PluginFrontEnd&)>, const char*> PASSES[] = {
    {&kestrel::PluginFrontEnd::update, "update"},
    {&kestrel::PluginFrontEnd::draw, "draw"},
    {&kestrel::PluginFrontEnd::onStateSwitch, "onStateSwitch"},
    {&resize, "onResize"},
};

class PluginFrontEndPassTest : public kittest::EngineTest {
protected:
    // Two scripted plugins in a front end that only `KrG::plugins` holds.
    std::shared_ptr<ScriptedPlugin> first;
    std::shared_ptr<ScriptedPlugin> second;
    // The fixture's pointers keep both plugins alive after the front end is replaced or freed.
    void listTwoPlugins() {
        calls.clear();
        KrG::plugins = std::make_shared<kestrel::PluginFrontEnd>();
        first = std::make_shared<ScriptedPlugin>();
        first->name = "first";
        second = std::make_shared<ScriptedPlugin>();
        second->name = "second";
        KrG::plugins->list = {first, second};
    }
};

// A plugin may give the game another plugin front end in any pass: the pass it runs in belongs to
// the front end it was listed in, which is held to its end, and the next pass is the new one's.
TEST_F(PluginFrontEndPassTest, APluginMayReplaceThePluginFrontEndDuringAPass) {
    for (const auto& [pass, name] : PASSES) {
        SCOPED_TRACE(name);
        listTwoPlugins();
        auto replacement = std::make_shared<kestrel::PluginFrontEnd>();
        // Observes the first front end without owning it, so the test can see it freed once the
        // pass ends.
        std::weak_ptr<kestrel::PluginFrontEnd> replaced = KrG::plugins;
        first->script = [&replacement] {
            // The move leaves `replacement` empty, so only the first call of the script swaps the
            // front end.
            if (replacement) {
                KrG::plugins = std::move(replacement);
            }
        };
        // Called through a reference to the old front end, whose only owner goes away during
        // first's update. Second must still run, so the pass has to hold its front end until it
        // ends.
        pass(*KrG::plugins);
        const std::string op = name;
        EXPECT_EQ(calls, (std::vector<std::string>{"first." + op, "second." + op}));
        EXPECT_TRUE(replaced.expired());
        calls.clear();
        // The new front end starts empty. Listing second alone shows that the next pass walks the
        // new list.
        KrG::plugins->list.push_back(second);
        pass(*KrG::plugins);
        EXPECT_EQ(calls, (std::vector<std::string>{"second." + op}));
    }
}

// A plugin's error ends the pass and reaches its caller; the next pass calls every plugin again.
TEST_F(PluginFrontEndPassTest, APluginThatRaisesEndsThePassAndTheNextRunsNormally) {
    for (const auto& [pass, name] : PASSES) {
        SCOPED_TRACE(name);
        listTwoPlugins();
        bool raise = true;
        // Throws only on the first call, so the later passes can show recovery.
        first->script = [&raise] {
            if (raise) {
                raise = false;
                throw kit::Error("the plugin failed");
            }
        };
        EXPECT_THROW(pass(*KrG::plugins), kit::Error);
        const std::string op = name;
        EXPECT_EQ(calls, (std::vector<std::string>{"first." + op}));
        // Runs two clean passes, so recovery is shown to last beyond a single run.
        for (int again = 0; again < 2; ++again) {
            calls.clear();
            pass(*KrG::plugins);
            EXPECT_EQ(calls, (std::vector<std::string>{"first." + op, "second." + op}));
        }
    }
}

} // namespace
