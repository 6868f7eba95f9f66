// Shared by the graphics and font GL tests: a real window under the private
// Xvfb with the graphics layer up on a 480 x 320 canvas, and read-back of
// what was drawn (back buffer, before any swap).
#pragma once
#include <GL/gl.h>

#include <cstdlib>
#include <vector>

#include "../unit/test_gfx_fixture.h"
#include "tuv_gfx.h"

struct Rgba {
    int r, g, b, a;
};

class GfxWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("ALSOFT_DRIVERS", "null", 1);
        driver_init();
    }
    static void TearDownTestSuite() { driver_deinit(); }
    void TearDown() override { gfx_deinit(); }

    // Opens a window of w x h and brings the layer up; call after the data
    // folder is filled. The canvas is 480 x 320 at the given orientation and scale.
    void open(int w = 480, int h = 320, float orient = 0, float scale = 1) {
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under scripts/xvfb-run";
        gfx_deinit();
        driver_video_init(w, h, w, h, w, h, 0);
        int ww = 0, wh = 0;
        driver_get_size(&ww, &wh);
        ASSERT_EQ(ww, w);
        ASSERT_EQ(wh, h);
        width = w, height = h;
        gfx_init();
        gfx_set_size(480, 320);
        gfx_set_orient(orient);
        gfx_set_scale(scale);
        gfx_clear();
        gfx_ortho();
    }
    // Reads the whole back buffer; pixel() then addresses it top-down.
    void grab() {
        glFinish();
        pixels.assign((size_t)width * height * 4, 0);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    Rgba pixel(int x, int y) const {
        const unsigned char *p = &pixels[((size_t)(height - 1 - y) * width + x) * 4];
        return Rgba{p[0], p[1], p[2], p[3]};
    }
    // any colour at all (the window may have no alpha channel to read)
    bool lit(int x, int y) const {
        Rgba c = pixel(x, y);
        return c.r || c.g || c.b;
    }
    // Number of lit pixels inside [x0, x1) x [y0, y1) and outside it.
    void count_lit(int x0, int y0, int x1, int y1, int *inside, int *outside) const {
        *inside = *outside = 0;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                if (lit(x, y)) ++*((x >= x0 && x < x1 && y >= y0 && y < y1) ? inside : outside);
    }

    GfxDataDir dir;
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
};

// Expects a pixel to hold the colour within a small tolerance.
#define EXPECT_PIXEL(win, x, y, R, G, B)                                                          \
    do {                                                                                           \
        Rgba c_ = (win).pixel((x), (y));                                                           \
        EXPECT_TRUE(std::abs(c_.r - (R)) <= 3 && std::abs(c_.g - (G)) <= 3 && std::abs(c_.b - (B)) <= 3) \
            << "pixel (" << (x) << ", " << (y) << ") is " << c_.r << "," << c_.g << "," << c_.b       \
            << " not " << (R) << "," << (G) << "," << (B);                                         \
    } while (0)
