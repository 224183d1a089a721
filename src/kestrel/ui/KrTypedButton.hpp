#pragma once

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/animation/KrAnimationController.hpp"
#include "kestrel/input/mouse/KrMouse.hpp"
#include "kestrel/input/mouse/KrMouseButton.hpp"
#include "kestrel/input/touch/KrTouch.hpp"
#include "kestrel/input/touch/KrTouchManager.hpp"
#include "kestrel/ui/GraphicButton.hpp"
#include "kestrel/ui/KrButtonEvent.hpp"
#include "kestrel/util/KrDestroyUtil.hpp"
#include "kestrel/util/KrListWalk.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kit/Event.hpp"
#include "kit/EventDispatcher.hpp"
#include "kit/Lib.hpp"
#include "kit/Stage.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kestrel {

/// A button whose label is any sprite of type T: a three-frame sprite (normal, highlighted,
/// pressed) that watches the mouse and the touches once per update step and fires up to four
/// events, each calling a function and playing a sound. The click is the release: the mouse
/// button released anywhere on the stage while the button is pressed, or the lifting of the
/// touch that pressed it.
///
/// The button listens to the stage for mouse releases from its construction until it is
/// destroyed; the stage holds it weakly, so a button that is dropped without `destroy` (one that
/// was built but never added to a state) is not kept alive by the stage, and its listener goes
/// with it. A destroyed button is neither updated nor drawn again, and reacts to nothing.
///
/// Built with `kestrel::make<KrTypedButton<T>>(X, Y, OnClick)`.
template <class T>
class KrTypedButton : public KrSprite {
    KIT_CLASS(KrTypedButton, KrSprite)

public:
    static constexpr std::int32_t NORMAL = 0;
    static constexpr std::int32_t HIGHLIGHT = 1;
    static constexpr std::int32_t PRESSED = 2;

    KrTypedButton() = default;
    ~KrTypedButton() override { stopListening(); }

    void construct(double X = 0, double Y = 0, std::function<void()> OnClick = nullptr) {
        _pressedMouse = false;
        allowSwiping = true;
        allowHighlightOnMobile = false;
        KrSprite::construct(X, Y);
        loadGraphic(KrGraphic(GraphicButton::staticClass()), true, GraphicButton::WIDTH,
                    GraphicButton::FRAME_HEIGHT);
        onUp = make<KrButtonEvent>(std::move(OnClick));
        onDown = make<KrButtonEvent>();
        onOver = make<KrButtonEvent>();
        onOut = make<KrButtonEvent>();
        labelAlphas = {0.8, 1.0, 0.5};
        labelOffsets = {KrPoint::get(0, 0), KrPoint::get(0, 0), KrPoint::get(0, 1)};
        set_status(NORMAL);
        scrollFactor->set(0, 0);
        listen();
    }

    /// Drawn over the button. Write through `set_label`.
    std::shared_ptr<T> label;
    /// Label position against the button's, per status.
    std::vector<KrPoint*> labelOffsets;
    /// Label opacity factor, per status.
    std::vector<double> labelAlphas;
    /// A pointer already held down that moves onto a normal button presses it.
    bool allowSwiping = true;
    bool allowHighlightOnMobile = false;
    /// NORMAL, HIGHLIGHT or PRESSED. Write through `set_status`.
    std::int32_t status = NORMAL;
    std::shared_ptr<KrButtonEvent> onUp;
    std::shared_ptr<KrButtonEvent> onDown;
    std::shared_ptr<KrButtonEvent> onOver;
    std::shared_ptr<KrButtonEvent> onOut;
    /// The touch that pressed the button.
    const std::shared_ptr<KrTouch>& pressedTouch() const { return _pressedTouch; }
    bool _pressedMouse = false;

    /// The pointer test of one step (see the class comment). The handlers may let go of the last
    /// reference to this button (a state that keeps it in a field and puts another there): it is
    /// held for the call.
    virtual void updateButton() {
        if (!onUp) {
            return;
        }
        const std::shared_ptr<kit::Object> held = weak_from_this().lock();
        bool overlapFound = false;
        bool mouseFound = false;
        const std::shared_ptr<KrCameraList> list = get_cameras();
        if (list) {
            // A handler may add or remove cameras, or destroy this button, which then looks
            // through no further camera.
            KrListWalk::each(*list, [&](const std::shared_ptr<KrCamera>& camera) {
                // A destroyed camera shows nothing, so nothing can be pointed at through it.
                if (mouseFound || !onUp || camera->isDestroyed()) {
                    return;
                }
                if (KrG::mouse && KrG::mouse->leftButton()) {
                    KrG::mouse->getWorldPosition(camera.get(), _point);
                    if (overlapsPoint(_point, true, camera)) {
                        mouseFound = true;
                        const std::int32_t state = KrG::mouse->leftButton()->current;
                        updateStatus(true,
                                     state == KrMouseButton::JUST_PRESSED ||
                                         state == KrMouseButton::FAST_PRESS_RELEASE,
                                     state > 0, nullptr);
                        return;
                    }
                }
                if (KrG::touches) {
                    for (const std::shared_ptr<KrTouch>& touch : KrG::touches->list) {
                        if (!touch) {
                            continue;
                        }
                        touch->getWorldPosition(camera.get(), _point);
                        if (overlapsPoint(_point, true, camera)) {
                            overlapFound = true;
                            // Leaves the touch list at once: the handlers may change it.
                            updateStatus(true, touch->get_justPressed(), touch->get_pressed(), touch);
                            break;
                        }
                    }
                }
            });
        }
        if (!mouseFound && !overlapFound && onUp) {
            updateStatus(false, false, false, nullptr);
        }
    }

