// GUI toolkit per-frame costs: one style animation step, the layout pass of
// a screen-sized tree (restyled in full every frame), a pointer move through
// it, and building plus destroying the tree (done at every screen entry).
// A frame at 60 Hz has 16.7 ms; these should stay in the microseconds.
#include <benchmark/benchmark.h>

#include <cstring>

#include "tuv_gui.h"

namespace {

Widget *sized(int w, int h) {
    Widget *x = new Widget;
    x->sheet.base.width = w;
    x->sheet.base.height = h;
    x->sheet.hover.background = 0x2040FF;
    x->sheet.base.background = 0xFF2040;
    x->sheet.hover.margin_left = 4;
    return x;
}

// A menu-like tree: a full-screen click area and a column of boxed rows in
// a table, `rows` rows of three cells (about 4 widgets per cell).
void build(Container &root, int rows) {
    root.add(sized(480, 320), 0, 0);
    Table *t = new Table;
    for (int r = 0; r < rows; r++) {
        t->tr();
        for (int c = 0; c < 3; c++) {
            Box *b = new Box(new Box(sized(30 + c * 10, 12)));
            b->sheet.base.padding_top = b->sheet.base.padding_bottom = 2;
            t->td(b);
        }
    }
    Box *column = new Box(t);
    column->sheet.base.width = 307;
    column->sheet.base.height = 320;
    root.add(column, 0, 40);
}

void BM_StyleLoop(benchmark::State &state) {
    StyleSheet s;
    s.base.background = 0xFF0000;
    s.hover.background = 0x0000FF;
    s.base.margin_left = 0;
    s.hover.margin_left = 500;
    s.loop();
    int n = 0;
    for (auto _ : state) {
        s.hovered = (++n >> 4) & 1;  // keep it moving
        s.restate();
        s.loop();
        benchmark::DoNotOptimize(s.current);
    }
}
BENCHMARK(BM_StyleLoop);

void BM_LayoutPass(benchmark::State &state) {
    Container root;
    build(root, (int)state.range(0));
    for (auto _ : state) {
        root.resize();
        benchmark::DoNotOptimize(root.cw);
    }
    // click area, column box, table, filler, then three boxed cells per row
    state.counters["widgets/pass"] = (double)(4 + state.range(0) * 3 * 3);
}
BENCHMARK(BM_LayoutPass)->Arg(3)->Arg(10)->Arg(30);

void BM_PointerMove(benchmark::State &state) {
    Container root;
    build(root, 10);
    root.resize();
    Event e;
    memset(&e, 0, sizeof e);
    e.type = DRIVER_EVENT_POINTER_MOVE;
    int n = 0;
    for (auto _ : state) {
        e.x = (float)(n % 307);
        e.y = (float)(40 + (n * 7) % 280);
        n++;
        benchmark::DoNotOptimize(root.event(&e));
    }
}
BENCHMARK(BM_PointerMove);

void BM_BuildAndDestroy(benchmark::State &state) {
    Container root;
    for (auto _ : state) {
        root.clear();
        build(root, 3);
        root.resize();
    }
}
BENCHMARK(BM_BuildAndDestroy);

} // namespace

BENCHMARK_MAIN();
