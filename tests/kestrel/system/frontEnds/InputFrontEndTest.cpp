/*
 * Tests InputFrontEnd, which keeps a list of IKrInput devices and walks it for reset, update,
 * onFocus, onFocusLost and destroy. The test devices append "name.operation" to the shared `calls`
 * vector, so each expected call order can be compared as a plain list. The cases cover add keeping
 * one device per class, replace swapping an entry in place, and walks visiting devices in list
 * order. They also cover walks that survive a device replacing itself, a device replacing
 * KrG::inputs, and a device throwing.
 */
#include "kestrel/system/frontEnds/InputFrontEnd.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/input/gamepad/KrGamepadManager.hpp"
#include "kestrel/input/keyboard/KrKeyboard.hpp"
#include "kestrel/input/touch/KrTouchManager.hpp"
#include "kit/Error.hpp"
#include "support/EngineTest.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using kestrel::IKrInput;
using kestrel::InputFrontEnd;
using kestrel::KrG;

// Shared by every test device; each test clears it before the calls it checks.
std::vector<std::string> calls;

// Records each call as "<name>.<operation>".
class NamedDevice : public IKrInput {
public:
    explicit NamedDevice(std::string name) : _name(std::move(name)) {}
    void reset() override { called("reset"); }
    void update() override { called("update"); }
    void onFocus() override { called("onFocus"); }
    void onFocusLost() override { called("onFocusLost"); }
    void destroy() override { called("destroy"); }

protected:
    // Virtual so subclasses can act around the recording: SelfReplacingDevice replaces itself
    // before recording, and ScriptedDevice runs its script after.
    virtual void called(const std::string& operation) { calls.push_back(_name + "." + operation); }

private:
    std::string _name;
};

// Behaves exactly like NamedDevice but is a different class, so the test lists can mix device
// classes.
class OtherDevice : public NamedDevice {
public:
    using NamedDevice::NamedDevice;
};

// Puts `next` in its own place when it is first called, then goes on with that call.
class SelfReplacingDevice : public NamedDevice {
public:
    SelfReplacingDevice(InputFrontEnd& inputs, std::shared_ptr<IKrInput> next)
        : NamedDevice("old"), _inputs(inputs), _next(std::move(next)) {}
    // Must be set to the owning shared_ptr after construction, because replace receives
    // self.lock() as the device to swap out.
    std::weak_ptr<IKrInput> self;

protected:
    void called(const std::string& operation) override {
        if (_next) {
            // Moving _next out clears it, so only the first call replaces anything and later calls
            // just record.
            std::shared_ptr<IKrInput> next = std::move(_next);
            _inputs.replace(self.lock(), next);
        }
        // This runs after replace has dropped the list's reference, so the test relies on the walk
        // keeping this device alive while _name is read.
        NamedDevice::called(operation);
    }

private:
    InputFrontEnd& _inputs;
    std::shared_ptr<IKrInput> _next;
};

// Pairs each InputFrontEnd walk with the operation name the devices record, letting one loop cover
// all five walks.
struct Walk {
    void (InputFrontEnd::*walk)();
    const char* operation;
};

const Walk WALKS[] = {
    {&InputFrontEnd::reset, "reset"},     {&InputFrontEnd::update, "update"},
    {&InputFrontEnd::onFocus, "onFocus"}, {&InputFrontEnd::onFocusLost, "onFocusLost"},
    {&InputFrontEnd::destroy, "destroy"},
};

TEST(InputFrontEndTest, AddListsOneDevicePerClassAndReturnsTheDeviceEitherWay) {
    InputFrontEnd inputs;
    auto keys = std::make_shared<kestrel::KrKeyboard>();
    auto touches = std::make_shared<kestrel::KrTouchManager>();
    EXPECT_EQ(inputs.add(keys), keys);
    EXPECT_EQ(inputs.add(touches), touches);
    auto secondKeys = std::make_shared<kestrel::KrKeyboard>();
    // A second keyboard is returned but not listed, because a KrKeyboard is already in the list.
    EXPECT_EQ(inputs.add(secondKeys), secondKeys);
    // An empty pointer comes back as null and adds nothing, so the list ends with exactly two
    // entries.
    EXPECT_EQ(inputs.add(std::shared_ptr<kestrel::KrGamepadManager>()), nullptr);
    ASSERT_EQ(inputs.list.size(), 2u);
    EXPECT_EQ(inputs.list[0], keys);
    EXPECT_EQ(inputs.list[1], touches);
}

