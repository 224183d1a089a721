#include "kestrel/util/KrPool.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kestrel {
namespace {

struct Probe {
    virtual ~Probe() = default;
    void destroy() { ++destroyed; }
    int destroyed = 0;
};

struct DerivedProbe : Probe {};

TEST(KrPoolTest, GetOnAnEmptyPoolMakesANewObjectEachTimeAndKeepsLengthZero) {
    KrPool<Probe> pool;
    Probe* first = pool.get();
    Probe* second = pool.get();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(pool.get_length(), 0);
    EXPECT_TRUE(pool.owns(first));
    EXPECT_TRUE(pool.owns(second));
}

TEST(KrPoolTest, ObjectsComeBackInReverseOrderOfTheirPut) {
    KrPool<Probe> pool;
    Probe* a = pool.get();
    Probe* b = pool.get();
    Probe* c = pool.get();
    pool.put(a);
    pool.putUnsafe(b);
    pool.put(c);
    EXPECT_EQ(pool.get_length(), 3);
    EXPECT_EQ(pool.get(), c);
    EXPECT_EQ(pool.get(), b);
    EXPECT_EQ(pool.get(), a);
    EXPECT_EQ(pool.length(), 0);
}

TEST(KrPoolTest, PutTwiceKeepsOneCopyAndDestroysOnce) {
    KrPool<Probe> pool;
    Probe* probe = pool.get();
    pool.put(probe);
    pool.put(probe);
    EXPECT_EQ(pool.get_length(), 1);
    EXPECT_EQ(probe->destroyed, 1);
    EXPECT_EQ(pool.get(), probe);
    EXPECT_NE(pool.get(), probe);
}

TEST(KrPoolTest, AbsentObjectsAreIgnored) {
    KrPool<Probe> pool;
    pool.put(nullptr);
    pool.putUnsafe(nullptr);
    EXPECT_EQ(pool.get_length(), 0);
}

// An object the pool did not make (a derived object owned elsewhere, another pool's object)
// must never be handed out by this pool, where its owner could free it under the new holder.
TEST(KrPoolTest, ObjectsThePoolDidNotMakeAreNeverTakenIn) {
    KrPool<Probe> pool;
    KrPool<Probe> other;
    DerivedProbe derived;
    Probe* foreign = other.get();
    for (Probe* object : {static_cast<Probe*>(&derived), foreign}) {
        pool.put(object);
        pool.putUnsafe(object);
        EXPECT_FALSE(pool.owns(object));
        EXPECT_EQ(object->destroyed, 0);
    }
    EXPECT_EQ(pool.get_length(), 0);
    Probe* fresh = pool.get();
    EXPECT_NE(fresh, &derived);
    EXPECT_NE(fresh, foreign);
}

TEST(KrPoolTest, PreAllocateAddsNewUndestroyedObjects) {
    struct Case {
        std::int32_t count;
        std::int32_t length;
    };
    for (const Case& c : {Case{3, 3}, Case{0, 0}, Case{-1, 0}}) {
        SCOPED_TRACE(c.count);
        KrPool<Probe> pool;
        pool.preAllocate(c.count);
        EXPECT_EQ(pool.get_length(), c.length);
        for (std::int32_t i = 0; i < c.length; ++i) {
            Probe* probe = pool.get();
            EXPECT_TRUE(pool.owns(probe));
            EXPECT_EQ(probe->destroyed, 0);
        }
    }
}

TEST(KrPoolTest, ClearReturnsThePooledObjectsAndEmptiesThePool) {
    KrPool<Probe> pool;
    Probe* a = pool.get();
    Probe* b = pool.get();
    pool.put(a);
    pool.put(b);
    std::vector<Probe*> cleared = pool.clear();
    EXPECT_EQ(cleared, (std::vector<Probe*>{a, b}));
    EXPECT_EQ(pool.get_length(), 0);
    // Still owned by the pool: they may go back in.
    pool.put(a);
    EXPECT_EQ(pool.get_length(), 1);
}

// Objects handed out and never returned stay owned by the pool (LeakSanitizer checks that
// none of them leaks when the pool goes away).
TEST(KrPoolTest, ObjectsNeverPutBackAreReleasedWithThePool) {
    KrPool<Probe> pool;
    for (int i = 0; i < 100; ++i) {
        pool.get();
    }
    EXPECT_EQ(pool.get_length(), 0);
}

// A pooled class whose data the checking build poisons while it waits in the pool.
class Guarded {
public:
    double data = 0;
    void destroy() { data = 0; }
    std::pair<void*, std::size_t> pooledRange() { return {&data, sizeof data}; }
};

// A pointer kept after `put` fails at its first use in the sanitized checking build; taken out again, the
// object is whole.
TEST(KrPoolTest, AnObjectWaitingInThePoolIsPoisoned) {
    KrPool<Guarded> pool;
    Guarded* kept = pool.get();
    kept->data = 4;
    pool.put(kept);
    pool.put(kept); // the pool's own records answer, the object is not read
    EXPECT_TRUE(pool.contains(kept));
#if defined(KR_CHECKING) && defined(__SANITIZE_ADDRESS__)
    EXPECT_DEATH({ [[maybe_unused]] volatile double read = kept->data; }, "use-after-poison");
#endif
    Guarded* again = pool.get();
    ASSERT_EQ(again, kept);
    EXPECT_EQ(again->data, 0);
    again->data = 2;
    pool.put(again);
    pool.clear(); // out of the pool for good: readable again
    EXPECT_EQ(again->data, 0);
}

} // namespace
} // namespace kestrel
