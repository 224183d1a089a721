// N moving, animated 32 x 32 sprites in a group, updated and drawn through one 640 x 480 camera,
// as the game loop does it: group update, camera lock, group draw (tile records), camera render,
// then the composition of the camera's display into the frame (the pixel work).
//
// BM_SpriteFrame is the whole frame; BM_SpriteFrameNoPixels stops after the batches are filled,
// so its per-sprite figure is the engine's own cost (motion, animation, culling, tile record).
//
// BM_EngineVersusBlend puts the two side by side in one process: frames of the engine's own work
// for N sprites (as BM_SpriteFrameNoPixels) alternate with frames that only blend N 32 x 32
// sprites through drawTiles into a 640 x 480 frame (as TileBench's BM_KitTiles/unrotated), and
// it reports both means per sprite and their ratio, engine over blend.
//
// BM_SceneAfterBigScene measures a 1,000-sprite scene without pixel work twice in one process:
// first alone, then after a 20,000-sprite scene has run and been destroyed, as a game that
// switches missions would. It must be the first benchmark of its process for "alone" to mean
// alone: run it with --benchmark_filter=BM_SceneAfterBigScene (bench/run.sh runs every benchmark
// in a process of its own). Figures are in bench/RESULTS.md.
#include "Bounce.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/animation/KrAnimationController.hpp"
#include "kestrel/group/KrGroup.hpp"
#include "kestrel/system/frontEnds/CameraFrontEnd.hpp"
#include "kestrel/system/layer/DrawStackItem.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Compositor.hpp"
#include "kit/Sprite.hpp"
#include "kit/Tilesheet.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <random>
#include <time.h>
#include <vector>

namespace {

constexpr int W = 640;
constexpr int H = 480;
constexpr int SIZE = 32;
constexpr int FRAMES = 4;

// Bounces off the view's edges so that every sprite stays on screen and is drawn.
class Bouncer : public kestrel::KrSprite {
    KIT_CLASS(Bouncer, kestrel::KrSprite)
public:
    void update() override {
        KrSprite::update();
        if ((x < 0 && velocity->x < 0) || (x > W - SIZE && velocity->x > 0)) {
            velocity->set_x(-velocity->x);
        }
        if ((y < 0 && velocity->y < 0) || (y > H - SIZE && velocity->y > 0)) {
            velocity->set_y(-velocity->y);
        }
    }
};
KIT_DEFINE_CLASS(Bouncer, "bench.Bouncer")

// Four round 32 x 32 frames in a row, soft-edged, each a different hue.
std::shared_ptr<kit::BitmapData> strip() {
    auto image = std::make_shared<kit::BitmapData>(SIZE * FRAMES, SIZE, true, 0);
    for (int f = 0; f < FRAMES; ++f) {
        for (int y = 0; y < SIZE; ++y) {
            for (int x = 0; x < SIZE; ++x) {
                const double d = std::hypot(x + 0.5 - SIZE / 2.0, y + 0.5 - SIZE / 2.0);
                const double a = std::clamp((SIZE / 2.0 - d) / 3, 0.0, 1.0);
                const auto alpha = static_cast<std::uint32_t>(a * 255);
                image->setPixel32(f * SIZE + x, y, (alpha << 24) | (0x40u * std::uint32_t(f) << 16) | 0x80C0);
            }
        }
    }
    return image;
}

struct Scene {
    std::shared_ptr<kestrel::KrCamera> camera;
    std::shared_ptr<kestrel::KrGroup> group;
    std::shared_ptr<kit::BitmapData> frame;

    explicit Scene(int n) {
        kestrel::KrStatics::reset();
        kestrel::KrG::width = W;
        kestrel::KrG::height = H;
        kestrel::KrG::elapsed = 1.0 / 60;
        kestrel::KrCamera::defaultZoom = 1;
        camera = kestrel::make<kestrel::KrCamera>(0, 0, W, H, 1.0);
        kestrel::KrG::cameras->list->push_back(camera);
        kestrel::KrG::camera = camera;
        group = kestrel::make<kestrel::KrGroup>();
        frame = std::make_shared<kit::BitmapData>(W, H, true, 0xFF000000);

        std::mt19937 rng(42);
        std::uniform_real_distribution<double> px(0, W - SIZE), py(0, H - SIZE), v(-120, 120);
        std::uniform_int_distribution<int> start(0, FRAMES - 1), rate(8, 16);
        const auto image = strip();
        for (int i = 0; i < n; ++i) {
            auto sprite = kestrel::make<Bouncer>();
            sprite->set_x(px(rng));
            sprite->set_y(py(rng));
            sprite->loadGraphic(image, true, SIZE, SIZE, false, std::string("bench-strip"));
            sprite->animation->add("spin", std::vector<std::int32_t>{0, 1, 2, 3}, rate(rng));
            sprite->animation->play("spin", true, start(rng));
            sprite->velocity->set(v(rng), v(rng));
            group->add(sprite);
        }
    }
    ~Scene() { kestrel::KrStatics::reset(); }

    void updateAndFill() {
        group->update();
        camera->clearDrawStack();
        camera->canvas->graphics()->clear();
        group->draw();
    }

