/*
 * Tests whether two sprites, or a point and a sprite, overlap on sufficiently opaque pixels, and
 * builds tile-block walls around a camera. `pixelPerfectCheck` places each sprite on screen and
 * takes its box, or a bounding square when either sprite is turned. It intersects the two boxes
 * and, for turned sprites, draws each frame into a pooled canvas. It then scans the overlap for a
 * pixel opaque enough in both images and gives any pooled canvases back. The helpers in the
 * anonymous namespace write into the class's static scratch members, so successive steps depend on
 * what the previous one left there.
 */
#include "kestrel/util/KrCollision.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/group/KrGroup.hpp"
#include "kestrel/tile/KrTileblock.hpp"
#include "kestrel/util/KrBitmapDataPool.hpp"
#include "kestrel/util/KrMath.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrRect.hpp"
#include "kit/BitmapData.hpp"

#include <cmath>
#include <numbers>

namespace kestrel {

// `pointA`/`pointB` hold screen positions and `centerA`/`centerB` hold origins.
// `boundsA`/`boundsB` hold the sprite boxes at first, and later the overlap area inside each
// image.
kit::Point KrCollision::pointA;
kit::Point KrCollision::pointB;
kit::Point KrCollision::centerA;
kit::Point KrCollision::centerB;
kit::Matrix KrCollision::matrixA;
kit::Matrix KrCollision::matrixB;
kit::Matrix KrCollision::testMatrix;
kit::Rectangle KrCollision::boundsA;
kit::Rectangle KrCollision::boundsB;

namespace {

// The sprite's position on the camera's screen, less its offset; the scroll is cut to whole
// pixels toward zero.
void screenPoint(const KrSprite& sprite, const KrCamera* camera, kit::Point& point) {
    // Example: scroll x 10.7 with scroll factor 0.5 gives trunc(5.35) = 5, so a sprite at x 100
    // with offset 2 lands at 93.
    const double scrollX = camera != nullptr && camera->scroll != nullptr ? camera->scroll->x : 0;
    const double scrollY = camera != nullptr && camera->scroll != nullptr ? camera->scroll->y : 0;
    const double factorX = sprite.scrollFactor != nullptr ? sprite.scrollFactor->x : 1;
    const double factorY = sprite.scrollFactor != nullptr ? sprite.scrollFactor->y : 1;
    const double offsetX = sprite.offset != nullptr ? sprite.offset->x : 0;
    const double offsetY = sprite.offset != nullptr ? sprite.offset->y : 0;
    point.setTo(sprite.x - std::trunc(scrollX * factorX) - offsetX,
                sprite.y - std::trunc(scrollY * factorY) - offsetY);
}

// Without rotation the frame's own box; with it, the square that holds the frame turned about
// its origin.
void spriteBounds(const KrSprite& sprite, const kit::Point& point, bool rotation, kit::Point& center,
                  kit::Rectangle& bounds) {
    // Upright sprites keep their frame box, so the overlap maps straight onto frame pixels.
    if (!rotation) {
        bounds.setTo(point.x, point.y, sprite.frameWidth, sprite.frameHeight);
        return;
    }
    center.setTo(sprite.origin != nullptr ? sprite.origin->x : 0,
                 sprite.origin != nullptr ? sprite.origin->y : 0);
    // Example: point (20, 30) with origin (3, 4) gives radius 5 and bounds (18, 29, 10, 10), a
    // square centred on the origin's screen position.
    const double radius = std::hypot(center.x, center.y);
    bounds.setTo(center.x + point.x - radius, center.y + point.y - radius, 2 * radius, 2 * radius);
}

// The current frame, drawn turned about the origin into a pooled canvas the size of the bounds.
std::shared_ptr<kit::BitmapData> turnedFrame(const KrSprite& sprite,
                                             const std::shared_ptr<kit::BitmapData>& frame,
                                             const kit::Rectangle& bounds) {
    // Writes the shared `testMatrix`, so each call overwrites the previous transform.
    kit::Matrix& matrix = KrCollision::testMatrix;
    matrix.identity();
    // Moves the origin to (0, 0), turns about it, then shifts it to the canvas centre, which is
    // where the bounds square has the origin.
    matrix.translate(-(sprite.origin != nullptr ? sprite.origin->x : 0),
                     -(sprite.origin != nullptr ? sprite.origin->y : 0));
    if (std::isfinite(sprite.angle)) {
        matrix.rotate(sprite.angle * std::numbers::pi / 180);
    }
    matrix.translate(bounds.width * 0.5, bounds.height * 0.5);
    // Filled with 0, fully transparent, so pixels left in a reused canvas cannot count as hits
    // inside the requested area.
    std::shared_ptr<kit::BitmapData> canvas = KrBitmapDataPool::get(
        KrNumber::floorInt(bounds.width), KrNumber::floorInt(bounds.height), true, 0u, false);
    // A sprite without frame pixels yields a blank canvas and so cannot hit.
    if (frame) {
        canvas->draw(*frame, &matrix);
    }
    return canvas;
}

// The alpha byte at (x, y), 0 outside the image or without one.
std::uint32_t alphaAt(const kit::BitmapData* image, std::int32_t x, std::int32_t y) {
    return image != nullptr ? image->getPixel32(x, y) >> 24 : 0;
}

} // namespace

void KrCollision::staticInit() {
    pointA = pointB = centerA = centerB = kit::Point();
    matrixA = matrixB = testMatrix = kit::Matrix();
    boundsA = boundsB = kit::Rectangle();
}

bool KrCollision::pixelPerfectCheck(const std::shared_ptr<KrSprite>& Contact,
                                    const std::shared_ptr<KrSprite>& Target, std::int32_t AlphaTolerance,
                                    const std::shared_ptr<KrCamera>& Camera) {
    // A missing sprite never collides.
    if (!Contact || !Target) {
        return false;
    }
    // An angle without a direction (NaN, an infinity) is tested upright, as it is drawn.
    const auto turned = [](const KrSprite& sprite) {
        return sprite.angle != 0 && std::isfinite(sprite.angle);
    };
    const bool rotation = turned(*Contact) || turned(*Target);
    // The given camera wins; otherwise the global camera is used, and a null one means no scroll
    // in `screenPoint`.
    const KrCamera* camera = Camera ? Camera.get() : KrG::camera.get();

    screenPoint(*Contact, camera, pointA);
    screenPoint(*Target, camera, pointB);
    spriteBounds(*Contact, pointA, rotation, centerA, boundsA);
    spriteBounds(*Target, pointB, rotation, centerB, boundsB);

    const kit::Rectangle intersect = boundsA.intersection(boundsB);
    // A sliver thinner than one pixel is rejected; the pixel counts taken from it below would
    // otherwise be zero.
    if (intersect.isEmpty() || intersect.width < 1 || intersect.height < 1) {
        return false;
    }
    // The translation carries minus the overlap's offset inside each box and is read back negated
    // below. Example: box A at x 10 and overlap at x 14 give tx -4, so reading starts at column 4
    // of image A.
    matrixA.identity();
    matrixA.translate(-(intersect.x - boundsA.x), -(intersect.y - boundsA.y));
    matrixB.identity();
    matrixB.translate(-(intersect.x - boundsB.x), -(intersect.y - boundsB.y));

    // Refreshes `framePixels` for the current frame; it must run before `framePixels` is read.
    Contact->calcFrame(true);
    Target->calcFrame(true);
    std::shared_ptr<kit::BitmapData> imageA = Contact->framePixels;
    std::shared_ptr<kit::BitmapData> imageB = Target->framePixels;
    const std::int32_t overlapWidth = KrNumber::toInt(intersect.width);
    const std::int32_t overlapHeight = KrNumber::toInt(intersect.height);

    // The canvases are laid out like `boundsA`/`boundsB`, so the offsets computed against those
    // bounds apply to the turned images too.
    if (rotation) {
        imageA = turnedFrame(*Contact, imageA, boundsA);
        imageB = turnedFrame(*Target, imageB, boundsB);
    }

    // Reuses `boundsA` and `boundsB` as the overlap rectangle inside each image.
    boundsA.setTo(KrNumber::toInt(-matrixA.tx), KrNumber::toInt(-matrixA.ty), overlapWidth, overlapHeight);
    boundsB.setTo(KrNumber::toInt(-matrixB.tx), KrNumber::toInt(-matrixB.ty), overlapWidth, overlapHeight);
    const auto leftA = static_cast<std::int32_t>(boundsA.x);
    const auto topA = static_cast<std::int32_t>(boundsA.y);
    const auto leftB = static_cast<std::int32_t>(boundsB.x);
    const auto topB = static_cast<std::int32_t>(boundsB.y);

    // Every other pixel first, then the rest: a hit is usually found in the first pass.
    const std::int64_t pixels = std::int64_t(overlapWidth) * overlapHeight;
    bool hit = false;
    for (std::int64_t start = 0; start < 2 && !hit; ++start) {
        // `i` walks the overlap row by row. With an odd width the even indices alternate columns
        // between rows. Example: width 3 makes the first pass visit (0,0), (2,0), (1,1), …
        for (std::int64_t i = start; i < pixels; i += 2) {
            const auto column = static_cast<std::int32_t>(i % overlapWidth);
            const auto row = static_cast<std::int32_t>(i / overlapWidth);
            if (std::int32_t(alphaAt(imageA.get(), leftA + column, topA + row)) >= AlphaTolerance &&
                std::int32_t(alphaAt(imageB.get(), leftB + column, topB + row)) >= AlphaTolerance) {
                hit = true;
                break;
            }
        }
    }

    // Only the turned canvases came from the pool; the upright images are the sprites' own frame
    // bitmaps and are left alone.
    if (rotation) {
        KrBitmapDataPool::put(imageA);
        KrBitmapDataPool::put(imageB);
    }
    return hit;
}

bool KrCollision::pixelPerfectPointCheck(std::int32_t PointX, std::int32_t PointY,
                                         const std::shared_ptr<KrSprite>& Target,
                                         std::int32_t AlphaTolerance) {
    if (!Target) {
        return false;
    }
    // The position is floored and the size converted to integers before the box test.
    if (!KrMath::pointInCoordinates(PointX, PointY, std::floor(Target->x), std::floor(Target->y),
                                    KrNumber::toInt(Target->width), KrNumber::toInt(Target->height))) {
        return false;
    }
    Target->calcFrame(true);
    // Example: point x 105 on a sprite at x 100.5 reads frame column floor(4.5) = 4.
    const std::uint32_t alpha = alphaAt(Target->framePixels.get(), KrNumber::floorInt(PointX - Target->x),
                                        KrNumber::floorInt(PointY - Target->y));
    // The pixel's alpha is scaled by the sprite's alpha. Example: alpha 200 at sprite alpha 0.5
    // gives 100, which fails a tolerance of 101.
    return KrNumber::toInt(alpha * Target->alpha) >= AlphaTolerance;
}

std::shared_ptr<KrGroup> KrCollision::createCameraWall(const std::shared_ptr<KrCamera>& Camera,
                                                       std::int32_t Placement, std::int32_t Thickness,
                                                       bool AdjustWorldBounds) {
    auto walls = make<KrGroup>(4);
    // A null camera gives an empty group and leaves the world bounds unchanged.
    if (!Camera) {
        return walls;
    }
    const double x = Camera->x;
    const double y = Camera->y;
    const std::int32_t width = Camera->width;
    const std::int32_t height = Camera->height;
    const std::int32_t t = Thickness;
    auto wall = [&walls](double X, double Y, std::int32_t Width, std::int32_t Height) {
        walls->add(make<KrTileblock>(std::floor(X), std::floor(Y), Width, Height));
    };
    // Example: camera (0, 0, 320, 240) with t 16 gives left (-16, 16, 16, 208), right (320, 16,
    // 16, 208), top (-16, -16, 352, 16) and bottom (-16, 240, 352, 16).
    if (Placement == CAMERA_WALL_OUTSIDE) {
        wall(x - t, y + t, t, height - 2 * t);
        wall(x + width, y + t, t, height - 2 * t);
        wall(x - t, y - t, width + 2 * t, t);
        wall(x - t, y + height, width + 2 * t, t);
        if (AdjustWorldBounds) {
            // The world becomes the outer edge of the walls, t beyond the view on every side.
            KrG::worldBounds->set(x - t, y - t, width + 2.0 * t, height + 2.0 * t);
        }
    } else if (Placement == CAMERA_WALL_INSIDE) {
        // The top and bottom walls span the full width, and the side walls fit exactly between
        // them, from y + t to y + height - t.
        wall(x, y + t, t, height - 2 * t);
        wall(x + width - t, y + t, t, height - 2 * t);
        wall(x, y, width, t);
        wall(x, y + height - t, width, t);
        if (AdjustWorldBounds) {
            KrG::worldBounds->set(x, y, width, height);
        }
    }
    return walls;
}

} // namespace kestrel
