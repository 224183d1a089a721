/*
 * Runs the splash state. create takes over the camera background, the fixed timestep, auto-pause
 * and the keyboard, puts a logo sprite and a name text on the stage, and starts five timers. Each
 * tick draws the next logo part and gives the name that part's colour. After the fifth part, logo
 * and name fade out. The end of the logo's fade restores what create took and asks the game for
 * the state class in nextState. restore acts once, whether reached from that fade, destroy or the
 * destructor.
 */
#include "kestrel/system/KrSplash.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/input/keyboard/KrKeyboard.hpp"
#include "kestrel/system/KrAssets.hpp"
#include "kestrel/system/KrSound.hpp"
#include "kestrel/system/frontEnds/CameraFrontEnd.hpp"
#include "kestrel/system/frontEnds/SoundFrontEnd.hpp"
#include "kestrel/tweens/KrEase.hpp"
#include "kestrel/tweens/KrTween.hpp"
#include "kestrel/util/KrTimer.hpp"
#include "kit/Class.hpp"
#include "kit/Error.hpp"
#include "kit/Graphics.hpp"
#include "kit/Lib.hpp"
#include "kit/Sound.hpp"
#include "kit/Sprite.hpp"
#include "kit/Stage.hpp"
#include "kit/TextField.hpp"
#include "kit/TextFormat.hpp"
#include "kit/TextFormatAlign.hpp"

#include <utility>

