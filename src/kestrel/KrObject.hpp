#pragma once

#include "kestrel/KrBasic.hpp"
#include "kestrel/util/KrPoint.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrel {

class KrCamera;
class KrRect;

/// A list of cameras an object is drawn to; shared, so that objects can be given one list.
using KrCameraList = std::vector<std::shared_ptr<KrCamera>>;

/// A `KrBasic` that occupies a rectangle in the world and moves.
///
/// Built with `kestrel::make<T>(X, Y, Width, Height)`: the position and size go through the
/// overridable setters and then `initVars` runs, so a subclass's overrides take part in its
/// construction.
///
/// The seven point fields start out on points the object holds inside itself, so that a frame's
/// walk over many objects reads each one's points with the object instead of chasing them
/// through the pool. The game may put a pooled point of its own in a field; the object then owns
/// it and puts it back in its pool when it takes its points again or is destroyed. The object's
/// own points are never handed to a pool.
class KrObject : public KrBasic {
    KIT_CLASS(KrObject, KrBasic)

public:
    /// Slack, in pixels, that separation still resolves beyond the two movements.
    static constexpr double SEPARATE_BIAS = 4.0;
    static constexpr std::int32_t LEFT = 0x0001;
    static constexpr std::int32_t RIGHT = 0x0010;
    static constexpr std::int32_t UP = 0x0100;
    static constexpr std::int32_t DOWN = 0x1000;
    static constexpr std::int32_t NONE = 0;
    static constexpr std::int32_t CEILING = UP;
    static constexpr std::int32_t FLOOR = DOWN;
    static constexpr std::int32_t WALL = LEFT | RIGHT;
    static constexpr std::int32_t ANY = LEFT | RIGHT | UP | DOWN;
    /// Work rectangles of the separation routines, taken from the pool by `staticInit`.
    static KrRect* _firstSeparateKrRect;
    static KrRect* _secondSeparateKrRect;

    /// Takes the two separation rectangles from the rectangle pool (run after the pools exist).
    static void staticInit();
    /// Makes position, size, motion and collision fields settable by name (tweens, `setAll`).
    static void registerReflection(kit::Class& type);

    /// Pushes two overlapping objects apart along x, then always along y; true when either
    /// axis moved an object. The process callback of `KrG::collide`.
    static bool separate(const std::shared_ptr<KrObject>& Object1, const std::shared_ptr<KrObject>& Object2);
    /// Resolves an overlap along x that this step's movements explain (up to both movements plus
    /// `SEPARATE_BIAS`), records the touching sides and exchanges the velocities by mass and
    /// elasticity. A pair with a tile map is handed to the map, cell by cell. A mass of 0 or
    /// less counts as equal to the other's, so the velocities stay finite.
    static bool separateX(const std::shared_ptr<KrObject>& Object1, const std::shared_ptr<KrObject>& Object2);
    /// As `separateX` along y; an object landing on a moving one is also carried along x.
    static bool separateY(const std::shared_ptr<KrObject>& Object1, const std::shared_ptr<KrObject>& Object2);

    KrObject() = default;
    ~KrObject() override = default;
    // The fields point into the object itself; a copy would point into the original.
    KrObject(const KrObject&) = delete;
    KrObject& operator=(const KrObject&) = delete;
    void construct(double X = 0, double Y = 0, double Width = 0, double Height = 0);

    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    // Next to the box: every overlap test reads these with it, so they share its cache lines.
    std::int32_t allowCollisions = ANY;
    /// The position at the start of the latest update; separation tells the side of a hit by it.
    KrPoint* last = nullptr;
    /// Sprite drawing snaps to whole pixels while this is set.
    bool pixelPerfectRender = true;
    /// Degrees.
    double angle = 0;
    bool moves = true;
    bool immovable = false;
    /// (1, 1) moves with the world, (0, 0) stays fixed on the screen.
    KrPoint* scrollFactor = nullptr;
    KrPoint* velocity = nullptr;
    KrPoint* acceleration = nullptr;
    /// Slows an axis toward 0 while that axis has no acceleration.
    KrPoint* drag = nullptr;
    /// 0 on an axis means no limit.
    KrPoint* maxVelocity = nullptr;
    double mass = 1;
    double elasticity = 0;
    double angularVelocity = 0;
    double angularAcceleration = 0;
    double angularDrag = 0;
    double maxAngular = 10000;
    double health = 1;
    /// Direction bits touched during the current update, set by separation.
    std::int32_t touching = NONE;
    std::int32_t wasTouching = NONE;
    /// Carried along x while standing on a moving immovable object.
    bool collisonXDrag = true;
    /// Scratch point of the screen tests, so they take no point per call.
    KrPoint* _point = nullptr;
    /// The object's own cameras; none means the default cameras.
    std::shared_ptr<KrCameraList> _cameras;

