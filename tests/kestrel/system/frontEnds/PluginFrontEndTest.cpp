#include "kestrel/system/frontEnds/PluginFrontEnd.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"

#include <gtest/gtest.h>

namespace {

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
    kestrel::PluginFrontEnd* front = nullptr;
    void update() override {
        calls.push_back("spawner.update");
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
    EXPECT_EQ(plugins.add(ticker), ticker);
    auto other = kestrel::make<OtherTicker>();
    EXPECT_EQ(plugins.add(other), other);
    EXPECT_EQ(plugins.list.size(), 1u) << "a short class name is listed once";

    auto spawner = kestrel::make<Spawner>();
    spawner->front = &plugins;
    spawner->name = "spawner";
    plugins.add(spawner);
    EXPECT_EQ(plugins.get(kestrel::KrPlugin::staticClass()), ticker);
    EXPECT_EQ(plugins.get(Spawner::staticClass()), spawner);

    ticker->set_active(false);
    plugins.update();
    EXPECT_EQ(plugins.list.size(), 3u) << "a plugin added during the pass is visited in it";
    plugins.draw();
    spawner->set_exists(false);
    plugins.onStateSwitch();
    EXPECT_EQ(calls,
              (std::vector<std::string>{"spawner.update", "ticker.draw", "spawner.draw", "ticker.switch"}));

    EXPECT_TRUE(plugins.removeType(Ticker::staticClass()));
    EXPECT_EQ(plugins.list.size(), 1u);
    EXPECT_FALSE(plugins.removeType(Ticker::staticClass()));
    EXPECT_EQ(plugins.remove(ticker), ticker);
    EXPECT_EQ(plugins.list.size(), 1u);
}

} // namespace
