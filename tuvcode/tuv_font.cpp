// tuv_font: bitmap fonts from the asset catalogue. Owns one _FontData behind
// _font and the static work buffers below; every text is masked by the word
// filter (unless the program turned it off) before it is measured or drawn. Calls the graphics layer for glyph
// textures and clipping, and OpenGL for one batch of triangles per line.
// Never allocates per glyph, never writes past its fixed buffers: texts are
// cut to FONT_TEXT_MAX - 1 bytes, and lines longer than FONT_QUADS_MAX glyphs
// are drawn in several batches.
//
// Sections (grep -n '\[SECTION\]'): State record; Static buffers; Internal
// helpers; Lifetime; Loading; The word filter; Drawing and measuring;
// Internals.
#include "tuv_font-private.h"
#include "tuv_driver-layers-private.h"

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "tuv_driver.h"
#include "tuv_gfx-private.h"
#include "util/tuv_var.h"

// ---------------------------------------------------------------------------
// [SECTION] State record

struct _FontData {
    std::shared_ptr<var> json;        // the shared catalogue (data.json)
    std::map<std::string, int> names; // font name -> index (0: remembered miss)
    FontInfo fonts[FONT_MAX];         // slot 0 stays all zero: the missing font
    int count = 1;                    // next free font index
};

_FontData *_font = nullptr;

// Whether _font_filter masks: a program setting, so it lives outside the
// record, which each video reset makes anew.
static int _font_filter_on = 1;

// ---------------------------------------------------------------------------
// [SECTION] Static buffers
// Overwritten by the next call.

static char s2[FONT_TEXT_MAX]; // the filter's lower-case work copy
static char s3[FONT_TEXT_MAX]; // the filter's output
static float coords[FONT_QUADS_MAX * 12]; // texture coordinates, 6 vertices x 2 per glyph
static float verts[FONT_QUADS_MAX * 12];  // vertex positions, same layout

// Masked wherever they occur, also inside longer words; matched against the
// lower-cased text, so any mix of case is caught.
static const char *const badwords[] = {
    "fuck", "fuk", "fck", "phuck", "shit", "sh1t", "bitch", "b1tch", "cunt", "twat",
    "wanker", "whore", "slut", "bastard", "asshole", "@sshole", "bollock", "pussy", "jerkoff",
    "nigger", "nigga", "faggot", "retard", "kike", "chink", "tranny", "wetback", "spastic",
};
static const int BADWORDS = (int)(sizeof badwords / sizeof badwords[0]);

// ---------------------------------------------------------------------------
// [SECTION] Internal helpers

// The slot of a font index; the zero slot for anything not loaded.
static const FontInfo &_font_info(int font) {
    if (!_font || font <= 0 || font >= _font->count) {
        static const FontInfo none{};
        return _font ? _font->fonts[0] : none;
    }
    return _font->fonts[font];
}

static float _font_glyph_w(const FontInfo &f, char c) { return f.chars[(unsigned char)c].w; }

// Left edge of a line of the given width within the wrap width.
static float _font_line_x(float w, int width, int align) {
    return w == 0 ? 0 : (w - (float)width) * (float)(align + 1) / 2;
}

// Truncation toward zero, saturated to +-INT_MAX (NaN gives 0): wrap widths
// and points come from callers and may be anything.
static int _font_trunc(float v) {
    if (v != v) return 0;
    if (v >= 2147483648.0f) return INT_MAX;
    if (v <= -2147483648.0f) return -INT_MAX;
    return (int)v;
}

// |a| x 65536 + |b| in wrapping 32-bit arithmetic (never undefined).
static int _font_measure(int a, int b) {
    unsigned ua = (unsigned)std::abs((long long)a), ub = (unsigned)std::abs((long long)b);
    return (int)(ua * 65536u + ub);
}

// Sends the glyphs collected so far as one batch of triangles.
static void _font_flush(int *quads) {
    if (*quads == 0) return;
    glVertexPointer(2, GL_FLOAT, 0, verts);
    glTexCoordPointer(2, GL_FLOAT, 0, coords);
    glDrawArrays(GL_TRIANGLES, 0, *quads * 6);
    *quads = 0;
}

// Appends one glyph quad as two triangles: left-top, right-top, left-bottom,
// left-bottom, right-top, right-bottom.
static void _font_put_quad(float *out, const GfxRect &r) {
    const float l = r.x, t = r.y, rr = r.x + r.w, b = r.y + r.h;
    const float q[12] = {l, t, rr, t, l, b, l, b, rr, t, rr, b};
    memcpy(out, q, sizeof q);
}

// ---------------------------------------------------------------------------
// [SECTION] Lifetime