    void destroy() override;
    void update() override;
    /// Whether `destroy` has run: the object has given its points back, and timers, tweens and
    /// paths that still hold it must leave it alone.
    bool isDestroyed() const { return velocity == nullptr; }

    virtual void initVars();
    virtual void initMotionVars();
    /// One half-step integration of rotation, then x, then y over `KrG::elapsed`.
    virtual void updateMotion();
    /// Whether this object overlaps the object, or any member of the group, given (strict test:
    /// sharing an edge is not overlapping).
    virtual bool overlaps(const std::shared_ptr<KrBasic>& ObjectOrGroup, bool InScreenSpace = false,
                          const std::shared_ptr<KrCamera>& Camera = nullptr);
    virtual bool overlapsCallback(const std::shared_ptr<KrBasic>& ObjectOrGroup, double X, double Y,
                                  bool InScreenSpace, const std::shared_ptr<KrCamera>& Camera);
    /// As `overlaps`, with this object standing at (X, Y).
    virtual bool overlapsAt(double X, double Y, const std::shared_ptr<KrBasic>& ObjectOrGroup,
                            bool InScreenSpace = false, const std::shared_ptr<KrCamera>& Camera = nullptr);
    virtual bool overlapsAtCallback(const std::shared_ptr<KrBasic>& ObjectOrGroup, double X, double Y,
                                    bool InScreenSpace, const std::shared_ptr<KrCamera>& Camera);
    /// Strictly inside; puts a weak point back.
    virtual bool overlapsPoint(KrPoint* Point, bool InScreenSpace = false,
                               const std::shared_ptr<KrCamera>& Camera = nullptr);
    virtual bool inWorldBounds();
    /// Writes the position on the camera's screen into Point (a new pool point when null).
    virtual KrPoint* getScreenXY(KrPoint* Point = nullptr, const std::shared_ptr<KrCamera>& Camera = nullptr);
    virtual KrPoint* getMidpoint(KrPoint* Point = nullptr);
    /// Revives the object at (X, Y), at rest and touching nothing.
    virtual void reset(double X, double Y);
    /// From a sprite's draw, Camera is the camera list's own entry (see `KrSprite::isOnScreen`).
    virtual bool isOnScreen(const std::shared_ptr<KrCamera>& Camera = nullptr);
    virtual bool isTouching(std::int32_t Direction);
    /// Touching that side now and not at the end of the previous update.
    virtual bool justTouched(std::int32_t Direction);
    /// Killed when health drops to 0 or below.
    virtual void hurt(double Damage);
    virtual void setPosition(double X = 0, double Y = 0);
    virtual void setSize(double Width, double Height);
    virtual double set_x(double Value);
    virtual double set_y(double Value);
    virtual double set_width(double Value);
    virtual double set_height(double Value);
    virtual double get_width() const;
    virtual double get_height() const;
    virtual bool get_solid() const;
    virtual bool set_solid(bool Solid);
    virtual double set_angle(double Value);
    virtual bool set_moves(bool Value);
    virtual bool set_immovable(bool Value);
    /// The first camera of the object's list, or the first default camera.
    virtual std::shared_ptr<KrCamera> get_camera() const;
    virtual std::shared_ptr<KrCamera> set_camera(const std::shared_ptr<KrCamera>& Value);
    /// The object's own list, or the default cameras.
    virtual std::shared_ptr<KrCameraList> get_cameras() const;
    virtual std::shared_ptr<KrCameraList> set_cameras(const std::shared_ptr<KrCameraList>& Value);
    virtual bool set_pixelPerfectRender(bool Value);

    /// "(x: 1 | y: 2 | w: 8 | h: 8 | visible: true | velocity: (x: 0 | y: 0))".
    std::string toString() const override;

protected:
    /// Points `field` at `own`, set to (X, Y), first giving a point the game put there back to
    /// its pool.
    static void renewPoint(KrPoint*& field, KrPoint& own, double X, double Y);
    /// Empties `field`, giving a point the game put there back to its pool; `own` stays.
    static void releasePoint(KrPoint*& field, KrPoint& own);

    // The points the fields start on, in the order a frame reads them.
    KrPoint _ownLast;
    KrPoint _ownVelocity;
    KrPoint _ownAcceleration;
    KrPoint _ownDrag;
    KrPoint _ownMaxVelocity;
    KrPoint _ownScrollFactor;
    KrPoint _ownPoint;
};

} // namespace kestrel
