/*
 * A display object whose content is one Graphics drawing, shared through a shared_ptr.
 */
#pragma once

#include "kit/DisplayObject.hpp"
#include "kit/Graphics.hpp"

#include <memory>

namespace kit {

/// A display object that is only vector drawing.
class Shape : public DisplayObject {
public:
    // Every shape starts with its own empty drawing, so graphics() is never null.
    Shape() : _graphics(std::make_shared<Graphics>()) {}

    const std::shared_ptr<Graphics>& graphics() const { return _graphics; }

    void renderContent(const RasterState& state) const override;
    bool hitsContent(const Matrix& toStage, const Point& stagePoint, BitmapData& probe) const override;

private:
    std::shared_ptr<Graphics> _graphics;
};

} // namespace kit
