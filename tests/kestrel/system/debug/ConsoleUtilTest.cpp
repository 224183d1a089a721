/*
 * Tests the console helpers: exact boolean parsing, command lookup by alias, calls that drop
 * surplus arguments, dotted variable paths resolved from a value or a map, instance field lists
 * through base classes, and a log that writes nothing. SetUp rebuilds a three-class chain with one
 * property per class, so each test sees the same fields.
 */
#include "kestrel/system/debug/ConsoleUtil.hpp"

#include "kestrel/KrMake.hpp"
#include "kit/ArgumentError.hpp"
#include "kit/Class.hpp"
#include "kit/Object.hpp"
#include "support/EngineTest.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using kestrel::ConsoleUtil;

// Three classes in a chain, each with one property of its own.
class Root : public kit::Object {
    KIT_CLASS(Root, kit::Object)
public:
    int a = 1;
};
class Middle : public Root {
    KIT_CLASS(Middle, Root)
public:
    std::shared_ptr<Root> b;
};
class Leaf : public Middle {
    KIT_CLASS(Leaf, Middle)
public:
    int c = 3;
};
KIT_DEFINE_CLASS(Root, "test::console.Root")
KIT_DEFINE_CLASS(Middle, "test.console.Middle")
KIT_DEFINE_CLASS(Leaf, "test.console.Leaf")

class ConsoleUtilTest : public kittest::EngineTest {
protected:
    // Each class's properties are cleared before they are added again, so the registrations do not
    // pile up over the tests.
    void SetUp() override {
        kittest::EngineTest::SetUp();
        Root::staticClass().clear();
        Middle::staticClass().clear();
        Leaf::staticClass().clear();
        Root::staticClass().field("a", &Root::a);
        // b is a computed property: the getter casts the Root pointer up to Object so that it can
        // be held in a Value.
        Middle::staticClass().addProperty("b", [](const kit::Object& self) {
            return kit::Value(std::static_pointer_cast<kit::Object>(static_cast<const Middle&>(self).b));
        });
        Leaf::staticClass().field("c", &Leaf::c);
    }
};

// Only exact lowercase words parse; a capital, a leading space or an empty string gives nullopt.
TEST_F(ConsoleUtilTest, ParseBoolIsExact) {
    EXPECT_EQ(ConsoleUtil::parseBool("true"), true);
    EXPECT_EQ(ConsoleUtil::parseBool("false"), false);
    EXPECT_EQ(ConsoleUtil::parseBool("True"), std::nullopt);
    EXPECT_EQ(ConsoleUtil::parseBool(" true"), std::nullopt);
    EXPECT_EQ(ConsoleUtil::parseBool(""), std::nullopt);
}

TEST_F(ConsoleUtilTest, FindCommandLooksUpTheAliases) {
    kit::Value first = kit::Value::newRecord();
    kit::Value aliases = kit::Value::newList();
    aliases.asList() = {kit::Value("help"), kit::Value("h")};
    first.set("aliases", aliases);
    kit::Value second = kit::Value::newRecord();
    kit::Value more = kit::Value::newList();
    more.asList() = {kit::Value("h"), kit::Value("hide")};
    second.set("aliases", more);
    // The lookup must pass over a number and a record without aliases. "h" is an alias of both
    // first and second, and first, the earlier one, wins.
    const std::vector<kit::Value> commands = {kit::Value(3), kit::Value::newRecord(), first, second};
    EXPECT_EQ(ConsoleUtil::findCommand(commands, "h"), first);
    EXPECT_EQ(ConsoleUtil::findCommand(commands, "hide"), second);
    // Alias matching is case-sensitive.
    EXPECT_TRUE(ConsoleUtil::findCommand(commands, "HIDE").isNone());
}

