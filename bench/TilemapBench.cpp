// Tile maps, drawn and loaded.
//
// Drawing: three layers of 16 x 16 tiles (a full ground layer and two partly filled ones over it)
// scrolled by sub-pixel amounts through a 640 x 480 camera. One iteration is one frame as the
// game draws it: the camera's batches emptied, each map's visible cells appended, the batches
// rendered and the camera composed into the frame. Against it, in the same run, the same cells at
// the same (snapped) places through SDL2's software renderer, one SDL_RenderCopy per tile.
// BM_TilemapFrame reports frames per second; the SDL figure over ours is the speed ratio. The
// sheet is opaque, so SDL is measured twice: with SDL_BLENDMODE_NONE (blend:0), the mode a game
// would choose for it, which lets SDL copy rows; and with SDL_BLENDMODE_BLEND (blend:1), which
// runs its per-pixel blend loop as ours does for any sheet with an alpha channel.
//
// Loading: a 200 x 200 TMX map of four base64 + zlib layers read from its text (XML parse, every
// layer decoded and resolved) against the floor for that format: bare base64 decoding and zlib
// inflation of the same four payloads.
//
// Run pinned to one core: taskset -c 5 ./TilemapBench --benchmark_repetitions=3
//   --benchmark_display_aggregates_only=true
#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/addons/editors/tiled/TiledLayer.hpp"
#include "kestrel/addons/editors/tiled/TiledMap.hpp"
#include "kestrel/system/frontEnds/CameraFrontEnd.hpp"
#include "kestrel/system/layer/DrawStackItem.hpp"
#include "kestrel/tile/KrTilemap.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Compositor.hpp"
#include "kit/Sprite.hpp"
#include "kit/XmlDocument.hpp"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int W = 640;
constexpr int H = 480;
constexpr int TILE = 16;
constexpr int SHEET_TILES = 16; // a 4 x 4 sheet
constexpr int MAP_W = 120;
constexpr int MAP_H = 90;
constexpr int LAYERS = 3;
// Sub-pixel scroll per frame; the view wanders over the map and back.
constexpr double STEP_X = 0.37;
constexpr double STEP_Y = 0.23;

// Opaque tiles with a pattern, so that every pixel is really copied.
std::shared_ptr<kit::BitmapData> sheetImage() {
    auto image = std::make_shared<kit::BitmapData>(4 * TILE, 4 * TILE, true, 0);
    for (int y = 0; y < 4 * TILE; ++y) {
        for (int x = 0; x < 4 * TILE; ++x) {
            const std::uint32_t k = std::uint32_t((y / TILE) * 4 + x / TILE);
            image->setPixel32(
                x, y, 0xFF000000u | (k * 15u) << 16 | std::uint32_t(x * 4) << 8 | std::uint32_t(y * 4));
        }
    }
    return image;
}

// Layer 0 is full; the layers over it are filled one cell in two and one in four.
std::vector<std::vector<std::int32_t>> layerCells() {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> tile(1, SHEET_TILES);
    std::uniform_real_distribution<double> chance(0, 1);
    std::vector<std::vector<std::int32_t>> layers(LAYERS);
    const double fill[LAYERS] = {1.0, 0.5, 0.25};
    for (int l = 0; l < LAYERS; ++l) {
        for (int i = 0; i < MAP_W * MAP_H; ++i) {
            layers[l].push_back(chance(rng) < fill[l] ? tile(rng) : 0);
        }
    }
    return layers;
}

struct Scroller {
    double x = 0;
    double y = 0;
    double dx = STEP_X;
    double dy = STEP_Y;
    void step() {
        x += dx;
        y += dy;
        if (x < 0 || x > MAP_W * TILE - W) {
            dx = -dx;
        }
        if (y < 0 || y > MAP_H * TILE - H) {
            dy = -dy;
        }
    }
};

struct MapScene {
    std::shared_ptr<kestrel::KrCamera> camera;
    std::vector<std::shared_ptr<kestrel::KrTilemap>> maps;
    std::shared_ptr<kit::BitmapData> frame;
    Scroller scroll;

