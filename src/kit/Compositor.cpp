/*
 * Walks a display tree depth-first, carrying a RasterState whose matrix, colour transform and clip
 * build up from parent to child. Each object draws its own content first, then its children in
 * order, so later children cover earlier ones. A scroll rectangle narrows the clip when the
 * accumulated map keeps edges upright; a turned or skewed one renders the subtree into a temporary
 * layer and draws that through the map. composeFrame and draw differ only in the starting state
 * and in whether the top object's own transform is used.
 */
#include "kit/Compositor.hpp"

#include "kit/BitmapData.hpp"
#include "kit/DisplayObjectContainer.hpp"
#include "kit/RasterState.hpp"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

// Declared ahead because visit and visitContent call each other.
void visit(const DisplayObject& object, const RasterState& parent, bool own);

void visitContent(const DisplayObject& object, const RasterState& state) {
    object.renderContent(state);
    if (const auto* container = dynamic_cast<const DisplayObjectContainer*>(&object)) {
        for (const auto& child : container->children()) {
            visit(*child, state, true);
        }
    }
}

// `own` is false for the source of BitmapData::draw, whose own transform is not used.
void visit(const DisplayObject& object, const RasterState& parent, bool own) {
    // Written as !(alpha > 0) so that a NaN alpha is skipped as well as zero and negative ones.
    if (own && (!object.visible || !(object.alpha > 0))) {
        return;
    }
    RasterState state = parent;
    Matrix local;
    if (own) {
        local = object.localMatrix();
        ColorTransform mine = object.transform.colorTransform;
        // Object alpha is folded into the alpha multiplier, so it multiplies down the tree along
        // with the colour transforms.
        mine.alphaMultiplier *= object.alpha;
        state.colorTransform.concat(mine);
    } else if (object.scrollRect) {
        // The draw source's own transform is dropped, but its scroll offset still shifts the
        // content so the window's corner lands at the origin.
        local.translate(-object.scrollRect->x, -object.scrollRect->y);
    }
    local.concat(parent.matrix);
    state.matrix = local;

    if (object.scrollRect) {
        const Rectangle& sr = *object.scrollRect;
        // The visible window in target pixels: where the scroll rectangle itself ends up.
        Matrix window = Raster::snapped(state.matrix);
        // With b and c zero the map only scales and moves, so the window stays axis-aligned; min
        // and abs handle flips: with x scale -1, p0.x = -sr.x and p1.x = -(sr.x + width), giving
        // the left edge and a positive width.
        if (window.b == 0 && window.c == 0) {
            Point p0 = window.transformPoint(Point(sr.x, sr.y));
            Point p1 = window.transformPoint(Point(sr.x + sr.width, sr.y + sr.height));
            Rectangle r(std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::abs(p1.x - p0.x),
                        std::abs(p1.y - p0.y));
            state.clip = state.clip.intersect(Raster::IntRect::fromRectangle(r));
            // Nothing below can show through an empty window, so the whole subtree is skipped.
            if (state.clip.empty()) {
                return;
            }
        } else {
            // A turned window is not a rectangle of the target: compose the content upright into a
            // bitmap of the window's size, then draw that through the turn.
            int w = static_cast<int>(std::max(0.0, std::min(sr.width, double(BitmapData::MAX_SIDE))));
            int h = static_cast<int>(std::max(0.0, std::min(sr.height, double(BitmapData::MAX_SIDE))));
            if (w == 0 || h == 0) {
                return;
            }
            BitmapData layer(w, h, true, 0);
            RasterState inner;
            inner.target = &layer;
            // The shift puts the window's corner at the layer's origin; place below moves it back
            // before the turned map.
            inner.matrix = Matrix(1, 0, 0, 1, -sr.x, -sr.y);
            // The colour transform is applied inside the layer, so the final draw uses a neutral
            // Modulation; blending happens once, when the layer reaches the target.
            inner.colorTransform = state.colorTransform;
            inner.blendMode = BlendMode::NORMAL;
            inner.clip = Raster::IntRect{0, 0, w, h};
            inner.smoothing = state.smoothing;
            // visitContent rather than visit: the object's own transform is already in place.
            visitContent(object, inner);
            Matrix place(1, 0, 0, 1, sr.x, sr.y);
            place.concat(state.matrix);
            Raster::drawImage(*state.target, state.clip, layer, Raster::IntRect{0, 0, w, h}, place,
                              state.blendMode, Blit::Modulation(), state.smoothing);
            return;
        }
    }
    visitContent(object, state);
}

} // namespace

void Compositor::composeFrame(const DisplayObject& root, BitmapData& target) {
    RasterState state;
    state.target = &target;
    state.clip = Raster::IntRect{0, 0, target.width(), target.height()};
    // The root is visited as its own object, so its position, alpha, visibility and colour
    // transform apply.
    visit(root, state, true);
}

void Compositor::draw(const DisplayObject& source, BitmapData& target, const Matrix* matrix,
                      const ColorTransform* colorTransform, BlendMode blendMode, const Rectangle* clipRect,
                      bool smoothing) {
    RasterState state;
    state.target = &target;
    state.matrix = matrix != nullptr ? *matrix : Matrix();
    if (colorTransform != nullptr) {
        state.colorTransform = *colorTransform;
    }
    state.blendMode = blendMode;
    state.clip = Raster::IntRect{0, 0, target.width(), target.height()};
    if (clipRect != nullptr) {
        // The clip rectangle can only narrow the target's bounds, never reach outside them.
        state.clip = state.clip.intersect(Raster::IntRect::fromRectangle(*clipRect));
    }
    state.smoothing = smoothing;
    visit(source, state, false);
}

} // namespace kit
