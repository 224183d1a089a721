#include "kestrel/KrBasic.hpp"

#include "kestrel/util/KrStringUtil.hpp"
#include "kestrel/util/LabelValuePair.hpp"
#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(KrBasic, "kestrel.KrBasic")

namespace {

// A flag read from its field and written through its overridable setter.
void flagProperty(kit::Class& type, const std::string& name, bool KrBasic::*field,
                  bool (KrBasic::*setter)(bool)) {
    type.addProperty(
        name,
        [field](const kit::Object& self) { return kit::Value(static_cast<const KrBasic&>(self).*field); },
        [setter](kit::Object& self, const kit::Value& value) {
            (static_cast<KrBasic&>(self).*setter)(value.asBool());
        });
}

} // namespace

void KrBasic::registerReflection(kit::Class& type) {
    type.field("ID", &KrBasic::ID);
    flagProperty(type, "active", &KrBasic::active, &KrBasic::set_active);
    flagProperty(type, "visible", &KrBasic::visible, &KrBasic::set_visible);
    flagProperty(type, "alive", &KrBasic::alive, &KrBasic::set_alive);
    flagProperty(type, "exists", &KrBasic::exists, &KrBasic::set_exists);
    type.field("collisionType", &KrBasic::collisionType);
    type.method("kill", &KrBasic::kill);
    type.method("revive", &KrBasic::revive);
    type.method("update", &KrBasic::update);
    type.method("draw", &KrBasic::draw);
    type.method("destroy", &KrBasic::destroy);
}

void KrBasic::destroy() {
    set_exists(false);
}

void KrBasic::kill() {
    set_alive(false);
    set_exists(false);
}

void KrBasic::revive() {
    set_alive(true);
    set_exists(true);
}

void KrBasic::update() {}

void KrBasic::draw() {}

bool KrBasic::set_visible(bool Value) {
    visible = Value;
    return Value;
}

bool KrBasic::set_active(bool Value) {
    active = Value;
    return Value;
}

bool KrBasic::set_exists(bool Value) {
    exists = Value;
    return Value;
}

bool KrBasic::set_alive(bool Value) {
    alive = Value;
    return Value;
}

std::string KrBasic::toString() const {
    return KrStringUtil::getDebugString(
        {LabelValuePair::weak("active", active), LabelValuePair::weak("visible", visible),
         LabelValuePair::weak("alive", alive), LabelValuePair::weak("exists", exists)});
}

} // namespace kestrel
