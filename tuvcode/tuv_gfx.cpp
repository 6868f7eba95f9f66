// tuv_gfx: the logical canvas and its mapping into the window, the software
// clip stack, the catalogue's textures and images, and the drawing calls.
// Owns one _GfxData behind _gfx. Calls the driver for the window size, the
// catalogue text and texture files, and OpenGL 1.x for drawing. Clipping is
// done on the CPU by cutting each quad (and each shape's polygon) before it
// is submitted; the layer never uses the scissor or stencil test and never
// deletes a GL texture.
//
// Sections (grep -n '\[SECTION\]'): State record; Internal helpers; Lifetime
// and view; Coordinate conversion; Focus; Projection, translation, clipping;
// Catalogue; Drawing; Colour and shapes.
#include "tuv_gfx-private.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "tuv_driver.h"
#include "util/tuv_var.h"

// ---------------------------------------------------------------------------
// [SECTION] State record

namespace {

const int GFX_INIT_SIZE = 256; // canvas side until the caller sets it

// Circles are polygons of about one side per window pixel of radius, within these.
const int GFX_CIRCLE_SEGMENTS_MIN = 16;
const int GFX_CIRCLE_SEGMENTS_MAX = 256;
// A convex polygon cut by the four sides of a rectangle gains at most four corners.
const int GFX_POLY_MAX = GFX_CIRCLE_SEGMENTS_MAX + 4;
// Triangles of a ring gathered before one draw call (a cut ring piece makes up to six).
const int GFX_BATCH_TRIANGLES = 384;

} // namespace

struct _GfxData {
    GfxRect view;                        // w, h: canvas size (read truncated); x, y stay 0
    float orient = 0;                    // canvas rotation in the window, degrees
    float scale = 1;                     // canvas-to-window scale
    GfxRect focus_rect;                  // last gfx_focus argument; never read here
    std::shared_ptr<var> json;           // the shared catalogue, for image and texture look-ups
    std::map<std::string, int> img_names; // image name -> index (0: remembered miss)
    GfxImg imgs[GFX_IMG_MAX];            // image table; slot 0 is the missing image
    int img_count = 1;                   // next free image index
    std::map<std::string, int> tex_names; // texture name -> index (0: remembered miss)
    GfxTex texs[GFX_TEX_MAX];            // texture table; slot 0 is the missing texture
    int tex_count = 1;                   // next free texture index
    GfxRect offset;                      // translation from gfx_translate (x, y)
    GfxRect clips[GFX_CLIP_MAX];         // level n at n-1, absolute canvas units
    int clip_depth = 0;                  // nesting depth; may exceed GFX_CLIP_MAX
    float tint[4] = {1, 1, 1, 1};        // gfx_color: r, g, b, a in 0..1
};

_GfxData *_gfx = nullptr;

// ---------------------------------------------------------------------------
// [SECTION] Internal helpers

// Window and canvas sizes as the converters read them (canvas truncated).
static void _gfx_sizes(int *ww, int *wh, int *cw, int *ch) {
    driver_get_size(ww, wh);
    *cw = (int)_gfx->view.w;
    *ch = (int)_gfx->view.h;
}

// The entry for name in a catalogue copy, or null; never inserts, never reports.
static var *_gfx_entry(var &json, const char *name) {
    if (!name || !json._dict_has_string(name)) return nullptr;
    return &json[name];
}

// Member key of an entry; None (as an indexing miss gives) when absent.
static var _gfx_member(var &entry, const char *key) {
    return entry._dict_has_string(key) ? entry[key] : var();
}

