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
constexpr int GFX_TARGET_MAX = 32; ///< render target slots (id 0 is none)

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
/// The file behind a catalogue name (an image, a font or a texture) when its
/// picture cannot be shown: it could not be read or decoded, or the
/// catalogue names no texture or file for it. Loads the texture when it is
/// not yet loaded. Null when the picture is there, while its file is still
/// on its way (gfx_pending), or when the layer is down.
/// The text stays valid until the next call.
const char *gfx_unreadable(const char *name);
unsigned gfx_tex_get_id(int tex);   ///< OpenGL name of a texture index
unsigned gfx_img_get_tex(int img);  ///< OpenGL name of an image's texture
int gfx_img_get_width(int img);     ///< natural width
int gfx_img_get_height(int img);    ///< natural height

// --- drawing (textured draws are tinted by the current GL colour: see gfx_color) ---
// tex: an OpenGL texture name, as gfx_tex_get_id and gfx_img_get_tex give.
void gfx_tex_blit(unsigned tex, int x, int y, int w, int h); ///< whole texture; clipped
void gfx_tex_blit2(unsigned tex, float u, float v, float uw, float vh,
                   float x, float y, float w, float h);      ///< part of a texture; clipped
/// Whole texture onto four (x, y, z) vertices in strip order; not clipped.
void gfx_tex_quad(unsigned tex, float x0, float y0, float z0, float x1, float y1, float z1,
                  float x2, float y2, float z2, float x3, float y3, float z3);
/// w or h of exactly 0 takes the image's natural size; clipped.
void gfx_img_blit(int img, float x, float y, float w, float h);
/// The image turned and scaled about a point of its own, tinted, in one call:
/// drawn w x h (0 takes the natural width or height, as gfx_img_blit), with
/// the point (ox, oy) of that drawn rectangle (from its top-left, in the
/// same units: w / 2, h / 2 is its centre) placed at (x, y), turned by
/// degrees clockwise on screen about that point. rgba (0xRRGGBBAA) is
/// multiplied with the current colour for this draw only: 0xFFFFFFFF draws
/// as gfx_img_blit would, 0xFF000080 red at half opacity. Cut to the clip
/// stack like the rectangle draws; the same on every platform.
void gfx_img_draw(int img, float x, float y, float w, float h, float ox, float oy, float degrees,
                  unsigned rgba);
/// Image onto four vertices: bottom-left, bottom-right, top-left, top-right; not clipped.
void gfx_img_quad(int img, float x0, float y0, float z0, float x1, float y1, float z1,
                  float x2, float y2, float z2, float x3, float y3, float z3);
/// Opaque 0xRRGGBB (the top byte is ignored); clipped. Leaves the current
/// colour as gfx_color last set it.
void gfx_fill(unsigned color, int x, int y, int w, int h);
/// Nine-slice box from a texture of 3x3 cells of s x s; every piece clipped.
void gfx_tex_box(unsigned tex, int x, int y, int w, int h, int s);

// The textured draws above take an OpenGL texture name (unsigned), not the
// texture index gfx_tex_load gives (int): pass gfx_tex_get_id(index). The
// int forms are deleted, so that handing them an index by mistake does not
// compile (it would draw whatever texture happens to have that name).
/// Deleted: give gfx_tex_blit gfx_tex_get_id(index), not the index.
void gfx_tex_blit(int tex, int x, int y, int w, int h) = delete;
/// Deleted: give gfx_tex_blit2 gfx_tex_get_id(index), not the index.
void gfx_tex_blit2(int tex, float u, float v, float uw, float vh, float x, float y, float w, float h) = delete;
/// Deleted: give gfx_tex_quad gfx_tex_get_id(index), not the index.
void gfx_tex_quad(int tex, float x0, float y0, float z0, float x1, float y1, float z1,
                  float x2, float y2, float z2, float x3, float y3, float z3) = delete;
/// Deleted: give gfx_tex_box gfx_tex_get_id(index), not the index.
void gfx_tex_box(int tex, int x, int y, int w, int h, int s) = delete;

// --- render targets ---
// A render target is a texture of its own that every drawing call can draw
// into: between gfx_target_begin and gfx_target_end, the fills, blits,
// shapes and text go into the target instead of the window. Inside, the
// canvas is the target itself: w x h units, origin top-left, no rotation,
// scale 1, no translation and an empty clip stack of its own (gfx_clip,
// gfx_translate and gfx_set_size / gfx_set_scale with gfx_ortho work there
// as on the window; what was in force outside comes back at gfx_target_end).
// A target keeps what was drawn into it until drawn over or cleared (call
// gfx_clear inside), so trails can build up over frames; a new one is
// transparent black. Then gfx_target_blit draws it like a picture.
//
// Ids are kept across gfx_deinit and gfx_init, so across a video reset
// (full screen switched): the target is made again, the same size, at its
// next use, but its content is lost (transparent again). The GL objects are
// released at gfx_deinit, while their context is still current. Targets
// need the EXT framebuffer-object support of the GL (every desktop driver
// in use, and WebGL).

/// A new target of w x h pixels (a side of up to the GL's texture limit;
/// any size, not only powers of two); its id, or 0 (with a line on standard
/// error saying why) when the layer is down, the size is refused, all
/// GFX_TARGET_MAX - 1 slots are taken or the GL cannot make one.
int gfx_target_create(int w, int h);
/// Draws into the target until gfx_target_end. False (drawing stays where
/// it was) for an unknown id, while another target is being drawn into, or
/// when the target cannot be made again after a video reset.
bool gfx_target_begin(int id);
/// Drawing goes back where it was before gfx_target_begin, with the
/// canvas, clips, translation, viewport and matrices of then. Nothing
/// without a target begun.
void gfx_target_end();
/// Draws the whole target onto r (canvas units, current translation), its
/// first row at the top, tinted by the current colour; clipped. Nothing for
/// an unknown id or while drawing into that same target.
void gfx_target_blit(int id, GfxRect r);
/// The target's OpenGL texture name, for gfx_tex_blit2 and gfx_tex_quad
/// (row v = 0 is the target's top); 0 for an unknown id. Valid until the
/// next video reset.
unsigned gfx_target_tex(int id);
/// Releases the target (ending it first if it is being drawn into); its id
/// may be given to a later target. Unknown ids are ignored.
void gfx_target_free(int id);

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
