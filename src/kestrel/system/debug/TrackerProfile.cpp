#include "kestrel/system/debug/TrackerProfile.hpp"

#include "kestrel/util/KrStringUtil.hpp"
#include "kestrel/util/LabelValuePair.hpp"
#include "kit/Class.hpp"
#include "kit/Value.hpp"

namespace kestrel {

void TrackerProfile::construct(const kit::Class* ObjectClass, std::shared_ptr<Variables> Variables_,
                               std::shared_ptr<Extensions> Extensions_) {
    objectClass = ObjectClass;
    variables = std::move(Variables_);
    extensions = std::move(Extensions_);
}

std::string TrackerProfile::toString() const {
    kit::Value variableList;
    if (variables) {
        variableList = kit::Value::newList();
        for (const std::string& name : *variables) {
            variableList.asList().emplace_back(name);
        }
    }
    kit::Value extensionList;
    if (extensions) {
        extensionList = kit::Value::newList();
        for (const kit::Class* type : *extensions) {
            extensionList.asList().emplace_back(type ? kit::Value(type->name()) : kit::Value());
        }
    }
    return KrStringUtil::getDebugString(
        {LabelValuePair::weak("variables", variableList), LabelValuePair::weak("extensions", extensionList)});
}

} // namespace kestrel
