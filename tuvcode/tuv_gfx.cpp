// tuv_gfx: the logical canvas and its mapping into the window, the software
// clip stack, the catalogue's textures and images, and the drawing calls.
// Owns one _GfxData behind _gfx. Calls the driver for the window size, the
// catalogue text and texture files, and OpenGL 1.x for drawing. Clipping is
// done on the CPU by cutting each quad (and each shape's polygon) before it
// is submitted; the layer never uses the scissor or stencil test and never
// deletes a GL texture.
//
// Render targets are EXT framebuffer objects, reached through the driver's
// GL look-up. Their table outlives the layer (see _GfxTargets).
//
// Sections (grep -n '\[SECTION\]'): State record; Internal helpers; Lifetime
// and view; Coordinate conversion; Focus; Projection, translation, clipping;
// Catalogue; Drawing; Render targets; Colour and shapes.
#include "tuv_gfx-private.h"
#include "tuv_driver-layers-private.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

// What gfx_target_begin replaced, put back by gfx_target_end.
struct _GfxTargetSaved {
    GfxRect view;                        // canvas size outside the target
    float orient = 0, scale = 1;         // and its mapping into the window
    GfxRect offset;                      // translation outside
    GfxRect clips[GFX_CLIP_MAX];         // clip stack outside
    int clip_depth = 0;                  // and its depth
    int viewport[4] = {0, 0, 0, 0};      // GL viewport outside
    int framebuffer = 0;                 // framebuffer bound outside (0: the window)
};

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
    int target = 0;                      // render target drawn into now; 0: the window
    _GfxTargetSaved outside;             // the state gfx_target_end restores
    std::vector<std::string> tex_files;  // texture index -> its image file, for loading it again
    std::vector<char> tex_lost;          // texture index -> 1: its GL texture died with a window (load again when used)
};

_GfxData *_gfx = nullptr;

// One render target: its size lasts, its GL objects live in one context.
struct _GfxTarget {
    int w = 0, h = 0;                    // size in pixels; 0 x 0: a free slot
    GLuint fbo = 0;                      // framebuffer; 0 until made in the current context
    GLuint tex = 0;                      // its colour texture; 0 likewise
};

// The render targets, kept apart from _GfxData because their ids outlive
// gfx_deinit (a video reset tears the layer down and builds it again).
struct _GfxTargets {
    _GfxTarget slots[GFX_TARGET_MAX];    // by id; slot 0 is never used
    bool looked = false;                 // the GL entry points below were looked up
    PFNGLGENFRAMEBUFFERSEXTPROC gen = nullptr;            // null: no framebuffer objects
    PFNGLBINDFRAMEBUFFEREXTPROC bind = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DEXTPROC attach = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC status = nullptr;
    PFNGLDELETEFRAMEBUFFERSEXTPROC del = nullptr;
};
static _GfxTargets _gfx_targets;

// ---------------------------------------------------------------------------
// [SECTION] Internal helpers

