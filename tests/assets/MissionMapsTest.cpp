// The five mission maps hold their hero. The hero is moved the way its mission moves it (the
// controls, the hero's own motion, the collision with the level, the teleporter and the kill
// zone), from its start and from wherever the teleporter puts it, through many ways of walking,
// falling and jumping: every place it gets to must lie inside the map, and it must never get into
// an open cell of the map's first or last column above the kill zone, where a border wall has
// stopped and a body would walk off the map and fall for ever.
//
// The search: every place the hero stands on becomes a place to start from (places closer than
// a few pixels are one). From each, standing or already at full speed either way, the hero walks
// or jumps with LEFT, RIGHT or neither held, kept or changed after a few steps, until it lands
// somewhere. The hero keeps its velocity through the teleporter, so each way of going in is also
// tried coming out.
#include "MapFiveState.hpp"
#include "MapFourState.hpp"
#include "MapOneState.hpp"
#include "MapThreeState.hpp"
#include "MapTwoState.hpp"
#include "MissionRules.hpp"
#include "TiledLevel.hpp"
#include "TiledLevelFive.hpp"
#include "TiledLevelFour.hpp"
#include "TiledLevelThree.hpp"
#include "TiledLevelTwo.hpp"

#include "support/GamePlayTest.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/tile/KrTilemap.hpp"
#include "kestrel/util/KrPoint.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using kestrel::KrG;
using kestrel::KrObject;

// What the search needs of a running mission.
struct Mission {
    std::string name;
    std::shared_ptr<kestrel::KrSprite> hero;
    std::shared_ptr<KrObject> teleport;
    double teleportX = 0;
    double teleportY = 0;
    std::shared_ptr<KrObject> killZone;
    std::shared_ptr<kestrel::KrTilemap> ground;
};

// The hero's state between two steps: all that the next step reads of it.
struct Body {
    double x;
    double y;
    double vx;
    double vy;
    std::int32_t touching;
};

// How the keys are held through one flight: `first` (-1 LEFT, 1 RIGHT, 0 neither) for `hold`
// steps (-1: the whole flight), then `then`; SPACE in the first step only (a flight ends where
// the hero lands).
struct Keys {
    int first;
    int hold;
    int then;
    bool jump;
};

std::string describe(const Body& b) {
    std::ostringstream out;
    out << "(" << b.x << ", " << b.y << ") moving (" << b.vx << ", " << b.vy << ")";
    return out.str();
}

std::string describe(const Keys& k) {
    const auto key = [](int direction) {
        return direction < 0 ? "LEFT" : direction > 0 ? "RIGHT" : "nothing";
    };
    std::ostringstream out;
    out << (k.jump ? "a jump, " : "") << key(k.first);
    if (k.hold > 0) {
        out << " for " << k.hold << " steps, then " << key(k.then);
    }
    return out.str();
}

class HeroSearch {
public:
    explicit HeroSearch(Mission m) : _m(std::move(m)) {
        _width = _m.ground->width;
        _height = _m.ground->height;
        _tile = _width / _m.ground->widthInTiles;
        _killTop = _m.killZone ? _m.killZone->y : _height;
    }

    // Explores from the hero's place at the start of the mission; returns the faults found,
    // each with the way the hero got there.
    std::vector<std::string> run() {
        const Body start{_m.hero->x, _m.hero->y, 0, 0, KrObject::NONE};
        fly(start, Keys{0, -1, 0, false}, "the start");
        while (!_todo.empty() && _faults.size() < MAX_FAULTS) {
            const Body place = _todo.front();
            _todo.pop_front();
            const double speed = _m.hero->maxVelocity->x;
            for (double vx : {-speed, 0.0, speed}) {
                for (bool jump : {false, true}) {
                    for (const Keys& keys : programs(jump)) {
                        fly(Body{place.x, place.y, vx, 0, KrObject::FLOOR}, keys, describe(place));
                    }
                }
            }
        }
        return _faults;
    }