    MapScene() {
        kestrel::KrStatics::reset();
        kestrel::KrG::width = W;
        kestrel::KrG::height = H;
        kestrel::KrCamera::defaultZoom = 1;
        camera = kestrel::make<kestrel::KrCamera>(0, 0, W, H, 1.0);
        kestrel::KrG::cameras->list->push_back(camera);
        kestrel::KrG::camera = camera;
        frame = std::make_shared<kit::BitmapData>(W, H, true, 0xFF000000);
        const auto sheet = sheetImage();
        for (const auto& cells : layerCells()) {
            auto map = kestrel::make<kestrel::KrTilemap>();
            map->widthInTiles = MAP_W;
            map->heightInTiles = MAP_H;
            map->loadMap(cells, sheet, TILE, TILE, kestrel::KrTilemap::OFF, 1);
            maps.push_back(map);
        }
    }
    ~MapScene() { kestrel::KrStatics::reset(); }

    void frameOnce() {
        scroll.step();
        camera->scroll->set(scroll.x, scroll.y);
        camera->clearDrawStack();
        camera->canvas->graphics()->clear();
        for (const auto& map : maps) {
            map->draw();
        }
        camera->render();
        frame->fillRect(frame->rect(), 0xFF000000);
        kit::Compositor::composeFrame(*camera->flashSprite, *frame);
    }
};

