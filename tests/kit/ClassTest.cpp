/*
 * Tests the reflection layer. SetUp registers Shape and Box, then attaches a property, a field and
 * a method to Shape by name. Each test creates objects through kestrel::make or the registry and
 * reaches members by string lookup. The shared calls log records construction and setter order so
 * tests can compare it. SetUp clears the log and TearDown empties the registry, so every test
 * starts from a fresh registration.
 */
#include "kit/Class.hpp"
#include "kestrel/KrMake.hpp"
#include "kit/Error.hpp"
#include "kit/Object.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Global log written by construct and set_width; tests compare it with exact sequences, so any new
// push_back in those methods changes what they expect.
std::vector<std::string> calls;

class Shape : public kit::Object {
    KIT_CLASS(Shape, kit::Object)
public:
    double get_width() const { return _width; }
    double set_width(double value) {
        calls.push_back("set_width");
        // Negative widths clamp to zero; the property test relies on this when it sets -3 by name.
        _width = value < 0 ? 0 : value;
        return _width;
    }
    // Default width 1 is never used by Box, whose own construct passes its default of 2.
    void construct(double width = 1) {
        calls.push_back("Shape.construct");
        set_width(width);
    }
    void grow() { _width *= 2; }
    std::uint32_t color = 0xFF00FF00;

private:
    double _width = 0;
};
KIT_DEFINE_CLASS(Shape, "test.Shape")

class Box : public Shape {
    KIT_CLASS(Box, Shape)
public:
    void construct(double width = 2) {
        Shape::construct(width);
        calls.push_back("Box.construct");
    }
};
KIT_DEFINE_CLASS(Box, "test.shapes.Box")

class ClassTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        // Members are attached only to Shape; the property test reaches them on a Box, so lookup
        // must walk up to the base class.
        kit::Class& shape = kestrel::registerClass<Shape>();
        shape.property("width", &Shape::get_width, &Shape::set_width);
        shape.field("color", &Shape::color);
        shape.method("grow", &Shape::grow);
        kestrel::registerClass<Box>();
    }
    void TearDown() override { kit::ClassRegistry::clear(); }
};

} // namespace

TEST_F(ClassTest, MakeRunsConstructionStepsBaseFirst) {
    // Box::construct calls Shape::construct first, which logs and then calls set_width; Box logs
    // last, giving the expected three-entry order.
    auto box = kestrel::make<Box>(5.0);
    EXPECT_EQ(calls, (std::vector<std::string>{"Shape.construct", "set_width", "Box.construct"}));
    EXPECT_EQ(box->get_width(), 5.0);
}

TEST_F(ClassTest, ClassesAreFoundByDottedNameAndCreatedWithoutArguments) {
    kit::Class* type = kit::ClassRegistry::find("test.shapes.Box");
    ASSERT_NE(type, nullptr);
    auto object = type->create();
    ASSERT_TRUE(object);
    EXPECT_TRUE(object->isExactly(Box::staticClass()));
    EXPECT_FALSE(object->isExactly(Shape::staticClass()));
    EXPECT_TRUE(object->isInstanceOf(Shape::staticClass()));
    EXPECT_TRUE(object->isInstanceOf(kit::Object::staticClass()));
    // Created with no arguments, Box::construct falls back to its default of 2, hence width 2.0.
    EXPECT_EQ(std::static_pointer_cast<Box>(object)->get_width(), 2.0);
    EXPECT_EQ(kit::ClassRegistry::find("test.Missing"), nullptr);
}

TEST_F(ClassTest, PropertiesByNameRunTheRealSetterAndAreInherited) {
    auto box = kestrel::make<Box>();
    calls.clear();
    kit::setProperty(*box, "width", -3);
    EXPECT_EQ(calls, std::vector<std::string>{"set_width"});
    EXPECT_EQ(kit::getProperty(*box, "width").asNumber(), 0.0);
    // The field is unsigned 32-bit but is set through a signed Value, so the same bit pattern must
    // survive the trip in both directions.
    kit::setProperty(*box, "color", kit::Value(static_cast<std::int32_t>(0xFF112233)));
    EXPECT_EQ(box->color, 0xFF112233u);
    EXPECT_EQ(kit::getProperty(*box, "color").asInt(), static_cast<std::int32_t>(0xFF112233));
    // Width 3 doubled by grow gives the 6.0 checked below.
    kit::setProperty(*box, "width", 3);
    kit::callMethod(*box, "grow");
    EXPECT_EQ(box->get_width(), 6.0);
}

TEST_F(ClassTest, UnknownNamesRaiseErrorsNamingClassAndField) {
    auto box = kestrel::make<Box>();
    try {
        kit::setProperty(*box, "depth", 1);
        FAIL() << "expected an error";
    } catch (const kit::Error& error) {
        EXPECT_STREQ(error.what(), "test.shapes.Box has no field depth");
    }
    EXPECT_THROW(kit::callMethod(*box, "shrink"), kit::Error);
    // The root class cannot be created through its class object; create throws here.
    EXPECT_THROW(kit::Object::staticClass().create(), kit::Error);
}