    std::size_t places() const { return _seen.size(); }
    bool teleported() const { return !_arrivals.empty(); }

private:
    // Places to stand closer than this are one place: the flights from one cover the other.
    static constexpr double GRAIN = 8;
    // A walk on the ground goes on from the places it passes.
    static constexpr int STEPS_ON_THE_GROUND = 16;
    static constexpr int LONGEST_FLIGHT = 1200;
    static constexpr std::size_t MAX_FAULTS = 5;

    static std::vector<Keys> programs(bool jump) {
        std::vector<Keys> all;
        for (int first : {-1, 0, 1}) {
            all.push_back(Keys{first, -1, 0, jump});
            for (int hold : {8, 24}) {
                for (int then : {-1, 0, 1}) {
                    if (then != first) {
                        all.push_back(Keys{first, hold, then, jump});
                    }
                }
            }
        }
        return all;
    }

    void place(const Body& b) {
        _m.hero->set_x(b.x);
        _m.hero->set_y(b.y);
        _m.hero->velocity->set(b.vx, b.vy);
        _m.hero->touching = b.touching;
    }

    Body body() const {
        const auto& h = *_m.hero;
        return Body{h.x, h.y, h.velocity->x, h.velocity->y, h.touching};
    }

    enum class Outcome { Moved, Teleported, Died };

    // One update step of the mission's, for the hero alone: the keys, the motion, the
    // collision with the level, then the teleporter and the kill zone.
    Outcome step(int direction, bool jump) {
        auto& h = *_m.hero;
        h.acceleration->set_x(direction * h.maxVelocity->x * 4);
        if (jump && (h.touching & KrObject::FLOOR) != 0) {
            h.velocity->set_y(-h.maxVelocity->y * 0.5);
        }
        h.update();
        // The level's collision (only its first colliding layer stops anything), without the
        // quad tree: the layer spans the world, so the one pair is always tested.
        KrObject::separate(_m.ground, _m.hero);
        if (_m.teleport && sweptOverlap(h, *_m.teleport)) {
            h.set_x(_m.teleportX);
            h.set_y(_m.teleportY);
            return Outcome::Teleported;
        }
        if (_m.killZone && sweptOverlap(h, *_m.killZone)) {
            return Outcome::Died;
        }
        return Outcome::Moved;
    }

    // KrG::overlap of two objects, without building a quad tree for the pair: whether the boxes
    // that each swept since its last place overlap.
    static bool sweptOverlap(const KrObject& a, const KrObject& b) {
        const auto hull = [](const KrObject& o, double& left, double& top, double& right, double& bottom) {
            const double lastX = o.last != nullptr ? o.last->x : o.x;
            const double lastY = o.last != nullptr ? o.last->y : o.y;
            left = std::min(o.x, lastX);
            top = std::min(o.y, lastY);
            right = left + std::abs(o.x - lastX) + o.width;
            bottom = top + std::abs(o.y - lastY) + o.height;
        };
        double al, at, ar, ab, bl, bt, br, bb;
        hull(a, al, at, ar, ab);
        hull(b, bl, bt, br, bb);
        return ar > bl && al < br && ab > bt && at < bb;
    }

    bool solid(int column, int row) const {
        return _m.ground->getTileCollisions(_m.ground->getTile(column, row)) != KrObject::NONE;
    }

    // Records a fault of the hero's current place; returns whether there was one.
    bool check(const std::string& from, const Keys& keys) {
        const auto& h = *_m.hero;
        std::string fault;
        if (h.x < 0 || h.x + h.width > _width || h.y + h.height > _height) {
            fault = "outside the map";
        } else {
            // The first and last columns, in the rows above the kill zone the hero covers.
            const int top = static_cast<int>(std::floor(h.y / _tile));
            const int bottom = static_cast<int>(std::ceil((h.y + h.height) / _tile)) - 1;
            const int last = _m.ground->widthInTiles - 1;
            for (int column : {0, last}) {
                const bool covers = column == 0 ? h.x < _tile : h.x + h.width > last * _tile;
                for (int row = std::max(top, 0); covers && row <= bottom && row * _tile < _killTop; ++row) {
                    if (!solid(column, row)) {
                        fault = "in the open cell (" + std::to_string(column) + ", " + std::to_string(row) +
                                ") of the border";
                    }
                }
            }
        }
        if (!fault.empty() && _faults.size() < MAX_FAULTS) {
            std::ostringstream out;
            out << _m.name << ": the hero gets " << fault << " at " << describe(body()) << ", from " << from
                << " with " << describe(keys);
            _faults.push_back(out.str());
        }
        return !fault.empty();
    }

