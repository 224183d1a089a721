#pragma once

#include "kestrel/util/KrRect.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kestrel {

class KrBasic;
class KrObject;

/// The broad phase of `KrG::overlap` and `KrG::collide`: a quad tree over `KrG::worldBounds`,
/// built afresh for every query, that reports each pair of objects whose swept boxes overlap in
/// a node holding both.
///
/// Every node keeps two lists of objects, A for the first object or group of the query and B
/// for the second. An object is placed in the smallest nodes it fits (down to the size limit of
/// the query), in every quadrant it overlaps, and a node's objects are also held by all of its
/// children; so one pair is reported once per node that holds both. A list holds its objects in
/// the order they were added.
///
/// `load` fixes the query: its objects (those that exist and collide while it runs) and the nodes
/// each is placed in, by its box at that moment. Objects are added by `load` only: `add` at any
/// other time raises a kit::Error. `execute` reads each object's flags and swept box as they are
/// when it tests the object, so that an object killed or no longer colliding after `load`, or
/// after a callback, takes part in no further pair, and one that moved is tested with its new
/// box, against the objects it shares a node with since `load`.
///
/// Each object of the query has an entry (its swept box and whether it collides), in the order
/// of adding. The lists are runs of copies of those entries in one array of the query, laid out
/// when loading ends in the order the walk reads them, so that the walk reads its lists in
/// order, and a list shared by a node and its children is stored once. Before a node's pairs are
/// tested the boxes of its list are copied side by side, so that the tests run over consecutive
/// memory and touch no object. An entry is read from its object when `load` adds it, again when
/// `execute`'s walk first needs it, and again after every callback, since a callback may move an
/// object or stop it colliding: each copy remembers the generation it was read in, and `execute`
/// and every callback start a new one.
///
/// Trees come from a pool of their own, and the arrays of the query keep their room, so that
/// once the pool holds enough trees a query allocates nothing. The state of the running query
/// lives in statics: only one query can run at a time, and `load` refuses to start a second one
/// while the first has not been destroyed (a callback that starts a query is an error, never a
/// corrupted list).
///
/// One query: `recycle` a root over the world, `load`, `execute`, `destroy`.
class KrQuadTree : public KrRect {
    KIT_CLASS(KrQuadTree, KrRect)

public:
    /// Called with the member of the first object or group first.
    using NotifyCallback =
        std::function<void(const std::shared_ptr<KrObject>&, const std::shared_ptr<KrObject>&)>;
    /// Decides whether an overlapping pair counts (and may act on it, as separation does).
    using ProcessCallback =
        std::function<bool(const std::shared_ptr<KrObject>&, const std::shared_ptr<KrObject>&)>;

    static constexpr std::int32_t A_LIST = 0;
    static constexpr std::int32_t B_LIST = 1;

    /// One object of the query, as the pair tests need it.
    struct Entry {
        KrObject* object = nullptr;
        /// The swept box: from the smaller of the position and the last position, over the
        /// distance moved plus the size.
        double left = 0;
        double top = 0;
        double right = 0;
        double bottom = 0;
        /// The `_generation` the entry was read in; `load` reads it in generation 0.
        std::uint64_t readAt = 0;
        /// The entry's place in the order of adding.
        std::int32_t number = 0;
        /// The object exists and its `allowCollisions` is above 0.
        bool collides = false;
    };

    /// A node's list: the entries it holds, in the order they were added. It views the arrays
    /// of the running query, so it is valid until that query ends.
    class EntryList {
    public:
        std::size_t size() const { return _size; }
        bool empty() const { return _size == 0; }
        Entry& operator[](std::size_t i) const { return _entries[i]; }

    private:
        friend class KrQuadTree;
        Entry* _entries = nullptr;
        std::size_t _size = 0;
    };

    /// The subdivision parameter of the running query, copied from `KrG::worldDivisions`.
    static std::int32_t divisions;
    /// Nodes no larger than this in both dimensions are leaves; set by the root's `reset`, and at
    /// least 1. A world with a side that is infinite or NaN has no size to divide: the limit is
    /// then infinite, and the root is a leaf that holds every object of the query.
    static double _min;
    /// The object being placed, or tested against a list.
    static KrObject* _object;
    /// The list objects are being added to.
    static std::int32_t _list;
    static bool _useBothLists;
    static ProcessCallback _processingCallback;
    static NotifyCallback _notifyCallback;
    /// Counts the points of the running query after which its objects may have changed: the
    /// start of `execute` and every callback. An entry read in an earlier generation is stale.
    static std::uint64_t _generation;
    /// The swept box of `_object`.
    static double _objectHullX;
    static double _objectHullY;
    static double _objectHullWidth;
    static double _objectHullHeight;
    /// The swept box of the object `_object` is tested against.
    static double _checkObjectHullX;
    static double _checkObjectHullY;
    static double _checkObjectHullWidth;
    static double _checkObjectHullHeight;
    /// The number of trees waiting in the pool, and its top.
    static std::int32_t _NUM_CACHED_QUAD_TREES;
    static KrQuadTree* _cachedTreesHead;

