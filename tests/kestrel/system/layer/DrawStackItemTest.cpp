/*
 * Checks DrawStackItem. reset empties a batch for reuse while keeping its storage and key flags,
 * and dispose releases everything. A buffer left longer by an earlier frame draws only up to
 * `position`. The `append` helper writes records the way the engine's writers do, so `position`
 * counts the floats written this frame.
 */
#include "kestrel/system/layer/DrawStackItem.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/system/frontEnds/BitmapFrontEnd.hpp"
#include "kestrel/system/layer/TileSheetData.hpp"
#include "kestrel/system/layer/TileSheetExt.hpp"
#include "kestrel/util/loaders/CachedGraphics.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Shape.hpp"
#include "kit/Tilesheet.hpp"
#include "support/PixelAssert.hpp"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace kestrel;

namespace {

// Appends one record the way writers do: at `position`, growing the list only at its end.
void append(DrawStackItem& item, std::initializer_list<double> record) {
    for (double value : record) {
        // At the end the list grows; before the end, a stale float is overwritten in place. For
        // example, with 33 floats left over and position reset to 0, two 8-float records overwrite
        // floats 0 to 15 and leave 17 stale ones.
        if (static_cast<std::size_t>(item.position) == item.drawData.size()) {
            item.drawData.push_back(value);
        } else {
            item.drawData[static_cast<std::size_t>(item.position)] = value;
        }
        ++item.position;
    }
}

TEST(DrawStackItemTest, ResetKeepsStorageAndKeyFlagsDisposeDropsEverything) {
    KrStatics::reset();
    auto item = make<DrawStackItem>();
    item->graphics = KrG::bitmap->create(2, 2, 0xFFFFFFFF);
    item->colored = true;
    item->blending = kit::Tilesheet::TILE_BLEND_ADD;
    item->initialized = true;
    item->antialiasing = true;
    item->next = make<DrawStackItem>();
    append(*item, {1, 2, 0, 1, 0, 0, 1, 1, 1, 1, 1});

    // reset clears graphics, the initialized and antialiasing flags and the position. colored,
    // blending, next and the 11 stored floats stay.
    item->reset();
    EXPECT_EQ(item->graphics, nullptr);
    EXPECT_FALSE(item->initialized);
    EXPECT_FALSE(item->antialiasing);
    EXPECT_EQ(item->position, 0);
    EXPECT_TRUE(item->colored);
    EXPECT_EQ(item->blending, kit::Tilesheet::TILE_BLEND_ADD);
    EXPECT_NE(item->next, nullptr);
    EXPECT_EQ(item->drawData.size(), 11u);

    // dispose also drops the link to the next item and the float storage.
    item->dispose();
    EXPECT_EQ(item->next, nullptr);
    EXPECT_TRUE(item->drawData.empty());
}

// A batch reused from an earlier, longer frame draws exactly the records of this frame.
TEST(DrawStackItemTest, StaleFloatsPastThePositionAreNotDrawn) {
    KrStatics::reset();
    auto graphic = KrG::bitmap->create(4, 4, 0xFFFF0000);
    const kit::Point centre(2, 2);
    const int tile = graphic->get_tilesheet()->addTileRect(kit::Rectangle(0, 0, 4, 4), &centre);

    DrawStackItem item;
    item.graphics = graphic;
    for (int i = 0; i < 4; ++i) {
        // Four tiles at x 2, 6, 10 and 14, filling the top row of the 16 by 8 target.
        append(item, {2.0 + 4 * i, 2, double(tile), 1, 0, 0, 1, 1});
    }
    item.drawData.push_back(0);
    ASSERT_EQ(item.drawData.size(), 33u);

    item.position = 0;
    append(item, {2, 2, double(tile), 1, 0, 0, 1, 1});
    append(item, {6, 6, double(tile), 1, 0, 0, 1, 0.5});
    ASSERT_EQ(item.position, 16);

    kit::Shape canvas;
    const int flags = kit::Tilesheet::TILE_TRANS_2x2 | kit::Tilesheet::TILE_ALPHA | item.blending;
    // The float count passed is `position`, 16, so the stale records for x 10 and 14 are never
    // drawn.
    graphic->get_tilesheet()->tileSheet->drawTiles(*canvas.graphics(), item.drawData, false, flags,
                                                   item.position);
    kit::BitmapData target(16, 8, true, 0);
    target.draw(canvas);

    auto expected = std::make_shared<kit::BitmapData>(16, 8, true, 0);
    expected->fillRect(kit::Rectangle(0, 0, 4, 4), 0xFFFF0000);
    // The second tile's colour is read from the result and its alpha is checked separately, since
    // half alpha may round either way.
    expected->fillRect(kit::Rectangle(4, 4, 4, 4), target.getPixel32(5, 5));
    const std::uint32_t halfAlpha = target.getPixel32(5, 5) >> 24;
    EXPECT_TRUE(halfAlpha == 0x7F || halfAlpha == 0x80)
        << "the second tile is half transparent: " << halfAlpha;
    EXPECT_PIXELS_EQ(target, *expected);
}

} // namespace
