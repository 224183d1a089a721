/*
 * Tests for the static bitmap pool. put adds a bitmap at the front and disposes of the oldest once
 * the pool is over maxLength. get takes the first pooled bitmap of the same transparency that is
 * large enough, or exactly the requested size when exact is set, and otherwise makes a new one.
 * When a fill colour is given, only the requested area is filled. The tests detect disposal as a
 * bitmap whose width and height have become zero, and the table-driven test clears the pool before
 * each case.
 */
#include "kestrel/util/KrBitmapDataPool.hpp"

#include "kit/BitmapData.hpp"
#include "support/EngineTest.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using kestrel::KrBitmapDataPool;
using Bitmap = std::shared_ptr<kit::BitmapData>;

class KrBitmapDataPoolTest : public kittest::EngineTest {
protected:
    // Every test bitmap starts filled with 0x11223344, so pixels that a later fill did not touch
    // can be told apart.
    static Bitmap bitmap(int width, int height, bool transparent = true) {
        return std::make_shared<kit::BitmapData>(width, height, transparent, 0x11223344);
    }
    static bool disposed(const Bitmap& b) { return b->width() == 0 && b->height() == 0; }
};

TEST_F(KrBitmapDataPoolTest, APutBeyondTheLimitDisposesOfTheOldest) {
    std::vector<Bitmap> bitmaps;
    for (int i = 0; i < 9; ++i) {
        bitmaps.push_back(bitmap(4 + i, 4));
        KrBitmapDataPool::put(bitmaps.back());
    }
    // Nine puts against a limit of 8 push out exactly one bitmap, the first one put.
    EXPECT_EQ(KrBitmapDataPool::length, 8);
    EXPECT_TRUE(disposed(bitmaps[0]));
    for (int i = 1; i < 9; ++i) {
        EXPECT_FALSE(disposed(bitmaps[i])) << i;
    }
    // Newest first: the first fit is the last one put.
    EXPECT_EQ(KrBitmapDataPool::get(4, 4), bitmaps[8]);
}

TEST_F(KrBitmapDataPoolTest, ALowerLimitDisposesOfTheOldestUntilItHolds) {
    std::vector<Bitmap> bitmaps;
    for (int i = 0; i < 5; ++i) {
        bitmaps.push_back(bitmap(8, 8));
        KrBitmapDataPool::put(bitmaps.back());
    }
    // set_maxLength returns the new limit; going from 5 bitmaps to 2 disposes of the 3 oldest,
    // indices 0 to 2.
    EXPECT_EQ(KrBitmapDataPool::set_maxLength(2), 2);
    EXPECT_EQ(KrBitmapDataPool::length, 2);
    EXPECT_EQ(KrBitmapDataPool::maxLength, 2);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(disposed(bitmaps[i]), i < 3) << i;
    }
}

TEST_F(KrBitmapDataPoolTest, GetTakesTheFirstFitOfTheSameTransparency) {
    struct Case {
        const char* name;
        int width, height;
        bool transparent;
        bool exact;
        bool reused;
    };
    // Each case runs against a single transparent 64 x 64 bitmap: a smaller request reuses it
    // unless exact is set, while an opaque or a larger request never does.
    const Case cases[] = {
        {"smaller request", 32, 32, true, false, true},
        {"smaller request, exact size", 32, 32, true, true, false},
        {"same size, exact", 64, 64, true, true, true},
        {"opaque request", 32, 32, false, false, false},
        {"larger request", 65, 64, true, false, false},
    };
    for (const Case& c : cases) {
        KrBitmapDataPool::clear();
        Bitmap pooled = bitmap(64, 64);
        KrBitmapDataPool::put(pooled);
        Bitmap got = KrBitmapDataPool::get(c.width, c.height, c.transparent, std::nullopt, c.exact);
        EXPECT_EQ(got == pooled, c.reused) << c.name;
        // Reusing takes the bitmap out of the pool; otherwise the pooled one stays and a new one
        // is returned.
        EXPECT_EQ(KrBitmapDataPool::length, c.reused ? 0 : 1) << c.name;
        if (!c.reused) {
            EXPECT_EQ(got->width(), c.width) << c.name;
            EXPECT_EQ(got->transparent(), c.transparent) << c.name;
            // A new bitmap's colour is checked at its top-left pixel.
            EXPECT_EQ(got->getPixel32(0, 0), c.transparent ? 0xFFFFFFFFu : 0xFFFFFFFFu) << c.name;
        }
    }
}

TEST_F(KrBitmapDataPoolTest, AFillColourCoversOnlyTheRequestedArea) {
    Bitmap pooled = bitmap(8, 8);
    KrBitmapDataPool::put(pooled);
    // The fill covers only x below 4 and y below 2 of the reused 8 x 8 bitmap, so (4, 1) and (3,
    // 2) keep the starting colour.
    Bitmap got = KrBitmapDataPool::get(4, 2, true, 0x00000000u);
    ASSERT_EQ(got, pooled);
    EXPECT_EQ(got->getPixel32(3, 1), 0u);
    EXPECT_EQ(got->getPixel32(4, 1), 0x11223344u);
    EXPECT_EQ(got->getPixel32(3, 2), 0x11223344u);
    // The pool is empty now, so this bitmap is new and is filled with the given colour.
    Bitmap fresh = KrBitmapDataPool::get(3, 3, true, 0x80FF0000u);
    EXPECT_EQ(fresh->getPixel32(2, 2), 0x80FF0000u);
}

TEST_F(KrBitmapDataPoolTest, TakingFromTheMiddleKeepsTheListWhole) {
    Bitmap a = bitmap(4, 4);
    Bitmap b = bitmap(8, 8, false);
    Bitmap c = bitmap(4, 4);
    KrBitmapDataPool::put(a);
    KrBitmapDataPool::put(b);
    KrBitmapDataPool::put(c);
    // b is the only opaque bitmap, so it is taken from the middle; then c, put last, comes out
    // before a.
    EXPECT_EQ(KrBitmapDataPool::get(2, 2, false), b);
    EXPECT_EQ(KrBitmapDataPool::get(2, 2), c);
    EXPECT_EQ(KrBitmapDataPool::get(2, 2), a);
    EXPECT_EQ(KrBitmapDataPool::length, 0);
    KrBitmapDataPool::put(a);
    // A null put adds nothing, so the length stays 1.
    KrBitmapDataPool::put(nullptr);
    EXPECT_EQ(KrBitmapDataPool::length, 1);
    KrBitmapDataPool::clear();
    // clear disposes of the pooled bitmaps as well as removing them.
    EXPECT_TRUE(disposed(a));
    EXPECT_EQ(KrBitmapDataPool::length, 0);
}

} // namespace
