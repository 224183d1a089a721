#include "kestrel/system/ui/KrSystemButton.hpp"

#include "kestrel/KrMake.hpp"
#include "kit/Bitmap.hpp"
#include "kit/BitmapData.hpp"
#include "kit/MouseEvent.hpp"

#include <gtest/gtest.h>

namespace {

using kestrel::KrSystemButton;
using kestrel::make;

void send(KrSystemButton& button, std::string_view type) {
    kit::MouseEvent event;
    event.setType(type);
    button.dispatchEvent(event);
}

TEST(KrSystemButtonTest, ToggleModeShowsTheStateByAlphaAndHoverDimsIt) {
    int clicks = 0;
    auto button = make<KrSystemButton>(
        std::make_shared<kit::BitmapData>(11, 11), [&] { ++clicks; }, true);
    ASSERT_TRUE(button->_icon);
    send(*button, kit::MouseEvent::MOUSE_OVER);
    EXPECT_NEAR(button->alpha, 0.8, 1e-12);
    send(*button, kit::MouseEvent::MOUSE_DOWN);
    send(*button, kit::MouseEvent::MOUSE_UP);
    EXPECT_TRUE(button->toggled);
    EXPECT_EQ(button->alpha, 0.3);
    EXPECT_EQ(clicks, 1);
    send(*button, kit::MouseEvent::MOUSE_OUT);
    EXPECT_NEAR(button->alpha, 0.5, 1e-12);
    send(*button, kit::MouseEvent::MOUSE_DOWN);
    send(*button, kit::MouseEvent::MOUSE_UP);
    EXPECT_FALSE(button->toggled);
    EXPECT_EQ(button->alpha, 1.0);
    send(*button, kit::MouseEvent::MOUSE_OUT);
    EXPECT_NEAR(button->alpha, 1.2, 1e-12);
}

TEST(KrSystemButtonTest, AReleaseCompletesAPressMadeEarlierAndDisabledIgnoresIt) {
    int clicks = 0;
    auto button = make<KrSystemButton>(nullptr, [&] { ++clicks; });
    EXPECT_FALSE(button->_icon);
    send(*button, kit::MouseEvent::MOUSE_UP);
    EXPECT_EQ(clicks, 0) << "no press";
    send(*button, kit::MouseEvent::MOUSE_DOWN);
    send(*button, kit::MouseEvent::MOUSE_OUT);
    send(*button, kit::MouseEvent::MOUSE_OVER);
    send(*button, kit::MouseEvent::MOUSE_UP);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(button->toggled) << "flips without toggle mode";
    EXPECT_EQ(button->alpha, 1.0) << "but the alpha does not show it";
    button->enabled = false;
    send(*button, kit::MouseEvent::MOUSE_DOWN);
    send(*button, kit::MouseEvent::MOUSE_UP);
    EXPECT_EQ(clicks, 1);
}

TEST(KrSystemButtonTest, ChangeIconReplacesTheChildAndDestroyStopsListening) {
    int clicks = 0;
    auto button = make<KrSystemButton>(std::make_shared<kit::BitmapData>(4, 4), [&] { ++clicks; });
    auto first = button->_icon;
    button->changeIcon(std::make_shared<kit::BitmapData>(6, 6));
    EXPECT_NE(button->_icon, first);
    EXPECT_EQ(button->numChildren(), 1);
    button->destroy();
    EXPECT_FALSE(button->_icon);
    send(*button, kit::MouseEvent::MOUSE_DOWN);
    send(*button, kit::MouseEvent::MOUSE_UP);
    send(*button, kit::MouseEvent::MOUSE_OVER);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->alpha, 1.0);
}

} // namespace
