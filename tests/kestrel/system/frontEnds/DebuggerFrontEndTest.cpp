/*
 * Checks that the debugger, console, watch and bitmap-log front ends reached through KrG start
 * with fixed defaults. It also checks that debug strings round to the debugger's precision, and
 * that the setters store flags without firing the drawDebugChanged signal. Every other operation
 * is expected to return null or leave the observable state untouched. The tests read the KrG front
 * ends through the kittest::EngineTest fixture.
 */
#include "kestrel/system/frontEnds/DebuggerFrontEnd.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/system/frontEnds/BitmapLogFrontEnd.hpp"
#include "kestrel/system/frontEnds/ConsoleFrontEnd.hpp"
#include "kestrel/system/frontEnds/WatchFrontEnd.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrSignal0.hpp"
#include "kestrel/util/KrSignalListener.hpp"
#include "kestrel/util/KrStringUtil.hpp"
#include "kestrel/util/LabelValuePair.hpp"
#include "support/EngineTest.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kestrel::KrG;

class DebuggerFrontEndTest : public kittest::EngineTest {};

TEST_F(DebuggerFrontEndTest, TheFrontEndsStartWithTheirDefaults) {
    EXPECT_EQ(KrG::debugger->precision, 3);
    // Both toggle keys are listed, in this order.
    EXPECT_EQ(KrG::debugger->toggleKeys, (std::vector<std::string>{"GRAVEACCENT", "BACKSLASH"}));
    EXPECT_FALSE(KrG::debugger->drawDebug);
    EXPECT_FALSE(KrG::debugger->visible);
    // The signal object exists even though the tests expect it never to be dispatched.
    EXPECT_NE(KrG::debugger->drawDebugChanged, nullptr);
    EXPECT_TRUE(KrG::console->autoPause);
}

TEST_F(DebuggerFrontEndTest, DebugTextsRoundToThePrecision) {
    // getDebugString formats pairs as "(label: value | ...)" at the default precision 3: 1.23456
    // becomes 1.235, and -0.0004 rounds to 0, printed without a minus sign.
    EXPECT_EQ(kestrel::KrStringUtil::getDebugString(
                  {kestrel::LabelValuePair::weak("x", 1.23456), kestrel::LabelValuePair::weak("y", -0.0004)}),
              "(x: 1.235 | y: 0)");
    // Precision also drives KrPoint::toString: at 1 decimal, 2.25 prints as 2.3 and 7.96 as 8,
    // with no trailing ".0".
    KrG::debugger->precision = 1;
    kestrel::KrPoint* point = kestrel::KrPoint::get(2.25, 7.96);
    EXPECT_EQ(point->toString(), "(x: 2.3 | y: 8)");
    // Hands back the point obtained from KrPoint::get.
    point->put();
}

TEST_F(DebuggerFrontEndTest, TheSettersStoreAndDispatchNothing) {
    int calls = 0;
    // Counts every dispatch, so the final check shows that neither setter fires the signal.
    KrG::debugger->drawDebugChanged->add(kestrel::KrSignalListener<void()>([&] { ++calls; }));
    EXPECT_TRUE(KrG::debugger->set_drawDebug(true));
    EXPECT_TRUE(KrG::debugger->drawDebug);
    EXPECT_TRUE(KrG::debugger->set_visible(true));
    EXPECT_TRUE(KrG::debugger->visible);
    EXPECT_FALSE(KrG::debugger->set_drawDebug(false));
    EXPECT_EQ(calls, 0);
}

TEST_F(DebuggerFrontEndTest, TheOperationsChangeNothing) {
    // Both adding operations return null instead of a button or tracker.
    EXPECT_EQ(KrG::debugger->addButton(kestrel::ButtonAlignment::MIDDLE, nullptr, kit::Value(), true, true),
              nullptr);
    EXPECT_EQ(KrG::debugger->track(kit::Value(3), "three"), nullptr);
    KrG::debugger->setLayout(kestrel::DebuggerLayout::RIGHT);
    KrG::debugger->resetLayout();
    KrG::debugger->addTrackerProfile(nullptr);
    KrG::debugger->removeButton(nullptr);
    KrG::watch->add(kit::Value(1), "x", "X");
    KrG::watch->remove(kit::Value(1), "x");
    KrG::watch->addQuick("q", kit::Value(2));
    KrG::watch->removeQuick("q");
    KrG::watch->addMouse();
    KrG::watch->removeMouse();
    KrG::console->registerFunction("f", kit::Value());
    KrG::console->registerObject("o", kit::Value());
    KrG::console->addCommand({"a", "b"}, kit::Value(), "help", "params", 2, 1);
    KrG::bitmapLog->add(nullptr, "none");
    KrG::bitmapLog->clearAt(4);
    KrG::bitmapLog->clear();
    KrG::bitmapLog->viewCache();
    // After every operation above, the defaults read in the first test are still in place.
    EXPECT_EQ(KrG::debugger->precision, 3);
    EXPECT_FALSE(KrG::debugger->visible);
    EXPECT_FALSE(KrG::debugger->drawDebug);
    EXPECT_TRUE(KrG::console->autoPause);
    // Pins the enums' underlying values, so reordering either enum fails here.
    EXPECT_EQ(static_cast<int>(kestrel::DebuggerLayout::RIGHT), 5);
    EXPECT_EQ(static_cast<int>(kestrel::ButtonAlignment::RIGHT), 2);
}

} // namespace
