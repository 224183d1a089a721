#include "kestrel/system/replay/KrReplay.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/input/keyboard/KrKeyboard.hpp"
#include "kestrel/input/mouse/KrMouse.hpp"
#include "kestrel/input/mouse/KrMouseButton.hpp"
#include "kestrel/system/frontEnds/InputFrontEnd.hpp"
#include "kestrel/system/replay/FrameRecord.hpp"
#include "kestrel/system/replay/MouseRecord.hpp"
#include "kestrel/util/KrArena.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kit/Error.hpp"

#include <algorithm>
#include <limits>

namespace kestrel {

namespace {

constexpr std::int32_t INITIAL_CAPACITY = 100;
// Shorter lines cannot hold a step number with both letters.
constexpr std::size_t SHORTEST_LINE = 4;

} // namespace

void KrReplay::destroy() {
    if (!_frames) {
        return;
    }
    const std::int32_t stored =
        std::min<std::int32_t>(frameCount, static_cast<std::int32_t>(_frames->size()));
    for (std::int32_t i = stored - 1; i >= 0; --i) {
        (*_frames)[static_cast<std::size_t>(i)]->destroy();
    }
    _frames = nullptr;
}

void KrReplay::create(std::int32_t Seed) {
    destroy();
    init();
    seed = Seed;
    rewind();
}

void KrReplay::load(std::string_view FileContents) {
    std::string_view rest = FileContents;
    const std::size_t firstEnd = rest.find('\n');
    const std::optional<std::int32_t> readSeed = FrameRecord::readInt(rest.substr(0, firstEnd));
    if (!readSeed) {
        throw kit::Error("Replay text line 1: the seed is outside the 32-bit range");
    }
    init();
    seed = *readSeed;
    rest = firstEnd == std::string_view::npos ? std::string_view() : rest.substr(firstEnd + 1);
    // Room for every line at once: growing by doubling would move the list again and again.
    _frames->reserve(static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\n')) + 1);
    bool done = firstEnd == std::string_view::npos;
    std::int64_t lastFrame = -1;
    // The records of one text are made and dropped together: one arena holds them all.
    auto arena = std::make_shared<KrArena>();
    const KrArena::Allocator<FrameRecord> allocator(arena);
    // A record is read in place and kept only when its line is usable, so a skipped line costs
    // no record.
    std::shared_ptr<FrameRecord> record;
    while (!done) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        if (end == std::string_view::npos) {
            done = true;
        } else {
            rest = rest.substr(end + 1);
        }
        if (line.size() < SHORTEST_LINE) {
            continue;
        }
        if (!record) {
            record = std::allocate_shared<FrameRecord>(allocator);
        }
        if (!record->read(line, arena) || record->frame <= lastFrame) {
            continue;
        }
        lastFrame = record->frame;
        store(std::move(record));
        record = nullptr;
    }
    rewind();
}

std::optional<std::string> KrReplay::save() const {
    if (frameCount <= 0 || !_frames) {
        return std::nullopt;
    }
    std::string text = KrNumber::toString(seed);
    text += '\n';
    const std::int32_t stored =
        std::min<std::int32_t>(frameCount, static_cast<std::int32_t>(_frames->size()));
    for (std::int32_t i = 0; i < stored; ++i) {
        (*_frames)[static_cast<std::size_t>(i)]->appendTo(text);
        text += '\n';
    }
    return text;
}

void KrReplay::recordFrame() {
    std::shared_ptr<FrameRecord::KeyList> keys = KrG::keys ? KrG::keys->record() : nullptr;
    std::shared_ptr<MouseRecord> mouse = KrG::mouse ? KrG::mouse->record() : nullptr;
    const std::int32_t step = frame;
    frame = KrNumber::addWrap(frame, 1);
    if (!keys && !mouse) {
        return;
    }
    auto record = std::make_shared<FrameRecord>();
    record->create(step, std::move(keys), std::move(mouse));
    store(std::move(record));
}

void KrReplay::playNextFrame() {
    KrG::inputs->reset();
    if (!_frames || _marker >= frameCount || _marker >= static_cast<std::int32_t>(_frames->size())) {
        finished = true;
        holdMouse();
        return;
    }
    const FrameRecord* record = nullptr;
    const std::int32_t step = frame;
    frame = KrNumber::addWrap(frame, 1);
    if ((*_frames)[static_cast<std::size_t>(_marker)]->frame == step) {
        record = (*_frames)[static_cast<std::size_t>(_marker++)].get();
    }
    if (record != nullptr && record->keys && KrG::keys) {
        KrG::keys->playback(*record->keys);
    }
    if (record != nullptr && record->mouse) {
        if (!_heldMouse) {
            _heldMouse = make<MouseRecord>(0, 0, KrMouseButton::RELEASED, 0);
        }
        _heldMouse->set(record->mouse->x, record->mouse->y);
        _heldMouse->wheel = record->mouse->wheel;
        if (KrG::mouse) {
            KrG::mouse->playback(*record->mouse);
        }
    } else {
        holdMouse();
    }
}

void KrReplay::holdMouse() {
    // No sample means the pointer and the wheel stayed as last sampled, with the left button up;
    // the mouse's own update has moved it to the real pointer meanwhile.
    if (_heldMouse && KrG::mouse) {
        KrG::mouse->playback(*_heldMouse);
    }
}

void KrReplay::rewind() {
    _marker = 0;
    frame = 0;
    finished = false;
    _heldMouse = nullptr;
}

void KrReplay::init() {
    _capacity = INITIAL_CAPACITY;
    _frames = std::make_shared<FrameList>();
    _frames->reserve(static_cast<std::size_t>(_capacity));
    frameCount = 0;
}

void KrReplay::store(std::shared_ptr<FrameRecord> record) {
    if (!_frames) {
        init();
    }
    _frames->push_back(std::move(record));
    ++frameCount;
    if (frameCount >= _capacity && _capacity <= std::numeric_limits<std::int32_t>::max() / 2) {
        _capacity *= 2;
        _frames->reserve(static_cast<std::size_t>(_capacity));
    }
}

} // namespace kestrel
