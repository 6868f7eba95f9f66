// The full-screen switch as a program uses it: ten switches there and back
// on a real window, each followed by the driver's video-reset event, after
// which the program remakes its own GL texture. The picture (a fill, an
// image and a font loaded before the first switch, by the indices the
// program kept, and the program's own texture) is drawn again every time,
// and nothing says it failed.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_gfx_window.h"
#include "test_support.h"
#include "test_white_assets.h"
#include "tuv_driver.h"
#include "tuv_font.h"
#include "tuv_gfx.h"

using testsupport::capture_stderr;

namespace {

// A 2 x 2 red texture of the program's own, in the current context.
unsigned make_own_texture() {
    const unsigned char red[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, red);
    return name;
}

// The program's texture over a canvas rectangle, with GL calls of its own.
void draw_own(unsigned tex, float x, float y, float w, float h) {
    const float v[8] = {x, y, x + w, y, x, y + h, x + w, y + h};
    const float t[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    glBindTexture(GL_TEXTURE_2D, tex);
    glVertexPointer(2, GL_FLOAT, 0, v);
    glTexCoordPointer(2, GL_FLOAT, 0, t);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

class Fullscreen : public GfxWindow {};

} // namespace

TEST_F(Fullscreen, TenSwitchesRedrawThePictureAndTellTheProgram) {
    white_assets(dir);
    open(640, 480);
    font_init();
    ASSERT_EQ(driver_fullscreen(), 0);
    const int dot = gfx_img_load("dot"), font = font_load("f");
    ASSERT_NE(dot, 0);
    ASSERT_NE(font, 0);
    unsigned own = make_own_texture();
    Event e;
    while (driver_event_poll(&e)) {}

    std::string log;
    for (int i = 1; i <= 10; i++) {
        SCOPED_TRACE("switch " + std::to_string(i));
        const int on = i % 2;
        log += capture_stderr([&] { driver_fullscreen_set(on); });
        EXPECT_EQ(driver_fullscreen(), on);
        int w = 0, h = 0;
        driver_get_size(&w, &h);
        EXPECT_EQ(w, on ? 1280 : 640);  // the desktop, or the window asked for
        EXPECT_EQ(h, on ? 1024 : 480);
        width = w, height = h;

        int resets = 0;
        while (driver_event_poll(&e)) {
            if (e.type != DRIVER_EVENT_VIDEO_RESET) continue;
            resets++;
            EXPECT_EQ(e.source, DRIVER_SOURCE_DRIVER);
            EXPECT_EQ(e.key, 1);  // a new context
            EXPECT_FALSE(glIsTexture(own));  // it died with the old context
            own = make_own_texture();
        }
        EXPECT_EQ(resets, 1);
        // the layers came back as they were
        int cw = 0, ch = 0;
        gfx_get_size(&cw, &ch);
        EXPECT_EQ(cw, 480);
        EXPECT_EQ(ch, 320);
        EXPECT_FLOAT_EQ(gfx_get_scale(), 1.0f);
        EXPECT_EQ(gfx_img_load("dot"), dot);
        EXPECT_EQ(font_load("f"), font);

        gfx_clear();
        gfx_ortho();
        gfx_fill(0x00FF00, 0, 0, 40, 40);
        gfx_img_blit(dot, 100, 0, 40, 40);
        draw_own(own, 200, 0, 40, 40);
        font_draw(font, "a", 300, 0, 0, FONT_ALIGN_LEFT);
        grab();
        auto at = [&](float x, float y) {
            GfxRect r = gfx_rect_to_hwrect(GfxRect{x, y, 0, 0});
            return pixel((int)r.x, (int)r.y);
        };
        Rgba fill = at(20, 20), img = at(120, 20), mine = at(220, 20), glyph = at(304, 5);
        EXPECT_TRUE(fill.g > 200 && fill.r < 50) << fill.r << "," << fill.g << "," << fill.b;
        EXPECT_TRUE(img.r > 200 && img.g > 200 && img.b > 200) << img.r << "," << img.g << "," << img.b;
        EXPECT_TRUE(mine.r > 200 && mine.g < 50) << mine.r << "," << mine.g << "," << mine.b;
        EXPECT_TRUE(glyph.r > 200 && glyph.g > 200) << glyph.r << "," << glyph.g << "," << glyph.b;
        driver_video_flip();
    }
    for (const char *bad : {"failed", "unable", "cannot"}) EXPECT_EQ(log.find(bad), std::string::npos) << log;
    EXPECT_NE(log.find("init_video: 0 0 640 480 640 480 1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("init_video: 640 480 640 480 640 480 0\n"), std::string::npos) << log;
    font_deinit();
}

// A window asked for larger than the desktop is made smaller in its shape
// when the switch comes back to it; before any window, the switch does
// nothing.
TEST_F(Fullscreen, TheWindowComesBackWithinTheDesktop) {
    driver_deinit();
    driver_init();
    driver_fullscreen_set(1);
    int w = -1, h = -1;
    driver_get_size(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(driver_fullscreen(), 0);

    white_assets(dir);
    std::string log = capture_stderr([&] {
        driver_video_init(0, 0, 2560, 1536, 480, 320, 1);
        driver_fullscreen_set(0);
    });
    driver_get_size(&w, &h);
    EXPECT_EQ(w, 1280) << log;
    EXPECT_EQ(h, 768) << log;
    EXPECT_EQ(driver_fullscreen(), 0);
    EXPECT_NE(log.find("init_video: 1280 768 1280 768 480 320 0\n"), std::string::npos) << log;
}
