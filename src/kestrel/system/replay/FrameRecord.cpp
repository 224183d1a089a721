#include "kestrel/system/replay/FrameRecord.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/system/replay/MouseRecord.hpp"
#include "kestrel/util/KrArena.hpp"
#include "kestrel/util/KrNumber.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

namespace kestrel {

namespace {

// The pieces of a text split at every separator, one at a time: "a,b," gives "a", "b" and "".
class Pieces {
public:
    Pieces(std::string_view text, char separator) : _rest(text), _separator(separator) {}

    bool next(std::string_view& piece) {
        if (_done) {
            return false;
        }
        const std::size_t at = _rest.find(_separator);
        if (at == std::string_view::npos) {
            piece = _rest;
            _done = true;
        } else {
            piece = _rest.substr(0, at);
            _rest = _rest.substr(at + 1);
        }
        return true;
    }

    // The next piece, or "" when there is none.
    std::string_view nextOrEmpty() {
        std::string_view piece;
        return next(piece) ? piece : std::string_view();
    }

private:
    std::string_view _rest;
    char _separator;
    bool _done = false;
};

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int digitValue(char c, int base) {
    int digit = -1;
    if (c >= '0' && c <= '9') {
        digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
    }
    return digit < base ? digit : -1;
}

void appendInt(std::string& out, std::int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

} // namespace

FrameRecord* FrameRecord::create(double Frame, std::shared_ptr<KeyList> Keys,
                                 std::shared_ptr<MouseRecord> Mouse) {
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

bool FrameRecord::read(std::string_view Line, const std::shared_ptr<KrArena>& Arena) {
    keys = nullptr;
    mouse = nullptr;
    frame = 0;

    Pieces byK(Line, 'k');
    const std::optional<std::int32_t> number = readInt(byK.nextOrEmpty());
    // Only the piece between the first and the second "k" holds keys and mouse.
    Pieces byM(byK.nextOrEmpty(), 'm');
    const std::string_view keyPart = byM.nextOrEmpty();
    const std::string_view mousePart = byM.nextOrEmpty();

    if (!keyPart.empty()) {
        // Room for every piece at once: a list that grows pair by pair allocates for each step.
        const auto pieces = static_cast<std::size_t>(std::count(keyPart.begin(), keyPart.end(), ',')) + 1;
        Pieces pairs(keyPart, ',');
        std::string_view piece;
        while (pairs.next(piece)) {
            const std::size_t colon = piece.find(':');
            if (colon == std::string_view::npos || piece.find(':', colon + 1) != std::string_view::npos) {
                continue;
            }
            const std::optional<std::int32_t> code = readInt(piece.substr(0, colon));
            const std::optional<std::int32_t> value = readInt(piece.substr(colon + 1));
            if (!code || !value) {
                continue;
            }
            if (!keys) {
                keys = Arena ? std::allocate_shared<KeyList>(KrArena::Allocator<KeyList>(Arena))
                             : std::make_shared<KeyList>();
                keys->reserve(pieces);
            }
            keys->emplace_back(*code, *value);
        }
    }

    if (!mousePart.empty()) {
        Pieces numbers(mousePart, ',');
        std::string_view parts[4];
        std::size_t count = 0;
        while (count < 4 && numbers.next(parts[count])) {
            ++count;
        }
        if (count == 4) {
            const std::optional<std::int32_t> x = readInt(parts[0]);
            const std::optional<std::int32_t> y = readInt(parts[1]);
            const std::optional<std::int32_t> button = readInt(parts[2]);
            const std::optional<std::int32_t> wheel = readInt(parts[3]);
            if (x && y && button && wheel) {
                mouse = Arena ? makeAllocated<MouseRecord>(KrArena::Allocator<MouseRecord>(Arena), *x, *y,
                                                           *button, *wheel)
                              : make<MouseRecord>(*x, *y, *button, *wheel);
            }
        }
    }

    if (!number) {
        return false;
    }
    frame = *number;
    return true;
}

std::optional<std::int64_t> FrameRecord::readInteger(std::string_view text) {
    std::size_t i = 0;
    int base = 10;
    bool negative = false;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        i = 2;
    } else {
        while (i < text.size() && isBlank(text[i])) {
            ++i;
        }
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negative = text[i] == '-';
            ++i;
        }
    }
    // Accumulated as a negative number so that the lowest 64-bit value fits.
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i], base);
        if (digit < 0) {
            break;
        }
        if (value < (lowest + digit) / base) {
            return std::nullopt;
        }
        value = value * base - digit;
    }
    if (negative) {
        return value;
    }
    if (value == lowest) {
        return std::nullopt;
    }
    return -value;
}

std::optional<std::int32_t> FrameRecord::readInt(std::string_view text) {
    const std::optional<std::int64_t> value = readInteger(text);
    if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
        *value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value);
}

} // namespace kestrel
