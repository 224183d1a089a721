/*
 * Turns one step's input record to and from its line of replay text. appendTo writes the line in
 * place, so a whole replay can be built in one string, and save wraps it. Parsing is left to
 * ReplayLine, whose result read copies into a fresh key list on the heap and a sample made with
 * make.
 */
#include "kestrel/system/replay/FrameRecord.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/system/replay/MouseRecord.hpp"
#include "kestrel/system/replay/ReplayLine.hpp"
#include "kestrel/util/KrNumber.hpp"

#include <charconv>

namespace kestrel {

namespace {

void appendInt(std::string& out, std::int64_t value) {
    // 24 bytes hold any 64-bit integer in decimal, sign included (at most 20 characters), so
    // to_chars cannot fail here.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

} // namespace

FrameRecord* FrameRecord::create(double Frame, std::shared_ptr<KeyList> Keys,
                                 std::shared_ptr<MouseRecord> Mouse) {
    // Rounds down, so 12.7 gives 12.
    frame = KrNumber::floorInt(Frame);
    keys = std::move(Keys);
    mouse = std::move(Mouse);
    return this;
}

void FrameRecord::destroy() {
    keys = nullptr;
    mouse = nullptr;
}

std::string FrameRecord::save() const {
    std::string line;
    appendTo(line);
    return line;
}

void FrameRecord::appendTo(std::string& out) const {
    appendInt(out, frame);
    out += 'k';
    // A null or empty key list leaves "k" directly before "m".
    if (keys) {
        bool first = true;
        for (const CodeValuePair& pair : *keys) {
            if (!first) {
                out += ',';
            }
            first = false;
            appendInt(out, pair.code);
            out += ':';
            appendInt(out, pair.value);
        }
    }
    out += 'm';
    if (mouse) {
        out += KrNumber::toString(mouse->x);
        out += ',';
        out += KrNumber::toString(mouse->y);
        out += ',';
        appendInt(out, mouse->button);
        out += ',';
        appendInt(out, mouse->wheel);
    }
}

FrameRecord* FrameRecord::load(std::string_view Line) {
    read(Line);
    return this;
}

bool FrameRecord::read(std::string_view Line) {
    ReplayLine parsed;
    parsed.read(Line);
    // Both are cleared first, so a line without keys or sample leaves none from an earlier read.
    keys = nullptr;
    mouse = nullptr;
    frame = parsed.frame.value_or(0);
    if (!parsed.keys.empty()) {
        keys = std::make_shared<KeyList>(parsed.keys.begin(), parsed.keys.end());
    }
    if (parsed.hasMouse) {
        mouse = make<MouseRecord>(parsed.x, parsed.y, parsed.button, parsed.wheel);
    }
    // True only when the step number parsed; load ignores it.
    return parsed.frame.has_value();
}

std::optional<std::int64_t> FrameRecord::readInteger(std::string_view text) {
    return ReplayLine::readInteger(text);
}

std::optional<std::int32_t> FrameRecord::readInt(std::string_view text) {
    return ReplayLine::readInt(text);
}

} // namespace kestrel
