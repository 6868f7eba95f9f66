/// @file
/// tuv_gfx: the logical canvas mapped into the window, the clip stack, the
/// catalogue's textures and images, and the drawing primitives.
/// All drawing takes canvas coordinates (origin top-left, y down) shifted by
/// the current translation; the layer must be up (gfx_init) for anything to
/// happen — while it is down every call does nothing and returns 0/zeros.
#pragma once

struct Event; // tuv_driver.h
struct var;   // util/tuv_var.h

/// Rectangle used throughout the framework; nothing normalises it.
struct GfxRect {
    /// left, top, width, height
    /// @{
    float x = 0, y = 0, w = 0, h = 0;
    /// @}
};

// Limits of the layer's fixed tables (index 0 of each is the missing entry).
constexpr int GFX_CLIP_MAX = 8;    ///< clip stack levels
constexpr int GFX_TEX_MAX = 256;   ///< texture table slots
constexpr int GFX_IMG_MAX = 2048;  ///< image table slots

/// Texture table entry.
struct GfxTex {
    int index = 0;       ///< its own index
    unsigned glname = 0; ///< OpenGL texture name, 0 if the file failed to load
    GfxRect rect;        ///< w, h: texture size in pixels
};

/// Image table entry: a sub-rectangle of a texture with a natural size.
struct GfxImg {
    int index = 0;     ///< its own index
    int tex = 0;       ///< texture index of its texture (0: missing)
    GfxRect rect;      ///< pixel rectangle inside the texture
    GfxRect shape;     ///< w, h: natural drawing size
};

// --- lifetime and view ---
void gfx_init();   ///< needs a current GL context; parses data.json
void gfx_deinit(); ///< GL textures are not deleted
void gfx_clear();  ///< clears colour (0,0,0,0) and depth (1.0)
void gfx_set_size(int w, int h); ///< canvas size
void gfx_get_size(int *w, int *h);  ///< canvas size
void gfx_set_orient(float degrees); ///< canvas rotation in the window
float gfx_get_orient();  ///< canvas rotation in degrees
void gfx_set_scale(float scale); ///< canvas-to-window scale
float gfx_get_scale();  ///< canvas-to-window scale

// --- coordinate conversion (canvas "pos" <-> window "hwpos") ---
GfxRect gfx_pos_to_hwpos(GfxRect r);   ///< point x, y; w, h copied
GfxRect gfx_hwpos_to_pos(GfxRect r);   ///< point x, y; w, h copied
GfxRect gfx_rect_to_hwrect(GfxRect r); ///< both corners; w, h = difference
GfxRect gfx_hwrect_to_rect(GfxRect r); ///< both corners; w, h = difference
/// Pointer events (types 8, 9, 10): raw values to hw_*, canvas values to x, y, dx, dy.
void gfx_event_correct(Event *e);

// --- focus (held for platform code; the layer never reads it) ---
void gfx_focus(GfxRect r);  ///< remembers the focused rectangle
void gfx_blur();            ///< forgets it

// --- projection, translation, clipping ---
void gfx_ortho(); ///< projection for the current view; resets the model-view matrix
void gfx_translate(int dx, int dy); ///< undo with gfx_translate(-dx, -dy)
void gfx_clip(int x, int y, int w, int h); ///< push, in translated coordinates
void gfx_unclip(); ///< pop; ignored at depth 0

// --- catalogue textures and images (indices valid until gfx_deinit) ---
/// Texture index, 0 when missing. While the texture's file is still on its
/// way (driver_data_pending) 0 too, but silent and not remembered.
int gfx_tex_load(const char *name);
/// Image index, 0 when missing; like gfx_tex_load while its texture's file is
/// on its way.
int gfx_img_load(const char *name);
/// True while the file behind a catalogue name (an image, a font or a
/// texture) is still on its way (driver_data_pending): a screen can wait for
/// its pictures. False for a name not in the catalogue.
bool gfx_pending(const char *name);
/// Starts decoding the texture file behind a catalogue name (an image, a font
/// or a texture) ahead of its load (driver_tex_prefetch); silent, and usable
/// before gfx_init, while the window opens. A texture already loaded, or
/// whose file is still on its way (driver_data_pending), is left alone.
void gfx_prefetch(const char *name);
unsigned gfx_tex_get_id(int tex);   ///< OpenGL name of a texture index
unsigned gfx_img_get_tex(int img);  ///< OpenGL name of an image's texture
int gfx_img_get_width(int img);     ///< natural width
int gfx_img_get_height(int img);    ///< natural height

// --- drawing (textured draws are tinted by the current GL colour: see gfx_color) ---
void gfx_tex_blit(unsigned tex, int x, int y, int w, int h); ///< whole texture; clipped
void gfx_tex_blit2(unsigned tex, float u, float v, float uw, float vh,
                   float x, float y, float w, float h);      ///< part of a texture; clipped
/// Whole texture onto four (x, y, z) vertices in strip order; not clipped.
void gfx_tex_quad(unsigned tex, float x0, float y0, float z0, float x1, float y1, float z1,
                  float x2, float y2, float z2, float x3, float y3, float z3);
/// w or h of exactly 0 takes the image's natural size; clipped.
void gfx_img_blit(int img, float x, float y, float w, float h);
/// Image onto four vertices: bottom-left, bottom-right, top-left, top-right; not clipped.
void gfx_img_quad(int img, float x0, float y0, float z0, float x1, float y1, float z1,
                  float x2, float y2, float z2, float x3, float y3, float z3);
/// Opaque 0xRRGGBB (the top byte is ignored); clipped. Leaves the current
/// colour as gfx_color last set it.
void gfx_fill(unsigned color, int x, int y, int w, int h);
/// Nine-slice box from a texture of 3x3 cells of s x s; every piece clipped.
void gfx_tex_box(unsigned tex, int x, int y, int w, int h, int s);

// --- colour and shapes ---
// Shapes are cut to the clip stack exactly like the rectangle draws: in
// canvas units, on the CPU, so they follow the canvas' scale and rotation.

/// Sets the current colour, each channel 0 to 1 (clamped): textures, images
/// and text are multiplied by it, and gfx_line and gfx_circle draw in it.
/// Opaque white after gfx_init. The fills draw in their own colour and put
/// this one back.
void gfx_color(float r, float g, float b, float a);
/// The colour gfx_color last set, into each pointer that is not null
/// (opaque white while the layer is down, as OpenGL starts).
void gfx_get_color(float *r, float *g, float *b, float *a);
/// A rectangle of 0xRRGGBBAA blended over what is drawn already: alpha 0xFF
/// covers it like gfx_fill, 0x80 lets half of it show through; clipped.
void gfx_fill_rgba(unsigned rgba, int x, int y, int w, int h);
/// A straight band from (x0, y0) to (x1, y1), width wide and centred on that
/// segment, cut square at both ends, in the current colour; clipped. A zero
/// length or a width of 0 or less draws nothing.
void gfx_line(float x0, float y0, float x1, float y1, float width);
/// A disc of radius r centred on (x, y), or when not filled a ring one
/// canvas unit wide just inside that radius, in the current colour; clipped.
/// A radius of 0 or less draws nothing.
void gfx_circle(float x, float y, float r, bool filled);
