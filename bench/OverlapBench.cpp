// KrG.overlap of N moving 16 x 16 objects, in one group (every pair within it) and in two groups
// (every pair across them), placed uniformly or in clusters, against the same boxes through
// Box2D 2.4's b2DynamicTree in the same run: its proxies are moved each frame and every box is
// queried. One iteration is one frame: the objects move, then the broad phase finds the pairs.
// The iteration time is ours, on the thread's CPU clock; "box2d_ms" is the peer's frame and "ratio" is box2d
// / ours.
//
// World: 64 x 64 pixels of area per object (so 10,000 objects live in 6400 x 6400), divided
// until the quad tree's leaves are no larger than 200 pixels (worldDivisions = world / 200). Box2D works in
// its own units: 16 pixels to the metre, so a box is 1 m and its fattening margin 1.6 pixels.
//
// The set-up checks the pair sets: both broad phases against brute force (an exact sweep over
// sorted boxes beyond 20,000 objects, itself checked against brute force below that), exactly
// while the objects stand still, and while they move, ours between the pairs overlapping now
// and the pairs whose swept boxes overlap, as it places by the current boxes and tests the swept.
//
// Run pinned to one core: taskset -c 5 ./OverlapBench
#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/group/KrGroup.hpp"
#include "kestrel/system/KrQuadTree.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrRect.hpp"

#include <benchmark/benchmark.h>
#include <box2d/b2_dynamic_tree.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <time.h>

namespace {

using kestrel::KrG;
using kestrel::KrGroup;
using kestrel::KrObject;

constexpr double SIZE = 16;
constexpr double AREA_PER_OBJECT = 64 * 64;
constexpr double STEP = 1.0 / 60;
constexpr double LEAF = 200;
constexpr float METRES_PER_PIXEL = 1.0f / 16;

struct Box {
    double x, y, lastX, lastY, vx, vy;
};

using PairList = std::vector<std::pair<std::int32_t, std::int32_t>>;

struct Scene {
    double world = 0;
    std::vector<Box> boxes;
    // Index i < split is group A; with one group, split is the count.
    std::size_t split = 0;
    std::vector<std::shared_ptr<KrObject>> objects;
    std::shared_ptr<KrGroup> groupA;
    std::shared_ptr<KrGroup> groupB;
    b2DynamicTree tree;
    std::vector<std::int32_t> proxies;
};

double sweptLeft(const Box& b) {
    return std::min(b.x, b.lastX);
}
double sweptTop(const Box& b) {
    return std::min(b.y, b.lastY);
}
double sweptRight(const Box& b) {
    return sweptLeft(b) + (std::abs(b.x - b.lastX) + SIZE);
}
double sweptBottom(const Box& b) {
    return sweptTop(b) + (std::abs(b.y - b.lastY) + SIZE);
}

bool sweptOverlap(const Box& a, const Box& b) {
    return sweptRight(a) > sweptLeft(b) && sweptLeft(a) < sweptRight(b) && sweptBottom(a) > sweptTop(b) &&
           sweptTop(a) < sweptBottom(b);
}

bool overlapNow(const Box& a, const Box& b) {
    return a.x + SIZE > b.x && a.x < b.x + SIZE && a.y + SIZE > b.y && a.y < b.y + SIZE;
}

bool counted(const Scene& scene, std::size_t i, std::size_t j) {
    const bool two = scene.split < scene.boxes.size();
    return two ? (i < scene.split) != (j < scene.split) : i != j;
}

PairList normalised(PairList pairs) {
    for (auto& p : pairs) {
        if (p.first > p.second) {
            std::swap(p.first, p.second);
        }
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
}

// Every pair, the plain way.
template <class Test>
PairList bruteForce(const Scene& scene, Test test) {
    PairList pairs;
    const std::size_t n = scene.boxes.size();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            if (counted(scene, i, j) && test(scene.boxes[i], scene.boxes[j])) {
                pairs.emplace_back(std::int32_t(i), std::int32_t(j));
            }
        }
    }
    return pairs;
}

