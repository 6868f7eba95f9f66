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
