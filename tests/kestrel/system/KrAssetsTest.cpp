/*
 * Checks that KrAssets reads images and text through the asset library that TempAssets fills,
 * decoding a fresh bitmap on each request, giving nullopt for missing text and throwing a
 * kit::Error that names a missing image.
 */
#include "kestrel/system/KrAssets.hpp"

#include "kestrel/KrStatics.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Error.hpp"
#include "support/TempAssets.hpp"

#include <gtest/gtest.h>

using namespace kestrel;

TEST(KrAssetsTest, LookupsGoThroughTheLibraryAndNameWhatIsMissing) {
    KrStatics::reset();
    kittest::TempAssets assets;
    // A 3 x 2 image in one colour, so its far corner (2, 1) must read back as that colour.
    assets.addImage("a.png", kit::BitmapData(3, 2, true, 0xFF102030));
    assets.addFile("a.txt", "hello");

    auto first = KrAssets::getBitmapData("a.png");
    auto second = KrAssets::getBitmapData("a.png");
    EXPECT_NE(first, second) << "every request decodes afresh; the graphics cache keeps images";
    EXPECT_EQ(first->getPixel32(2, 1), 0xFF102030u);
    EXPECT_EQ(KrAssets::getText("a.txt"), std::optional<std::string>("hello"));
    EXPECT_EQ(KrAssets::getText("b.txt"), std::nullopt);
    EXPECT_THROW(
        {
            try {
                KrAssets::getBitmapData("b.png");
            } catch (const kit::Error& error) {
                EXPECT_NE(std::string(error.what()).find("b.png"), std::string::npos);
                throw;
            }
        },
        kit::Error);
}
