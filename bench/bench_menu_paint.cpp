// Uncapped frames per second of the game's frame in the Menu (clear,
// Menu::paint, swap) with the game's real art, at 1024 x 768 and
// 1920 x 1080 — frame for frame against the bare-GL reference of the same
// draws (bench_menu_reference.h), which must draw the Menu's very pixels.
// Runs under Xvfb with Mesa's llvmpipe (scripts/bench).
#include <string>

#include "bench_menu_reference.h"
#include "gl_bench.h"
#include "hello.h"
#include "tuv_gui.h"

namespace {

const int BEST = 4321;  // the best score the label shows

GlBenchStage<Menu, MenuReference> &stage() {
    static GlBenchStage<Menu, MenuReference> s;
    return s;
}

// Where a widget's content lands on the canvas: its own and every
// ancestor's place and insets, up to the root (which is never themed).
void content_origin(const Widget *w, float *x, float *y) {
    *x = *y = 0;
    for (; w && w->parent; w = w->parent) *x += w->x + w->cx, *y += w->y + w->cy;
}

// The first widget of the tree under w that pred accepts, depth first.
template <class Pred>
const Widget *find(const Widget *w, Pred pred) {
    if (pred(w)) return w;
    if (auto *c = dynamic_cast<const Container *>(w))
        for (const Widget *child : c->items)
            if (const Widget *f = find(child, pred)) return f;
    return nullptr;
}

// The label and the link as the Menu laid them out; false when either is missing.
bool read_layout(const Menu &menu, MenuLayout *at) {
    const Widget *root = menu.widgets();
    auto *label = static_cast<const Label *>(
        find(root, [](const Widget *w) { return dynamic_cast<const Label *>(w) != nullptr; }));
    const Widget *link = find(root, [](const Widget *w) { return w->sheet.current.image != UNSET; });
    if (!label || !link) return false;
    at->label = label->text;
    content_origin(label, &at->label_x, &at->label_y);
    content_origin(link, &at->link_x, &at->link_y);
    at->link_w = (float)link->cw, at->link_h = (float)link->ch;
    return true;
}

bool open_window(int w, int h) {
    auto &s = stage();
    return s.open(w, h, [&] {
        s.game->level.best = BEST;
        s.screen->init();   // the tree again, with the new layers' images and font
        s.screen->paint();  // lays it out and loads the title
        MenuLayout at;
        return read_layout(*s.screen, &at) && s.ref.setup(gl_bench_catalogue(), gl_bench_texture, at);
    });
}

void BM_MenuPaint(benchmark::State &state) {
    const int w = (int)state.range(0), h = (int)state.range(1);
    if (!open_window(w, h)) {
        state.SkipWithError("no window of that size, or no Menu laid out");
        return;
    }
    auto &s = stage();
    const float scale = gfx_get_scale();
    auto game = [&] {
        gfx_clear();  // as the game's frame does before the screen's paint
        s.screen->paint();
    };
    auto ref = [&] { s.ref.paint(w, h, scale); };
    gl_bench_compare(state, w, h, game, ref);
}

}  // namespace

BENCHMARK(BM_MenuPaint)->ArgNames({"w", "h"})->Args({1024, 768})->Args({1920, 1080})->Apply(gl_bench_timing);

GL_BENCH_MAIN()
