#pragma once

#include "kestrel/interfaces/IKrInput.hpp"

#include <memory>
#include <string>
#include <vector>

namespace kestrel {

/// Holds the input devices in the order they were added and passes resets, updates and focus
/// changes on to them in that order. Each walk calls every device still listed when its turn
/// comes, once: a device added or put in another's place during a walk is called in it. The list
/// never holds two devices of one class.
///
/// A walk holds the front end, so a device may put another front end in `KrG::inputs` while it is
/// called: the walk goes on over this front end's list to its end.
class InputFrontEnd : public std::enable_shared_from_this<InputFrontEnd> {
public:
    InputFrontEnd() = default;
    virtual ~InputFrontEnd() = default;

    std::vector<std::shared_ptr<IKrInput>> list;

    /// Puts `New` at `Old`'s position and returns it; returns nullptr and changes nothing when
    /// `Old` is not listed or `New` is null.
    template <class T>
    std::shared_ptr<T> replace(const std::shared_ptr<IKrInput>& Old, const std::shared_ptr<T>& New) {
        if (!New) {
            return nullptr;
        }
        for (std::shared_ptr<IKrInput>& device : list) {
            if (device == Old) {
                device = New;
                return New;
            }
        }
        return nullptr;
    }

    /// Appends the device unless one of the same class (by short class name) is listed already;
    /// returns the device either way. A null device is never listed.
    template <class T>
    std::shared_ptr<T> add(const std::shared_ptr<T>& Input) {
        if (!Input) {
            return Input;
        }
        const std::string name = shortClassName(*Input);
        for (const std::shared_ptr<IKrInput>& device : list) {
            if (shortClassName(*device) == name) {
                return Input;
            }
        }
        list.push_back(Input);
        return Input;
    }

    virtual void reset();
    virtual void update();
    virtual void onFocus();
    virtual void onFocusLost();
    /// Destroys every device; the list keeps them.
    virtual void destroy();

    /// The part of the device's class name after the last ".", so that devices of one class in
    /// different packages count as the same kind.
    static std::string shortClassName(const IKrInput& device);
};

} // namespace kestrel
