// Shared by the GL tests of widgets: one frame painted as a screen paints it,
// and pixels read back from the back buffer before any swap.
#pragma once
#include <GL/gl.h>

#include "tuv_gfx.h"
#include "tuv_gui.h"

// Projection, then the root's layout and paint.
inline void gui_frame(Container &root) {
    gfx_clear();
    gfx_ortho();
    root.resize();
    root.paint();
}

// 0xRRGGBB of the pixel (x, y), counted from the top of a window h high.
inline int gui_pixel(int x, int y, int h) {
    unsigned char p[4] = {0, 0, 0, 0};
    glReadBuffer(GL_BACK);
    glReadPixels(x, h - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return p[0] << 16 | p[1] << 8 | p[2];
}
