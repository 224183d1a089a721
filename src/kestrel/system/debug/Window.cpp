/*
 * Builds and runs a debug window. construct lays out one-pixel bitmaps scaled into the body,
 * header and shadow, adds the title, icon, grip and close button, then waits on a frame listener
 * until the window reaches the stage. From then on, stage-wide move and release listeners and a
 * press listener on the window drive the dragging and resizing. Moves set the over-header and
 * over-handle flags, a press turns them into a drag or a resize, and later moves call reposition
 * or resize, which clamp through bound and updateSize. Numbered windows read and write their
 * visibility through the save slot's record. destroy undoes the parts and listeners, and both
 * close and the destructor use it.
 */
#include "kestrel/system/debug/Window.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/system/KrAssets.hpp"
#include "kestrel/system/debug/GraphicCloseButton.hpp"
#include "kestrel/system/debug/GraphicWindowHandle.hpp"
#include "kestrel/system/ui/KrSystemButton.hpp"
#include "kestrel/util/KrSave.hpp"
#include "kit/Bitmap.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Event.hpp"
#include "kit/Lib.hpp"
#include "kit/Matrix.hpp"
#include "kit/MouseEvent.hpp"
#include "kit/Stage.hpp"
#include "kit/TextField.hpp"
#include "kit/TextFormat.hpp"

#include <algorithm>
#include <cmath>

