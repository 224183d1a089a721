#pragma once

#include <memory>

namespace kit {

class Class;

/// Root of every class that takes part in reflection: created from its class, tested for its
/// class by name, and read, written or called by field name.
///
/// A subclass declares itself with KIT_CLASS at the top of its body and defines its class
/// descriptor with KIT_DEFINE_CLASS in its source file:
///
///     class KrSprite : public KrObject {
///         KIT_CLASS(KrSprite, KrObject)
///     public: ...
///     };
///     KIT_DEFINE_CLASS(KrSprite, "kestrel.KrSprite")
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;

    static Class& staticClass();
    virtual const Class& getClass() const;

    /// True when this object's class is exactly `type`.
    bool isExactly(const Class& type) const;
    /// True when this object's class is `type` or derives from it.
    bool isInstanceOf(const Class& type) const;
};

} // namespace kit

/// Declares the reflection members of a class; leaves the access at public.
#define KIT_CLASS(ThisType, BaseType)                                                                        \
public:                                                                                                      \
    using Super = BaseType;                                                                                  \
    static ::kit::Class& staticClass();                                                                      \
    const ::kit::Class& getClass() const override {                                                          \
        return ThisType::staticClass();                                                                      \
    }

/// Defines the class descriptor of a class declared with KIT_CLASS, under its full dotted name.
#define KIT_DEFINE_CLASS(ThisType, DottedName)                                                               \
    ::kit::Class& ThisType::staticClass() {                                                                  \
        static ::kit::Class descriptor(DottedName, &ThisType::Super::staticClass());                         \
        return descriptor;                                                                                   \
    }
