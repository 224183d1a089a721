#pragma once

#include "kestrel/interfaces/IKrDestroyable.hpp"
#include "kestrel/system/KrCollisionType.hpp"
#include "kit/Object.hpp"

#include <cstdint>
#include <string>

namespace kestrel {

/// Root of every engine object that lives in a state or a group.
///
/// The four flags decide whether the owning group updates and draws the object. Read them as
/// fields, but write them only through their setters: subclasses override the setters to pass
/// a change on (a sprite group forwards its flags to its members), and every operation here
/// goes through them.
class KrBasic : public kit::Object, public IKrDestroyable {
    KIT_CLASS(KrBasic, kit::Object)

public:
    /// Makes the flags, `ID` and `collisionType` settable by name.
    static void registerReflection(kit::Class& type);

    KrBasic() = default;
    ~KrBasic() override = default;

    /// Free for game code; every object starts at -1.
    std::int32_t ID = -1;
    bool active = true;
    bool visible = true;
    bool alive = true;
    bool exists = true;
    std::int32_t collisionType = KrCollisionType::NONE;

    /// Marks the object as gone (`exists` false). Subclasses extend it to drop what they hold;
    /// calling it again is harmless.
    void destroy() override;
    /// Not alive, then not existing.
    virtual void kill();
    /// Alive, then existing.
    virtual void revive();
    virtual void update();
    virtual void draw();
    virtual bool set_visible(bool Value);
    virtual bool set_active(bool Value);
    virtual bool set_exists(bool Value);
    virtual bool set_alive(bool Value);

    /// The debug text: "(active: true | visible: true | alive: true | exists: true)".
    virtual std::string toString() const;
};

} // namespace kestrel