namespace kestrel {

KIT_DEFINE_CLASS(KrSplash, "kestrel.system.KrSplash")

const kit::Class* KrSplash::nextState = nullptr;

namespace {

// Fades a display object of the stage from its alpha to 0, eased out. The stage's objects are
// not in the class registry, so a number tween writes the alpha instead of a property tween.
void fadeOut(const std::shared_ptr<kit::DisplayObject>& Object, double Duration,
             std::function<void(KrTween*)> Complete) {
    TweenSettings options;
    options.ease = &KrEase::quadOut;
    options.complete = std::move(Complete);
    std::weak_ptr<kit::DisplayObject> target = Object;
    // The fade starts from the current alpha. Through the weak pointer, an object freed during the
    // fade is no longer written to.
    KrTween::num(Object->alpha, 0, Duration, &options, [target](double Value) {
        if (auto object = target.lock()) {
            object->alpha = Value;
        }
    });
}

} // namespace

void KrSplash::staticInit() {
    // nextState is static, so a statics reset must clear it.
    nextState = nullptr;
}

KrSplash::~KrSplash() {
    // A splash dropped without `destroy` must not leave its pictures on the stage.
    restore();
}

void KrSplash::construct(std::int32_t MaxSize) {
    _curPart = 0;
    KrState::construct(MaxSize);
}

void KrSplash::destroy() {
    // restore runs first, while sprite and text are still held, so that they can be taken off the
    // stage.
    restore();
    _sprite = nullptr;
    _gfx = nullptr;
    _text = nullptr;
    _times.clear();
    _colors.clear();
    _functions.clear();
    KrState::destroy();
}

void KrSplash::create() {
    _cachedBgColor = KrG::cameras->get_bgColor();
    KrG::cameras->set_bgColor(0xFF000000);
    _cachedTimestep = KrG::fixedTimestep;
    KrG::fixedTimestep = false;
    _cachedAutoPause = KrG::autoPause;
    KrG::autoPause = false;
    if (KrG::keys) {
        KrG::keys->enabled = false;
    }
    // Until this point _restored is true, so restoring a splash that never ran create does
    // nothing.
    _restored = false;

    _times.assign(std::begin(TIMES), std::end(TIMES));
    _colors.assign(std::begin(COLORS), std::end(COLORS));
    _functions = {[this] { drawGreen(); }, [this] { drawYellow(); }, [this] { drawRed(); },
                  [this] { drawBlue(); }, [this] { drawLightBlue(); }};

    // The timers belong to the timer manager and may outlive the splash: they reach it only
    // while it lives.
    std::weak_ptr<KrSplash> self = std::static_pointer_cast<KrSplash>(shared_from_this());
    // There is one timer per entry. Each tick draws whichever part is next, not a part tied to its
    // own time.
    for (double time : _times) {
        make<KrTimer>(time, [self](KrTimer* Timer) {
            if (auto splash = self.lock()) {
                splash->timerCallback(Timer);
            }
        });
    }

    std::shared_ptr<kit::Stage> stage = kit::Lib::stage();
    // Without a stage the game's size is used; logo and name are then built but never shown.
    const std::int32_t stageWidth = stage ? stage->stageWidth() : KrG::width;
    const std::int32_t stageHeight = stage ? stage->stageHeight() : KrG::height;

    _sprite = std::make_shared<kit::Sprite>();
    if (stage) {
        stage->addChild(_sprite);
    }
    _gfx = _sprite->graphics();

    _text = std::make_shared<kit::TextField>();
    _text->selectable = false;
    _text->embedFonts = true;
    kit::TextFormat format(std::string(KrAssets::FONT_DEFAULT), 16, 0xFFFFFF);
    format.align = kit::TextFormatAlign::CENTER;
    _text->setDefaultTextFormat(format);
    _text->setText(NAME);
    if (stage) {
        stage->addChild(_text);
    }

    // This is called once by hand after both sprite and text exist, since onResize returns early
    // until then.
    onResize(stageWidth, stageHeight);

    // Without the asset there is no sound to play: the splash runs silent.
    if (std::shared_ptr<KrSound> sound = KrG::sound->load(KrAssets::getSound("assets/sounds/kestrel"))) {
        sound->play();
    }
}

void KrSplash::timerCallback(KrTimer*) {
    // Ticks after the fifth part, or after destroy has dropped the text, do nothing.
    if (_curPart < 0 || _curPart >= static_cast<std::int32_t>(_functions.size()) || !_text) {
        return;
    }
    const auto part = static_cast<std::size_t>(_curPart);
    _functions[part]();
    setNameColor(_colors[part]);
    ++_curPart;

    // The fifth part completes the logo. Only the logo's fade carries a completion, so onComplete
    // runs once.
    if (_curPart == 5) {
        std::weak_ptr<KrSplash> self = std::static_pointer_cast<KrSplash>(shared_from_this());
        fadeOut(_sprite, 3.0, [self](KrTween* Tween) {
            if (auto splash = self.lock()) {
                splash->onComplete(Tween);
            }
        });
        fadeOut(_text, 3.0, nullptr);
    }
}

void KrSplash::setNameColor(std::uint32_t Color) {
    kit::TextFormat format = _text->defaultTextFormat();
    format.color = Color;
    _text->setDefaultTextFormat(format);
    _text->setText(NAME);
    _text->setTextFormat(format);
}

void KrSplash::fillPolygon(std::uint32_t Color, std::initializer_list<std::pair<double, double>> Points) {
    // In each shape the last point repeats the first, closing the outline. Coordinates are
    // relative to the sprite, which onResize places at the window's centre.
    _gfx->beginFill(Color);
    bool first = true;
    for (const auto& [px, py] : Points) {
        if (first) {
            _gfx->moveTo(px, py);
            first = false;
        } else {
            _gfx->lineTo(px, py);
        }
    }
    _gfx->endFill();
}

void KrSplash::drawGreen() {
    fillPolygon(COLORS[0], {{0, -45}, {30, 10}, {-30, 10}, {0, -45}});
}

void KrSplash::drawYellow() {
    fillPolygon(COLORS[1], {{-50, -15}, {-34, -25}, {-12, -5}, {-26, 10}, {-50, -15}});
}

void KrSplash::drawRed() {
    fillPolygon(COLORS[2], {{50, -15}, {34, -25}, {12, -5}, {26, 10}, {50, -15}});
}

void KrSplash::drawBlue() {
    fillPolygon(COLORS[3], {{-40, 20}, {40, 20}, {30, 40}, {-30, 40}, {-40, 20}});
}

void KrSplash::drawLightBlue() {
    fillPolygon(COLORS[4], {{-30, 10}, {30, 10}, {40, 20}, {-40, 20}, {-30, 10}});
}

void KrSplash::onComplete(KrTween*) {
    // A splash restored already, for instance destroyed before its fade ended, requests nothing.
    if (_restored) {
        return;
    }
    restore();
    if (nextState != nullptr && KrG::game != nullptr) {
        // The class is built through the registry and must turn out to be a KrState; any other
        // class throws.
        auto state = std::dynamic_pointer_cast<KrState>(nextState->create());
        if (!state) {
            throw kit::Error("The state class " + nextState->name() +
                             " after the splash does not make a state");
        }
        KrG::game->requestStartState(state);
    }
}

void KrSplash::restore() {
    if (_restored) {
        return;
    }
    // This is set first, so a later call from destroy or the destructor changes nothing.
    _restored = true;
    if (KrG::cameras) {
        KrG::cameras->set_bgColor(_cachedBgColor);
    }
    KrG::fixedTimestep = _cachedTimestep;
    KrG::autoPause = _cachedAutoPause;
    if (KrG::keys) {
        KrG::keys->enabled = true;
    }
    if (_sprite && _sprite->parent()) {
        _sprite->parent()->removeChild(_sprite);
    }
    if (_text && _text->parent()) {
        _text->parent()->removeChild(_text);
    }
}

void KrSplash::onResize(std::int32_t Width, std::int32_t Height) {
    KrState::onResize(Width, Height);
    if (!_sprite || !_text) {
        return;
    }
    // Example: an 800 x 600 window at scale 2 puts the logo at (400, 260) and the name at y 420.
    const double gx = KrG::game ? KrG::game->scaleX : 1.0;
    const double gy = KrG::game ? KrG::game->scaleY : 1.0;
    _sprite->x = Width * 0.5;
    _sprite->y = Height * 0.5 - gy * 20;
    // The width is divided by the scale because the field is then scaled by it: 800 / 2 = 400
    // shows 800 wide, so the centred name spans the window.
    _text->setWidth(Width / gx);
    _text->x = 0;
    _text->y = _sprite->y + gy * 80;
    _text->scaleX = gx;
    _sprite->scaleX = gx;
    _text->scaleY = gy;
    _sprite->scaleY = gy;
}

} // namespace kestrel
