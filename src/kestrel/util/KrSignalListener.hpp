#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>

namespace kestrel {

namespace detail {

/// Serial numbers that give each listener made from a plain callable its own identity.
class KrListenerSerials {
public:
    static std::uint64_t next() { return ++_last; }

private:
    static inline std::uint64_t _last = 0;
};

} // namespace detail

template <class Signature>
class KrSignalListener;

/// A signal listener: a callable together with the identity by which signals find it again.
///
/// C++ callables cannot be compared, so the identity is explicit and fixed when the listener is
/// made. It is what `add`, `remove` and `has` match:
/// - `KrSignalListener<void(int)>::method(object, &Class::onResize)` is identified by the object
///   and the method: two listeners made separately from the same method of the same object are
///   the same listener. The object is not owned; remove the listener before the object dies
///   (typically in its `destroy`).
/// - A plain function (`KrSignalListener<void()>(&onStart)`) is identified by the function.
/// - Any other callable (a lambda, a std::function) gets a new identity when it is wrapped;
///   copies of the listener share it. Keep the listener to remove it later.
/// A default-made listener is absent: signals ignore it.
///
/// Copies share the callable itself, so a handler may be dropped while its listener is running.
template <class... Args>
class KrSignalListener<void(Args...)> {
public:
    using Function = std::function<void(Args...)>;

    /// The absent listener.
    KrSignalListener() = default;

    /// A plain function, identified by its address; nullptr gives the absent listener.
    KrSignalListener(void (*plain)(Args...)) {
        if (plain != nullptr) {
            _function = std::make_shared<const Function>(plain);
            _kind = Kind::FreeFunction;
            static_assert(sizeof(plain) <= METHOD_BYTES);
            std::memcpy(_method.data(), &plain, sizeof(plain));
        }
    }

    /// Any other callable, with a new identity of its own.
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, KrSignalListener> &&
             !std::is_same_v<std::decay_t<F>, void (*)(Args...)> &&
             std::is_invocable_v<std::remove_cvref_t<F>&, Args...>) KrSignalListener(F&& callable) {
        Function wrapped(std::forward<F>(callable));
        if (wrapped) {
            _function = std::make_shared<const Function>(std::move(wrapped));
            _kind = Kind::Callable;
            _serial = detail::KrListenerSerials::next();
        }
    }

    /// The method of an object, identified by both.
    template <class T, class C>
    requires std::derived_from<T, C>
    static KrSignalListener method(T* object, void (C::*member)(Args...)) {
        return bind(static_cast<C*>(object), member);
    }
    template <class T, class C>
    requires std::derived_from<T, C>
    static KrSignalListener method(const T* object, void (C::*member)(Args...) const) {
        return bind(static_cast<const C*>(object), member);
    }

    /// False for the absent listener.
    explicit operator bool() const { return static_cast<bool>(_function); }

    /// The matching rule of signals: the same identity.
    bool operator==(const KrSignalListener& other) const {
        return _kind == other._kind && _object == other._object && _method == other._method &&
               _serial == other._serial;
    }

    void operator()(Args... args) const { (*_function)(args...); }

    /// The shared callable, or nullptr for the absent listener.
    const std::shared_ptr<const Function>& function() const { return _function; }

private:
    enum class Kind { None, FreeFunction, Method, Callable };
    static constexpr std::size_t METHOD_BYTES = 32;

    template <class C, class M>
    static KrSignalListener bind(C* object, M member) {
        KrSignalListener listener;
        if (object == nullptr || member == nullptr) {
            return listener;
        }
        listener._function = std::make_shared<const Function>(
            [object, member](Args... args) { (object->*member)(std::forward<Args>(args)...); });
        listener._kind = Kind::Method;
        listener._object = object;
        static_assert(sizeof(member) <= METHOD_BYTES);
        std::memcpy(listener._method.data(), &member, sizeof(member));
        return listener;
    }

    std::shared_ptr<const Function> _function;
    Kind _kind = Kind::None;
    const void* _object = nullptr;
    std::array<unsigned char, METHOD_BYTES> _method{};
    std::uint64_t _serial = 0;
};

} // namespace kestrel
