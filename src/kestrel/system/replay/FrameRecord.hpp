#pragma once

#include "kestrel/system/replay/CodeValuePair.hpp"
#include "kestrel/system/replay/KeyListAllocator.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

class MouseRecord;

/// The input of one recorded update step, and its line of replay text.
///
/// A line reads: the step number, "k", the keys as "code:value" separated by ",", "m", the mouse
/// sample as "x,y,button,wheel" ("12k65:2,68:1m103,250,2,0"); either list may be empty ("13k65:1m",
/// "14km103,251,0,0").
///
/// Reading is lenient where the text format says so (a missing number reads 0, pieces that are
/// not "code:value" are skipped, a mouse part of fewer than four numbers gives no sample) and
/// defined where it does not: a key pair with a number outside the 32-bit range is skipped, a
/// mouse sample with one is dropped, and a step number outside it makes the line unusable (`read`
/// returns false, `load` leaves the step number 0). Values are kept as written: the devices take
/// any state, and the keyboard skips codes it has no key for.
class FrameRecord {
public:
    using KeyList = std::vector<CodeValuePair, KeyListAllocator<CodeValuePair>>;

    FrameRecord() = default;
    FrameRecord(const FrameRecord&) = delete;
    FrameRecord& operator=(const FrameRecord&) = delete;
    virtual ~FrameRecord() = default;

    /// The step number, counted from 0.
    std::int32_t frame = 0;
    /// The keys whose state is not 0, or null.
    std::shared_ptr<KeyList> keys;
    /// The mouse sample, or null.
    std::shared_ptr<MouseRecord> mouse;

    /// `frame` takes `Frame` rounded down; returns this record.
    virtual FrameRecord* create(double Frame, std::shared_ptr<KeyList> Keys,
                                std::shared_ptr<MouseRecord> Mouse);
    /// Drops the keys and the sample.
    virtual void destroy();
    /// The record's line of replay text, without the line feed.
    virtual std::string save() const;
    /// Fills the record from one line of replay text; returns this record.
    virtual FrameRecord* load(std::string_view Line);

    /// `load`, telling whether the line had a usable step number.
    bool read(std::string_view Line);

    /// Reads an integer as replay texts write them: "0x" or "0X" at the very start gives
    /// hexadecimal digits; otherwise blanks, an optional sign and decimal digits, anything after
    /// them ignored. A text in which no number begins reads 0. Empty when the value does not fit
    /// in 64 bits.
    static std::optional<std::int64_t> readInteger(std::string_view text);
    /// `readInteger`, empty also when the value does not fit in 32 bits.
    static std::optional<std::int32_t> readInt(std::string_view text);

    /// Appends the record's line (without the line feed) to `out`.
    void appendTo(std::string& out) const;
};

} // namespace kestrel
