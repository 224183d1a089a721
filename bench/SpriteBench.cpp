// N moving, animated 32 x 32 sprites in a group, updated and drawn through one 640 x 480 camera,
// as the game loop does it: group update, camera lock, group draw (tile records), camera render,
// then the composition of the camera's display into the frame (the pixel work).
//
// BM_SpriteFrame is the whole frame; BM_SpriteFrameNoPixels stops after the batches are filled,
// so its per-sprite figure is the engine's own cost (motion, animation, culling, tile record).
//
// Release build, AMD EPYC (8 vCPUs, shared host), pinned to one core, 2026-12-14, medians of three:
//
//   sprites                      1000     2500     5000    10000    20000
//   whole frame, ms              0.33     0.89     2.29     5.89     15.6
//   without pixel work, ms       0.24                       3.55     10.1
//
// About 20,000 sprites fit one 16.7 ms frame; outside the pixel work a sprite costs about 355 ns
// at 10,000 sprites, mostly cache misses on the way from the sprite to its animation and points.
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

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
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

} // namespace