// Across a full-screen switch (driver_fullscreen_set) the fonts go down
// with the graphics and come back under the same indices (their glyph
// textures keep theirs in the graphics layer).
static _FontData *_font_switched = nullptr;  // the fonts as they were, while the window is made again

static void _font_video_down() { _gfx_set_aside(_font, _font_switched); }

static void _font_video_up() {
    _FontData *was = _gfx_take_back(_font_switched);
    if (!was) return;  // they were down already
    font_init();
    _font->names = std::move(was->names);
    std::copy(was->fonts, was->fonts + FONT_MAX, _font->fonts);
    _font->count = was->count;
    delete was;
}

void font_init() {
    delete _font;
    _font = new _FontData();
    _font->json = driver_data_catalogue();
    _driver_video_layer(DRIVER_LAYER_FONT, _font_video_down, _font_video_up);
}

void font_deinit() {
    delete _font;
    _font = nullptr;
}

// ---------------------------------------------------------------------------
// [SECTION] Loading

int font_load(const char *name) {
    if (!_font || !name) return 0;
    auto known = _font->names.find(name);
    if (known != _font->names.end()) return known->second;
    if (gfx_pending(name)) return 0;  // its picture is on its way: not missing
    driver_log(DRIVER_LOG_DEBUG, "trying load font %s\n", name);
    if (!_font->json->_dict_has_string(name)) {
        driver_log(DRIVER_LOG_ERRORS, "unable to find font %s\n", name);
        _font->names[name] = 0;
        return 0;
    }
    const int i = _font->count;
    if (i >= FONT_MAX) {
        driver_log(DRIVER_LOG_ERRORS, "unable to load font %s: all %d slots in use\n", name, FONT_MAX - 1);
        _font->names[name] = 0;
        return 0;
    }
    driver_log(DRIVER_LOG_DEBUG, "doing load font %s (%d)\n", name, i);
    _font->names[name] = i;
    var &entry = (*_font->json)[name];
    FontInfo &f = _font->fonts[i];
    f.index = i;
    f.height = entry._dict_has_string("height") ? entry["height"].__float__() : 0;
    var texture = entry._dict_has_string("texture") ? entry["texture"] : var();
    f.tex = gfx_tex_load(texture.c_str());
    if (entry._dict_has_string("rect")) f.rect = _gfx_json_rect(entry["rect"]);
    if (entry._dict_has_string("chars") && entry["chars"].type == VAR_LIST) {
        var &chars = entry["chars"];
        const int n = chars.__len__() < FONT_CHARS ? chars.__len__() : FONT_CHARS;
        for (int c = 0; c < n; c++) f.chars[c] = _gfx_json_rect(chars[c]);
    }
    _font->count++;
    return _font->names[name];
}

// ---------------------------------------------------------------------------
// [SECTION] The word filter

void font_filter_set(int on) { _font_filter_on = on != 0; }

// ---------------------------------------------------------------------------
// [SECTION] Drawing and measuring

void font_draw(int font, const char *text, float x, float y, float w, int align) {
    if (!_font) return;
    const FontInfo &f = _font_info(font);
    const char *ft = _font_filter(text);
    FontWrap wrap;
    _font_wrap_calc(font, ft, w, &wrap);
    char line[FONT_TEXT_MAX];
    float ly = y;
    for (int i = 0; i < wrap.count; i++, ly += f.height) {
        const FontLine &l = wrap.lines[i];
        const float lx = w == 0 ? x : x + _font_line_x(w, l.width, align);
        GfxRect box{lx, ly, (float)l.width, f.height};
        if (!_gfx_clip(&box, nullptr)) continue; // wholly outside the clip
        memcpy(line, ft + l.start, (size_t)(l.end - l.start));
        line[l.end - l.start] = 0;
        _font_draw(font, line, lx, ly);
    }
}

float font_get_width(int font, const char *text) {
    if (!_font) return 0;
    const FontInfo &f = _font_info(font);
    float width = 0;
    for (const char *p = _font_filter(text); *p; p++) width += _font_glyph_w(f, *p);
    return width;
}

float font_get_height(int font, const char *text, float w) {
    if (!_font) return 0;
    const FontInfo &f = _font_info(font);
    if (!text || w == 0) return f.height;
    FontWrap wrap;
    _font_wrap_calc(font, _font_filter(text), w, &wrap);
    return (float)wrap.count * f.height;
}