namespace kestrel {

namespace {

constexpr const char* SETTINGS = "windowSettings";
// This is how many entries initSaveData writes; a window numbered 10 or higher reads past a fresh
// list and starts hidden.
constexpr std::size_t SAVED_WINDOWS = 10;
// This is maxSize without bounds; clamping to it ends in wholeMagnitude, which caps it at
// 2147483647.
constexpr double UNLIMITED = 1.79e308;

std::int32_t wholeMagnitude(double value) {
    // Sign and fraction are dropped, so -12.7 gives 12 and a negative size turns positive.
    const double magnitude = std::trunc(std::fabs(value));
    // NaN and sizes beyond the integers clamp; `updateSize` keeps them within minSize and maxSize.
    if (!(magnitude < 2147483647.0)) {
        // The negated test above also catches NaN, which fails every comparison; infinity gives
        // the maximum.
        return std::isnan(magnitude) ? 0 : 2147483647;
    }
    return static_cast<std::int32_t>(magnitude);
}

// The saved visibility list, or null when the slot holds none.
kit::ValueList* savedList() {
    if (!KrG::save || !KrG::save->data.isRecord()) {
        return nullptr;
    }
    kit::ValueRecord& record = KrG::save->data.asRecord();
    auto found = record.find(SETTINGS);
    // A key holding something other than a list also counts as none, so loadSaveData then
    // overwrites it with a fresh list.
    if (found == record.end() || !found->second.isList()) {
        return nullptr;
    }
    return &found->second.asList();
}

} // namespace

std::int32_t Window::WINDOW_AMOUNT = 0;

void Window::staticInit() {
    WINDOW_AMOUNT = 0;
}

Window::~Window() {
    // Run from the destructor, this is Window's own destroy, never an override. Every step checks
    // before removing, so a window already closed passes through again with nothing left to do.
    destroy();
}

void Window::construct(const std::string& Title, const std::shared_ptr<kit::BitmapData>& Icon, double Width,
                       double Height, bool Resizable, std::optional<kit::Rectangle> Bounds, bool Closable) {
    // minSize and, through updateBounds, maxSize must be set before updateSize clamps the size.
    minSize = kit::Point(50, 30);
    _width = wholeMagnitude(Width);
    _height = wholeMagnitude(Height);
    updateBounds(Bounds);
    _drag = kit::Point(0, 0);
    _resizable = Resizable;

    // This is 1 by 2 black, scaled to the width and placed at the window's bottom, giving a
    // 2-pixel shadow line.
    _shadow = std::make_shared<kit::Bitmap>(std::make_shared<kit::BitmapData>(1, 2, true, 0xFF000000));
    // This is 1 by 1, scaled by updateSize to the width and to the height less the header.
    _background = std::make_shared<kit::Bitmap>(std::make_shared<kit::BitmapData>(1, 1, true, BG_COLOR));
    _header = std::make_shared<kit::Bitmap>(
        std::make_shared<kit::BitmapData>(1, HEADER_HEIGHT, true, HEADER_COLOR));
    _background->y = HEADER_HEIGHT;

    _title = std::make_shared<kit::TextField>();
    _title->x = 2;
    _title->y = -1;
    _title->alpha = HEADER_ALPHA;
    _title->setHeight(20);
    _title->selectable = false;
    _title->multiline = false;
    _title->embedFonts = true;
    _title->setDefaultTextFormat(kit::TextFormat(std::string(KrAssets::FONT_DEBUGGER), 12, 0xFFFFFF));
    _title->setText(Title);

    addChild(_shadow);
    addChild(_background);
    addChild(_header);
    addChild(_title);

    if (Icon) {
        auto icon = std::make_shared<kit::Bitmap>(Icon);
        icon->x = 5;
        icon->y = 2;
        icon->alpha = HEADER_ALPHA;
        // The title moves right of the icon: a 16-pixel icon puts it at 5 + 16 + 2 = 23.
        _title->x = icon->x + Icon->width() + 2;
        addChild(icon);
    }

    if (_resizable) {
        _handle = std::make_shared<kit::Bitmap>(std::make_shared<GraphicWindowHandle>(0, 0));
        addChild(_handle);
    }

    if (Closable) {
        _closeButton = make<KrSystemButton>(std::make_shared<GraphicCloseButton>(0, 0), [this] { close(); });
        _closeButton->alpha = HEADER_ALPHA;
        addChild(_closeButton);
    } else {
        // The id is read before the count rises, so the first numbered window is 0; loadSaveData
        // needs it set first.
        _id = WINDOW_AMOUNT;
        loadSaveData();
        ++WINDOW_AMOUNT;
    }

    // A 0 by 0 window skips updateSize, so its size stays 0 and its parts keep their 1-pixel sizes
    // until resize.
    if (_width != 0 || _height != 0) {
        updateSize();
    }
    bound();

    // Pointer listeners need the stage, so this listener retries each frame until init finds it.
    _enterFrameListener =
        addEventListener(kit::Event::ENTER_FRAME, [this](kit::Event& event) { init(&event); });
}

void Window::destroy() {
    minSize = kit::Point();
    maxSize = kit::Point();
    _bounds.reset();
    for (const std::shared_ptr<kit::DisplayObject>& part :
         {std::static_pointer_cast<kit::DisplayObject>(_shadow),
          std::static_pointer_cast<kit::DisplayObject>(_background),
          std::static_pointer_cast<kit::DisplayObject>(_header),
          std::static_pointer_cast<kit::DisplayObject>(_title),
          std::static_pointer_cast<kit::DisplayObject>(_handle)}) {
        // This only removes parts still under this window.
        if (part && part->parent() == this) {
            removeChild(part);
        }
    }
    _shadow = nullptr;
    _background = nullptr;
    _header = nullptr;
    _title = nullptr;
    _handle = nullptr;
    _drag = kit::Point();
    // The button stays among the children: a click on it is what closes the window, and it must
    // outlive its own event.
    if (_closeButton) {
        _closeButton->destroy();
        _closeButton = nullptr;
    }
    if (_enterFrameListener != 0) {
        removeEventListener(kit::Event::ENTER_FRAME, _enterFrameListener);
        _enterFrameListener = 0;
    }
    std::shared_ptr<kit::Stage> stage = kit::Lib::stage();
    // Stage listeners are removed only from the stage they were added to; with another stage or
    // none, their ids are just forgotten.
    const bool onStage = stage && stage.get() == _listenedStage;
    if (onStage && _moveListener != 0) {
        stage->removeEventListener(kit::MouseEvent::MOUSE_MOVE, _moveListener);
    }
    if (_downListener != 0) {
        removeEventListener(kit::MouseEvent::MOUSE_DOWN, _downListener);
    }
    if (onStage && _upListener != 0) {
        stage->removeEventListener(kit::MouseEvent::MOUSE_UP, _upListener);
    }
    _moveListener = _downListener = _upListener = 0;
    _listenedStage = nullptr;
}

void Window::resize(double Width, double Height) {
    _width = wholeMagnitude(Width);
    _height = wholeMagnitude(Height);
    updateSize();
}

void Window::reposition(double X, double Y) {
    x = X;
    y = Y;
    // The new position is kept within bounds right away.
    bound();
}

void Window::updateBounds(const std::optional<kit::Rectangle>& Bounds) {
    _bounds = Bounds;
    if (_bounds) {
        // Neither size nor position is re-clamped here; resize and bound do that.
        maxSize = kit::Point(_bounds->width, _bounds->height);
    } else {
        maxSize = kit::Point(UNLIMITED, UNLIMITED);
    }
}

void Window::bound() {
    if (_bounds) {
        // Here min wins over max. With bounds 0 to 800 and width 200, x stays in 0 to 600; a
        // window 900 wide gets x = -100.
        x = std::min(std::max(x, _bounds->left()), _bounds->right() - _width);
        y = std::min(std::max(y, _bounds->top()), _bounds->bottom() - _height);
    }
}

void Window::updateSize() {
    const auto clampTo = [](std::int32_t value, double low, double high) {
        double result = std::max(static_cast<double>(value), low);
        // Here the high limit wins. Bounds 40 wide give maxSize.x 40 against minSize.x 50, so the
        // width is 40; a width of 99.5 becomes 99.
        result = std::min(result, high);
        return wholeMagnitude(result);
    };
    _width = clampTo(_width, minSize.x, maxSize.x);
    _height = clampTo(_height, minSize.y, maxSize.y);
    // Before construct builds the parts or after destroy, only the numbers are clamped.
    if (!_header) {
        return;
    }
    // The header bitmap is 1 pixel wide, so scaleX equals the width in pixels.
    _header->scaleX = _width;
    _background->scaleX = _width;
    // A height of 30 leaves a 15-pixel body under the 15-pixel header.
    _background->scaleY = _height - _header->bitmapData->height();
    _shadow->scaleX = _width;
    _shadow->y = _height;
    _title->setWidth(_width - 4);
    if (_resizable && _handle) {
        // The 10-pixel grip sits in the corner: width 200 gives x 190.
        _handle->x = _width - _handle->bitmapData->width();
        _handle->y = _height - _handle->bitmapData->height();
    }
    if (_closeButton) {
        // The close button sits 3 pixels from the right edge: width 200 gives x 189.
        _closeButton->x = _width - GraphicCloseButton::SIZE - 3;
        _closeButton->y = 3;
    }
}

void Window::setVisible(bool Value) {
    visible = Value;
    if (KrG::save && KrG::save->data.isRecord()) {
        kit::ValueRecord& record = KrG::save->data.asRecord();
        // operator[] creates the key when missing, and a non-list value is replaced by an empty
        // list, not by ten trues.
        kit::Value& list = record[SETTINGS];
        if (!list.isList()) {
            list = kit::Value::newList();
        }
        kit::ValueList& entries = list.asList();
        const std::size_t index = static_cast<std::size_t>(std::max(_id, 0));
        if (entries.size() <= index) {
            // New entries are default Values, which loadSaveData reads as hidden.
            entries.resize(index + 1);
        }
        entries[index] = kit::Value(Value);
        // The slot is flushed on every change.
        KrG::save->flush();
    }
    if (toggleButton) {
        toggleButton->set_toggled(!Value);
    }
    if (Value) {
        putOnTop();
    }
}

void Window::toggleVisible() {
    setVisible(!visible);
}

void Window::putOnTop() {
    kit::DisplayObjectContainer* container = parent();
    if (container == nullptr) {
        return;
    }
    // The parent holds the one owning pointer to this window: adding that again moves it up.
    for (const std::shared_ptr<kit::DisplayObject>& child : container->children()) {
        if (child.get() == this) {
            // A copy is passed because addChild may drop the element `child` refers to; the loop
            // stops at once since the children changed.
            container->addChild(std::shared_ptr<kit::DisplayObject>(child));
            return;
        }
    }
}

void Window::loadSaveData() {
    if (savedList() == nullptr) {
        initSaveData();
    }
    // A slot that cannot hold the list leaves none to read: the window starts hidden.
    const kit::ValueList* list = savedList();
    const std::size_t index = static_cast<std::size_t>(std::max(_id, 0));
    // Only a stored true shows the window; a missing entry, a non-bool or false hides it.
    visible = list != nullptr && index < list->size() && (*list)[index].isBool() && (*list)[index].asBool();
}

void Window::initSaveData() {
    if (!KrG::save || !KrG::save->data.isRecord()) {
        return;
    }
    kit::Value list = kit::Value::newList();
    list.asList().assign(SAVED_WINDOWS, kit::Value(true));
    // Whatever was stored under the key is replaced.
    KrG::save->data.asRecord()[SETTINGS] = list;
    KrG::save->flush();
}

void Window::update() {}

void Window::init(kit::Event*) {
    std::shared_ptr<kit::Stage> stage = kit::Lib::stage();
    // The window must be on a stage, and it must be the current Lib stage; otherwise it waits for
    // the next frame.
    if (this->stage() == nullptr || !stage || this->stage() != stage.get()) {
        return;
    }
    removeEventListener(kit::Event::ENTER_FRAME, _enterFrameListener);
    _enterFrameListener = 0;
    // The stage is remembered so destroy removes the two stage listeners from that same stage.
    _listenedStage = stage.get();
    _moveListener =
        stage->addEventListener(kit::MouseEvent::MOUSE_MOVE, [this](kit::Event& e) { onMouseMove(&e); });
    _upListener =
        stage->addEventListener(kit::MouseEvent::MOUSE_UP, [this](kit::Event& e) { onMouseUp(&e); });
    // Presses come only from the window itself, unlike moves and releases.
    _downListener = addEventListener(kit::MouseEvent::MOUSE_DOWN, [this](kit::Event& e) { onMouseDown(&e); });
}

void Window::onMouseMove(kit::Event*) {
    if (parentHidden()) {
        // The flags are cleared so that a press cannot start a drag while the parent is hidden or
        // after destroy.
        _overHeader = false;
        _overHandle = false;
        return;
    }
    const kit::Point pointer = pointerIn(*this);
    const double mx = std::max(pointer.x, 0.0);
    const double my = std::max(pointer.y, 0.0);
    if (_dragging) {
        _overHeader = true;
        const kit::Point inParent = pointerIn(*parent());
        // The press offset stays under the pointer. Pressed at (30, 5), with the pointer at (130,
        // 105) in the parent, the window moves to (100, 100).
        reposition(inParent.x - _drag.x, inParent.y - _drag.y);
    } else if (_resizing) {
        _overHandle = true;
        // The pointer's distance to the corner is kept. Pressed at (190, 90) on a 200 by 100
        // window, _drag is (10, 10); at (240, 140) the size becomes 250 by 150.
        resize(mx + _drag.x, my + _drag.y);
    } else if (mx <= _width && my <= _height) {
        // The header's shown size is its bitmap times its scale: the width by 15.
        _overHeader = mx <= _header->bitmapData->width() * _header->scaleX &&
                      my <= _header->bitmapData->height() * _header->scaleY;
        if (_resizable && _handle) {
            _overHandle =
                mx >= _width - _handle->bitmapData->width() && my >= _height - _handle->bitmapData->height();
        }
    } else {
        _overHeader = false;
        _overHandle = false;
    }
}

void Window::onMouseDown(kit::Event*) {
    if (_overHeader) {
        putOnTop();
        _dragging = true;
        const kit::Point pointer = pointerIn(*this);
        // For a drag, _drag holds the pointer's offset from the window's origin.
        _drag = kit::Point(std::max(pointer.x, 0.0), std::max(pointer.y, 0.0));
    } else if (_overHandle) {
        putOnTop();
        _resizing = true;
        const kit::Point pointer = pointerIn(*this);
        // For a resize, _drag holds the distance from the pointer to the lower-right corner.
        _drag = kit::Point(_width - pointer.x, _height - pointer.y);
    }
}

void Window::onMouseUp(kit::Event*) {
    // A release anywhere on the stage ends both modes.
    _dragging = false;
    _resizing = false;
}

void Window::close() {
    // The window's parts and listeners go, but the window itself stays among its parent's
    // children.
    destroy();
}

bool Window::parentHidden() const {
    // A window taken off the display list counts as hidden with its parent.
    return parent() == nullptr || !parent()->visible || _header == nullptr;
}

kit::Point Window::pointerIn(const kit::DisplayObject& object) const {
    const kit::Stage* stage = object.stage();
    if (stage == nullptr) {
        // An object off the stage sees the pointer at its origin.
        return kit::Point(0, 0);
    }
    kit::Matrix toStage = object.localMatrix();
    for (const kit::DisplayObject* above = object.parent(); above != nullptr && above != stage;
         above = above->parent()) {
        // The object's own matrix comes first, then each ancestor's up to the stage; inverting
        // maps the stage's pointer into local space.
        toStage.concat(above->localMatrix());
    }
    toStage.invert();
    return toStage.transformPoint(kit::Point(stage->mouseX(), stage->mouseY()));
}

} // namespace kestrel
