// N moving 32 x 32 alpha sprites drawn through drawTiles into a 640 x 480 canvas, unrotated
// and rotated, against the same scene through SDL2's own software renderer (SDL_RenderCopyEx).
// One iteration is one frame: clear, then every sprite.
//
// Run pinned to one core (taskset -c 5 ./TileBench) next to BlitBench; recorded figures, with the
// machine they came from, are in bench/RESULTS.md.
#include "Bounce.hpp"

#include "kit/BitmapData.hpp"
#include "kit/Compositor.hpp"
#include "kit/Sprite.hpp"
#include "kit/Tilesheet.hpp"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int W = 640;
constexpr int H = 480;
constexpr int SIZE = 32;

// A round sprite with a soft edge: opaque inside, translucent rim, transparent corners.
std::shared_ptr<kit::BitmapData> spriteImage() {
    auto image = std::make_shared<kit::BitmapData>(SIZE, SIZE, true, 0);
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            double d = std::hypot(x + 0.5 - SIZE / 2.0, y + 0.5 - SIZE / 2.0);
            double a = std::clamp((SIZE / 2.0 - d) / 3, 0.0, 1.0);
            auto alpha = static_cast<std::uint32_t>(a * 255);
            image->setPixel32(
                x, y, (alpha << 24) | (std::uint32_t(x * 8) << 16) | (std::uint32_t(y * 8) << 8) | 0x80);
        }
    }
    return image;
}

struct Mover {
    double x, y, vx, vy, angle, spin;
};

std::vector<Mover> movers(int n) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> px(0, W), py(0, H), v(-2, 2), a(0, 2 * std::numbers::pi);
    std::vector<Mover> out;
    for (int i = 0; i < n; ++i) {
        out.push_back({px(rng), py(rng), v(rng), v(rng), a(rng), v(rng) * 0.05});
    }
    return out;
}

void step(std::vector<Mover>& ms) {
    for (auto& m : ms) {
        bench::moveAndBounce(m.x, m.y, m.vx, m.vy, W, H);
        m.angle += m.spin;
    }
}

// What varies between the scenes: turned or not, smoothed or not, drawn at full or half alpha,
// and whether each sprite is its image's centre pixel alone, so that almost all that is left is
// the renderer's cost of setting up a tile.
struct Scene {
    bool rotated;
    bool smooth = false;
    bool halfAlpha = false;
    bool onePixel = false;
};

void report(benchmark::State& state, int n) {
    state.counters["s_per_sprite"] = benchmark::Counter(
        double(n) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_KitTiles(benchmark::State& state, Scene scene) {
    const int n = static_cast<int>(state.range(0));
    kit::Tilesheet sheet(spriteImage());
    if (scene.onePixel) {
        sheet.addTileRect(kit::Rectangle(SIZE / 2, SIZE / 2, 1, 1));
    } else {
        kit::Point centre(SIZE / 2, SIZE / 2);
        sheet.addTileRect(kit::Rectangle(0, 0, SIZE, SIZE), &centre);
    }
    kit::Sprite canvas;
    kit::BitmapData frame(W, H, false, 0xFF000000);
    std::vector<double> data;
    auto ms = movers(n);
    const double alpha = scene.halfAlpha ? 0.5 : 1;
    for (auto _ : state) {
        step(ms);
        // Records written in place, as a game refills its tile data every frame.
        data.resize(ms.size() * 8);
        double* record = data.data();
        for (const auto& m : ms) {
            double c = scene.rotated ? std::cos(m.angle) : 1;
            double s = scene.rotated ? std::sin(m.angle) : 0;
            record[0] = m.x;
            record[1] = m.y;
            record[2] = 0;
            record[3] = c;
            record[4] = s;
            record[5] = -s;
            record[6] = c;
            record[7] = alpha;
            record += 8;
        }
        frame.fillRect(frame.rect(), 0xFF000000);
        canvas.graphics()->clear();
        sheet.drawTiles(*canvas.graphics(), data, scene.smooth,
                        kit::Tilesheet::TILE_TRANS_2x2 | kit::Tilesheet::TILE_ALPHA);
        kit::Compositor::composeFrame(canvas, frame);
        benchmark::DoNotOptimize(frame.pixels());
    }
    report(state, n);
}

void BM_SdlSoftware(benchmark::State& state, Scene scene) {
    const int n = static_cast<int>(state.range(0));
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    auto image = spriteImage();
    SDL_Surface* spriteSurface = SDL_CreateRGBSurfaceWithFormatFrom(image->pixels(), SIZE, SIZE, 32, SIZE * 4,
                                                                    SDL_PIXELFORMAT_ARGB8888);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, spriteSurface);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, scene.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    SDL_SetTextureAlphaMod(texture, scene.halfAlpha ? 128 : 255);
    auto ms = movers(n);
    for (auto _ : state) {
        step(ms);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (const auto& m : ms) {
            SDL_FRect dst{float(m.x - SIZE / 2.0), float(m.y - SIZE / 2.0), float(SIZE), float(SIZE)};
            SDL_RenderCopyExF(renderer, texture, nullptr, &dst,
                              scene.rotated ? m.angle * 180 / std::numbers::pi : 0.0, nullptr, SDL_FLIP_NONE);
        }
        SDL_RenderPresent(renderer);
        benchmark::DoNotOptimize(target->pixels);
    }
    report(state, n);
    SDL_DestroyTexture(texture);
    SDL_FreeSurface(spriteSurface);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}

} // namespace

// The two scenes the renderer is held to, at three sizes each.
BENCHMARK_CAPTURE(BM_KitTiles, unrotated, Scene{false})
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SdlSoftware, unrotated, Scene{false})
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KitTiles, rotated, Scene{true})
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SdlSoftware, rotated, Scene{true})->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
// The same turned scene faded to half alpha (a modulated blend), and smoothed (bilinear).
BENCHMARK_CAPTURE(BM_KitTiles, rotated_half_alpha, Scene{true, false, true})
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SdlSoftware, rotated_half_alpha, Scene{true, false, true})
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KitTiles, rotated_smooth, Scene{true, true})->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SdlSoftware, rotated_smooth, Scene{true, true})
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);
// Set-up per tile: 1 x 1 tiles, unturned and turned.
BENCHMARK_CAPTURE(BM_KitTiles, one_pixel_unrotated, Scene{false, false, false, true})
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KitTiles, one_pixel_rotated, Scene{true, false, false, true})
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
