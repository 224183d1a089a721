#include "kestrel/util/KrSave.hpp"

#include "kit/SharedObject.hpp"

#include <exception>
#include <utility>

namespace kestrel {

void KrSave::construct() {
    destroy();
}

void KrSave::destroy() {
    _sharedObject = nullptr;
    name = std::nullopt;
    data = kit::Value();
    _onComplete = nullptr;
    _closeRequested = false;
}

bool KrSave::bind(const std::string& Name) {
    destroy();
    name = Name;
    try {
        _sharedObject = kit::SharedObject::getLocal(Name);
    } catch (const std::exception&) {
        destroy();
        return false;
    }
    data = _sharedObject->data;
    return true;
}

bool KrSave::close(std::int32_t MinFileSize, CompletionCallback OnComplete) {
    _closeRequested = true;
    return flush(MinFileSize, std::move(OnComplete));
}

bool KrSave::flush(std::int32_t MinFileSize, CompletionCallback OnComplete) {
    if (!checkBinding()) {
        return false;
    }
    _onComplete = std::move(OnComplete);
    std::int32_t result;
    try {
        // Whatever went wrong while writing, the slot stays bound and `data` keeps its values,
        // so a later flush can still store them.
        result =
            _sharedObject->flush(MinFileSize) == kit::SharedObject::FlushStatus::FLUSHED ? SUCCESS : PENDING;
    } catch (const std::exception&) {
        result = ERROR;
    }
    return onDone(result);
}

bool KrSave::erase() {
    if (!checkBinding()) {
        return false;
    }
    try {
        _sharedObject->clear();
    } catch (const std::exception&) {
        // The stored copy is still there: saying it was deleted would be false.
        return false;
    }
    return true;
}

bool KrSave::onDone(std::int32_t Result) {
    if (_onComplete) {
        // Called through a copy: the callback may flush again and replace `_onComplete` while it runs.
        CompletionCallback callback = _onComplete;
        callback(Result == SUCCESS);
    }
    if (_closeRequested) {
        destroy();
    }
    return Result == SUCCESS;
}

bool KrSave::checkBinding() {
    return _sharedObject != nullptr;
}

} // namespace kestrel
