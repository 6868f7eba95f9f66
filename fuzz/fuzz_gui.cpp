// Widget trees built from the input: containers, boxes and tables with any
// cell positions and spans, styles with plausible values on every state,
// Tab chains across the tree; then layout passes interleaved with pointer,
// key and notification events, and finally destruction. Nothing is drawn.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tuv_gui.h"

namespace {

struct Input {
    const uint8_t *p;
    size_t n;
    int byte() {
        if (!n) return 0;
        n--;
        return *p++;
    }
    int range(int lo, int hi) { return lo + byte() % (hi - lo + 1); }  // lo..hi
};

const int MAX_WIDGETS = 64;
const int STYLE_FIELDS = sizeof(StyleData) / sizeof(int);

// A style value: unset, a small size, an alignment or a colour.
int style_value(Input &in) {
    switch (in.byte() % 4) {
    case 0: return UNSET;
    case 1: return in.range(-40, 600);
    case 2: return in.range(-1, 1);
    default: return in.byte() << 16 | in.byte() << 8 | in.byte();
    }
}

void style(Input &in, Widget *w) {
    StyleData *recs[] = {&w->sheet.base, &w->sheet.normal, &w->sheet.hover, &w->sheet.focus,
                         &w->sheet.focus_hover};
    int count = in.range(0, 6);
    for (int i = 0; i < count; i++) {
        StyleData *r = recs[in.range(0, 4)];
        int field = in.range(0, STYLE_FIELDS - 1);
        int v = style_value(in);
        // image indices stay 0 (missing): nothing here loads images
        if (&r->width + field == &r->box_image || &r->width + field == &r->image ||
            &r->width + field == &r->overlay_image)
            v = UNSET;
        (&r->width)[field] = v;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input in{data, size};
    Container *root = new Container;
    std::vector<Widget *> all{root};
    std::vector<Container *> groups{root};

    while (in.n && (int)all.size() < MAX_WIDGETS) {
        int kind = in.range(0, 4);
        if (kind == 4) break;
        Widget *w = kind == 1 ? new Container : kind == 2 ? static_cast<Widget *>(new Table)
                                                          : new Widget;
        style(in, w);
        w->inert = in.byte() < 20;
        w->value = in.range(0, 3);
        Widget *placed = kind == 3 ? new Box(w) : w;
        Container *parent = groups[in.byte() % groups.size()];
        if (Table *t = dynamic_cast<Table *>(parent)) {
            if (in.byte() & 1) t->tr();
            t->td(placed, in.range(-1, 4), in.range(-1, 4), in.range(-3, 6), in.range(-3, 6));
        } else {
            parent->add(placed, in.range(-20, 400), in.range(-20, 300));
        }
        if (Container *c = dynamic_cast<Container *>(w)) groups.push_back(c);
        if (placed != w) all.push_back(placed);
        all.push_back(w);
    }
    for (Widget *w : all)
        if (in.byte() & 1) w->tab_next = all[in.byte() % all.size()];

    for (int round = 0; round < 40 && in.n; round++) {
        if (in.byte() & 1) root->resize();
        Event e;
        memset(&e, 0, sizeof e);
        static const int types[] = {6, 7, 8, 9, 10, 11, 13, 16, 17, 18, 19, 20, 0};
        e.type = types[in.byte() % (sizeof types / sizeof *types)];
        e.x = (float)in.range(-30, 500);
        e.y = (float)in.range(-30, 340);
        e.key = in.byte() & 1 ? DRIVER_KEY_TAB : in.range(0, 62);
        root->event(&e);
        if (in.byte() < 8) all[in.byte() % all.size()]->_focus();
        root->loop();
    }
    root->find("x");
    delete root;
    return 0;
}