// Submits one textured 4-vertex strip; GL name 0 (a missing texture) draws nothing.
static void _gfx_strip(unsigned tex, const float *verts, int dims, const float *coords) {
    if (!tex) return;
    glBindTexture(GL_TEXTURE_2D, tex);
    glVertexPointer(dims, GL_FLOAT, 0, verts);
    glTexCoordPointer(2, GL_FLOAT, 0, coords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// Clipped textured rectangle: r on screen, t in texture coordinates.
static void _gfx_blit(unsigned tex, GfxRect r, GfxRect t) {
    if (!_gfx || !_gfx_clip(&r, &t)) return;
    const float verts[8] = {r.x, r.y, r.x + r.w, r.y, r.x, r.y + r.h, r.x + r.w, r.y + r.h};
    const float coords[8] = {t.x, t.y, t.x + t.w, t.y, t.x, t.y + t.h, t.x + t.w, t.y + t.h};
    _gfx_strip(tex, verts, 2, coords);
}

// The image's entry, or null for index 0 and anything out of range.
static const GfxImg *_gfx_img(int img) {
    if (!_gfx || img <= 0 || img >= _gfx->img_count) return nullptr;
    return &_gfx->imgs[img];
}

// Size of a texture index's texture in pixels (zeros for a missing one).
static GfxRect _gfx_tex_rect(int tex) {
    if (!_gfx || tex <= 0 || tex >= _gfx->tex_count) return GfxRect{};
    return _gfx->texs[tex].rect;
}

// One axis of a nine-slice piece at position c: source offset, length, target.
static void _gfx_box_axis(float c, float c0, float cl, float cl2, float s, float *t, float *len, float *d) {
    *t = c > c0 ? s : 0;
    *len = (cl2 <= c && c < cl) ? cl - c : s;
    *d = c;
    if (c >= cl) {
        *t += s;
        *d = cl;
    }
}


// Untextured drawing in a colour of 0xRRGGBBAA: _gfx_solid_begin switches
// texturing off (and, for a translucent colour, blending on if something
// turned it off) and says whether it did; _gfx_solid_end puts both back and
// restores the colour of gfx_color.
static bool _gfx_solid_begin(unsigned rgba) {
    glColor4ub((GLubyte)(rgba >> 24), (GLubyte)(rgba >> 16), (GLubyte)(rgba >> 8), (GLubyte)rgba);
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    const bool blend_on = (rgba & 0xFF) != 0xFF && !glIsEnabled(GL_BLEND);
    if (blend_on) glEnable(GL_BLEND);
    return blend_on;
}

static void _gfx_solid_end(bool blend_on) {
    if (blend_on) glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glColor4f(_gfx->tint[0], _gfx->tint[1], _gfx->tint[2], _gfx->tint[3]);
}

// Clipped untextured rectangle of 0xRRGGBBAA.
static void _gfx_solid_rect(unsigned rgba, int x, int y, int w, int h) {
    GfxRect r{(float)x, (float)y, (float)w, (float)h};
    if (!_gfx || !_gfx_clip(&r, nullptr)) return;
    const bool blend_on = _gfx_solid_begin(rgba);
    const float verts[8] = {r.x, r.y, r.x + r.w, r.y, r.x, r.y + r.h, r.x + r.w, r.y + r.h};
    glVertexPointer(2, GL_FLOAT, 0, verts);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    _gfx_solid_end(blend_on);
}

// The current colour as 0xRRGGBBAA.
static unsigned _gfx_tint_rgba() {
    unsigned v = 0;
    for (float c : _gfx->tint) v = v << 8 | (unsigned)lroundf(c * 255);
    return v;
}

// The current clip in translated coordinates: 0 when there is none, 1 with
// *out set, -1 when nothing may be drawn (the stack is deeper than it holds).
static int _gfx_clip_now(GfxRect *out) {
    if (_gfx->clip_depth == 0) return 0;
    if (_gfx->clip_depth > GFX_CLIP_MAX) return -1;
    *out = _gfx->clips[_gfx->clip_depth - 1];
    out->x -= _gfx->offset.x;
    out->y -= _gfx->offset.y;
    return 1;
}

// Cuts a convex polygon of n points (x, y pairs in pts, room for
// GFX_POLY_MAX) to the rectangle c, in place; returns the points left.
static int _gfx_poly_clip(float *pts, int n, const GfxRect &c) {
    float tmp[GFX_POLY_MAX * 2];
    // each side: axis (0 x, 1 y), limit, and whether points below it are kept
    const struct { int axis; float at; bool below; } sides[4] = {
        {0, c.x, false}, {0, c.x + c.w, true}, {1, c.y, false}, {1, c.y + c.h, true}};
    for (const auto &side : sides) {
        int m = 0;
        for (int i = 0; i < n; i++) {
            const float *p = &pts[i * 2], *q = &pts[((i + 1) % n) * 2];
            const float dp = side.below ? side.at - p[side.axis] : p[side.axis] - side.at;
            const float dq = side.below ? side.at - q[side.axis] : q[side.axis] - side.at;
            if (dp >= 0 && m < GFX_POLY_MAX) {
                tmp[m * 2] = p[0];
                tmp[m * 2 + 1] = p[1];
                m++;
            }
            if (((dp >= 0) != (dq >= 0)) && m < GFX_POLY_MAX) {
                const float t = dp / (dp - dq);
                tmp[m * 2] = p[0] + t * (q[0] - p[0]);
                tmp[m * 2 + 1] = p[1] + t * (q[1] - p[1]);
                m++;
            }
        }
        n = m;
        for (int i = 0; i < n * 2; i++) pts[i] = tmp[i];
        if (n < 3) return 0;
    }
    return n;
}

// Triangles of convex polygons gathered for one draw call.
struct _GfxBatch {
    float verts[GFX_BATCH_TRIANGLES * 6];
    int count = 0;  // vertices held

    void flush() {
        if (!count) return;
        glVertexPointer(2, GL_FLOAT, 0, verts);
        glDrawArrays(GL_TRIANGLES, 0, count);
        count = 0;
    }
    // Adds a convex polygon of n points as a fan of triangles.
    void add(const float *pts, int n) {
        for (int i = 1; i + 1 < n; i++) {
            if (count + 3 > GFX_BATCH_TRIANGLES * 3) flush();
            const int corner[3] = {0, i, i + 1};
            for (int k : corner) {
                verts[count * 2] = pts[k * 2];
                verts[count * 2 + 1] = pts[k * 2 + 1];
                count++;
            }
        }
    }
};

static _GfxBatch _gfx_batch;  // the shapes' vertex buffer; empty between calls

// Clips and adds a convex polygon of n points (pts has room for GFX_POLY_MAX).
static void _gfx_poly_add(float *pts, int n, int clip, const GfxRect &c) {
    if (clip == 1) n = _gfx_poly_clip(pts, n, c);
    if (n >= 3) _gfx_batch.add(pts, n);
}

// ---------------------------------------------------------------------------
// [SECTION] Lifetime and view

void gfx_init() {
    delete _gfx;
    _gfx = new _GfxData();

    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);  // the tint's start

    _gfx->json = driver_data_catalogue();

    gfx_set_size(GFX_INIT_SIZE, GFX_INIT_SIZE);
    _gfx->orient = 0;
    _gfx->scale = 1;
}

void gfx_deinit() {
    delete _gfx;
    _gfx = nullptr;
}

void gfx_clear() {
    if (!_gfx) return;
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void gfx_set_size(int w, int h) {
    if (!_gfx) return;
    _gfx->view.w = (float)w;
    _gfx->view.h = (float)h;
}

void gfx_get_size(int *w, int *h) {
    if (w) *w = _gfx ? (int)_gfx->view.w : 0;
    if (h) *h = _gfx ? (int)_gfx->view.h : 0;
}

void gfx_set_orient(float degrees) {
    if (_gfx) _gfx->orient = degrees;
}

float gfx_get_orient() { return _gfx ? _gfx->orient : 0; }

void gfx_set_scale(float scale) {
    if (_gfx) _gfx->scale = scale;
}

float gfx_get_scale() { return _gfx ? _gfx->scale : 0; }

// ---------------------------------------------------------------------------
// [SECTION] Coordinate conversion

GfxRect gfx_pos_to_hwpos(GfxRect r) {
    if (!_gfx) return r;
    int ww, wh, cw, ch;
    _gfx_sizes(&ww, &wh, &cw, &ch);
    const float a = (float)(_gfx->orient * M_PI / 180);
    const double s = sin(a), c = cos(a);
    const float dx = r.x - cw / 2, dy = r.y - ch / 2;
    r.x = ww / 2 + _gfx->scale * (float)(dx * c - dy * s);
    r.y = wh / 2 + _gfx->scale * (float)(dx * s + dy * c);
    return r;
}

GfxRect gfx_hwpos_to_pos(GfxRect r) {
    if (!_gfx) return r;
    int ww, wh, cw, ch;
    _gfx_sizes(&ww, &wh, &cw, &ch);
    const float a = (float)(_gfx->orient * -M_PI / 180);
    const double s = sin(a), c = cos(a);
    const float dx = (r.x - ww / 2) / _gfx->scale, dy = (r.y - wh / 2) / _gfx->scale;
    r.x = (float)(cw / 2 + (dx * c - dy * s));
    r.y = (float)(ch / 2 + (dx * s + dy * c));
    return r;
}

GfxRect gfx_rect_to_hwrect(GfxRect r) {
    GfxRect a = gfx_pos_to_hwpos(GfxRect{r.x, r.y, 0, 0});
    GfxRect b = gfx_pos_to_hwpos(GfxRect{r.x + r.w, r.y + r.h, 0, 0});
    return GfxRect{a.x, a.y, b.x - a.x, b.y - a.y};
}

GfxRect gfx_hwrect_to_rect(GfxRect r) {
    GfxRect a = gfx_hwpos_to_pos(GfxRect{r.x, r.y, 0, 0});
    GfxRect b = gfx_hwpos_to_pos(GfxRect{r.x + r.w, r.y + r.h, 0, 0});
    return GfxRect{a.x, a.y, b.x - a.x, b.y - a.y};
}

void gfx_event_correct(Event *e) {
    if (!_gfx || !e) return;
    if (e->type != DRIVER_EVENT_POINTER_DOWN && e->type != DRIVER_EVENT_POINTER_MOVE &&
        e->type != DRIVER_EVENT_POINTER_UP)
        return;
    e->hw_x = e->x;
    e->hw_y = e->y;
    e->hw_dx = e->dx;
    e->hw_dy = e->dy;
    GfxRect r = gfx_hwrect_to_rect(GfxRect{e->x, e->y, e->dx, e->dy});
    e->x = r.x;
    e->y = r.y;
    e->dx = r.w;
    e->dy = r.h;
}

// ---------------------------------------------------------------------------
// [SECTION] Focus

void gfx_focus(GfxRect r) {
    if (_gfx) _gfx->focus_rect = r;
}

void gfx_blur() {
    if (_gfx) _gfx->focus_rect = GfxRect{};
}

// ---------------------------------------------------------------------------
// [SECTION] Projection, translation, clipping

void gfx_ortho() {
    if (!_gfx) return;
    int ww, wh, cw, ch;
    _gfx_sizes(&ww, &wh, &cw, &ch);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, ww, wh, 0);
    glTranslatef((float)(ww / 2), (float)(wh / 2), 0);
    glScalef(_gfx->scale, _gfx->scale, 1);
    glRotatef(_gfx->orient, 0, 0, 1);
    glTranslatef((float)-(cw / 2), (float)-(ch / 2), 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void gfx_translate(int dx, int dy) {
    if (!_gfx) return;
    _gfx->offset.x += (float)dx;
    _gfx->offset.y += (float)dy;
    glTranslatef((float)dx, (float)dy, 0);
}

void gfx_clip(int x, int y, int w, int h) {
    if (!_gfx) return;
    const int d = ++_gfx->clip_depth;
    if (d > GFX_CLIP_MAX) return; // counted, not stored: drawing is suppressed
    GfxRect &level = _gfx->clips[d - 1];
    level = GfxRect{x + _gfx->offset.x, y + _gfx->offset.y, (float)w, (float)h};
    // Each level is the intersection of all levels up to it; an empty one keeps a
    // non-positive side, against which nothing can be drawn.
    if (d >= 2) _gfx_clip_test(_gfx->clips[d - 2], &level, nullptr);
}

void gfx_unclip() {
    if (_gfx && _gfx->clip_depth > 0) _gfx->clip_depth--;
}

bool _gfx_clip(GfxRect *r, GfxRect *tex) {
    if (!_gfx || _gfx->clip_depth == 0) return true;
    if (_gfx->clip_depth > GFX_CLIP_MAX) return false;
    GfxRect level = _gfx->clips[_gfx->clip_depth - 1];
    level.x -= _gfx->offset.x;
    level.y -= _gfx->offset.y;
    return _gfx_clip_test(level, r, tex);
}

bool _gfx_clip_test(const GfxRect &clip, GfxRect *r, GfxRect *tex) {
    if (r->w <= 0 || r->h <= 0) return false;
    if (clip.x > r->x) {
        const float d = clip.x - r->x;
        if (tex) {
            const float k = d * tex->w / r->w;
            tex->x += k;
            tex->w -= k;
        }
        r->x += d;
        r->w -= d;
        if (r->w <= 0) return false;
    }
    if (r->x + r->w > clip.x + clip.w) {
        const float d = r->x + r->w - (clip.x + clip.w);
        if (tex) tex->w -= d * tex->w / r->w;
        r->w -= d;
        if (r->w <= 0) return false;
    }
    if (clip.y > r->y) {
        const float d = clip.y - r->y;
        if (tex) {
            const float k = d * tex->h / r->h;
            tex->y += k;
            tex->h -= k;
        }
        r->y += d;
        r->h -= d;
        if (r->h <= 0) return false;
    }
    if (r->y + r->h > clip.y + clip.h) {
        const float d = r->y + r->h - (clip.y + clip.h);
        if (tex) tex->h -= d * tex->h / r->h;
        r->h -= d;
    }
    return r->h > 0;
}

// ---------------------------------------------------------------------------
// [SECTION] Catalogue

GfxRect _gfx_json_rect(var &v) {
    GfxRect r;
    float *fields[4] = {&r.x, &r.y, &r.w, &r.h};
    const char *keys[4] = {"x", "y", "w", "h"};
    for (int i = 0; i < 4; i++)
        if (v._dict_has_string(keys[i])) *fields[i] = v[keys[i]].__float__();
    return r;
}

int gfx_tex_load(const char *name) {
    if (!_gfx || !name) return 0;
    auto known = _gfx->tex_names.find(name);
    if (known != _gfx->tex_names.end()) return known->second;
    if (gfx_pending(name)) return 0;  // not missing: asked again once it is there
    driver_log(DRIVER_LOG_DEBUG, "trying load tex %s\n", name);
    var *entry = _gfx_entry(*_gfx->json, name);
    if (!entry) {
        driver_log(DRIVER_LOG_ERRORS, "unable to find tex %s\n", name);
        _gfx->tex_names[name] = 0;
        return 0;
    }
    const int n = _gfx->tex_count;
    if (n >= GFX_TEX_MAX) {
        driver_log(DRIVER_LOG_ERRORS, "unable to load tex %s: all %d slots in use\n", name, GFX_TEX_MAX - 1);
        _gfx->tex_names[name] = 0;
        return 0;
    }
    driver_log(DRIVER_LOG_DEBUG, "doing load tex %s (%d)\n", name, n);
    _gfx->tex_names[name] = n;
    GfxTex &t = _gfx->texs[n];
    t.index = n;
    var fname = _gfx_member(*entry, "fname");
    t.glname = driver_tex_load(fname.c_str());
    var rect = _gfx_member(*entry, "rect");
    t.rect = _gfx_json_rect(rect);
    _gfx->tex_count++;
    return _gfx->tex_names[name];
}

int gfx_img_load(const char *name) {
    if (!_gfx || !name) return 0;
    auto known = _gfx->img_names.find(name);
    if (known != _gfx->img_names.end()) return known->second;
    if (gfx_pending(name)) return 0;  // not missing: asked again once it is there
    driver_log(DRIVER_LOG_DEBUG, "trying load img %s\n", name);
    var *entry = _gfx_entry(*_gfx->json, name);
    if (!entry) {
        driver_log(DRIVER_LOG_ERRORS, "unable to find img %s\n", name);
        _gfx->img_names[name] = 0;
        return 0;
    }
    const int n = _gfx->img_count;
    if (n >= GFX_IMG_MAX) {
        driver_log(DRIVER_LOG_ERRORS, "unable to load img %s: all %d slots in use\n", name, GFX_IMG_MAX - 1);
        _gfx->img_names[name] = 0;
        return 0;
    }
    driver_log(DRIVER_LOG_DEBUG, "doing load img %s (%d)\n", name, n);
    var texture = _gfx_member(*entry, "texture");
    driver_log(DRIVER_LOG_DEBUG, "tex: %s\n", texture.c_str());
    _gfx->img_names[name] = n;
    GfxImg &img = _gfx->imgs[n];
    img.index = n;
    img.tex = gfx_tex_load(texture.c_str());
    var rect = _gfx_member(*entry, "rect"), shape = _gfx_member(*entry, "shape");
    img.rect = _gfx_json_rect(rect);
    img.shape = _gfx_json_rect(shape);
    _gfx->img_count++;
    return _gfx->img_names[name];
}

bool gfx_pending(const char *name) {
    std::shared_ptr<var> json = driver_data_catalogue();
    var texture;
    // an image or a font names its texture; a texture names its file
    for (int step = 0; name && step < 2; step++) {
        var *entry = _gfx_entry(*json, name);
        if (!entry) return false;
        var fname = _gfx_member(*entry, "fname");
        if (fname.type == VAR_STRING) return driver_data_pending(fname.c_str());
        texture = _gfx_member(*entry, "texture");
        if (texture.type != VAR_STRING) return false;
        name = texture.c_str();
    }
    return false;
}

void gfx_prefetch(const char *name) {
    std::shared_ptr<var> json = driver_data_catalogue();
    var texture;
    // an image or a font names its texture; a texture names its file
    for (int step = 0; name && step < 2; step++) {
        var *entry = _gfx_entry(*json, name);
        if (!entry) return;
        var fname = _gfx_member(*entry, "fname");
        if (fname.type == VAR_STRING) {
            // a texture already loaded (or known missing) is never loaded
            // again: its pixels, decoded ahead, would be held for good; a
            // file still on its way would be decoded as missing
            if ((!_gfx || !_gfx->tex_names.count(name)) && !driver_data_pending(fname.c_str()))
                driver_tex_prefetch(fname.c_str());
            return;
        }
        texture = _gfx_member(*entry, "texture");
        if (texture.type != VAR_STRING) return;
        name = texture.c_str();
    }
}

unsigned gfx_tex_get_id(int tex) {
    if (!_gfx || tex <= 0 || tex >= _gfx->tex_count) return 0;
    return _gfx->texs[tex].glname;
}

unsigned gfx_img_get_tex(int img) {
    const GfxImg *i = _gfx_img(img);
    return i ? gfx_tex_get_id(i->tex) : 0;
}

int gfx_img_get_width(int img) {
    const GfxImg *i = _gfx_img(img);
    return i ? (int)i->shape.w : 0;
}

int gfx_img_get_height(int img) {
    const GfxImg *i = _gfx_img(img);
    return i ? (int)i->shape.h : 0;
}

// ---------------------------------------------------------------------------
// [SECTION] Drawing

void gfx_tex_blit(unsigned tex, int x, int y, int w, int h) {
    _gfx_blit(tex, GfxRect{(float)x, (float)y, (float)w, (float)h}, GfxRect{0, 0, 1, 1});
}

void gfx_tex_blit2(unsigned tex, float u, float v, float uw, float vh, float x, float y, float w,
                   float h) {
    _gfx_blit(tex, GfxRect{x, y, w, h}, GfxRect{u, v, uw, vh});
}

void gfx_tex_quad(unsigned tex, float x0, float y0, float z0, float x1, float y1, float z1,
                  float x2, float y2, float z2, float x3, float y3, float z3) {
    if (!_gfx) return;
    const float verts[12] = {x0, y0, z0, x1, y1, z1, x2, y2, z2, x3, y3, z3};
    const float coords[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    _gfx_strip(tex, verts, 3, coords);
}

void gfx_img_blit(int img, float x, float y, float w, float h) {
    const GfxImg *i = _gfx_img(img);
    if (!i) return;
    const GfxRect T = _gfx_tex_rect(i->tex);
    if (w == 0) w = i->shape.w;
    if (h == 0) h = i->shape.h;
    _gfx_blit(gfx_tex_get_id(i->tex), GfxRect{x, y, w, h},
              GfxRect{i->rect.x / T.w, i->rect.y / T.h, i->rect.w / T.w, i->rect.h / T.h});
}

void gfx_img_quad(int img, float x0, float y0, float z0, float x1, float y1, float z1,
                  float x2, float y2, float z2, float x3, float y3, float z3) {
    const GfxImg *i = _gfx_img(img);
    if (!i) return;
    const GfxRect T = _gfx_tex_rect(i->tex);
    const float ua = i->rect.x / T.w, ub = (i->rect.x + i->rect.w) / T.w;
    const float va = i->rect.y / T.h, vb = (i->rect.y + i->rect.h) / T.h;
    const float verts[12] = {x0, y0, z0, x1, y1, z1, x2, y2, z2, x3, y3, z3};
    const float coords[8] = {ua, vb, ub, vb, ua, va, ub, va};
    _gfx_strip(gfx_tex_get_id(i->tex), verts, 3, coords);
}

void gfx_fill(unsigned color, int x, int y, int w, int h) {
    _gfx_solid_rect(color << 8 | 0xFF, x, y, w, h);
}

void gfx_tex_box(unsigned tex, int x, int y, int w, int h, int s) {
    // A cell of no size would never advance: nothing to draw.
    if (!_gfx || s <= 0) return;
    const float fs = (float)s, S = 3 * fs;
    const float y0 = (float)y, yl = (float)((long long)y + h - s), yl2 = (float)((long long)y + h - 2 * s);
    const float x0 = (float)x, xl = (float)((long long)x + w - s), xl2 = (float)((long long)x + w - 2 * s);
    // Stepping in integers: every position is whole, and a float step could
    // stall on far-off coordinates.
    for (long long cy = y; cy < (long long)y + h; cy += s) {
        float ty, th, dy;
        _gfx_box_axis((float)cy, y0, yl, yl2, fs, &ty, &th, &dy);
        for (long long cx = x; cx < (long long)x + w; cx += s) {
            float tx, tw, dx;
            _gfx_box_axis((float)cx, x0, xl, xl2, fs, &tx, &tw, &dx);
            gfx_tex_blit2(tex, tx / S, ty / S, tw / S, th / S, dx, dy, tw, th);
        }
    }
}

// ---------------------------------------------------------------------------
// [SECTION] Colour and shapes

void gfx_color(float r, float g, float b, float a) {
    if (!_gfx) return;
    const float in[4] = {r, g, b, a};
    for (int i = 0; i < 4; i++) _gfx->tint[i] = in[i] > 0 ? (in[i] < 1 ? in[i] : 1) : 0;  // NaN -> 0
    glColor4f(_gfx->tint[0], _gfx->tint[1], _gfx->tint[2], _gfx->tint[3]);
}

void gfx_get_color(float *r, float *g, float *b, float *a) {
    float *out[4] = {r, g, b, a};
    for (int i = 0; i < 4; i++)
        if (out[i]) *out[i] = _gfx ? _gfx->tint[i] : 1;
}

void gfx_fill_rgba(unsigned rgba, int x, int y, int w, int h) {
    _gfx_solid_rect(rgba, x, y, w, h);
}

void gfx_line(float x0, float y0, float x1, float y1, float width) {
    if (!_gfx || !(width > 0)) return;
    const float dx = x1 - x0, dy = y1 - y0, len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 0) || !std::isfinite(len) || !std::isfinite(width)) return;
    GfxRect c;
    const int clip = _gfx_clip_now(&c);
    if (clip < 0) return;
    // half the width across the segment
    const float nx = -dy / len * width / 2, ny = dx / len * width / 2;
    float pts[GFX_POLY_MAX * 2] = {x0 + nx, y0 + ny, x1 + nx, y1 + ny, x1 - nx, y1 - ny, x0 - nx, y0 - ny};
    const bool blend_on = _gfx_solid_begin(_gfx_tint_rgba());
    _gfx_poly_add(pts, 4, clip, c);
    _gfx_batch.flush();
    _gfx_solid_end(blend_on);
}

void gfx_circle(float x, float y, float r, bool filled) {
    if (!_gfx || !(r > 0) || !std::isfinite(r) || !std::isfinite(x) || !std::isfinite(y)) return;
    GfxRect c;
    const int clip = _gfx_clip_now(&c);
    if (clip < 0) return;
    const float px = r * std::fabs(_gfx->scale);
    const int n = px < GFX_CIRCLE_SEGMENTS_MIN ? GFX_CIRCLE_SEGMENTS_MIN
                  : px > GFX_CIRCLE_SEGMENTS_MAX ? GFX_CIRCLE_SEGMENTS_MAX
                                                 : (int)std::ceil(px);
    const float inner = r > 1 ? r - 1 : 0;
    const bool blend_on = _gfx_solid_begin(_gfx_tint_rgba());
    float pts[GFX_POLY_MAX * 2];
    if (filled || inner == 0) {
        for (int i = 0; i < n; i++) {
            const double a = 2 * M_PI * i / n;
            pts[i * 2] = x + (float)(r * std::cos(a));
            pts[i * 2 + 1] = y + (float)(r * std::sin(a));
        }
        _gfx_poly_add(pts, n, clip, c);
    } else {
        for (int i = 0; i < n; i++) {
            const double a = 2 * M_PI * i / n, b = 2 * M_PI * (i + 1) / n;
            const float ca = (float)std::cos(a), sa = (float)std::sin(a);
            const float cb = (float)std::cos(b), sb = (float)std::sin(b);
            const float quad[8] = {x + r * ca, y + r * sa, x + r * cb, y + r * sb,
                                   x + inner * cb, y + inner * sb, x + inner * ca, y + inner * sa};
            for (int k = 0; k < 8; k++) pts[k] = quad[k];
            _gfx_poly_add(pts, 4, clip, c);
        }
    }
    _gfx_batch.flush();
    _gfx_solid_end(blend_on);
}