    void renderAndCompose() {
        camera->render();
        frame->fillRect(frame->rect(), 0xFF000000);
        kit::Compositor::composeFrame(*camera->flashSprite, *frame);
    }
};

void perSprite(benchmark::State& state, int n) {
    state.counters["sprites"] = n;
    state.counters["per_sprite"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SpriteFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Scene scene(n);
    for (auto _ : state) {
        scene.updateAndFill();
        scene.renderAndCompose();
        benchmark::DoNotOptimize(scene.frame->pixels());
    }
    perSprite(state, n);
}
BENCHMARK(BM_SpriteFrame)
    ->Arg(1000)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);

void BM_SpriteFrameNoPixels(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Scene scene(n);
    for (auto _ : state) {
        scene.updateAndFill();
        benchmark::DoNotOptimize(scene.camera->_headOfDrawStack->drawData.data());
    }
    perSprite(state, n);
}
BENCHMARK(BM_SpriteFrameNoPixels)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// CPU seconds of one frame without pixel work, the median of `frames` after a warm-up.
double frameSeconds(Scene& scene, int frames) {
    for (int i = 0; i < 20; ++i) {
        scene.updateAndFill();
    }
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
        const double start = threadSeconds();
        scene.updateAndFill();
        times.push_back(threadSeconds() - start);
    }
    std::nth_element(times.begin(), times.begin() + frames / 2, times.end());
    return times[std::size_t(frames / 2)];
}

void BM_SceneAfterBigScene(benchmark::State& state) {
    constexpr int SMALL = 1000;
    constexpr int BIG = 20000;
    double alone = 0;
    double after = 0;
    for (auto _ : state) {
        {
            Scene small(SMALL);
            alone = frameSeconds(small, 300);
        }
        {
            Scene big(BIG);
            frameSeconds(big, 10);
        }
        Scene small(SMALL);
        after = frameSeconds(small, 300);
        state.SetIterationTime(after);
    }
    state.counters["alone_ms"] = alone * 1e3;
    state.counters["after_20k_ms"] = after * 1e3;
    state.counters["ratio"] = after / alone;
}
BENCHMARK(BM_SceneAfterBigScene)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The peer of BM_EngineVersusBlend: N unrotated 32 x 32 soft-edged sprites moving about, their
// tile records rewritten and blended into the frame each time, as TileBench does it.
struct BlendScene {
    struct Mover {
        double x, y, vx, vy;
    };
    kit::Tilesheet sheet;
    kit::Point centre{SIZE / 2, SIZE / 2};
    kit::Sprite canvas;
    kit::BitmapData frame{W, H, false, 0xFF000000};
    std::vector<double> data;
    std::vector<Mover> movers;

    explicit BlendScene(int n) : sheet(strip()) {
        sheet.addTileRect(kit::Rectangle(0, 0, SIZE, SIZE), &centre);
        std::mt19937 rng(42);
        std::uniform_real_distribution<double> px(0, W), py(0, H), v(-2, 2);
        for (int i = 0; i < n; ++i) {
            movers.push_back({px(rng), py(rng), v(rng), v(rng)});
        }
    }

    void frameOfTiles() {
        data.resize(movers.size() * 8);
        double* record = data.data();
        for (auto& m : movers) {
            bench::moveAndBounce(m.x, m.y, m.vx, m.vy, W, H);
            const double tile[8] = {m.x, m.y, 0, 1, 0, 0, 1, 1};
            std::copy(tile, tile + 8, record);
            record += 8;
        }
        frame.fillRect(frame.rect(), 0xFF000000);
        canvas.graphics()->clear();
        sheet.drawTiles(*canvas.graphics(), data, false,
                        kit::Tilesheet::TILE_TRANS_2x2 | kit::Tilesheet::TILE_ALPHA);
        kit::Compositor::composeFrame(canvas, frame);
        benchmark::DoNotOptimize(frame.pixels());
    }
};

void BM_EngineVersusBlend(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    constexpr int ROUNDS = 300;
    Scene scene(n);
    BlendScene blend(n);
    double engine = 0;
    double blending = 0;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            scene.updateAndFill();
            blend.frameOfTiles();
        }
        // Alternated frame by frame, so both see the same stretch of machine time.
        std::vector<double> engineTimes;
        std::vector<double> blendTimes;
        for (int i = 0; i < ROUNDS; ++i) {
            double start = threadSeconds();
            scene.updateAndFill();
            benchmark::DoNotOptimize(scene.camera->_headOfDrawStack->drawData.data());
            engineTimes.push_back(threadSeconds() - start);
            start = threadSeconds();
            blend.frameOfTiles();
            blendTimes.push_back(threadSeconds() - start);
        }
        // Means, not medians: a frame whose animations all turn at once counts as it costs.
        engine = std::accumulate(engineTimes.begin(), engineTimes.end(), 0.0) / ROUNDS;
        blending = std::accumulate(blendTimes.begin(), blendTimes.end(), 0.0) / ROUNDS;
        state.SetIterationTime(engine);
    }
    state.counters["engine_ns"] = engine * 1e9 / n;
    state.counters["blend_ns"] = blending * 1e9 / n;
    state.counters["ratio"] = engine / blending;
}
BENCHMARK(BM_EngineVersusBlend)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