GfxRect font_crect(int font, const char *text, int pos, float w, int align) {
    if (!_font) return GfxRect{};
    const FontInfo &f = _font_info(font);
    const char *ft = _font_filter(text);
    FontWrap wrap;
    _font_wrap_calc(font, ft, w, &wrap);
    float x = 0, y = 0;
    for (int i = 0; i < wrap.count; i++, y += f.height) {
        const FontLine &l = wrap.lines[i];
        x = _font_line_x(w, l.width, align);
        for (int j = l.start; j <= l.end; j++) {
            const float a = _font_glyph_w(f, ft[j]);
            if (j >= pos) return GfxRect{x, y, a, f.height};
            x += a;
        }
    }
    return GfxRect{x, y - f.height, 0, f.height};
}

int font_cnear(int font, const char *text, int px, int py, float w, int align) {
    if (!_font) return 0;
    const FontInfo &f = _font_info(font);
    const char *ft = _font_filter(text);
    FontWrap wrap;
    _font_wrap_calc(font, ft, w, &wrap);
    int result = 0, best = 0;
    bool have = false;
    float y = 0;
    for (int i = 0; i < wrap.count; i++, y += f.height) {
        const FontLine &l = wrap.lines[i];
        float x = _font_line_x(w, l.width, align);
        for (int j = l.start; j <= l.end; j++) {
            const int d = _font_measure(_font_trunc(y + f.height / 2 - (float)py),
                                        _font_trunc(x - (float)px));
            if (!have || d < best) {
                have = true;
                best = d;
                result = j;
            }
            x += _font_glyph_w(f, ft[j]);
        }
    }
    return result;
}

// ---------------------------------------------------------------------------
// [SECTION] Internals

const char *_font_filter(const char *text) {
    memset(s2, 0, sizeof s2);
    memset(s3, 0, sizeof s3);
    if (!text) return s3;
    size_t n = strnlen(text, FONT_TEXT_MAX - 1);
    for (size_t i = 0; i < n; i++) {
        char c = text[i];
        s2[i] = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
    }
    memcpy(s3, text, n);
    for (int k = 0; _font_filter_on && k < BADWORDS; k++) {
        const size_t len = strlen(badwords[k]);
        for (char *hit = strstr(s2, badwords[k]); hit; hit = strstr(hit, badwords[k])) {
            memset(hit, '*', len);
            memset(s3 + (hit - s2), '*', len);
        }
    }
    return s3;
}

void _font_wrap_calc(int font, const char *text, float w, FontWrap *wrap) {
    const FontInfo &f = _font_info(font);
    if (!text) text = "";
    const int n = (int)strlen(text);
    wrap->count = 0;
    int start = 0, last_space = 0, width_at_space = 0;
    float cur = 0;
    for (int p = 0; p <= n;) {
        const unsigned char c = (unsigned char)text[p];
        int end, width;
        if (c == 0 || c == '\n') {
            end = p;
            width = (int)cur;
        } else {
            const float a = f.chars[c].w;
            if (w == 0 || cur + a <= w) {
                if (c == ' ') {
                    last_space = p;
                    width_at_space = (int)cur;
                }
                cur += a;
                p++;
                continue;
            }
            if (last_space) {
                end = last_space;
                width = width_at_space;
            } else {
                end = p;
                width = (int)cur;
            }
        }
        wrap->lines[wrap->count++] = FontLine{start, end, width};
        if (wrap->count == FONT_LINES_MAX) break;
        const char e = text[end];
        start = (e == '\n' || e == ' ' || e == 0) ? end + 1 : end;
        p = start;
        cur = 0;
        last_space = 0;
        width_at_space = 0;
    }
}

void _font_draw(int font, const char *text, float x, float y) {
    if (!_font || !text) return;
    const FontInfo &f = _font_info(font);
    const unsigned id = gfx_tex_get_id(f.tex);
    if (!id) return; // no glyph texture: nothing visible to draw
    glBindTexture(GL_TEXTURE_2D, id);
    const GfxRect &R = f.rect;
    int quads = 0;
    float pen = x;
    for (const char *p = text; *p; p++) {
        const GfxRect &g = f.chars[(unsigned char)*p];
        GfxRect t{g.x / R.w, g.y / R.h, g.w / R.w, f.height / R.h};
        GfxRect r{pen, y, g.w, f.height};
        if (_gfx_clip(&r, &t)) {
            _font_put_quad(verts + quads * 12, r);
            _font_put_quad(coords + quads * 12, t);
            if (++quads == FONT_QUADS_MAX) _font_flush(&quads);
        }
        pen += g.w;
    }
    _font_flush(&quads);
}

int _font_dist(GfxRect r, int px, int py) {
    return _font_measure(_font_trunc(r.y + r.h / 2 - (float)py), _font_trunc(r.x - (float)px));
}