    void standOn(const Body& b) {
        const auto key =
            std::make_pair(static_cast<long>(std::lround(b.y)), static_cast<long>(std::floor(b.x / GRAIN)));
        if (_seen.insert(key).second) {
            _todo.push_back(b);
        }
    }

    // The hero comes out of the teleporter with the velocity it went in with: each way in that
    // moves differently is tried from the teleport point once.
    void arrive(const Body& b) {
        const auto key = std::make_pair(std::lround(b.vx / 16), std::lround(b.vy / 16));
        if (!_arrivals.insert(key).second) {
            return;
        }
        for (const Keys& keys : programs(false)) {
            fly(Body{_m.teleportX, _m.teleportY, b.vx, b.vy, KrObject::NONE}, keys, "the teleporter");
        }
    }

    // Moves the hero from `b` with `keys` until it lands, walks on for a while, dies or is
    // teleported; every place it stands on becomes a place to start from.
    void fly(const Body& b, const Keys& keys, const std::string& from) {
        place(b);
        bool airborne = false;
        int onTheGround = 0;
        for (int i = 0; i < LONGEST_FLIGHT; ++i) {
            const Outcome outcome =
                step(keys.hold < 0 || i < keys.hold ? keys.first : keys.then, keys.jump && i == 0);
            if (check(from, keys) || outcome == Outcome::Died) {
                return;
            }
            if (outcome == Outcome::Teleported) {
                arrive(body());
                return;
            }
            if ((_m.hero->touching & KrObject::FLOOR) == 0) {
                airborne = true;
                continue;
            }
            standOn(body());
            if (airborne || ++onTheGround > STEPS_ON_THE_GROUND) {
                return;
            }
        }
        _faults.push_back(_m.name + ": the hero never lands, from " + from + " with " + describe(keys));
    }

    Mission _m;
    double _tile = 32;
    double _width = 0;
    double _height = 0;
    double _killTop = 0;
    std::set<std::pair<long, long>> _seen;
    std::deque<Body> _todo;
    std::vector<std::string> _faults;
    std::set<std::pair<long, long>> _arrivals;
};

template <class State>
class MissionMapsTest : public kittest::GamePlayTest {
protected:
    Mission mission() {
        KrG::switchState(kestrel::make<State>());
        State* s = stepUntilState<State>(2);
        Mission m;
        if (s == nullptr) {
            return m;
        }
        m.name = State::RULES.tmx;
        m.hero = s->player;
        if constexpr (requires { s->teleport; }) {
            m.teleport = s->teleport;
            m.teleportX = State::RULES.teleportX;
            m.teleportY = State::RULES.teleportY;
        }
        m.killZone = s->floor;
        m.ground = s->level->collidableTileLayers->front();
        return m;
    }
};

using Missions = ::testing::Types<MapOneState, MapTwoState, MapThreeState, MapFourState, MapFiveState>;
TYPED_TEST_SUITE(MissionMapsTest, Missions);

TYPED_TEST(MissionMapsTest, EveryPlaceTheHeroReachesLiesInsideTheMap) {
    Mission m = this->mission();
    ASSERT_TRUE(m.hero && m.ground) << "the mission did not start";
    const bool hasTeleporter = m.teleport != nullptr;
    HeroSearch search(m);
    const std::vector<std::string> faults = search.run();
    for (const std::string& fault : faults) {
        ADD_FAILURE() << fault;
    }
    EXPECT_GT(search.places(), 10u) << "the search stood somewhere";
    EXPECT_EQ(search.teleported(), hasTeleporter) << "the teleporter was reached";
}

} // namespace
