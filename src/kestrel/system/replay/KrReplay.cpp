#include "kestrel/system/replay/KrReplay.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/input/keyboard/KrKeyboard.hpp"
#include "kestrel/input/mouse/KrMouse.hpp"
#include "kestrel/input/mouse/KrMouseButton.hpp"
#include "kestrel/system/frontEnds/InputFrontEnd.hpp"
#include "kestrel/system/replay/FrameRecord.hpp"
#include "kestrel/system/replay/MouseRecord.hpp"
#include "kestrel/system/replay/ReplayLine.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kit/BulkMemory.hpp"
#include "kit/Error.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <memory_resource>
#include <stdexcept>

namespace kestrel {

namespace {

constexpr std::int32_t INITIAL_CAPACITY = 100;
// Shorter lines cannot hold a step number with both letters.
constexpr std::size_t SHORTEST_LINE = 4;

// The capacity `store` reaches by doubling once `count` records are stored.
std::size_t capacityFor(std::size_t count) {
    std::int32_t capacity = INITIAL_CAPACITY;
    while (static_cast<std::size_t>(capacity) <= count &&
           capacity <= std::numeric_limits<std::int32_t>::max() / 2) {
        capacity *= 2;
    }
    return static_cast<std::size_t>(capacity);
}

// Objects made one after another in room set aside for them, and destroyed together. The room of
// all the blocks of one text is one piece of memory, sized from the text before reading it and
// shared by the blocks: a text of n lines costs a few allocations, not a few per line, its memory
// is mapped in bulk, and its records lie in the order they are played.
template <class T>
class Block {
public:
    // Room for `capacity` objects at `offset` bytes into `memory`.
    Block(std::shared_ptr<kit::BulkMemory> memory, std::size_t offset, std::size_t capacity)
        : _memory(std::move(memory)), _first(reinterpret_cast<T*>(_memory->data() + offset)),
          _capacity(capacity) {}
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block() { std::destroy(_first, _first + _used); }

    template <class... Args>
    T& add(Args&&... args) {
        if (_used == _capacity) {
            throw std::length_error("Replay block full");
        }
        return *std::construct_at(_first + _used++, std::forward<Args>(args)...);
    }

    // Where a block of `count` objects goes in memory laid out up to `end`, which it moves past.
    static std::size_t place(std::size_t& end, std::size_t count) {
        const std::size_t offset = (end + alignof(T) - 1) / alignof(T) * alignof(T);
        end = offset + count * sizeof(T);
        return offset;
    }

private:
    std::shared_ptr<kit::BulkMemory> _memory;
    T* _first;
    std::size_t _capacity;
    std::size_t _used = 0;
};

// Room for the pairs of a text's key lists: `pairCount` pairs at `offset` bytes into `memory`, then
// the heap. Kept by the lists' allocators, so it holds the memory.
class PairRoom {
public:
    PairRoom(std::shared_ptr<kit::BulkMemory> memory, std::size_t offset, std::size_t pairCount)
        : _memory(std::move(memory)), pairs(_memory->data() + offset, pairCount * sizeof(CodeValuePair),
                                            std::pmr::new_delete_resource()) {}

private:
    std::shared_ptr<kit::BulkMemory> _memory;

public:
    // After `_memory`, which it takes its room from.
    std::pmr::monotonic_buffer_resource pairs;
};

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
    // Room for every line that can hold a record, as far as the capacity's doubling would reach
    // for them: the list is never moved while it fills.
    const std::size_t lines =
        std::min(static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\n')) + 1,
                 (rest.size() + 1) / (SHORTEST_LINE + 1));
    _frames->reserve(capacityFor(lines));

    // The records of one text are made and dropped together, each kind in blocks of its own; a
    // record's pointers share its block's ownership. Keys and samples are apart from the records
    // so that the records' hold on them is not a cycle. Each block has room for as many objects
    // as the text can hold records: room never used costs address space only.
    std::size_t bytes = 0;
    const std::size_t recordsAt = Block<FrameRecord>::place(bytes, lines);
    const std::size_t keyListsAt = Block<FrameRecord::KeyList>::place(bytes, lines);
    const std::size_t samplesAt = Block<MouseRecord>::place(bytes, lines);
    // The shortest usable pair is a colon with a comma after it (missing numbers read 0): a bound
    // that costs no pass over the text, as counting the colons would.
    const std::size_t pairCount = (rest.size() + 1) / 2;
    const std::size_t pairsAt = Block<CodeValuePair>::place(bytes, pairCount);
    const auto memory = std::make_shared<kit::BulkMemory>(bytes);
    const auto records = std::make_shared<Block<FrameRecord>>(memory, recordsAt, lines);
    const auto keyLists = std::make_shared<Block<FrameRecord::KeyList>>(memory, keyListsAt, lines);
    const auto room = std::make_shared<PairRoom>(memory, pairsAt, pairCount);
    const KeyListAllocator<CodeValuePair> pairs(
        std::shared_ptr<std::pmr::memory_resource>(room, &room->pairs));
    const auto samples = std::make_shared<Block<MouseRecord>>(memory, samplesAt, lines);
    ReplayLine parsed;
    std::int64_t lastFrame = -1;
    bool done = firstEnd == std::string_view::npos;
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
        parsed.read(line);
        if (!parsed.frame || *parsed.frame <= lastFrame) {
            continue;
        }
        lastFrame = *parsed.frame;
        FrameRecord& record = records->add();
        record.frame = *parsed.frame;
        if (!parsed.keys.empty()) {
            FrameRecord::KeyList& keys = keyLists->add(parsed.keys.begin(), parsed.keys.end(), pairs);
            record.keys = std::shared_ptr<FrameRecord::KeyList>(keyLists, &keys);
        }
        if (parsed.hasMouse) {
            MouseRecord& sample = samples->add();
            sample.construct(parsed.x, parsed.y, parsed.button, parsed.wheel);
            record.mouse = std::shared_ptr<MouseRecord>(samples, &sample);
        }
        store(std::shared_ptr<FrameRecord>(records, &record));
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
