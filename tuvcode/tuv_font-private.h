// tuv_font-private: the font module's internals shared with the tests and
// the fuzzer. Not installed; not for games.
#pragma once

#include "tuv_font.h"

struct _FontData;
extern _FontData *_font;  // null while fonts are down

const char *_font_filter(const char *text);  // masked copy; valid until the next call
void _font_wrap_calc(int font, const char *text, float w, FontWrap *wrap);
void _font_draw(int font, const char *text, float x, float y);  // one line, no wrapping
int _font_dist(GfxRect r, int px, int py);  // caret distance measure of font_cnear
