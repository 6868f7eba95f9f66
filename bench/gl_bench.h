// The frame benchmarks' common harness: the game's window at a given size
// with the graphics and font layers at the canvas scale, one timed frame
// (paint, swap, glFinish), game and reference frames alternated with their
// counters, and a check that a reference draws the game's very pixels.
// Runs under Xvfb with Mesa's llvmpipe (scripts/bench).
#pragma once
#include <benchmark/benchmark.h>
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game.h"
#include "tuv_driver.h"
#include "tuv_font.h"
#include "tuv_gfx.h"

// The window's size as last opened; 0 before the first.
struct GlBenchWindow {
    int w = 0, h = 0;
    bool ready = false;
};

inline GlBenchWindow &gl_bench_window() {
    static GlBenchWindow win;
    return win;
}

// Opens the game's window at w x h (the driver on the first call), with
// fresh graphics and font layers on the 480 x 320 canvas at the game's
// scale; nothing when that size is already open. fresh says whether the
// layers (and every texture, image and font index) are new. True when the
// window has that size.
inline bool gl_bench_open(int w, int h, bool *fresh) {
    GlBenchWindow &win = gl_bench_window();
    *fresh = false;
    if (win.w == w && win.h == h) return win.ready;
    if (win.w == 0) {
        setenv("ALSOFT_DRIVERS", "null", 0);
        driver_init();
        // any name: the data folder is then the build tree's Resources link
        driver_set_gamename("bench.glorpsdesktop");
    }
    font_deinit();
    gfx_deinit();
    driver_video_init(w, h, w, h, w, h, 0);
    int ww = 0, wh = 0;
    driver_get_size(&ww, &wh);
    win.w = w, win.h = h;
    win.ready = ww == w && wh == h;
    gfx_init();
    gfx_set_size(480, 320);
    gfx_set_orient(0);
    font_init();
    game_set_scale();
    *fresh = true;
    return win.ready;
}

// The catalogue the references resolve their images and fonts from.
inline std::string gl_bench_catalogue() { return GLORPS_SOURCE_DIR "/data/data.json"; }

// The GL name of a catalogue texture, loaded through the graphics layer.
inline unsigned gl_bench_texture(const std::string &name) {
    return gfx_tex_get_id(gfx_tex_load(name.c_str()));
}

// A game record, one of its screens and the screen's reference, made on
// the first open and set up again on every new window.
template <class Screen, class Ref>
struct GlBenchStage {
    std::unique_ptr<Game> game;
    std::unique_ptr<Screen> screen;
    Ref ref;
    bool ready = false;

    // Opens the window at w x h; prepare() runs on new layers and says
    // whether the screen and the reference are ready.
    template <class Prepare>
    bool open(int w, int h, Prepare prepare) {
        bool fresh = false;
        bool sized = gl_bench_open(w, h, &fresh);
        if (!game) {
            game.reset(new Game());
            game->clear();
            screen.reset(new Screen(game.get()));
        }
        if (fresh) ready = sized && prepare();
        return ready;
    }
};

inline void gl_bench_close() {
    if (!gl_bench_window().w) return;
    font_deinit();
    gfx_deinit();
    driver_deinit();
}

// One frame of a painter, swapped and finished, in seconds.
template <class Paint>
double gl_bench_frame(Paint paint) {
    auto t0 = std::chrono::steady_clock::now();
    paint();
    driver_video_flip();
    glFinish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Pixels of the w x h window where the two painters' frames differ (read
// from the back buffer before the swap); 0 when the reference is faithful.
template <class Game, class Ref>
long gl_bench_differ(int w, int h, Game game, Ref ref) {
    std::vector<unsigned char> a((size_t)w * h * 4), b(a.size());
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    game();
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, a.data());
    driver_video_flip();
    ref();
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, b.data());
    driver_video_flip();
    long n = 0;
    for (size_t i = 0; i < a.size(); i += 4) n += memcmp(&a[i], &b[i], 3) != 0;
    return n;
}

// Game and reference frames alternate, so both see the same load on a
// shared machine; each iteration is one frame of each. The first game frame
// (which loads what is still missing) is not counted, and a reference that
// does not draw the game's pixels on the w x h window is not run at all.
template <class Game, class Ref>
void gl_bench_compare(benchmark::State &state, int w, int h, Game game, Ref ref) {
    gl_bench_frame(game);
    if (long n = gl_bench_differ(w, h, game, ref)) {
        state.SkipWithError(("the reference differs from the game in " + std::to_string(n) + " pixels").c_str());
        return;
    }
    double g_sum = 0, r_sum = 0;
    // per frame and per pair of frames: medians are robust to a loaded machine
    std::vector<double> gs, rs, ratios;
    for (auto _ : state) {
        double g = gl_bench_frame(game), r = gl_bench_frame(ref);
        g_sum += g, r_sum += r;
        gs.push_back(g), rs.push_back(r), ratios.push_back(r / g);
    }
    auto median = [](std::vector<double> &v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["game_fps"] = 1 / median(gs);    // of the median frame
    state.counters["ref_fps"] = 1 / median(rs);
    state.counters["game/ref"] = r_sum / g_sum;     // fps ratio over the whole run
    state.counters["median"] = median(ratios);      // median of the pairs
}

// The frame benchmarks' run: wall-clock frames of at least 6 s per size.
inline void gl_bench_timing(benchmark::internal::Benchmark *b) {
    b->UseRealTime()->MinTime(6.0)->Unit(benchmark::kMillisecond);
}

// The program's main: runs the benchmarks, then closes the window.
#define GL_BENCH_MAIN()                          \
    int main(int argc, char **argv) {            \
        benchmark::Initialize(&argc, argv);      \
        benchmark::RunSpecifiedBenchmarks();     \
        benchmark::Shutdown();                   \
        gl_bench_close();                        \
        return 0;                                \
    }