    /// Fires the events the pointer's state calls for; the button is held for the call.
    virtual void updateStatus(bool Overlap, bool JustPressed, bool Pressed,
                              const std::shared_ptr<KrTouch>& Touch = nullptr) {
        const std::shared_ptr<kit::Object> held = weak_from_this().lock();
        if (Overlap) {
            if (JustPressed) {
                _pressedTouch = Touch;
                if (Touch == nullptr) {
                    _pressedMouse = true;
                }
                onDownHandler();
            } else if (status == NORMAL) {
                if (allowSwiping && Pressed) {
                    onDownHandler();
                } else {
                    onOverHandler();
                }
            }
        } else if (status != NORMAL) {
            onOutHandler();
        }
        if (_pressedTouch && _pressedTouch->get_justReleased()) {
            onUpHandler();
        }
    }

    virtual void onUpEventListener(kit::Event&) {
        if (visible && exists && active && status == PRESSED) {
            onUpHandler();
        }
    }

    virtual void onUpHandler() {
        set_status(NORMAL);
        _pressedMouse = false;
        _pressedTouch = nullptr;
        fire(onUp);
    }

    virtual void onDownHandler() {
        set_status(PRESSED);
        fire(onDown);
    }

    virtual void onOverHandler() {
        set_status(HIGHLIGHT);
        fire(onOver);
    }

    virtual void onOutHandler() {
        set_status(NORMAL);
        fire(onOut);
    }

    virtual std::shared_ptr<T> set_label(const std::shared_ptr<T>& Value) {
        if (Value && Value->scrollFactor != scrollFactor) {
            // The label shares the button's scroll factor, so it scrolls as the button does.
            Value->scrollFactor = KrDestroyUtil::put(Value->scrollFactor);
            Value->scrollFactor = scrollFactor;
        }
        label = Value;
        return Value;
    }

    virtual std::int32_t set_status(std::int32_t Value) {
        if (Value >= 0 && Value < static_cast<std::int32_t>(labelAlphas.size()) && label) {
            label->set_alpha(alpha * labelAlphas[static_cast<std::size_t>(Value)]);
        }
        status = Value;
        return Value;
    }

    void update() override {
        if (!onUp) {
            return;
        }
        // The handlers run in `updateButton`; the frame is shown after them.
        const std::shared_ptr<kit::Object> held = weak_from_this().lock();
        KrSprite::update();
        if (visible) {
            updateButton();
            if (animation) {
                animation->set_frameIndex(status);
            }
        }
    }

    void draw() override {
        if (!onUp) {
            return;
        }
        KrSprite::draw();
        if (label && label->visible) {
            label->set_cameras(get_cameras());
            label->draw();
        }
    }

    double set_x(double Value) override {
        KrSprite::set_x(Value);
        if (label && status >= 0 && status < static_cast<std::int32_t>(labelOffsets.size())) {
            label->set_x(x + labelOffsets[static_cast<std::size_t>(status)]->x);
        }
        return x;
    }

    double set_y(double Value) override {
        KrSprite::set_y(Value);
        if (label && status >= 0 && status < static_cast<std::int32_t>(labelOffsets.size())) {
            label->set_y(y + labelOffsets[static_cast<std::size_t>(status)]->y);
        }
        return y;
    }

    void destroy() override {
        if (label) {
            // The label's scroll factor is the button's: the sprite below gives it back once.
            label->scrollFactor = nullptr;
            label->destroy();
        }
        set_label(nullptr);
        for (std::shared_ptr<KrButtonEvent>* event : {&onUp, &onDown, &onOver, &onOut}) {
            if (*event) {
                (*event)->destroy();
            }
            *event = nullptr;
        }
        for (KrPoint*& point : labelOffsets) {
            point = KrDestroyUtil::put(point);
        }
        labelOffsets.clear();
        labelAlphas.clear();
        _pressedTouch = nullptr;
        stopListening();
        KrSprite::destroy();
    }

private:
    // The stage listener holds the button weakly and removes itself once the button is gone.
    void listen() {
        std::shared_ptr<kit::Stage> stage = kit::Lib::stage();
        if (!stage) {
            return;
        }
        std::weak_ptr<KrTypedButton> weak = std::static_pointer_cast<KrTypedButton>(self());
        std::weak_ptr<kit::Stage> weakStage = stage;
        auto id = std::make_shared<kit::EventDispatcher::ListenerId>(0);
        *id = stage->addEventListener("mouseUp", [weak, weakStage, id](kit::Event& event) {
            if (std::shared_ptr<KrTypedButton> button = weak.lock()) {
                button->onUpEventListener(event);
            } else if (std::shared_ptr<kit::Stage> s = weakStage.lock()) {
                s->removeEventListener("mouseUp", *id);
            }
        });
        _stage = stage;
        _listenerId = *id;
    }

    void stopListening() {
        if (std::shared_ptr<kit::Stage> stage = _stage.lock()) {
            stage->removeEventListener("mouseUp", _listenerId);
        }
        _stage.reset();
        _listenerId = 0;
    }

    // Fires through a held reference: the event's function may destroy this button.
    static void fire(const std::shared_ptr<KrButtonEvent>& event) {
        if (std::shared_ptr<KrButtonEvent> held = event) {
            held->fire();
        }
    }

    /// The touch that pressed the button.
    std::shared_ptr<KrTouch> _pressedTouch;
    std::weak_ptr<kit::Stage> _stage;
    kit::EventDispatcher::ListenerId _listenerId = 0;
};

template <class T>
kit::Class& KrTypedButton<T>::staticClass() {
    static kit::Class descriptor("kestrel.ui.KrTypedButton", &KrSprite::staticClass());
    return descriptor;
}

} // namespace kestrel
