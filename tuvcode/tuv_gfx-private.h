// tuv_gfx-private: the graphics layer's internals that the other framework
// modules (fonts, widgets) and the tests share. Not installed; not for games.
#pragma once

#include "tuv_gfx.h"

struct _GfxData;
extern _GfxData *_gfx;  // null while the layer is down

// Cuts r (and tex, if not null, in proportion) to the current clip; false when nothing is left.
bool _gfx_clip(GfxRect *r, GfxRect *tex);
// Cuts r (and tex) to clip; false when nothing is left.
bool _gfx_clip_test(const GfxRect &clip, GfxRect *r, GfxRect *tex);
// {"x","y","w","h"} of a catalogue entry; missing or non-number -> 0.
GfxRect _gfx_json_rect(var &v);

// A layer's record across a full-screen switch: set aside (the layer is down
// while the window is made again; a record set aside before and never taken
// back goes), then taken back (null when the layer was down already).
template <class T> void _gfx_set_aside(T *&live, T *&aside) {
    delete aside;
    aside = live;
    live = nullptr;
}
template <class T> T *_gfx_take_back(T *&aside) {
    T *was = aside;
    aside = nullptr;
    return was;
}