TEST(InputFrontEndTest, ReplacePutsTheNewDeviceInTheOldOnesPlace) {
    struct Case {
        const char* what;
        bool oldListed;
        bool newGiven;
        bool replaced;
    };
    // replace returns the new device only when the old one is listed and a new one is given;
    // otherwise it returns null and leaves the list as it was.
    const Case cases[] = {
        {"a listed device", true, true, true},
        {"a device that is not listed", false, true, false},
        {"no new device", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InputFrontEnd inputs;
        auto first = std::make_shared<NamedDevice>("first");
        auto old = std::make_shared<OtherDevice>("old");
        auto last = std::make_shared<kestrel::KrKeyboard>();
        inputs.list = {first, old, last};
        auto replacement = c.newGiven ? std::make_shared<NamedDevice>("new") : nullptr;
        const std::shared_ptr<IKrInput> target =
            c.oldListed ? std::shared_ptr<IKrInput>(old) : std::make_shared<NamedDevice>("stranger");
        EXPECT_EQ(inputs.replace(target, replacement), c.replaced ? replacement : nullptr);
        const std::vector<std::shared_ptr<IKrInput>> expected{
            first, c.replaced ? std::shared_ptr<IKrInput>(replacement) : std::shared_ptr<IKrInput>(old),
            last};
        EXPECT_EQ(inputs.list, expected);
    }
}

TEST(InputFrontEndTest, EveryWalkCallsTheDevicesInListOrder) {
    InputFrontEnd inputs;
    // Sets the list directly, so add's one-per-class rule does not apply here.
    inputs.list = {std::make_shared<NamedDevice>("a"), std::make_shared<OtherDevice>("b")};
    for (const auto& c : WALKS) {
        calls.clear();
        (inputs.*c.walk)();
        EXPECT_EQ(calls, (std::vector<std::string>{std::string("a.") + c.operation,
                                                   std::string("b.") + c.operation}));
    }
}

TEST(InputFrontEndTest, ADeviceThatPutsAnotherInItsPlaceIsHeldThroughItsCallAndTheOtherIsCalledToo) {
    for (const auto& c : WALKS) {
        SCOPED_TRACE(c.operation);
        calls.clear();
        InputFrontEnd inputs;
        auto replacement = std::make_shared<NamedDevice>("new");
        auto old = std::make_shared<SelfReplacingDevice>(inputs, replacement);
        // Only a weak reference, so self does not keep the device alive.
        old->self = old;
        auto last = std::make_shared<OtherDevice>("last");
        inputs.list = {old, last};
        // The list is the only owner: putting another in its place drops it.
        std::weak_ptr<IKrInput> replaced = old;
        // Drops the test's handle, leaving the list entry as the only owner of the old device.
        old.reset();
        (inputs.*c.walk)();
        const std::string op = c.operation;
        // The replacement is also called in the same walk, at the old device's position and before
        // "last".
        EXPECT_EQ(calls, (std::vector<std::string>{"old." + op, "new." + op, "last." + op}));
        EXPECT_EQ(inputs.list, (std::vector<std::shared_ptr<IKrInput>>{replacement, last}));
        // The old device is gone once the walk is over, so it was held only for the length of its
        // own call.
        EXPECT_TRUE(replaced.expired());
    }
}

// Runs `script`, when set, in each of its calls, after recording the call.
class ScriptedDevice : public NamedDevice {
public:
    using NamedDevice::NamedDevice;
    std::function<void()> script;

protected:
    void called(const std::string& operation) override {
        NamedDevice::called(operation);
        if (script) {
            // Runs a copy, so a script that reassigns or clears `script` does not destroy the
            // function while it is executing.
            const std::function<void()> run = script;
            run();
        }
    }
};

class InputFrontEndWalkTest : public kittest::EngineTest {
protected:
    // A scripted device and another, in a front end that only `KrG::inputs` holds.
    void listTwoDevices() {
        calls.clear();
        // A fresh front end that only KrG::inputs owns, so reassigning KrG::inputs can drop it.
        KrG::inputs = std::make_shared<InputFrontEnd>();
        first = std::make_shared<ScriptedDevice>("first");
        second = std::make_shared<OtherDevice>("second");
        KrG::inputs->list = {first, second};
    }

    std::shared_ptr<ScriptedDevice> first;
    std::shared_ptr<OtherDevice> second;
};

// A device may give the game another input front end in any walk: the walk it runs in belongs to
// the front end it was listed in, which is held to its end.
TEST_F(InputFrontEndWalkTest, ADeviceMayReplaceTheInputFrontEndDuringAWalk) {
    for (const auto& c : WALKS) {
        SCOPED_TRACE(c.operation);
        listTwoDevices();
        auto replacement = std::make_shared<InputFrontEnd>();
        std::weak_ptr<InputFrontEnd> replaced = KrG::inputs;
        // Fires on every call but moves the replacement only once, because the moved-from pointer
        // is empty afterwards.
        first->script = [&replacement] {
            if (replacement) {
                KrG::inputs = std::move(replacement);
            }
        };
        (KrG::inputs.get()->*c.walk)();
        const std::string op = c.operation;
        EXPECT_EQ(calls, (std::vector<std::string>{"first." + op, "second." + op}));
        // The old front end is destroyed once the walk ends.
        EXPECT_TRUE(replaced.expired());
        // KrG::inputs is now the new, empty front end.
        EXPECT_TRUE(KrG::inputs->list.empty());
    }
}

// A device's error ends the walk and reaches its caller; the next walk calls every device again.
TEST_F(InputFrontEndWalkTest, ADeviceThatRaisesEndsTheWalkAndTheNextRunsNormally) {
    for (const auto& c : WALKS) {
        SCOPED_TRACE(c.operation);
        listTwoDevices();
        bool raise = true;
        // Throws only on the first call; later calls just record.
        first->script = [&raise] {
            if (raise) {
                raise = false;
                throw kit::Error("the device failed");
            }
        };
        EXPECT_THROW((KrG::inputs.get()->*c.walk)(), kit::Error);
        const std::string op = c.operation;
        // The throw stops the walk before "second" is reached.
        EXPECT_EQ(calls, (std::vector<std::string>{"first." + op}));
        // Runs twice, showing that both the walk right after the error and a later one call every
        // device.
        for (int again = 0; again < 2; ++again) {
            calls.clear();
            (KrG::inputs.get()->*c.walk)();
            EXPECT_EQ(calls, (std::vector<std::string>{"first." + op, "second." + op}));
        }
    }
}

} // namespace
