// The graphics layer's colour and shape calls, its render targets and
// turned images in a page, on the browser's emulation of fixed-function GL.
// A WebGL canvas keeps nothing once it has been shown, so each call draws the
// scene and reads back in one go (a render target keeps its content).
#include <GL/gl.h>
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "tuv_driver.h"
#include "tuv_gfx.h"

static int _w, _h;  // window size: the canvas is mapped 1:1 onto it

// Over a blue-grey ground: a half-red rectangle, a white fill between a
// green colour and the green line drawn after it, a yellow disc and a yellow
// ring. Clipped: everything under the clip (0, 0, 420, 100).
static void _scene(int clipped) {
    gfx_clear();
    gfx_ortho();
    gfx_fill(0x204080, 0, 0, _w, _h);
    if (clipped) gfx_clip(0, 0, 420, 100);
    gfx_fill_rgba(0xFF000080, 20, 20, 60, 40);
    gfx_color(0, 1, 0, 1);
    gfx_fill(0xFFFFFF, 100, 20, 40, 40);
    gfx_line(100, 100, 300, 100, 4);
    gfx_color(1, 1, 0, 1);
    gfx_circle(400, 100, 30, true);
    gfx_circle(500, 100, 30, false);
    gfx_color(1, 1, 1, 1);
    if (clipped) gfx_unclip();
}

// 0xRRGGBB of the window pixel (x, y) of the scene.
extern "C" EMSCRIPTEN_KEEPALIVE int shapes_pixel(int clipped, int x, int y) {
    _scene(clipped);
    unsigned char p[4] = {0, 0, 0, 0};
    glReadPixels(x, _h - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return p[0] << 16 | p[1] << 8 | p[2];
}

// The first GL error the scene raises (0: none).
extern "C" EMSCRIPTEN_KEEPALIVE int shapes_gl_error() {
    while (glGetError() != GL_NO_ERROR) {
    }
    _scene(1);
    return (int)glGetError();
}

static int _target;  // a 64 x 32 render target, made once: its id outlives a video reset

// The window opened (again) and the layer brought up on it.
static void _open() {
    gfx_deinit();
    driver_video_init(640, 480, 640, 480, 640, 480, 0);
    driver_get_size(&_w, &_h);
    gfx_init();
    gfx_set_size(_w, _h);
    gfx_set_scale(1);
}

// Into the target: red left half, blue right half, a green band cut by a
// clip of the target's own to (0, 0, 48, 8).
extern "C" EMSCRIPTEN_KEEPALIVE int shapes_target_draw() {
    if (!gfx_target_begin(_target)) return 0;
    gfx_fill(0xff0000, 0, 0, 32, 32);
    gfx_fill(0x0000ff, 32, 0, 32, 32);
    gfx_clip(0, 0, 48, 8);
    gfx_fill(0x00ff00, 0, 0, 64, 32);
    gfx_unclip();
    gfx_target_end();
    return 1;
}

// 0xRRGGBB of the window pixel (x, y) over the ground: the target drawn at
// (20, 200) twice its size, and the image "four" (quarters red, green over
// blue, white) 80 x 40 turned a quarter about its centre at (400, 300).
extern "C" EMSCRIPTEN_KEEPALIVE int shapes_target_pixel(int x, int y) {
    gfx_clear();
    gfx_ortho();
    gfx_fill(0x204080, 0, 0, _w, _h);
    gfx_target_blit(_target, GfxRect{20, 200, 128, 64});
    gfx_img_draw(gfx_img_load("four"), 400, 300, 80, 40, 40, 20, 90, 0xFFFFFFFF);
    unsigned char p[4] = {0, 0, 0, 0};
    glReadPixels(x, _h - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return p[0] << 16 | p[1] << 8 | p[2];
}

// A video reset as a game makes one: the layer down, the window again, the layer up.
extern "C" EMSCRIPTEN_KEEPALIVE void shapes_reset() { _open(); }

// The image's picture and catalogue, written into the data folder.
static void _write_data() {
    mkdir(driver_data_fname(""), 0755);
    std::vector<unsigned char> px(32 * 32 * 4);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            const unsigned rgb = y < 16 ? (x < 16 ? 0xff0000 : 0x00ff00) : (x < 16 ? 0x0000ff : 0xffffff);
            unsigned char *p = &px[(y * 32 + x) * 4];
            p[0] = rgb >> 16, p[1] = rgb >> 8 & 255, p[2] = rgb & 255, p[3] = 255;
        }
    stbi_write_png(driver_data_fname("four.png"), 32, 32, 4, px.data(), 32 * 4);
    if (FILE *f = fopen(driver_data_fname("data.json"), "wb")) {
        fputs(R"({"sheet": {"fname": "four.png", "rect": {"w": 32, "h": 32}},
                  "four": {"texture": "sheet", "rect": {"w": 32, "h": 32}, "shape": {"w": 40, "h": 20}}})", f);
        fclose(f);
    }
}

int main() {
    driver_init();
    _write_data();
    _open();
    _target = gfx_target_create(64, 32);
    return 0;
}
