/*
 * Reads a texture-atlas JSON description into TextureAtlasFrame objects and loads the atlas image
 * through the graphics cache. construct stores the two asset ids and calls parseData, which gets
 * the image entry from KrG::bitmap, reads the text through KrAssets, parses it with nlohmann::json
 * and builds one frame from each element's "frame", "sourceSize" and "spriteSourceSize" objects.
 * Frames are gathered in a local list and moved into `frames` only after every element has passed,
 * so a thrown kit::Error leaves `frames` empty. destroy undoes parseData but leaves the image in
 * the cache.
 */
#include "kestrel/util/loaders/TexturePackerData.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/system/KrAssets.hpp"
#include "kestrel/system/frontEnds/BitmapFrontEnd.hpp"
#include "kestrel/util/KrDestroyUtil.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/loaders/CachedGraphics.hpp"
#include "kestrel/util/loaders/TextureAtlasFrame.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Class.hpp"
#include "kit/Error.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <string_view>

KIT_DEFINE_CLASS(kestrel::TexturePackerData, "kestrel.util.loaders.TexturePackerData")

namespace kestrel {

namespace {

using Json = nlohmann::json;

// Every parse problem goes through here, so each message names the description's asset id; being
// noreturn, it lets callers such as member go on as if the check had passed.
[[noreturn]] void fail(const std::string& description, const std::string& problem) {
    throw kit::Error("Texture atlas description \"" + description + "\": " + problem);
}

// A missing or non-numeric member counts as 0.
double number(const Json& object, std::string_view name) {
    // Strings are not converted: {"w": "12"} reads as 0, as does a missing "w".
    const auto found = object.find(name);
    return found != object.end() && found->is_number() ? found->get<double>() : 0.0;
}

// true, or a number whose integer part is not 0.
bool flag(const Json& object, std::string_view name) {
    // Example: 0.7 truncates to 0 and gives false, -1.2 gives true, and the string "true" gives
    // false because only booleans and numbers are looked at.
    const auto found = object.find(name);
    if (found == object.end()) {
        return false;
    }
    if (found->is_boolean()) {
        return found->get<bool>();
    }
    if (found->is_number()) {
        const double value = found->get<double>();
        return std::isfinite(value) && std::trunc(value) != 0;
    }
    return false;
}

// The member's text form, as the description's author would read it.
std::string text(const Json& object, std::string_view name) {
    // A missing or null member becomes the word null, so a frame without "filename" is still
    // named; objects and arrays fall through to their JSON text.
    const auto found = object.find(name);
    if (found == object.end() || found->is_null()) {
        return "null";
    }
    if (found->is_string()) {
        return found->get<std::string>();
    }
    if (found->is_boolean()) {
        return found->get<bool>() ? "true" : "false";
    }
    if (found->is_number()) {
        return KrNumber::toString(found->get<double>());
    }
    return found->dump();
}

// The part of `rect` inside `bounds`; a rectangle wholly outside keeps its clamped corner and
// gets no area.
kit::Rectangle clipped(const kit::Rectangle& rect, const kit::Rectangle& bounds) {
    // Example with bounds 0,0,100,100: x 90 and width 20 give left 90, right clamped from 110 to
    // 100, width 10; x 150 and width 10 give left and right both 100, width 0.
    const double left = std::clamp(rect.x, bounds.left(), bounds.right());
    const double top = std::clamp(rect.y, bounds.top(), bounds.bottom());
    const double right = std::clamp(rect.x + rect.width, bounds.left(), bounds.right());
    const double bottom = std::clamp(rect.y + rect.height, bounds.top(), bounds.bottom());
    return kit::Rectangle(left, top, std::max(0.0, right - left), std::max(0.0, bottom - top));
}

// Returns a reference into `element`, so the sub-object is not copied.
const Json& member(const Json& element, std::string_view name, std::size_t index,
                   const std::string& description) {
    const auto found = element.find(name);
    if (found == element.end() || !found->is_object()) {
        fail(description, "frame " + std::to_string(index) + " has no \"" + std::string(name) + "\" object");
    }
    return *found;
}

// A sprite of the frame draws into a bitmap of its source size: a size no bitmap may have would
// wrap to a negative size, or cost gigabytes, there.
void checkSourceSize(double width, double height, std::size_t index, const std::string& description) {
    // The negated test also rejects negative sizes; the area is compared as a double of truncated
    // sides so that no integer product can overflow.
    const double side = kit::BitmapData::MAX_SIDE;
    if (!(width >= 0 && width <= side && height >= 0 && height <= side) ||
        std::trunc(width) * std::trunc(height) > static_cast<double>(kit::BitmapData::MAX_PIXELS)) {
        fail(description, "frame " + std::to_string(index) + " has a source size of " +
                              KrNumber::toString(width) + " x " + KrNumber::toString(height) +
                              ", beyond the bitmap limit of " + std::to_string(kit::BitmapData::MAX_SIDE) +
                              " pixels a side and " + std::to_string(kit::BitmapData::MAX_PIXELS) +
                              " pixels");
    }
}

} // namespace

// frames is cleared first because parseData returns at once while any frames are held.
void TexturePackerData::construct(const std::string& Description, const std::string& AssetName) {
    description = Description;
    assetName = AssetName;
    frames.clear();
    parseData();
}

void TexturePackerData::parseData() {
    // Returning early keeps frames from an earlier call and skips parsing when either id is empty.
    if (!frames.empty() || assetName.empty() || description.empty()) {
        return;
    }
    // The image is added to the cache before the text is read; when add gives no entry, asset is
    // null and every frame is later clipped against a default-constructed rectangle.
    const auto entry = KrG::bitmap->add(assetName);
    asset = entry ? entry->bitmap : nullptr;

    // An empty optional means the description text could not be had.
    const std::optional<std::string> source = KrAssets::getText(description);
    if (!source) {
        fail(description, "the text could not be read");
    }
    Json root;
    // Parse failures become a kit::Error naming the description rather than escaping as a JSON
    // exception.
    try {
        root = Json::parse(*source);
    } catch (const Json::exception& error) {
        // Syntax errors and numbers out of range (1e999) alike.
        fail(description, std::string("not valid JSON (") + error.what() + ")");
    }
    // find is only called on an object root; an array or scalar root goes straight to the
    // no-frames failure.
    const auto list = root.is_object() ? root.find("frames") : root.end();
    if (list == root.end() || !list->is_array()) {
        fail(description, "no \"frames\" array");
    }

    // The image's rectangle is taken once and used to clip every frame.
    const kit::Rectangle bounds = asset ? asset->rect() : kit::Rectangle();
    std::vector<std::shared_ptr<TextureAtlasFrame>> parsed;
    parsed.reserve(list->size());
    std::size_t index = 0;
    for (const Json& element : *list) {
        if (!element.is_object()) {
            fail(description, "frame " + std::to_string(index) + " is not an object");
        }
        // All three required objects are checked before a frame is made, so a bad element fails
        // before any allocation for it.
        const Json& rect = member(element, "frame", index, description);
        const Json& sourceSize = member(element, "sourceSize", index, description);
        const Json& spriteSourceSize = member(element, "spriteSourceSize", index, description);

        auto frame = make<TextureAtlasFrame>();
        frame->trimmed = flag(element, "trimmed");
        frame->rotated = flag(element, "rotated");
        frame->name = text(element, "filename");
        const double sourceWidth = number(sourceSize, "w");
        const double sourceHeight = number(sourceSize, "h");
        // The size is checked before KrPoint::get, so no pool point is taken for a rejected frame.
        checkSourceSize(sourceWidth, sourceHeight, index, description);
        frame->sourceSize = KrPoint::get(sourceWidth, sourceHeight);
        // Only x and y of spriteSourceSize are read.
        frame->offset = KrPoint::get(number(spriteSourceSize, "x"), number(spriteSourceSize, "y"));
        const double x = number(rect, "x");
        const double y = number(rect, "y");
        const double w = number(rect, "w");
        const double h = number(rect, "h");
        // A rotated frame is stored turned, so width and height swap: w 30 and h 50 give a 50 x 30
        // rectangle and an angle of -90.
        if (frame->rotated) {
            frame->frame = kit::Rectangle(x, y, h, w);
            frame->additionalAngle = -90;
        } else {
            frame->frame = kit::Rectangle(x, y, w, h);
            frame->additionalAngle = 0;
        }
        // Tiles and pixel copies must never reach outside the image.
        frame->frame = clipped(frame->frame, bounds);
        parsed.push_back(frame);
        ++index;
    }
    // Frames become visible only here, once every element has been read.
    frames = std::move(parsed);
}

// The bitmap reference is dropped but the cache entry is untouched, so other users of the image
// keep it.
void TexturePackerData::destroy() {
    KrDestroyUtil::destroyArray(&frames);
    assetName.clear();
    description.clear();
    asset = nullptr;
}

} // namespace kestrel
