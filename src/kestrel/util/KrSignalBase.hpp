#pragma once

#include "kestrel/interfaces/IKrDestroyable.hpp"
#include "kestrel/interfaces/IKrSignal.hpp"
#include "kestrel/util/KrFlagScope.hpp"
#include "kestrel/util/KrSignalHandler.hpp"
#include "kit/Error.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kestrel {

template <class Signature>
class KrSignalBase;

/// The listener list shared by `KrSignal0` to `KrSignal4`.
///
/// Listeners run in the order they were added. During a dispatch a listener may add, remove or
/// dispatch again: a handler added meanwhile runs in the same dispatch, after the others; a
/// handler removed before its turn does not run; removing one never makes the dispatch skip the
/// one after it. A once-handler runs at most once: a dispatch started from its own call passes it
/// over. A listener that throws ends the dispatch, and the error reaches its caller; a
/// once-handler whose listener threw stays registered and runs in the next dispatch.
///
/// After `destroy` the signal has no list; its operations then do nothing (and `has` is false).
///
/// A listener may also free the signal itself (a game object's signal whose handler drops the
/// object): the list lives in a block that every running dispatch shares with the signal, so
/// the dispatch still reads valid memory, sees that its signal is gone and stops there.
template <class... Args>
class KrSignalBase<void(Args...)> : public IKrSignal<void(Args...)>, public IKrDestroyable {
public:
    using Listener = KrSignalListener<void(Args...)>;
    using Handler = KrSignalHandler<void(Args...)>;

    ~KrSignalBase() override {
        if (_list) {
            _list->ended = true;
        }
    }

    /// Registers the listener unless it is already there; an absent listener is ignored.
    void add(const Listener& listener) override {
        if (listener) {
            registerListener(listener, false);
        }
    }

    /// As `add`, for one call only.
    void addOnce(const Listener& listener) override {
        if (listener) {
            registerListener(listener, true);
        }
    }

    /// Takes the listener's handler out of the list and destroys it; others keep their order.
    void remove(const Listener& listener) override {
        if (!listener || !_list) {
            return;
        }
        std::shared_ptr<Handler> handler = getHandler(listener);
        auto& handlers = _list->handlers;
        auto place = std::find(handlers.begin(), handlers.end(), handler);
        if (!handler || place == handlers.end()) {
            return;
        }
        handlers.erase(place);
        handler->destroy();
    }

    bool has(const Listener& listener) const override { return listener && getHandler(listener) != nullptr; }

    /// Destroys the handlers from the last added to the first; the signal stays usable.
    void removeAll() override {
        if (!_list) {
            return;
        }
        auto& handlers = _list->handlers;
        while (!handlers.empty()) {
            std::shared_ptr<Handler> handler = std::move(handlers.back());
            handlers.pop_back();
            handler->destroy();
        }
    }

    /// Empties the list as `removeAll` does and drops it.
    void destroy() override {
        removeAll();
        if (_list) {
            _list->ended = true;
            _list.reset();
        }
    }

    /// The listener's handler, made and appended when there is none yet. Raises a kit::Error
    /// when the listener is registered with the other once-mode; returns nullptr after `destroy`.
    virtual std::shared_ptr<Handler> registerListener(const Listener& listener, bool once = false) {
        if (!_list) {
            return nullptr;
        }
        std::shared_ptr<Handler> handler = getHandler(listener);
        if (!handler) {
            handler = std::make_shared<Handler>(listener, once, ++_lastOrder);
            _list->handlers.push_back(handler);
            return handler;
        }
        if (handler->dispatchOnce != once) {
            throw kit::Error(
                "You cannot addOnce() then add() the same listener without removing the relationship first.");
        }
        return handler;
    }

    /// The first handler whose listener matches, or nullptr.
    virtual std::shared_ptr<Handler> getHandler(const Listener& listener) const {
        if (!_list) {
            return nullptr;
        }
        for (const std::shared_ptr<Handler>& handler : _list->handlers) {
            if (handler->listener == listener) {
                return handler;
            }
        }
        return nullptr;
    }

protected:
    KrSignalBase() = default;

    /// The dispatch walk of every arity.
    void dispatchToHandlers(Args... args) {
        if (!_list) {
            return;
        }
        // Held for the whole walk, and read instead of the signal: a listener may free the
        // signal, which then only marks the list ended.
        const std::shared_ptr<List> list = _list;
        std::size_t index = 0;
        while (!list->ended && index < list->handlers.size()) {
            // Held locally: the listener may drop its own handler (and with it the callable).
            std::shared_ptr<Handler> handler = list->handlers[index];
            if (handler->dispatchOnce && handler->_calling) {
                // A once-handler whose call started this dispatch: it runs at most once.
                ++index;
                continue;
            }
            std::shared_ptr<const typename Listener::Function> function = handler->listener.function();
            const std::uint64_t order = handler->_order;
            if (function) {
                const KrFlagScope calling(handler->_calling);
                (*function)(args...);
            }
            if (list->ended) {
                return;
            }
            if (handler->dispatchOnce) {
                // A copy: `remove` destroys the handler, which clears the field it is given.
                remove(Listener(handler->listener));
            }
            index = nextIndex(list->handlers, index, handler.get(), order);
        }
    }

private:
    /// The handlers, shared by the signal and the dispatches running on it.
    struct List {
        std::vector<std::shared_ptr<Handler>> handlers;
        /// Set when the signal is destroyed or freed: a running dispatch stops at once.
        bool ended = false;
    };

    // The position after the handler just called, found again by its registration number when
    // the list changed under the walk.
    static std::size_t nextIndex(const std::vector<std::shared_ptr<Handler>>& handlers, std::size_t index,
                                 const Handler* called, std::uint64_t order) {
        if (index < handlers.size() && handlers[index].get() == called) {
            return index + 1;
        }
        auto next = std::upper_bound(handlers.begin(), handlers.end(), order,
                                     [](std::uint64_t value, const std::shared_ptr<Handler>& handler) {
                                         return value < handler->_order;
                                     });
        return static_cast<std::size_t>(next - handlers.begin());
    }

    std::shared_ptr<List> _list = std::make_shared<List>();
    std::uint64_t _lastOrder = 0;
};

} // namespace kestrel