    /// A tree from the pool, or a new one, reset to the rectangle (with the parent's lists when
    /// a parent is given).
    static KrQuadTree* recycle(double X, double Y, double Width, double Height, KrQuadTree* Parent = nullptr);
    /// Empties the tree pool. The trees stay allocated, so a tree still held stays valid.
    static void clearCache();
    /// True from `load` until the loaded tree is destroyed.
    static bool isQueryRunning();
    /// Empties the pool and forgets the last query (a statics reset).
    static void staticInit();

    KrQuadTree() = default;
    ~KrQuadTree() override = default;

    /// True from `reset` until `destroy`.
    bool exists = false;
    bool _canSubdivide = false;
    EntryList _listA;
    EntryList _listB;
    KrQuadTree* _northWestTree = nullptr;
    KrQuadTree* _northEastTree = nullptr;
    KrQuadTree* _southEastTree = nullptr;
    KrQuadTree* _southWestTree = nullptr;
    double _leftEdge = 0;
    double _rightEdge = 0;
    double _topEdge = 0;
    double _bottomEdge = 0;
    double _halfWidth = 0;
    double _halfHeight = 0;
    double _midpointX = 0;
    double _midpointY = 0;
    /// The following tree in the pool.
    KrQuadTree* next = nullptr;

    /// Prepares the node over the rectangle. The root (no parent) also sets the size limit of
    /// the query from `divisions`, of which less than 1 counts as 1, to at least one pixel.
    virtual void reset(double X, double Y, double Width, double Height, KrQuadTree* Parent = nullptr);
    /// Starts a query: the first object or group into list A, the second (when given) into list
    /// B, and the callbacks; the query's objects and their nodes are fixed when it returns.
    /// Throws a kit::Error while another query runs, before changing anything, and when a group
    /// member is neither an object nor a group.
    virtual void load(const std::shared_ptr<KrBasic>& ObjectOrGroup1,
                      const std::shared_ptr<KrBasic>& ObjectOrGroup2 = nullptr,
                      NotifyCallback NotifyCallback_ = {}, ProcessCallback ProcessCallback_ = {});
    /// Adds one object, or every existing member of a group (recursing into member groups), for
    /// `load`. Called at any other time it throws a kit::Error and changes nothing.
    virtual void add(const std::shared_ptr<KrBasic>& ObjectOrGroup, std::int32_t List);
    /// Tests the pairs of this node and all its descendants, with every object as it is then;
    /// true when any pair was processed. Throws a kit::Error from inside a callback of a tree
    /// being executed.
    virtual bool execute();
    /// Empties the lists and returns the children and the node itself to the pool; destroying
    /// the loaded root ends the query, which throws a kit::Error from inside its callback. Every
    /// other node of the loaded query goes back with its root only: destroying one throws a
    /// kit::Error and changes nothing.
    void destroy() override;

private:
    /// The part of a node that placing reads, in one cache line. A child number is -1 while the
    /// child does not exist; a leaf has `LEAF` for its first.
    struct Node {
        double left;
        double right;
        double top;
        double bottom;
        double midpointX;
        double midpointY;
        /// By quadrant: west and east, then the same below.
        std::int32_t children[4];
    };
    /// How a node's lists are laid out when loading ends.
    struct NodeLists {
        std::int32_t parent;
        /// Per list: the entries placed in the node itself and where their run starts in the
        /// query's index array, how many of them are written, and the node's whole list.
        std::int32_t placed[2];
        std::int32_t placedAt[2];
        std::int32_t filled[2];
        std::int32_t held[2];
        std::int32_t heldAt[2];
    };
    /// One placing of an entry in a node, in the order of placing.
    struct Placement {
        std::int32_t node;
        std::int32_t entry;
    };
    /// The boxes of the list being tested, side by side, with their entries; a box
    /// that does not collide is NaN so that it overlaps nothing.
    struct Boxes {
        std::vector<double> left;
        std::vector<double> top;
        std::vector<double> right;
        std::vector<double> bottom;
        std::vector<const Entry*> entries;
    };
    /// Along one axis of the loaded tree, which leaves a box goes down to. A box that crosses
    /// no midline goes into the half that holds it, one that does into every half it overlaps;
    /// so along one axis it reaches a leaf when it overlaps every half on the way there, as the
    /// nodes' own edges give them. A box too small to cover a node reaches, in the plane, every
    /// leaf it reaches along both axes.
    struct LeafBounds {
        /// The leaves a box from `low` to `high` reaches; empty when the division's guess needs
        /// the node by node descent to decide (a box near or past the edge of the tree, the
        /// wrong way round, or longer than half a leaf).
        struct Range {
            std::int32_t first = 0;
            std::int32_t last = -1;
        };

        double origin = 0;
        /// Leaves per unit of length.
        double scale = 0;
        /// The length a box must stay below.
        double shortest = 0;
        /// By leaf: the box reaches it when its high edge is above `above` and its low edge
        /// below `below`.
        std::vector<double> above;
        std::vector<double> below;

