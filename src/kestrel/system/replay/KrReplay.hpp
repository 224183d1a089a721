#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

class FrameRecord;
class MouseRecord;

/// Records the keyboard and mouse input of a run step by step and plays it back.
///
/// Recording: `create`(seed), then `recordFrame` once per update step, then `save` for the replay
/// text. Playing: `load`(text), then `playNextFrame` once per update step until `finished`;
/// `rewind` plays it again. The game loop does not drive a replay: its owner calls it from the
/// step, before the state reads the devices.
///
/// The replay text is the seed line, then one line per step that had input, each ended by a line
/// feed (see `FrameRecord` for the line). Steps without input have no line. Reading it:
/// - the first line is the seed; a line without a number gives 0; a seed outside the 32-bit range
///   raises a kit::Error naming line 1, and the replay is left as it was;
/// - lines of three characters or fewer (the empty piece after the last line feed among them) are
///   skipped;
/// - a line whose step number is outside the 32-bit range, negative, or not above the step number
///   of the line kept before it is skipped: playback waits for each record's step in turn, so a
///   record out of order would never be reached and the replay would never finish;
/// - keys whose code has no key on the keyboard are kept, and skipped when played.
/// Reading takes time and memory in proportion to the text.
///
/// A recording writes a mouse sample only when the pointer, the wheel or the left button changed
/// (or the button is down). So in a played step without a sample, and in the steps after the last
/// record, the mouse is put back where the latest played sample left it, with the left button up:
/// the mouse's own update in each step has moved it to the real pointer, and the replay would
/// drift from the recording.
class KrReplay {
public:
    using FrameList = std::vector<std::shared_ptr<FrameRecord>>;

    KrReplay() = default;
    KrReplay(const KrReplay&) = delete;
    KrReplay& operator=(const KrReplay&) = delete;
    virtual ~KrReplay() = default;

    /// The first line of the text.
    std::int32_t seed = 0;
    /// The step counter of recording or playback.
    std::int32_t frame = 0;
    /// How many records are stored.
    std::int32_t frameCount = 0;
    /// Playback has passed the last record.
    bool finished = false;
    /// The records in step order; null until `create` or `load`.
    std::shared_ptr<FrameList> _frames;
    /// Room reserved in `_frames`: 100 after `init`, doubled whenever `frameCount` reaches it.
    std::int32_t _capacity = 0;
    /// The next record to play.
    std::int32_t _marker = 0;

    /// Destroys the stored records and drops the list; `frameCount` stays until the next `init`.
    virtual void destroy();
    /// Starts an empty recording with this seed.
    virtual void create(std::int32_t Seed);
    /// Reads a replay text (rules above) and rewinds, ready to play.
    virtual void load(std::string_view FileContents);
    /// The replay text of the stored records; none when there is no record.
    virtual std::optional<std::string> save() const;
    /// Records the keyboard's and the mouse's input of the current step.
    virtual void recordFrame();
    /// Resets the input devices and plays the current step's record into them, if it has one.
    virtual void playNextFrame();
    /// Back to the first step and record.
    virtual void rewind();
    /// A new empty list with room for 100 records; `frameCount` 0.
    virtual void init();

private:
    void store(std::shared_ptr<FrameRecord> record);
    void holdMouse();

    // The mouse as the latest played sample left it; none before the first sample.
    std::shared_ptr<MouseRecord> _heldMouse;
};

} // namespace kestrel
