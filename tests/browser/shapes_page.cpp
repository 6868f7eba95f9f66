// The graphics layer's colour and shape calls in a page, on the browser's
// emulation of fixed-function GL. A WebGL canvas keeps nothing once it has
// been shown, so each call draws the scene and reads back in one go.
#include <GL/gl.h>
#include <emscripten.h>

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

int main() {
    driver_init();
    driver_video_init(640, 480, 640, 480, 640, 480, 0);
    driver_get_size(&_w, &_h);
    gfx_init();
    gfx_set_size(_w, _h);
    gfx_set_scale(1);
    return 0;
}