// The same pairs by a sweep along x over the swept boxes: exact, and fast enough for 100,000.
template <class Test>
PairList sweep(const Scene& scene, Test test) {
    std::vector<std::int32_t> order(scene.boxes.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = std::int32_t(i);
    }
    std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        return sweptLeft(scene.boxes[a]) < sweptLeft(scene.boxes[b]);
    });
    PairList pairs;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const Box& a = scene.boxes[order[k]];
        for (std::size_t m = k + 1; m < order.size() && sweptLeft(scene.boxes[order[m]]) < sweptRight(a);
             ++m) {
            const std::size_t i = std::size_t(order[k]);
            const std::size_t j = std::size_t(order[m]);
            if (counted(scene, i, j) && test(a, scene.boxes[j])) {
                pairs.emplace_back(std::int32_t(std::min(i, j)), std::int32_t(std::max(i, j)));
            }
        }
    }
    return normalised(pairs);
}

template <class Test>
PairList reference(const Scene& scene, Test test) {
    if (scene.boxes.size() <= 20000) {
        PairList exact = bruteForce(scene, test);
        if (sweep(scene, test) != exact) {
            std::fprintf(stderr, "OverlapBench: the sweep reference differs from brute force\n");
            std::abort();
        }
        return exact;
    }
    return sweep(scene, test);
}

Scene* build(std::int32_t n, bool twoGroups, bool clustered) {
    auto* scene = new Scene;
    scene->world = std::ceil(std::sqrt(n * AREA_PER_OBJECT));
    std::mt19937 random(1234 + std::uint32_t(n) * 4 + (twoGroups ? 2 : 0) + (clustered ? 1 : 0));
    std::uniform_real_distribution<double> uniform(0, scene->world - SIZE);
    std::uniform_real_distribution<double> speed(-60, 60);
    const int clusters = 16;
    std::vector<std::pair<double, double>> centres;
    for (int c = 0; c < clusters; ++c) {
        centres.emplace_back(uniform(random), uniform(random));
    }
    std::normal_distribution<double> spread(0, scene->world / 24);
    for (std::int32_t i = 0; i < n; ++i) {
        Box b{};
        if (clustered) {
            const auto& centre = centres[std::size_t(i) % centres.size()];
            b.x = std::clamp(centre.first + spread(random), 0.0, scene->world - SIZE);
            b.y = std::clamp(centre.second + spread(random), 0.0, scene->world - SIZE);
        } else {
            b.x = uniform(random);
            b.y = uniform(random);
        }
        b.lastX = b.x;
        b.lastY = b.y;
        b.vx = speed(random);
        b.vy = speed(random);
        scene->boxes.push_back(b);
    }
    scene->split = twoGroups ? std::size_t(n) / 2 : std::size_t(n);
    scene->groupA = kestrel::make<KrGroup>();
    scene->groupB = kestrel::make<KrGroup>();
    for (std::size_t i = 0; i < scene->boxes.size(); ++i) {
        const Box& b = scene->boxes[i];
        auto object = kestrel::make<KrObject>(b.x, b.y, SIZE, SIZE);
        (i < scene->split ? scene->groupA : scene->groupB)->add(object);
        scene->objects.push_back(object);
    }
    return scene;
}

void setWorld(const Scene& scene) {
    KrG::worldBounds->set(0, 0, scene.world, scene.world);
    // Leaves of at most LEAF pixels: the root divides while a side exceeds world / divisions.
    KrG::worldDivisions = std::max(1, std::int32_t(std::ceil(scene.world / LEAF)));
}

void moveObjects(Scene& scene) {
    const double far = scene.world - SIZE;
    for (std::size_t i = 0; i < scene.boxes.size(); ++i) {
        Box& b = scene.boxes[i];
        b.lastX = b.x;
        b.lastY = b.y;
        b.x += b.vx * STEP;
        b.y += b.vy * STEP;
        if (b.x < 0 || b.x > far) {
            b.vx = -b.vx;
            b.x = std::clamp(b.x, 0.0, far);
        }
        if (b.y < 0 || b.y > far) {
            b.vy = -b.vy;
            b.y = std::clamp(b.y, 0.0, far);
        }
        KrObject& o = *scene.objects[i];
        o.last->set(b.lastX, b.lastY);
        o.set_x(b.x);
        o.set_y(b.y);
    }
}

// ----- ours ----------------------------------------------------------------------------------

std::int64_t overlapCount(Scene& scene) {
    std::int64_t pairs = 0;
    const bool two = scene.split < scene.boxes.size();
    KrG::overlap(scene.groupA, two ? std::static_pointer_cast<kestrel::KrBasic>(scene.groupB) : nullptr,
                 [&pairs](const std::shared_ptr<KrObject>&, const std::shared_ptr<KrObject>&) { ++pairs; });
    return pairs;
}

