// Uncapped frames per second of the whole play paint (clear, Play::paint,
// swap) with the game's real art, at 1024 x 768 and 1920 x 1080, for 20 blobs
// (a new game's count) and for all 256 slots live — frame for frame against
// the bare-GL reference of the same passes (bench_play_reference.h), which
// must draw the game's very pixels.
// Runs under Xvfb with Mesa's llvmpipe (scripts/bench).
#include <string>
#include <utility>

#include "bench_play_level.h"
#include "bench_play_reference.h"
#include "gl_bench.h"
#include "hello_play.h"

namespace {

GlBenchStage<Play, PaintReference> &stage() {
    static GlBenchStage<Play, PaintReference> s;
    return s;
}

bool open_window(int w, int h) {
    auto &s = stage();
    return s.open(w, h, [&] {
        s.game->fbo = s.game->fbo_tex = 0;  // a new context
        return s.ref.setup(gl_bench_catalogue(), gl_bench_texture);
    });
}

void BM_PlayPaint(benchmark::State &state) {
    const int w = (int)state.range(0), h = (int)state.range(1), blobs = (int)state.range(2);
    if (!open_window(w, h)) {
        state.SkipWithError("no window of that size");
        return;
    }
    auto &s = stage();
    bench_play_level(*s.game, *s.screen, blobs);
    const float scale = gfx_get_scale();
    const GfxRect area = play_mask_rect();  // the window's shape sets it, once
    auto game = [&] {
        gfx_clear();  // as the game's frame does before the screen's paint
        s.screen->paint();
    };
    auto ref = [&] { s.ref.paint(s.game->level, w, h, scale, area); };
    gl_bench_compare(state, w, h, game, ref);
}

void paint_args(benchmark::internal::Benchmark *b) {
    for (auto size : {std::pair<int, int>{1024, 768}, {1920, 1080}})
        for (int blobs : {20, 256}) b->Args({size.first, size.second, blobs});
}

}  // namespace

BENCHMARK(BM_PlayPaint)->ArgNames({"w", "h", "blobs"})->Apply(paint_args)->Apply(gl_bench_timing);

GL_BENCH_MAIN()
