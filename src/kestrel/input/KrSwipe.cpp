/*
 * Records one finished swipe. The constructor copies the start point, keeps the end point and
 * stamps the end time from the game's ticks. Distance, angle and duration are computed afresh on
 * each call from those values, and toString gathers them into a debug string.
 */
#include "kestrel/input/KrSwipe.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/util/KrAngle.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrStringUtil.hpp"
#include "kestrel/util/LabelValuePair.hpp"

#include <cmath>

namespace kestrel {

// With no game running, the end time is 0, so the duration is the negated start time.
KrSwipe::KrSwipe(std::int32_t Id, const KrPoint* StartPosition, std::shared_ptr<KrPoint> EndPosition,
                 double StartTimeInTicks)
    : _startPosition(StartPosition != nullptr ? make<KrPoint>(StartPosition->x, StartPosition->y)
                                              : make<KrPoint>()),
      _endPosition(std::move(EndPosition)), ID(Id), startPosition(_startPosition.get()),
      endPosition(_endPosition.get()), _startTimeInTicks(StartTimeInTicks),
      _endTimeInTicks(KrG::game != nullptr ? KrG::game->ticks : 0) {}

// For example, a start of (0, 0) and an end of (3, 4) give dx = -3 and dy = -4, so the distance is
// 5; the signs drop out in the squares.
double KrSwipe::get_distance() const {
    const double dx = startPosition->x - endPosition->x;
    const double dy = startPosition->y - endPosition->y;
    return std::sqrt(dx * dx + dy * dy);
}

double KrSwipe::get_angle() const {
    return KrAngle::getAngle(startPosition, endPosition);
}

// This is a plain difference of the two tick stamps: a press at 1200 and a release at 1450 give
// 250.
double KrSwipe::get_duration() const {
    return _endTimeInTicks - _startTimeInTicks;
}

std::string KrSwipe::toString() const {
    // The duration is divided by 1000 so the text shows seconds: 250 becomes 0.25.
    return KrStringUtil::getDebugString({
        LabelValuePair::weak("ID", kit::Value(ID)),
        LabelValuePair::weak("start", kit::Value(startPosition->toString())),
        LabelValuePair::weak("end", kit::Value(endPosition->toString())),
        LabelValuePair::weak("distance", kit::Value(get_distance())),
        LabelValuePair::weak("angle", kit::Value(get_angle())),
        LabelValuePair::weak("duration", kit::Value(get_duration() / 1000)),
    });
}

} // namespace kestrel