TEST_F(ConsoleUtilTest, CallFunctionForgivesExtraArguments) {
    std::vector<std::size_t> calls;
    // Takes exactly `wanted` arguments and says so as the platform does.
    auto taking = [&](std::size_t wanted) {
        return kit::Value([&calls, wanted](const std::vector<kit::Value>& args) {
            if (args.size() != wanted) {
                throw kit::ArgumentError("Error #1063: Argument count mismatch on f(). Expected " +
                                             std::to_string(wanted) + ", got " + std::to_string(args.size()) +
                                             ".",
                                         1063);
            }
            calls.push_back(args.size());
            return kit::Value();
        });
    };
    // With three arguments, functions that want three, one or none succeed because surplus
    // arguments are dropped; one that wants five fails, since arguments can only be trimmed.
    const std::vector<kit::Value> three = {kit::Value(1), kit::Value(2), kit::Value(3)};
    EXPECT_TRUE(ConsoleUtil::callFunction(taking(3), three));
    EXPECT_TRUE(ConsoleUtil::callFunction(taking(1), three));
    EXPECT_TRUE(ConsoleUtil::callFunction(taking(0), three));
    EXPECT_FALSE(ConsoleUtil::callFunction(taking(5), three));
    // Only successful calls are recorded, and each received exactly as many arguments as it
    // wanted.
    EXPECT_EQ(calls, (std::vector<std::size_t>{3, 1, 0}));

    // An ArgumentError with another code is not retried, and the call reports false.
    const kit::Value otherArgumentError([](const std::vector<kit::Value>&) -> kit::Value {
        throw kit::ArgumentError("Error #1034: bad", 1034);
    });
    EXPECT_FALSE(ConsoleUtil::callFunction(otherArgumentError, {}));
    // Errors other than ArgumentError propagate out of callFunction.
    const kit::Value failing(
        [](const std::vector<kit::Value>&) -> kit::Value { throw kit::Error("broken"); });
    EXPECT_THROW(ConsoleUtil::callFunction(failing, {}), kit::Error);
}

TEST_F(ConsoleUtilTest, ResolveWalksDottedPaths) {
    auto leaf = kestrel::make<Leaf>();
    auto inner = kestrel::make<Root>();
    leaf->b = inner;
    const kit::Value start(std::static_pointer_cast<kit::Object>(leaf));

    // A name without dots keeps the start value as the object, here none, and uses the whole name
    // as the variable.
    auto plain = ConsoleUtil::resolveObjectAndVariable("c", kit::Value());
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->object.isNone());
    EXPECT_EQ(plain->variableName, "c");

    // The walk follows b from the leaf to inner and leaves a as the variable.
    auto nested = ConsoleUtil::resolveObjectAndVariable("b.a", start);
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->object.asObject(), std::static_pointer_cast<kit::Object>(inner));
    EXPECT_EQ(nested->variableName, "a");

    // Resolution fails when the start is not an object, here a number, or when a step names no
    // property.
    EXPECT_EQ(ConsoleUtil::resolveObjectAndVariable("b.a", kit::Value(4)), std::nullopt);
    EXPECT_EQ(ConsoleUtil::resolveObjectAndVariable("nothing.a", start), std::nullopt);

    // A null partway along does not fail: the object becomes none and the last segment, y, is
    // still the variable.
    leaf->b = nullptr;
    auto throughNull = ConsoleUtil::resolveObjectAndVariable("b.x.y", start);
    ASSERT_TRUE(throughNull);
    EXPECT_TRUE(throughNull->object.isNone());
    EXPECT_EQ(throughNull->variableName, "y");

    // A record works as a start, with its keys acting as names.
    kit::Value record = kit::Value::newRecord();
    record.set("leaf", start);
    auto fromRecord = ConsoleUtil::resolveObjectAndVariable("leaf.c", record);
    ASSERT_TRUE(fromRecord);
    EXPECT_EQ(fromRecord->object, start);

    // The map variant looks up the first segment in the map.
    auto fromMap = ConsoleUtil::resolveObjectAndVariableFromMap("game.c", {{"game", start}});
    ASSERT_TRUE(fromMap);
    EXPECT_EQ(fromMap->object, start);
    EXPECT_EQ(fromMap->variableName, "c");
}

// keep counts how many base classes beyond Leaf add their fields, nearest first; 7 exceeds the
// chain and -1 sets no limit, so both give all three fields.
TEST_F(ConsoleUtilTest, InstanceFieldsKeepTheNearestBaseClasses) {
    struct Case {
        std::int32_t keep;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {0, {"c"}}, {1, {"c", "b"}}, {2, {"c", "b", "a"}}, {7, {"c", "b", "a"}}, {-1, {"c", "b", "a"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConsoleUtil::getInstanceFieldsAdvanced(Leaf::staticClass(), c.keep), c.fields) << c.keep;
    }
}

// Only checks that logging returns without throwing.
TEST_F(ConsoleUtilTest, LogWritesNothing) {
    ConsoleUtil::log(kit::Value("quiet"));
    SUCCEED();
}

} // namespace
