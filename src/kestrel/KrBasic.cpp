/*
 * Base behaviour of engine objects: kill, revive and destroy change the four flags only through
 * the virtual setters, so a subclass that overrides a setter sees every change these make. Update
 * and draw do nothing at this level, and toString reports the flags for debugging.
 */
#include "kestrel/KrBasic.hpp"

#include "kestrel/util/KrStringUtil.hpp"
#include "kestrel/util/LabelValuePair.hpp"
#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(KrBasic, "kestrel.KrBasic")

void KrBasic::registerReflection(kit::Class& type) {
    type.field("ID", &KrBasic::ID);
    // The flags are registered as properties rather than fields, so a write by name also goes
    // through the overridable setter.
    type.property("active", &KrBasic::active, &KrBasic::set_active);
    type.property("visible", &KrBasic::visible, &KrBasic::set_visible);
    type.property("alive", &KrBasic::alive, &KrBasic::set_alive);
    type.property("exists", &KrBasic::exists, &KrBasic::set_exists);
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
    // alive is cleared before exists, so an override of set_exists already sees the object as not
    // alive.
    set_alive(false);
    set_exists(false);
}

void KrBasic::revive() {
    set_alive(true);
    set_exists(true);
}

void KrBasic::update() {}

void KrBasic::draw() {}

// Each setter returns the value it was given, not a value read back.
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