void BM_TilemapFrame(benchmark::State& state) {
    MapScene scene;
    for (auto _ : state) {
        scene.frameOnce();
        benchmark::DoNotOptimize(scene.frame->pixels());
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TilemapFrame)->Unit(benchmark::kMicrosecond);

// The batches alone: the engine's own per-frame work without the pixels.
void BM_TilemapRecords(benchmark::State& state) {
    MapScene scene;
    for (auto _ : state) {
        scene.scroll.step();
        scene.camera->scroll->set(scene.scroll.x, scene.scroll.y);
        scene.camera->clearDrawStack();
        for (const auto& map : scene.maps) {
            map->draw();
        }
        benchmark::DoNotOptimize(scene.camera->_headOfDrawStack->drawData.data());
    }
}
BENCHMARK(BM_TilemapRecords)->Unit(benchmark::kMicrosecond);

// The same cells at the same snapped places, one SDL_RenderCopy per visible tile, into a software
// renderer's surface, without blending or with it.
void BM_TilemapSdlSoftware(benchmark::State& state) {
    const bool blend = state.range(0) == 1;
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    auto image = sheetImage();
    SDL_Surface* sheetSurface = SDL_CreateRGBSurfaceWithFormatFrom(image->pixels(), 4 * TILE, 4 * TILE, 32,
                                                                   4 * TILE * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, sheetSurface);
    SDL_SetTextureBlendMode(texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    const auto layers = layerCells();
    Scroller scroll;
    const int columns = W / TILE + 1;
    const int rows = H / TILE + 1;
    for (auto _ : state) {
        scroll.step();
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        const int firstColumn = static_cast<int>(std::floor(scroll.x / TILE));
        const int firstRow = static_cast<int>(std::floor(scroll.y / TILE));
        for (const auto& cells : layers) {
            for (int r = firstRow; r < firstRow + rows && r < MAP_H; ++r) {
                for (int c = firstColumn; c < firstColumn + columns && c < MAP_W; ++c) {
                    const std::int32_t value = cells[static_cast<std::size_t>(r * MAP_W + c)];
                    if (value <= 0) {
                        continue;
                    }
                    const int k = value - 1;
                    const SDL_Rect source{(k % 4) * TILE, (k / 4) * TILE, TILE, TILE};
                    const SDL_Rect dest{static_cast<int>(std::floor(c * TILE - scroll.x)),
                                        static_cast<int>(std::floor(r * TILE - scroll.y)), TILE, TILE};
                    SDL_RenderCopy(renderer, texture, &source, &dest);
                }
            }
        }
        SDL_RenderPresent(renderer);
        benchmark::DoNotOptimize(target->pixels);
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    SDL_DestroyTexture(texture);
    SDL_FreeSurface(sheetSurface);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}
BENCHMARK(BM_TilemapSdlSoftware)->ArgName("blend")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// ---- loading ------------------------------------------------------------------------------------

constexpr int TMX_SIZE = 200;
constexpr int TMX_LAYERS = 4;

std::string base64(const std::string& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16 |
                                std::uint32_t(std::uint8_t(bytes[i + 1])) << 8 | std::uint8_t(bytes[i + 2]);
        out += alphabet[n >> 18];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += alphabet[n & 63];
    }
    if (i + 1 == bytes.size()) {
        const std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        out += alphabet[n >> 18];
        out += alphabet[(n >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const std::uint32_t n =
            std::uint32_t(std::uint8_t(bytes[i])) << 16 | std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        out += alphabet[n >> 18];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

struct TmxFixture {
    std::string text;
    std::vector<std::string> payloads; // the base64 text of each layer

    TmxFixture() {
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> tile(0, 64);
        text = R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="orthogonal" width="200" height="200" tilewidth="16" tileheight="16">
 <tileset firstgid="1" name="tiles" tilewidth="16" tileheight="16">
  <image source="tiles.png" width="128" height="128"/>
 </tileset>
)";
        for (int l = 0; l < TMX_LAYERS; ++l) {
            std::string raw;
            for (int i = 0; i < TMX_SIZE * TMX_SIZE; ++i) {
                // Runs of equal tiles, as drawn maps have them.
                const std::uint32_t value = (i % 7 == 0 || l == 0) ? std::uint32_t(tile(rng)) : 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    raw += static_cast<char>((value >> shift) & 0xFF);
                }
            }
            uLongf size = compressBound(static_cast<uLong>(raw.size()));
            std::string packed(size, '\0');
            compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                      reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 9);
            packed.resize(size);
            payloads.push_back(base64(packed));
            text += R"( <layer name="layer)" + std::to_string(l) +
                    R"(" width="200" height="200">
  <data encoding="base64" compression="zlib">
   )" + payloads.back() +
                    "\n  </data>\n </layer>\n";
        }
        text += "</map>\n";
    }
};

void BM_TmxLoad(benchmark::State& state) {
    kestrel::KrStatics::reset();
    const TmxFixture fixture;
    for (auto _ : state) {
        auto map = kestrel::make<kestrel::TiledMap>(kit::XmlDocument::parse(fixture.text, "bench.tmx"));
        for (const auto& layer : map->layers) {
            benchmark::DoNotOptimize(layer->get_tileArray().data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            std::int64_t(fixture.text.size()));
}
BENCHMARK(BM_TmxLoad)->Unit(benchmark::kMicrosecond);

// The floor: a plain table-driven base64 decoder and one inflate call per layer into a buffer of
// the known size.
void BM_TmxFloorBase64Inflate(benchmark::State& state) {
    const TmxFixture fixture;
    std::uint8_t table[256];
    for (auto& entry : table) {
        entry = 0;
    }
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    }
    std::vector<std::uint8_t> packed;
    std::vector<std::uint8_t> cells(std::size_t(TMX_SIZE) * TMX_SIZE * 4);
    for (auto _ : state) {
        for (const std::string& payload : fixture.payloads) {
            packed.clear();
            const auto* text = reinterpret_cast<const unsigned char*>(payload.data());
            std::size_t n = payload.size();
            while (n > 0 && payload[n - 1] == '=') {
                --n;
            }
            std::size_t i = 0;
            for (; i + 4 <= n; i += 4) {
                const std::uint32_t v = std::uint32_t(table[text[i]]) << 18 |
                                        std::uint32_t(table[text[i + 1]]) << 12 |
                                        std::uint32_t(table[text[i + 2]]) << 6 | table[text[i + 3]];
                packed.push_back(std::uint8_t(v >> 16));
                packed.push_back(std::uint8_t(v >> 8));
                packed.push_back(std::uint8_t(v));
            }
            if (n - i >= 2) {
                const std::uint32_t v = std::uint32_t(table[text[i]]) << 18 |
                                        std::uint32_t(table[text[i + 1]]) << 12 |
                                        (n - i == 3 ? std::uint32_t(table[text[i + 2]]) << 6 : 0);
                packed.push_back(std::uint8_t(v >> 16));
                if (n - i == 3) {
                    packed.push_back(std::uint8_t(v >> 8));
                }
            }
            uLongf size = static_cast<uLongf>(cells.size());
            if (uncompress(cells.data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
                size != cells.size()) {
                state.SkipWithError("the floor did not inflate the layer");
                return;
            }
            benchmark::DoNotOptimize(cells.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            std::int64_t(fixture.text.size()));
}
BENCHMARK(BM_TmxFloorBase64Inflate)->Unit(benchmark::kMicrosecond);

} // namespace
