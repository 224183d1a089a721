#pragma once

#include <string>
#include <string_view>

namespace kit {

class EventDispatcher;

// A platform event. Dispatchers fill in target and currentTarget; listeners receive the event by
// reference and read the fields of its concrete class (KeyboardEvent, MouseEvent, ...).
class Event {
public:
    static constexpr std::string_view ADDED = "added";
    static constexpr std::string_view ADDED_TO_STAGE = "addedToStage";
    static constexpr std::string_view REMOVED = "removed";
    static constexpr std::string_view REMOVED_FROM_STAGE = "removedFromStage";
    static constexpr std::string_view ENTER_FRAME = "enterFrame";
    static constexpr std::string_view RESIZE = "resize";
    static constexpr std::string_view MOUSE_LEAVE = "mouseLeave";
    static constexpr std::string_view CHANGE = "change";
    static constexpr std::string_view SOUND_COMPLETE = "soundComplete";
    static constexpr std::string_view ID3 = "id3";

    explicit Event(std::string_view type = {}, bool bubbles = false);
    Event(const Event&) = default;
    Event& operator=(const Event&) = default;
    virtual ~Event() = default;

    const std::string& type() const { return _type; }
    // Reuses the storage of the previous type, so recycled events allocate nothing per frame.
    void setType(std::string_view type) { _type.assign(type); }

    // Carried for display-list propagation; the plain dispatcher calls only its own listeners.
    bool bubbles = false;

    // The dispatcher the event was sent to, and the one whose listeners are running now.
    // Neither is owned; both are valid only while the event is being dispatched.
    EventDispatcher* target = nullptr;
    EventDispatcher* currentTarget = nullptr;

private:
    std::string _type;
};

} // namespace kit
