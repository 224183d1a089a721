#pragma once

#include "kit/Value.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kit {
class SharedObject;
}

namespace kestrel {

/// A named slot of values kept between runs, over the platform's shared objects.
///
/// Bind it to a name, read and write `data`, and `flush` to store the values. Storage problems
/// are reported through return values, status codes and the completion callback, never as
/// errors: a slot that cannot be read leaves `data` absent, and one that cannot be written keeps
/// its values in memory for a later flush. Made unbound by `kestrel::make<KrSave>()`.
class KrSave {
public:
    /// The values were written.
    static constexpr std::int32_t SUCCESS = 0;
    /// The platform accepted the flush but has not written yet.
    static constexpr std::int32_t PENDING = 1;
    /// The platform failed to write.
    static constexpr std::int32_t ERROR = 2;

    /// Called with true when a flush succeeded.
    using CompletionCallback = std::function<void(bool)>;

    KrSave() = default;
    KrSave(const KrSave&) = delete;
    KrSave& operator=(const KrSave&) = delete;
    virtual ~KrSave() = default;

    /// Starts unbound.
    void construct();

    /// The bound record, shared with the platform's object; none while unbound.
    kit::Value data;
    /// The bound name; none while unbound.
    std::optional<std::string> name;
    std::shared_ptr<kit::SharedObject> _sharedObject;
    CompletionCallback _onComplete;

    /// Unbinds without writing anything.
    virtual void destroy();
    /// Drops any earlier binding (unwritten) and binds to `Name`, reading what was last stored
    /// under it. False, and unbound, when the platform cannot provide the slot.
    virtual bool bind(const std::string& Name);
    /// Flushes, then unbinds once the flush has completed, whatever its result.
    virtual bool close(std::int32_t MinFileSize = 0, CompletionCallback OnComplete = nullptr);
    /// Stores `data`; true on success. Unbound, it returns false and never calls `OnComplete`.
    virtual bool flush(std::int32_t MinFileSize = 0, CompletionCallback OnComplete = nullptr);
    /// Deletes the stored copy; `data` keeps its values until the next bind. False when unbound
    /// or when the platform could not delete it.
    virtual bool erase();
    /// Completes a flush with a status code: calls the callback, unbinds when a close was
    /// requested, and returns whether the code is SUCCESS.
    virtual bool onDone(std::int32_t Result);
    /// Whether a shared object is bound.
    virtual bool checkBinding();
    bool closeRequested() const { return _closeRequested; }

private:
    bool _closeRequested = false;
};

} // namespace kestrel
