/*
 * Checks how kit::Value holds none, booleans, numbers, strings, records, lists and callables.
 * Scalars keep their type and convert between number kinds. Reads of the wrong type throw
 * kit::Error. Records and lists are shared handles that compare by identity.
 */
#include "kit/Value.hpp"
#include "kit/Error.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using kit::Value;

TEST(ValueTest, ScalarsKeepTheirTypeAndNumbersConvert) {
    EXPECT_TRUE(Value().isNone());
    EXPECT_TRUE(Value(nullptr).isNone());
    EXPECT_TRUE(Value(true).asBool());
    EXPECT_EQ(Value(7).type(), Value::Type::Int);
    EXPECT_EQ(Value(7).asNumber(), 7.0);
    // asInt truncates toward zero, so 2.75 gives 2 and -2.75 gives -2; NaN gives 0.
    EXPECT_EQ(Value(2.75).asInt(), 2);
    EXPECT_EQ(Value(-2.75).asInt(), -2);
    EXPECT_EQ(Value(std::numeric_limits<double>::quiet_NaN()).asInt(), 0);
    // Integers wider than 32 bits are kept exactly as doubles rather than wrapped.
    Value wide(std::int64_t{1} << 40);
    EXPECT_TRUE(wide.isDouble());
    // 1 << 40 is 1099511627776, beyond 32 bits yet exact as a double.
    EXPECT_EQ(wide.asNumber(), 1099511627776.0);
    EXPECT_EQ(Value("text").asString(), "text");
}

TEST(ValueTest, WrongTypeReadsRaiseAnErrorNamingBothTypes) {
    try {
        (void)Value("x").asNumber();
        FAIL() << "expected an error";
    } catch (const kit::Error& error) {
        // The message names the requested type first and the found type second.
        EXPECT_STREQ(error.what(), "Expected a value of type number, found string");
    }
    EXPECT_THROW((void)Value(1).asString(), kit::Error);
    EXPECT_THROW((void)Value().asRecord(), kit::Error);
}

TEST(ValueTest, RecordsAreSharedByReferenceAndAbsentFieldsReadAsNone) {
    Value record = Value::newRecord();
    Value alias = record;
    // alias and record are one record, so a set through alias shows through record.
    alias.set("volume", 0.5);
    EXPECT_EQ(record.get("volume").asNumber(), 0.5);
    EXPECT_TRUE(record.get("missing").isNone());
    // get on a non-record yields none, while set on one throws.
    EXPECT_TRUE(Value(3).get("anything").isNone());
    EXPECT_TRUE(record.has("volume"));
    EXPECT_TRUE(record.remove("volume"));
    EXPECT_FALSE(record.has("volume"));
    EXPECT_THROW(Value(3).set("x", 1), kit::Error);
}

TEST(ValueTest, EqualityIsByValueForScalarsAndByIdentityForReferences) {
    // Int 1 equals Double 1.0, but no number equals a string.
    EXPECT_EQ(Value(1), Value(1.0));
    EXPECT_NE(Value(1), Value("1"));
    EXPECT_EQ(Value("a"), Value(std::string("a")));
    Value list = Value::newList();
    EXPECT_EQ(list, Value(list));
    // Two new, equally empty lists still differ, since references compare by identity.
    EXPECT_NE(Value::newList(), Value::newList());
    EXPECT_EQ(Value(), Value(nullptr));
}

TEST(ValueTest, CallablesReceiveTheirArguments) {
    Value sum(
        [](const std::vector<Value>& args) { return Value(args.at(0).asNumber() + args.at(1).asNumber()); });
    EXPECT_EQ(sum.call({1, 2.5}).asNumber(), 3.5);
    EXPECT_THROW(Value(1).call(), kit::Error);
}