PairList overlapPairs(Scene& scene) {
    std::vector<std::pair<const KrObject*, const KrObject*>> raw;
    const bool two = scene.split < scene.boxes.size();
    KrG::overlap(scene.groupA, two ? std::static_pointer_cast<kestrel::KrBasic>(scene.groupB) : nullptr,
                 [&raw](const std::shared_ptr<KrObject>& a, const std::shared_ptr<KrObject>& b) {
                     raw.emplace_back(a.get(), b.get());
                 });
    std::vector<std::pair<const KrObject*, std::int32_t>> lookup;
    for (std::size_t i = 0; i < scene.objects.size(); ++i) {
        lookup.emplace_back(scene.objects[i].get(), std::int32_t(i));
    }
    std::sort(lookup.begin(), lookup.end());
    auto find = [&](const KrObject* o) {
        return std::lower_bound(lookup.begin(), lookup.end(), std::make_pair(o, std::int32_t(-1)))->second;
    };
    PairList pairs;
    for (const auto& [a, b] : raw) {
        pairs.emplace_back(find(a), find(b));
    }
    return normalised(pairs);
}

// ----- Box2D ---------------------------------------------------------------------------------

b2AABB sweptAABB(const Box& b) {
    b2AABB aabb;
    aabb.lowerBound.Set(float(sweptLeft(b)) * METRES_PER_PIXEL, float(sweptTop(b)) * METRES_PER_PIXEL);
    aabb.upperBound.Set(float(sweptRight(b)) * METRES_PER_PIXEL, float(sweptBottom(b)) * METRES_PER_PIXEL);
    return aabb;
}

// Proxies of group B, or of everything with one group: the queried boxes need no proxy.
std::size_t firstProxy(const Scene& scene) {
    return scene.split < scene.boxes.size() ? scene.split : 0;
}

void createProxies(Scene& scene) {
    scene.proxies.assign(scene.boxes.size(), -1);
    for (std::size_t i = firstProxy(scene); i < scene.boxes.size(); ++i) {
        scene.proxies[i] = scene.tree.CreateProxy(sweptAABB(scene.boxes[i]), reinterpret_cast<void*>(i));
    }
}

struct PairCollector {
    const Scene* scene;
    std::size_t index;
    PairList* pairs;
    std::int64_t count;

    bool QueryCallback(std::int32_t proxyId) {
        const std::size_t other = reinterpret_cast<std::size_t>(scene->tree.GetUserData(proxyId));
        const bool two = scene->split < scene->boxes.size();
        // With one group each pair is met from both sides: keep it once.
        if ((two || other > index) && sweptOverlap(scene->boxes[index], scene->boxes[other])) {
            ++count;
            if (pairs != nullptr) {
                pairs->emplace_back(std::int32_t(index), std::int32_t(other));
            }
        }
        return true;
    }
};

std::int64_t box2dFrame(Scene& scene, PairList* pairs) {
    for (std::size_t i = firstProxy(scene); i < scene.boxes.size(); ++i) {
        const Box& b = scene.boxes[i];
        const b2Vec2 displacement(float(b.x - b.lastX) * METRES_PER_PIXEL,
                                  float(b.y - b.lastY) * METRES_PER_PIXEL);
        scene.tree.MoveProxy(scene.proxies[i], sweptAABB(b), displacement);
    }
    PairCollector callback{&scene, 0, pairs, 0};
    for (std::size_t i = 0; i < scene.split; ++i) {
        callback.index = i;
        b2AABB aabb = sweptAABB(scene.boxes[i]);
        // Float boxes may fall short of the exact ones by a rounding step: widen the question,
        // the exact test in the callback decides.
        const b2Vec2 slack(1e-3f, 1e-3f);
        aabb.lowerBound -= slack;
        aabb.upperBound += slack;
        scene.tree.Query(&callback, aabb);
    }
    return callback.count;
}

void fail(const char* what, const Scene& scene) {
    std::fprintf(stderr, "OverlapBench: %s (%zu objects)\n", what, scene.boxes.size());
    std::abort();
}

