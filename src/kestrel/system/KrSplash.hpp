#pragma once

#include "kestrel/KrState.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kit {
class Class;
class Graphics;
class Sprite;
class TextField;
} // namespace kit

namespace kestrel {

class KrTimer;
class KrTween;

/// The engine's splash screen, shown once before the first state when the game does not skip
/// it: the logo's five parts appear one after another on black, the engine's name under them
/// takes the colour of the newest part, the start-up sound plays, and logo and name fade out
/// over three seconds before the first state takes over. Logo and name are drawn on the stage,
/// above the game's cameras.
class KrSplash : public KrState {
    KIT_CLASS(KrSplash, KrState)

public:
    /// The class of the state that follows the splash; set by the game's first reset, which it
    /// also tells that the splash has been scheduled.
    static const kit::Class* nextState;

    /// The seconds after `create` at which the parts appear, and their colours.
    static constexpr double TIMES[5] = {0.041, 0.184, 0.334, 0.495, 0.636};
    static constexpr std::uint32_t COLORS[5] = {0x3FA34D, 0xE9B949, 0xD64550, 0x2F4B9C, 0x5BC0EB};
    /// The engine's name, shown under the logo.
    static constexpr const char* NAME = "Grovetide";

    KrSplash() = default;
    ~KrSplash() override;
    void construct(std::int32_t MaxSize = 0);

    /// Clears the static state (a statics reset).
    static void staticInit();

    /// The logo, on the stage while the splash shows.
    const std::shared_ptr<kit::Sprite>& logo() const { return _sprite; }
    /// The engine's name under the logo, on the stage while the splash shows.
    const std::shared_ptr<kit::TextField>& nameText() const { return _text; }
    /// How many parts of the logo are drawn, 0 to 5.
    std::int32_t partsDrawn() const { return _curPart; }

    /// Drops what the splash holds. A splash replaced before its end also takes logo and name
    /// off the stage and gives back the settings and the keyboard it took.
    void destroy() override;
    void create() override;
    /// Places logo and name for a window of this size, scaled like the game.
    void onResize(std::int32_t Width, std::int32_t Height) override;

    /// Draws the next part.
    virtual void timerCallback(KrTimer* Timer);
    virtual void drawGreen();
    virtual void drawYellow();
    virtual void drawRed();
    virtual void drawBlue();
    virtual void drawLightBlue();
    /// The fade has ended: settings back, logo and name off the stage, the next state requested.
    virtual void onComplete(KrTween* Tween);

protected:
    std::shared_ptr<kit::Sprite> _sprite;
    std::shared_ptr<kit::Graphics> _gfx;
    std::shared_ptr<kit::TextField> _text;
    std::vector<double> _times;
    std::vector<std::uint32_t> _colors;
    std::vector<std::function<void()>> _functions;
    // Index of the next part to draw, 0 to 5.
    std::int32_t _curPart = 0;
    std::uint32_t _cachedBgColor = 0;
    bool _cachedTimestep = true;
    bool _cachedAutoPause = true;

private:
    void fillPolygon(std::uint32_t Color, std::initializer_list<std::pair<double, double>> Points);
    void setNameColor(std::uint32_t Color);
    /// Settings back, keyboard on, logo and name off the stage; once.
    void restore();

    bool _restored = true;
};

} // namespace kestrel
