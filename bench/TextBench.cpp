// A typewriter: a 560-pixel-wide paragraph of 400 characters at size 25 in the default font,
// laid out and drawn again after each added character, as the story screen types its text.
// One iteration is the whole paragraph typed out: 400 layouts and renders.
//
//   BM_KrTextTypewriter     the text sprite: set_text, then calcFrame (bitmap sized and cleared,
//                           text laid out and drawn), as a draw after a change does it
//   BM_TextFieldTypewriter  the platform text field alone, drawn into a cleared bitmap
//   BM_SdlTtfTypewriter     SDL2_ttf's TTF_RenderUTF8_Blended_Wrapped of the same text and font
//   BM_TypewriterRatio      both of the first and third in the same loop; "ratio" is SDL2_ttf's
//                           time over the text sprite's (above 1: the text sprite is faster)
//
// The two do not do the same work. SDL2_ttf (2.20 here, built with HarfBuzz) shapes every string
// with HarfBuzz: kerning, ligatures and script rules, from scratch per call; the text sprite
// places glyphs by their advances and kerning pairs only. "sdlttf_harfbuzz" is 1 when SDL2_ttf
// reports HarfBuzz (TTF_SetFontScriptName succeeds). The pictures differ in size as well:
// SDL2_ttf returns a surface just big enough for the wrapped lines, the text sprite a bitmap as
// wide as its field and as high as its lines plus the field's gutters. BM_TypewriterRatio
// reports both sizes of the full paragraph ("krtext_w" x "krtext_h", "sdlttf_w" x "sdlttf_h")
// and "pixels_ratio", the text sprite's pixels over SDL2_ttf's, so the time ratio can be read
// against the pixels each one fills.
#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/system/KrAssets.hpp"
#include "kestrel/text/KrText.hpp"
#include "kit/BitmapData.hpp"
#include "kit/DefaultFont.hpp"
#include "kit/TextField.hpp"

#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

namespace {

constexpr int WIDTH = 560;
constexpr int SIZE = 25;

const std::string& paragraph() {
    static const std::string text = [] {
        std::string t =
            "Far beyond the rim of the known worlds, five planets drift around a dying star. Each one "
            "hides the parts of a machine that could carry our hero home: scattered components, guarded "
            "by falling floors and strange teleporters. Collect every component on a planet and the "
            "portal wakes; step through it and the next world waits. Fall, and the planet takes you back "
            "to where you started. Good luck, traveller, and mind the edges!";
        t.resize(400, '.');
        return t;
    }();
    return text;
}

void BM_KrTextTypewriter(benchmark::State& state) {
    kestrel::KrStatics::reset();
    auto text = kestrel::make<kestrel::KrText>(0.0, 0.0, double(WIDTH), std::string(""), double(SIZE));
    const std::string& all = paragraph();
    for (auto _ : state) {
        for (std::size_t n = 1; n <= all.size(); ++n) {
            text->set_text(all.substr(0, n));
            text->calcFrame();
        }
        benchmark::DoNotOptimize(text->cachedGraphics->bitmap->getPixel32(0, 0));
        text->set_text("");
        text->calcFrame();
    }
    state.counters["per_char"] =
        benchmark::Counter(double(all.size()) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_KrTextTypewriter)->Unit(benchmark::kMillisecond);

void BM_TextFieldTypewriter(benchmark::State& state) {
    kestrel::KrStatics::reset();
    kit::TextField field;
    kit::TextFormat format(std::string(kestrel::KrAssets::FONT_DEFAULT), SIZE, 0xFFFFFF);
    field.setDefaultTextFormat(format);
    field.setWordWrap(true);
    field.setWidth(WIDTH);
    field.setHeight(1000);
    kit::BitmapData bitmap(WIDTH, 400, true, 0);
    const std::string& all = paragraph();
    for (auto _ : state) {
        for (std::size_t n = 1; n <= all.size(); ++n) {
            field.setText(all.substr(0, n));
            bitmap.fillRect(bitmap.rect(), 0);
            bitmap.draw(field);
        }
        benchmark::DoNotOptimize(bitmap.getPixel32(0, 0));
    }
}
BENCHMARK(BM_TextFieldTypewriter)->Unit(benchmark::kMillisecond);

TTF_Font* sdlFont() {
    static TTF_Font* font = [] {
        TTF_Init();
        const auto bytes = kit::DefaultFont::bytes();
        return TTF_OpenFontRW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1, SIZE);
    }();
    return font;
}

struct Size {
    int width = 0;
    int height = 0;
};

// Types the paragraph; answers the size of the last picture, the whole paragraph's.
Size sdlTypewriter() {
    const std::string& all = paragraph();
    Size last;
    for (std::size_t n = 1; n <= all.size(); ++n) {
        SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(sdlFont(), all.substr(0, n).c_str(),
                                                              SDL_Color{255, 255, 255, 255}, WIDTH);
        benchmark::DoNotOptimize(surface);
        if (surface != nullptr) {
            last = {surface->w, surface->h};
        }
        SDL_FreeSurface(surface);
    }
    return last;
}

void BM_SdlTtfTypewriter(benchmark::State& state) {
    if (sdlFont() == nullptr) {
        state.SkipWithError("SDL2_ttf cannot open the font");
        return;
    }
    for (auto _ : state) {
        sdlTypewriter();
    }
}
BENCHMARK(BM_SdlTtfTypewriter)->Unit(benchmark::kMillisecond);

void BM_TypewriterRatio(benchmark::State& state) {
    if (sdlFont() == nullptr) {
        state.SkipWithError("SDL2_ttf cannot open the font");
        return;
    }
    kestrel::KrStatics::reset();
    auto text = kestrel::make<kestrel::KrText>(0.0, 0.0, double(WIDTH), std::string(""), double(SIZE));
    const std::string& all = paragraph();
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{};
    Clock::duration theirs{};
    Size krText;
    Size sdlTtf;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (std::size_t n = 1; n <= all.size(); ++n) {
            text->set_text(all.substr(0, n));
            text->calcFrame();
        }
        krText = {text->cachedGraphics->bitmap->width(), text->cachedGraphics->bitmap->height()};
        text->set_text("");
        text->calcFrame();
        const auto t1 = Clock::now();
        sdlTtf = sdlTypewriter();
        const auto t2 = Clock::now();
        ours += t1 - t0;
        theirs += t2 - t1;
    }
    const double iterations = double(state.iterations());
    state.counters["krtext_ms"] = std::chrono::duration<double, std::milli>(ours).count() / iterations;
    state.counters["sdlttf_ms"] = std::chrono::duration<double, std::milli>(theirs).count() / iterations;
    state.counters["ratio"] = double(theirs.count()) / double(ours.count());
    state.counters["krtext_w"] = krText.width;
    state.counters["krtext_h"] = krText.height;
    state.counters["sdlttf_w"] = sdlTtf.width;
    state.counters["sdlttf_h"] = sdlTtf.height;
    state.counters["pixels_ratio"] =
        double(krText.width) * krText.height / std::max(1.0, double(sdlTtf.width) * sdlTtf.height);
    state.counters["sdlttf_harfbuzz"] = TTF_SetFontScriptName(sdlFont(), "Latn") == 0 ? 1 : 0;
}
BENCHMARK(BM_TypewriterRatio)->Unit(benchmark::kMillisecond);

} // namespace
