/*
 * Checks that fire calls the stored function on every call and that destroy drops both the
 * function and the sound, destroying the sound. After that, fire does nothing, and an event made
 * with no arguments also fires without effect.
 */
#include "kestrel/ui/KrButtonEvent.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/system/KrSound.hpp"
#include "support/EngineTest.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using kestrel::KrButtonEvent;
using kestrel::make;

namespace {

class KrButtonEventTest : public kittest::EngineTest {};

TEST_F(KrButtonEventTest, FireCallsTheFunctionAndDestroyDropsFunctionAndSound) {
    int calls = 0;
    auto sound = make<kestrel::KrSound>();
    auto event = make<KrButtonEvent>([&calls] { ++calls; }, sound);
    event->fire();
    event->fire();
    EXPECT_EQ(calls, 2);
    event->destroy();
    EXPECT_EQ(event->callback, nullptr);
    EXPECT_EQ(event->sound, nullptr);
    EXPECT_FALSE(sound->exists);
    event->fire();
    EXPECT_EQ(calls, 2);
    make<KrButtonEvent>()->fire();
}

TEST_F(KrButtonEventTest, AFunctionMayDestroyItsOwnEvent) {
    std::shared_ptr<KrButtonEvent> event;
    int calls = 0;
    event = make<KrButtonEvent>([&] {
        ++calls;
        event->destroy();
    });
    // This second reference keeps the event alive while its own function destroys it in the middle
    // of fire.
    std::shared_ptr<KrButtonEvent> held = event;
    held->fire();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(event->callback, nullptr);
}

} // namespace