// Window and canvas sizes as the converters read them (canvas truncated).
// Inside a render target the target is the window.
static void _gfx_sizes(int *ww, int *wh, int *cw, int *ch) {
    if (_gfx->target) {
        *ww = _gfx_targets.slots[_gfx->target].w;
        *wh = _gfx_targets.slots[_gfx->target].h;
    } else {
        driver_get_size(ww, wh);
    }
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

// Says once, at its first load, what an image entry lacks to be drawn: its
// texture (not named, or not in the catalogue), its "rect" in the texture,
// its natural size "shape" (needed when drawn at w or h 0). Only w and h
// count; a missing x or y reads as 0, as a rect object's keys do.
static void _gfx_img_check(const char *name, var &entry, var &texture) {
    if (texture.type != VAR_STRING)
        driver_log(DRIVER_LOG_ERRORS, "img %s: no \"texture\" names its picture; it draws nothing\n", name);
    else if (!_gfx_entry(*_gfx->json, texture.c_str()))
        driver_log(DRIVER_LOG_ERRORS, "img %s: its texture %s is not in the catalogue; it draws nothing\n", name,
                   texture.c_str());
    const struct { const char *key, *what, *without; } rects[] = {
        {"rect", "its x, y, w, h in the texture", "it draws nothing"},
        {"shape", "its natural w, h", "at its natural size (w or h of 0) it draws nothing"},
    };
    for (const auto &r : rects) {
        var rect = _gfx_member(entry, r.key);
        if (rect.type != VAR_DICT) {
            driver_log(DRIVER_LOG_ERRORS, "img %s: no \"%s\" (%s); %s\n", name, r.key, r.what, r.without);
            continue;
        }
        for (const char *side : {"w", "h"}) {
            var v = _gfx_member(rect, side);
            if (v.type == VAR_NUMBER) continue;
            driver_log(DRIVER_LOG_ERRORS, "img %s: \"%s\" has no number \"%s\"; %s\n", name, r.key, side,
                       r.without);
            break;
        }
    }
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

// Across a full-screen switch (driver_fullscreen_set) the layer goes down
// with the old GL context and comes back in the new one as it was: the
// view, the tint and every image and texture under its index and name, each
// texture loaded again from its file when it is next drawn.
static _GfxData *_gfx_switched = nullptr;  // the layer as it was, while the window is made again

static void _gfx_video_down() { _gfx_set_aside(_gfx, _gfx_switched); }

static void _gfx_video_up() {
    _GfxData *was = _gfx_take_back(_gfx_switched);
    if (!was) return;  // it was down already
    gfx_init();
    _GfxData &now = *_gfx;
    now.view = was->view;
    now.orient = was->orient;
    now.scale = was->scale;
    now.focus_rect = was->focus_rect;
    now.img_names = std::move(was->img_names);
    std::copy(was->imgs, was->imgs + GFX_IMG_MAX, now.imgs);
    now.img_count = was->img_count;
    now.tex_names = std::move(was->tex_names);
    std::copy(was->texs, was->texs + GFX_TEX_MAX, now.texs);
    now.tex_count = was->tex_count;
    now.tex_files = std::move(was->tex_files);
    now.tex_lost.assign(now.tex_files.size(), 1);
    for (GfxTex &t : now.texs) t.glname = 0;
    gfx_color(was->tint[0], was->tint[1], was->tint[2], was->tint[3]);
    delete was;
}

void gfx_init() {
    gfx_target_end();  // drawing goes back to the window before the state goes
    delete _gfx;
    _gfx = new _GfxData();
    _driver_video_layer(DRIVER_LAYER_GFX, _gfx_video_down, _gfx_video_up);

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

static void _gfx_targets_release();

void gfx_deinit() {
    if (_gfx) {
        gfx_target_end();
        _gfx_targets_release();
    }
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
    // a target's first row is GL's bottom one: y = 0 goes there, so that the
    // target drawn as a picture (first row at the top) comes out upright
    if (_gfx->target)
        gluOrtho2D(0, ww, 0, wh);
    else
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
    if (_gfx->tex_files.size() <= (size_t)n) _gfx->tex_files.resize((size_t)n + 1);
    _gfx->tex_files[(size_t)n] = fname.c_str();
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
    _gfx_img_check(name, *entry, texture);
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

const char *gfx_unreadable(const char *name) {
    static std::string fname;
    if (!_gfx || !name) return nullptr;
    var *entry = _gfx_entry(*_gfx->json, name);
    var texture = entry ? _gfx_member(*entry, "texture") : var();
    const char *tex_name = texture.type == VAR_STRING ? texture.c_str() : name;
    if (gfx_pending(tex_name)) return nullptr;  // still on its way: not known to be unreadable
    if (gfx_tex_get_id(gfx_tex_load(tex_name))) return nullptr;
    var *tex_entry = _gfx_entry(*_gfx->json, tex_name);
    var file = tex_entry ? _gfx_member(*tex_entry, "fname") : var();
    fname = file.type == VAR_STRING ? file.c_str() : tex_name;
    return fname.c_str();
}

unsigned gfx_tex_get_id(int tex) {
    if (!_gfx || tex <= 0 || tex >= _gfx->tex_count) return 0;
    if ((size_t)tex < _gfx->tex_lost.size() && _gfx->tex_lost[(size_t)tex]) {
        _gfx->tex_lost[(size_t)tex] = 0;
        _gfx->texs[tex].glname = driver_tex_load(_gfx->tex_files[(size_t)tex].c_str());
    }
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

void gfx_img_draw(int img, float x, float y, float w, float h, float ox, float oy, float degrees,
                  unsigned rgba) {
    const GfxImg *i = _gfx_img(img);
    if (!i) return;
    const unsigned tex = gfx_tex_get_id(i->tex);
    if (w == 0) w = i->shape.w;
    if (h == 0) h = i->shape.h;
    const float in[7] = {x, y, w, h, ox, oy, degrees};
    for (float f : in)
        if (!std::isfinite(f)) return;
    if (!tex || w == 0 || h == 0) return;
    GfxRect clip;
    const int clipped = _gfx_clip_now(&clip);
    if (clipped < 0) return;
    const double a = degrees * M_PI / 180;
    const float c = (float)std::cos(a), s = (float)std::sin(a);
    // the drawn rectangle's corners about the origin, turned and placed
    const float local[8] = {-ox, -oy, w - ox, -oy, w - ox, h - oy, -ox, h - oy};
    float pts[GFX_POLY_MAX * 2];
    for (int k = 0; k < 4; k++) {
        const float lx = local[k * 2], ly = local[k * 2 + 1];
        pts[k * 2] = x + lx * c - ly * s;
        pts[k * 2 + 1] = y + lx * s + ly * c;
    }
    int n = clipped ? _gfx_poly_clip(pts, 4, clip) : 4;
    if (n < 3) return;
    // every point's texture coordinates from its place in the turned rectangle
    const GfxRect T = _gfx_tex_rect(i->tex);
    const float u0 = i->rect.x / T.w, v0 = i->rect.y / T.h, du = i->rect.w / T.w, dv = i->rect.h / T.h;
    float coords[GFX_POLY_MAX * 2];
    for (int k = 0; k < n; k++) {
        const float dx = pts[k * 2] - x, dy = pts[k * 2 + 1] - y;
        const float lx = dx * c + dy * s + ox, ly = -dx * s + dy * c + oy;
        coords[k * 2] = u0 + lx / w * du;
        coords[k * 2 + 1] = v0 + ly / h * dv;
    }
    const float *t = _gfx->tint;
    glColor4f(t[0] * (float)(rgba >> 24) / 255, t[1] * (float)(rgba >> 16 & 0xFF) / 255,
              t[2] * (float)(rgba >> 8 & 0xFF) / 255, t[3] * (float)(rgba & 0xFF) / 255);
    glBindTexture(GL_TEXTURE_2D, tex);
    glVertexPointer(2, GL_FLOAT, 0, pts);
    glTexCoordPointer(2, GL_FLOAT, 0, coords);
    glDrawArrays(GL_TRIANGLE_FAN, 0, n);
    glColor4f(t[0], t[1], t[2], t[3]);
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
// [SECTION] Render targets

// The framebuffer entry points, looked up once a window is open; false
// when the GL has none.
static bool _gfx_targets_gl() {
    _GfxTargets &g = _gfx_targets;
    if (!g.looked) {
        g.looked = true;
        g.gen = (PFNGLGENFRAMEBUFFERSEXTPROC)driver_gl_proc("glGenFramebuffersEXT");
        g.bind = (PFNGLBINDFRAMEBUFFEREXTPROC)driver_gl_proc("glBindFramebufferEXT");
        g.attach = (PFNGLFRAMEBUFFERTEXTURE2DEXTPROC)driver_gl_proc("glFramebufferTexture2DEXT");
        g.status = (PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC)driver_gl_proc("glCheckFramebufferStatusEXT");
        g.del = (PFNGLDELETEFRAMEBUFFERSEXTPROC)driver_gl_proc("glDeleteFramebuffersEXT");
    }
    return g.gen && g.bind && g.attach && g.status && g.del;
}

// The slot of a target id in use, or null.
static _GfxTarget *_gfx_target(int id) {
    if (id <= 0 || id >= GFX_TARGET_MAX) return nullptr;
    _GfxTarget *t = &_gfx_targets.slots[id];
    return t->w > 0 ? t : nullptr;
}

// Deletes a target's GL objects, in the context that made them.
static void _gfx_target_drop(_GfxTarget *t) {
    if (t->fbo && _gfx_targets.del) _gfx_targets.del(1, &t->fbo);
    if (t->tex) glDeleteTextures(1, &t->tex);
    t->fbo = t->tex = 0;
}

// Every target's GL objects, at gfx_deinit: the next context makes them anew.
static void _gfx_targets_release() {
    for (_GfxTarget &t : _gfx_targets.slots) _gfx_target_drop(&t);
}

// Makes the target's texture and framebuffer in the current context, cleared
// to transparent black, unless it has them; false (with why) when the GL
// refuses.
static bool _gfx_target_make(_GfxTarget *t) {
    if (t->fbo) return true;
    if (!_gfx_targets_gl()) {
        driver_log(DRIVER_LOG_ERRORS, "render target %d x %d: this GL has no framebuffer objects\n", t->w, t->h);
        return false;
    }
    const _GfxTargets &g = _gfx_targets;
    GLint outside = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &outside);
    glGenTextures(1, &t->tex);
    glBindTexture(GL_TEXTURE_2D, t->tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t->w, t->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // no mipmaps: any size is drawable (WebGL allows other sizes than powers
    // of two with clamping and without mipmaps)
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    g.gen(1, &t->fbo);
    g.bind(GL_FRAMEBUFFER_EXT, t->fbo);
    g.attach(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, t->tex, 0);
    const bool complete = g.status(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
    if (complete) {
        GLfloat clear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(clear[0], clear[1], clear[2], clear[3]);
    }
    g.bind(GL_FRAMEBUFFER_EXT, (GLuint)outside);
    if (complete) return true;
    driver_log(DRIVER_LOG_ERRORS, "render target %d x %d: the GL cannot draw into a texture of that size\n", t->w,
               t->h);
    _gfx_target_drop(t);
    return false;
}

int gfx_target_create(int w, int h) {
    if (!_gfx) return 0;
    GLint most = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
    if (w <= 0 || h <= 0 || w > most || h > most) {
        driver_log(DRIVER_LOG_ERRORS, "render target %d x %d: each side must be 1 to %d pixels\n", w, h, (int)most);
        return 0;
    }
    int id = 1;
    while (id < GFX_TARGET_MAX && _gfx_targets.slots[id].w > 0) id++;
    if (id >= GFX_TARGET_MAX) {
        driver_log(DRIVER_LOG_ERRORS, "render target %d x %d: all %d slots in use\n", w, h, GFX_TARGET_MAX - 1);
        return 0;
    }
    _GfxTarget *t = &_gfx_targets.slots[id];
    t->w = w;
    t->h = h;
    if (_gfx_target_make(t)) return id;
    *t = _GfxTarget();
    return 0;
}

bool gfx_target_begin(int id) {
    _GfxTarget *t = _gfx ? _gfx_target(id) : nullptr;
    if (!t || _gfx->target || !_gfx_target_make(t)) return false;
    _GfxTargetSaved &o = _gfx->outside;
    o.view = _gfx->view;
    o.orient = _gfx->orient;
    o.scale = _gfx->scale;
    o.offset = _gfx->offset;
    for (int k = 0; k < GFX_CLIP_MAX; k++) o.clips[k] = _gfx->clips[k];
    o.clip_depth = _gfx->clip_depth;
    glGetIntegerv(GL_VIEWPORT, o.viewport);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &o.framebuffer);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();

    _gfx_targets.bind(GL_FRAMEBUFFER_EXT, t->fbo);
    glViewport(0, 0, t->w, t->h);
    _gfx->target = id;
    _gfx->view = GfxRect{0, 0, (float)t->w, (float)t->h};
    _gfx->orient = 0;
    _gfx->scale = 1;
    _gfx->offset = GfxRect{};
    _gfx->clip_depth = 0;
    gfx_ortho();
    return true;
}

void gfx_target_end() {
    if (!_gfx || !_gfx->target) return;
    const _GfxTargetSaved &o = _gfx->outside;
    _gfx_targets.bind(GL_FRAMEBUFFER_EXT, (GLuint)o.framebuffer);
    glViewport(o.viewport[0], o.viewport[1], o.viewport[2], o.viewport[3]);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    _gfx->target = 0;
    _gfx->view = o.view;
    _gfx->orient = o.orient;
    _gfx->scale = o.scale;
    _gfx->offset = o.offset;
    for (int k = 0; k < GFX_CLIP_MAX; k++) _gfx->clips[k] = o.clips[k];
    _gfx->clip_depth = o.clip_depth;
}

void gfx_target_blit(int id, GfxRect r) {
    if (!_gfx || id == _gfx->target) return;
    const unsigned tex = gfx_target_tex(id);
    if (tex) _gfx_blit(tex, r, GfxRect{0, 0, 1, 1});
}

unsigned gfx_target_tex(int id) {
    _GfxTarget *t = _gfx ? _gfx_target(id) : nullptr;
    return t && _gfx_target_make(t) ? t->tex : 0;
}

void gfx_target_free(int id) {
    _GfxTarget *t = _gfx_target(id);
    if (!t) return;
    if (_gfx && _gfx->target == id) gfx_target_end();
    if (_gfx) _gfx_target_drop(t);  // while the layer is down it holds none
    *t = _GfxTarget();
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
