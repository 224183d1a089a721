#pragma once

#include "kestrel/util/loaders/CachedGraphics.hpp"
#include "kestrel/util/loaders/TextureRegion.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Class.hpp"
#include "kit/Value.hpp"

#include <concepts>
#include <memory>
#include <string>
#include <variant>

namespace kestrel {

/// Anything the graphics cache accepts as a graphic: a cache entry, an embedded-bitmap class, a
/// bitmap, a texture region or an asset id; or nothing. Converts implicitly from each, so
/// `KrG::bitmap->add("assets/images/hero.png")` and `add(entry)` read naturally.
class KrGraphic {
public:
    KrGraphic() = default;
    KrGraphic(std::nullptr_t) {}
    KrGraphic(const char* assetId) : _value(std::string(assetId)) {}
    KrGraphic(std::string assetId) : _value(std::move(assetId)) {}
    /// A class whose instances are bitmaps (made with no arguments).
    KrGraphic(const kit::Class& bitmapClass) : _value(&bitmapClass) {}
    KrGraphic(const kit::Class* bitmapClass) {
        if (bitmapClass != nullptr) {
            _value = bitmapClass;
        }
    }
    template <class T>
    requires(std::derived_from<T, CachedGraphics> || std::derived_from<T, TextureRegion> ||
             std::derived_from<T, kit::BitmapData>) KrGraphic(std::shared_ptr<T> object) {
        if (!object) {
            return;
        }
        if constexpr (std::derived_from<T, CachedGraphics>) {
            _value = std::shared_ptr<CachedGraphics>(std::move(object));
        } else if constexpr (std::derived_from<T, TextureRegion>) {
            _value = std::shared_ptr<TextureRegion>(std::move(object));
        } else {
            _value = std::shared_ptr<kit::BitmapData>(std::move(object));
        }
    }
    /// A dynamic value: a string, or an object that is a cache entry, a region or a bitmap.
    /// Anything else is no graphic.
    static KrGraphic fromValue(const kit::Value& value) {
        if (value.isString()) {
            return KrGraphic(value.asString());
        }
        if (auto entry = value.asObjectOf<CachedGraphics>()) {
            return KrGraphic(entry);
        }
        if (auto region = value.asObjectOf<TextureRegion>()) {
            return KrGraphic(region);
        }
        if (auto bitmap = value.asObjectOf<kit::BitmapData>()) {
            return KrGraphic(bitmap);
        }
        return KrGraphic();
    }

    bool isNone() const { return std::holds_alternative<std::monostate>(_value); }
    /// Null unless the graphic is of that kind.
    std::shared_ptr<CachedGraphics> cachedGraphics() const { return get<std::shared_ptr<CachedGraphics>>(); }
    const kit::Class* bitmapClass() const { return get<const kit::Class*>(); }
    std::shared_ptr<kit::BitmapData> bitmap() const { return get<std::shared_ptr<kit::BitmapData>>(); }
    std::shared_ptr<TextureRegion> textureRegion() const { return get<std::shared_ptr<TextureRegion>>(); }
    const std::string* assetId() const { return std::get_if<std::string>(&_value); }

private:
    template <class T>
    T get() const {
        const T* held = std::get_if<T>(&_value);
        return held != nullptr ? *held : T();
    }

    std::variant<std::monostate, std::shared_ptr<CachedGraphics>, const kit::Class*,
                 std::shared_ptr<kit::BitmapData>, std::shared_ptr<TextureRegion>, std::string>
        _value;
};

} // namespace kestrel
