// Uncapped frames per second of the whole play paint (clear, Play::paint,
// swap) with the game's real art, at 1024 x 768 and 1920 x 1080, for 20 blobs
// (a new game's count) and for all 256 slots live — frame for frame against
// the bare-GL reference of the same passes (bench_play_reference.h).
// Runs under Xvfb with Mesa's llvmpipe (scripts/bench).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_play_level.h"
#include "bench_play_reference.h"
#include "hello_play.h"
#include "tuv_driver.h"
#include "tuv_font.h"
#include "tuv_gfx.h"

namespace {

// The window, the layers and both painters, rebuilt when the size changes.
struct Stage {
    int w = 0, h = 0;
    std::unique_ptr<Game> game;
    std::unique_ptr<Play> play;
    PaintReference ref;
    bool ready = false;
};

Stage &stage() {
    static Stage s;
    return s;
}

bool open_window(int w, int h) {
    Stage &s = stage();
    if (s.w == w && s.h == h) return s.ready;
    if (s.w == 0) {
        setenv("ALSOFT_DRIVERS", "null", 0);
        driver_init();
        // any name: the data folder is then the build tree's Resources link
        driver_set_gamename("bench.glorpsdesktop");
        s.game.reset(new Game());
        s.game->clear();
        s.play.reset(new Play(s.game.get()));
    }
    font_deinit();
    gfx_deinit();
    driver_video_init(w, h, w, h, w, h, 0);
    int ww = 0, wh = 0;
    driver_get_size(&ww, &wh);
    s.w = w, s.h = h;
    s.ready = ww == w && wh == h;
    gfx_init();
    gfx_set_size(480, 320);
    gfx_set_orient(0);
    font_init();
    game_set_scale();
    s.game->fbo = s.game->fbo_tex = 0;  // a new context
    s.ready = s.ready && s.ref.setup(GLORPS_SOURCE_DIR "/data/data.json", [](const std::string &n) {
        return gfx_tex_get_id(gfx_tex_load(n.c_str()));
    });
    return s.ready;
}

// One frame of either painter, swapped and finished, in seconds.
double frame(bool reference, int w, int h, float scale) {
    Stage &s = stage();
    auto t0 = std::chrono::steady_clock::now();
    if (reference) {
        s.ref.paint(s.game->level, w, h, scale);
    } else {
        gfx_clear();  // as the game's frame does before the screen's paint
        s.play->paint();
    }
    driver_video_flip();
    glFinish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Game and reference frames alternate, so both see the same load on a
// shared machine; each iteration is one frame of each.
void BM_PlayPaint(benchmark::State &state) {
    const int w = (int)state.range(0), h = (int)state.range(1), blobs = (int)state.range(2);
    if (!open_window(w, h)) {
        state.SkipWithError("no window of that size");
        return;
    }
    Stage &s = stage();
    bench_play_level(*s.game, *s.play, blobs);
    const float scale = gfx_get_scale();
    frame(false, w, h, scale);  // loads every asset and makes the mask
    double game = 0, ref = 0;
    std::vector<double> ratios;  // per pair of frames: robust to load drifting
    for (auto _ : state) {
        double g = frame(false, w, h, scale), r = frame(true, w, h, scale);
        game += g, ref += r;
        ratios.push_back(r / g);
    }
    const double n = (double)state.iterations();
    std::sort(ratios.begin(), ratios.end());
    state.counters["game_fps"] = n / game;
    state.counters["ref_fps"] = n / ref;
    state.counters["game/ref"] = ref / game;          // fps ratio over the run
    state.counters["median"] = ratios[ratios.size() / 2];  // median of the pairs
}

void paint_args(benchmark::internal::Benchmark *b) {
    for (auto size : {std::pair<int, int>{1024, 768}, {1920, 1080}})
        for (int blobs : {20, 256}) b->Args({size.first, size.second, blobs});
}

}  // namespace

BENCHMARK(BM_PlayPaint)
    ->ArgNames({"w", "h", "blobs"})
    ->Apply(paint_args)
    ->UseRealTime()
    ->MinTime(6.0)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (stage().w) {
        font_deinit();
        gfx_deinit();
        driver_deinit();
    }
    return 0;
}
