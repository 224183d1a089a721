/*
 * Exercises KrDestroyUtil's helpers, which tear down an object, a point or a list and hand back
 * null, so a caller can clear its own field in the same statement. Each test starts from reset
 * engine statics, so point-pool lengths are measured from a known start. Destroyable objects count
 * or log their destroy calls. Points are checked against the KrPoint pool. Lists are checked for
 * being emptied afterwards.
 */
#include "kestrel/util/KrDestroyUtil.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/util/KrCallbackPoint.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrPool.hpp"
#include "support/Pooled.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kestrel {
namespace {

class KrDestroyUtilTest : public ::testing::Test {
protected:
    // Resetting statics before each test matters for the putArray test: it expects a pool length
    // of exactly 3, which holds only if the pool starts out empty.
    void SetUp() override { KrStatics::reset(); }
};

struct Counted : IKrDestroyable {
    void destroy() override { ++destroyed; }
    int destroyed = 0;
};

struct Plain {
    virtual ~Plain() = default;
};

// Points as the engine's dynamic lists hold them.
kit::Value asValue(KrPoint* point) {
    // shared_from_this needs the point to be owned by a shared_ptr already, so this works only on
    // points that are.
    return kit::Value(std::static_pointer_cast<kit::Object>(point->shared_from_this()));
}

TEST_F(KrDestroyUtilTest, AbsentObjectsAreIgnoredAndEveryHelperReturnsAbsent) {
    EXPECT_EQ(KrDestroyUtil::destroy(static_cast<Counted*>(nullptr)), nullptr);
    EXPECT_EQ(KrDestroyUtil::destroy(std::shared_ptr<Counted>()), nullptr);
    EXPECT_EQ(KrDestroyUtil::put(static_cast<KrPoint*>(nullptr)), nullptr);
    EXPECT_EQ(KrDestroyUtil::destroyArray(static_cast<std::vector<Counted*>*>(nullptr)), nullptr);
    EXPECT_EQ(KrDestroyUtil::putArray(std::shared_ptr<std::vector<KrPoint*>>()), nullptr);

    auto counted = std::make_shared<Counted>();
    EXPECT_EQ(KrDestroyUtil::destroy(counted), nullptr);
    EXPECT_EQ(KrDestroyUtil::destroy(counted.get()), nullptr);
    // The same object goes through both overloads and is destroyed twice. Nothing marks it as
    // already destroyed.
    EXPECT_EQ(counted->destroyed, 2);
}

TEST_F(KrDestroyUtilTest, PutOfAPointTwicePoolsItOnce) {
    KrPoint* point = KrPoint::get(1, 2);
    KrPoint* field = point;
    const std::int32_t before = KrPoint::_pool->get_length();
    // Assigning the returned null clears the field, while the alias still refers to the pooled
    // point. The second put must not add it again, so the pool grows by one.
    field = KrDestroyUtil::put(field);
    EXPECT_EQ(field, nullptr);
    KrDestroyUtil::put(point);
    EXPECT_EQ(KrPoint::_pool->get_length(), before + 1);
}

TEST_F(KrDestroyUtilTest, PutArrayPoolsThePointsFromTheLastToTheFirst) {
    KrPoint* a = KrPoint::get(1, 1);
    KrPoint* b = KrPoint::get(2, 2);
    KrPoint* c = KrPoint::get(3, 3);
    auto list = std::make_shared<kit::ValueList>(
        kit::ValueList{asValue(a), asValue(b), asValue(c), kit::Value("text")});
    EXPECT_EQ(KrDestroyUtil::putArray(list), nullptr);
    EXPECT_TRUE(list->empty());
    // The text entry is skipped without error. Only the three points reach the pool.
    EXPECT_EQ(KrPoint::_pool->get_length(), 3);
    // The pool hands back the point put last first. Getting a, b, c in that order means c went in
    // first, so the list is walked from its end.
    EXPECT_EQ(KrPoint::_pool->get(), a);
    EXPECT_EQ(KrPoint::_pool->get(), b);
    EXPECT_EQ(KrPoint::_pool->get(), c);
}

TEST_F(KrDestroyUtilTest, DestroyArrayDestroysTheDestroyableElementsOnly) {
    std::vector<int> order;
    struct Ordered : IKrDestroyable {
        Ordered(std::vector<int>& log, int id) : _log(log), _id(id) {}
        void destroy() override { _log.push_back(_id); }
        std::vector<int>& _log;
        int _id;
    };
    auto first = std::make_shared<Ordered>(order, 1);
    auto second = std::make_shared<Ordered>(order, 2);
    auto plain = std::make_shared<Plain>();
    // The null between the two entries is skipped.
    std::vector<std::shared_ptr<Ordered>> typed{first, nullptr, second};
    EXPECT_EQ(KrDestroyUtil::destroyArray(&typed), nullptr);
    EXPECT_TRUE(typed.empty());
    // They are destroyed from the back: second before first.
    EXPECT_EQ(order, (std::vector<int>{2, 1}));

    std::vector<Plain*> mixedPlain{plain.get()};
    // Plain has no destroy, so nothing is called, but the vector is still cleared. The same holds
    // for the strings below.
    KrDestroyUtil::destroyArray(&mixedPlain);
    EXPECT_TRUE(mixedPlain.empty());

    std::vector<std::string> strings{"a", "b"};
    KrDestroyUtil::destroyArray(&strings);
    EXPECT_TRUE(strings.empty());
}

TEST_F(KrDestroyUtilTest, DisposeFreesTheBitmapsPixels) {
    auto bitmap = std::make_shared<kit::BitmapData>(4, 3);
    auto holder = bitmap;
    // The bitmap itself is freed, which the second handle sees as a width of 0. The null return is
    // for the caller's field.
    EXPECT_EQ(KrDestroyUtil::dispose(bitmap), nullptr);
    EXPECT_EQ(holder->width(), 0);
    EXPECT_EQ(KrDestroyUtil::dispose(nullptr), nullptr);
}

TEST_F(KrDestroyUtilTest, CallbackPointsAreNeverPooled) {
    auto point = make<KrCallbackPoint>();
    std::vector<KrPoint*> list{point.get()};
    const std::int32_t before = KrPoint::_pool->get_length();
    // A KrCallbackPoint stays out of the pool through both the list and the single forms, so the
    // pool length is unchanged.
    KrDestroyUtil::putArray(&list);
    KrDestroyUtil::put(point.get());
    EXPECT_EQ(KrPoint::_pool->get_length(), before);
    EXPECT_FALSE(kittest::pooled(point));
}

} // namespace
} // namespace kestrel