void check(Scene& scene) {
    // Standing still: both are exactly the brute-force pairs.
    const PairList still = reference(scene, overlapNow);
    if (overlapPairs(scene) != still) {
        fail("the quad tree's pairs differ from brute force", scene);
    }
    PairList b2Pairs;
    box2dFrame(scene, &b2Pairs);
    if (normalised(b2Pairs) != still) {
        fail("b2DynamicTree's pairs differ from brute force", scene);
    }
    // Moving: Box2D's exactly the swept pairs; ours between the pairs overlapping now and those.
    moveObjects(scene);
    const PairList swept = reference(scene, sweptOverlap);
    const PairList now = reference(scene, overlapNow);
    const PairList ours = overlapPairs(scene);
    if (!std::includes(ours.begin(), ours.end(), now.begin(), now.end()) ||
        !std::includes(swept.begin(), swept.end(), ours.begin(), ours.end())) {
        fail("the quad tree's moving pairs are not between the current and the swept pairs", scene);
    }
    b2Pairs.clear();
    box2dFrame(scene, &b2Pairs);
    if (normalised(b2Pairs) != swept) {
        fail("b2DynamicTree's moving pairs differ from brute force", scene);
    }
}

// The machine is shared: time on the thread's own clock, so that waiting for a core is not counted.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void BM_Overlap(benchmark::State& state) {
    kestrel::KrStatics::init();
    const auto n = std::int32_t(state.range(0));
    const bool twoGroups = state.range(1) == 2;
    const bool clustered = state.range(2) == 1;
    std::unique_ptr<Scene> scene(build(n, twoGroups, clustered));
    setWorld(*scene);
    createProxies(*scene);
    check(*scene);

    double ours = 0;
    double theirs = 0;
    std::int64_t ourPairs = 0;
    std::int64_t theirPairs = 0;
    for (auto _ : state) {
        moveObjects(*scene);
        const double start = threadSeconds();
        ourPairs = overlapCount(*scene);
        const double middle = threadSeconds();
        theirPairs = box2dFrame(*scene, nullptr);
        const double end = threadSeconds();
        const double oursSeconds = middle - start;
        ours += oursSeconds;
        theirs += end - middle;
        state.SetIterationTime(oursSeconds);
        benchmark::DoNotOptimize(ourPairs);
        benchmark::DoNotOptimize(theirPairs);
    }
    const double frames = double(state.iterations());
    state.counters["box2d_ms"] = theirs / frames * 1e3;
    state.counters["ratio"] = ours > 0 ? theirs / ours : 0;
    state.counters["pairs"] = double(ourPairs);
    state.counters["box2d_pairs"] = double(theirPairs);
    state.SetLabel(std::string(twoGroups ? "two groups" : "one group") +
                   (clustered ? ", clustered" : ", uniform"));
}

// A frame that finds no pair: objects on a grid, each alone in its cell. `KrG::overlap` walks the
// entries as `load` read them; a caller driving the tree itself gets an `execute` that reads
// every object again, since anything may have changed in between. Both run in every iteration;
// `direct_ms` is the second, and `ratio` is direct / overlap.
void BM_OverlapNoPair(benchmark::State& state) {
    kestrel::KrStatics::init();
    const auto n = std::int32_t(state.range(0));
    const auto side = std::int32_t(std::ceil(std::sqrt(double(n))));
    auto group = kestrel::make<KrGroup>();
    for (std::int32_t i = 0; i < n; ++i) {
        group->add(kestrel::make<KrObject>((i % side) * 64.0, (i / side) * 64.0, SIZE, SIZE));
    }
    const double world = side * 64.0;
    KrG::worldBounds->set(0, 0, world, world);
    KrG::worldDivisions = std::max(1, std::int32_t(std::ceil(world / LEAF)));

    double overlap = 0;
    double direct = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        const bool overlapFound = KrG::overlap(group);
        const double middle = threadSeconds();
        kestrel::KrQuadTree::divisions = KrG::worldDivisions;
        auto* tree = kestrel::KrQuadTree::recycle(0, 0, world, world);
        tree->load(group);
        const bool directFound = tree->execute();
        tree->destroy();
        const double end = threadSeconds();
        if (overlapFound || directFound) {
            state.SkipWithError("a pair was found where none can be");
            break;
        }
        overlap += middle - start;
        direct += end - middle;
        state.SetIterationTime(middle - start);
    }
    const double frames = double(state.iterations());
    state.counters["direct_ms"] = direct / frames * 1e3;
    state.counters["ratio"] = overlap > 0 ? direct / overlap : 0;
}

} // namespace

BENCHMARK(BM_Overlap)
    ->ArgNames({"n", "groups", "clustered"})
    ->ArgsProduct({{1000, 10000, 100000}, {1, 2}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapNoPair)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
