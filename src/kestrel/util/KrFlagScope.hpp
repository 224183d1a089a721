#pragma once

namespace kestrel {

/// Raises a flag for one scope and gives it back the value it had when the scope ends, also when
/// an error passes through: the guards the engine sets around game code (a sort running, a
/// once-handler being called) never stay set after the call that set them.
class KrFlagScope {
public:
    explicit KrFlagScope(bool& flag) : _flag(flag), _was(flag) { _flag = true; }
    ~KrFlagScope() { _flag = _was; }
    KrFlagScope(const KrFlagScope&) = delete;
    KrFlagScope& operator=(const KrFlagScope&) = delete;

private:
    bool& _flag;
    const bool _was;
};

} // namespace kestrel