        /// The bounds of the 2^depth leaves of a side that starts at `start`.
        void build(double start, double length, std::int32_t depth);
        Range leavesOf(double low, double high) const;
        bool reaches(std::int32_t leaf, double low, double high) const {
            return high > above[static_cast<std::size_t>(leaf)] &&
                   low < below[static_cast<std::size_t>(leaf)];
        }

    private:
        // The nodes of the level being made, as `reset` would make them.
        std::vector<double> _low;
        std::vector<double> _half;
        std::vector<double> _high;
    };
    /// A node of the walk: its two lists.
    struct WalkNode {
        EntryList a;
        EntryList b;
    };
    static constexpr std::int32_t LEAF = -2;

    // Strong references to every object of the running query by entry number, so that a callback
    // that removes or destroys an object cannot free it under the lists, which hold plain
    // pointers. The callbacks are handed these.
    static std::vector<std::shared_ptr<KrObject>> _holders;
    static KrQuadTree* _queryRoot;
    /// True while `load` runs, the only time objects can be added.
    static bool _loading;
    /// True while `execute` runs.
    static bool _executing;
    static std::vector<std::shared_ptr<KrQuadTree>> _storage;
    /// The running query: its entries in the order of adding (list A's, then list B's), its
    /// nodes by the order they were made, the placings, and the lists' copies of the entries.
    static std::vector<Entry> _entries;
    /// The number of list A's entries, which come first.
    static std::size_t _firstB;
    static std::vector<Node> _nodes;
    static std::vector<KrQuadTree*> _nodeTrees;
    static std::vector<NodeLists> _nodeLists;
    static std::vector<Placement> _placements;
    static std::vector<Entry> _slots;
    static Boxes _boxes;
    /// The depth of the loaded tree's leaves, or -1 when they are too many to look up directly.
    static std::int32_t _leafDepth;
    static LeafBounds _columns;
    static LeafBounds _rows;
    /// The leaves' node numbers, row by row; -1 until a leaf is made.
    static std::vector<std::int32_t> _leafNodes;
    /// Every node of the loaded tree in the order of the walk, and those with pairs to test.
    static std::vector<std::int32_t> _order;
    static std::vector<WalkNode> _walk;
    static std::vector<std::int32_t> _stack;

    /// True from the node's joining the loaded query until it goes back to the pool.
    bool _ofQuery = false;

    /// Empties the lists, forgets the children and puts the tree on the pool.
    void returnToPool();
    /// Empties the running query's arrays, keeping their room.
    static void clearQueryArrays();
    void addMember(KrBasic& basic, std::shared_ptr<KrBasic>&& holder);
    /// Sets up the direct look-up of the leaves of the loaded tree.
    void prepareLeaves();
    /// Places entry `entry`, whose current box is given, in the leaves it goes down to when the
    /// look-up finds them; false otherwise.
    static bool placeInLeaf(std::int32_t entry, double left, double top, double right, double bottom);
    /// Records that entry `entry` is placed in node `node`.
    static void addPlacement(std::int32_t node, std::int32_t entry);
    /// Places entry `entry`, whose current box is given, from node `at` down.
    static void place(std::int32_t at, std::int32_t entry, double left, double top, double right,
                      double bottom);
    /// The node's child in the quadrant, made when missing.
    static std::int32_t child(std::int32_t at, std::int32_t quadrant);
    static std::int32_t addNode(KrQuadTree* tree, std::int32_t parent);
    /// Lays out every node's lists from the placings.
    static void layOutLists();
    /// A node's whole list, once laid out.
    static EntryList heldList(const NodeLists& lists, std::int32_t list);
    /// True when a node's lists make at least one pair to test.
    static bool hasPairs(const EntryList& listA, const EntryList& listB);
    /// Asks for the memory of the first objects of the list, or of their last points.
    static void prefetchObjects(const EntryList& list, bool points);
    /// `execute` of a tree that is not the loaded root: this node, then its children.
    bool executeNode();
    /// `execute` of the loaded root, trusting the entries read by `load`: for `KrG::overlap`,
    /// which runs nothing between the two, so that a query without a pair reads no object twice.
    bool executeAsLoaded();
    friend class KrG;
    /// Both executes: refuses a walk from inside a callback, then tests the pairs, reading every
    /// entry again first when `readAgain` is set.
    bool executeReading(bool readAgain);
    /// The loaded root's walk over its lists, in the order laid out when loading ended.
    bool walk();
    /// Tests the pairs of one node's lists.
    static bool testPairs(const EntryList& listA, const EntryList& listB);
    /// Copies the boxes of `_boxes` from `from` to `to` out of the list's entries, reading stale
    /// entries again.
    static void copyBoxes(const EntryList& list, std::size_t from, std::size_t to);
    /// Reads the entry again from its object.
    static void refresh(Entry& entry);
};

} // namespace kestrel
