// The colour and shape calls of tuv_gfx in a real window: the tint of images
// and text, blended fills, lines and circles, each whole inside a clip and
// cut across one, and the GL state they leave behind.
#include <functional>

#include "test_gfx_window.h"
#include "test_white_assets.h"
#include "tuv_font.h"
#include "tuv_gfx.h"

using testsupport::capture_stderr;

namespace {

class GfxShapes : public GfxWindow {
protected:
    void SetUp() override {
        white_assets(dir);
        open();
        capture_stderr([&] {
            font_init();
            dot = gfx_img_load("dot");
            font = font_load("f");
        });
        ASSERT_NE(dot, 0);
        ASSERT_NE(font, 0);
    }
    void TearDown() override {
        font_deinit();
        GfxWindow::TearDown();
    }
    // Exactly the colour, or within tol on every channel.
    void expect_rgb(int x, int y, int r, int g, int b, int tol = 0) {
        Rgba c = pixel(x, y);
        EXPECT_TRUE(std::abs(c.r - r) <= tol && std::abs(c.g - g) <= tol && std::abs(c.b - b) <= tol)
            << "pixel (" << x << ", " << y << ") is " << c.r << "," << c.g << "," << c.b << " not " << r << ","
            << g << "," << b;
    }
    void expect_state_restored(float r, float g, float b, float a) {
        GLfloat c[4];
        glGetFloatv(GL_CURRENT_COLOR, c);
        EXPECT_NEAR(c[0], r, 0.01);
        EXPECT_NEAR(c[1], g, 0.01);
        EXPECT_NEAR(c[2], b, 0.01);
        EXPECT_NEAR(c[3], a, 0.01);
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    }
    int dot = 0, font = 0;
};

TEST_F(GfxShapes, ColourTintsImagesAndTextAndOutlivesFills) {
    gfx_color(1, 0.5f, 0, 1);
    gfx_img_blit(dot, 0, 0, 20, 20);
    gfx_fill(0x0000FF, 30, 0, 20, 20);        // its own opaque colour, not the tint
    gfx_fill_rgba(0x00FF00FF, 60, 0, 20, 20);  // likewise
    expect_state_restored(1, 0.5f, 0, 1);
    gfx_img_blit(dot, 90, 0, 20, 20);          // the tint is still there after the fills
    font_draw(font, "a", 120, 0, 0, FONT_ALIGN_LEFT);
    gfx_color(1, 1, 1, 0.5f);                  // half an image over black
    gfx_img_blit(dot, 150, 0, 20, 20);
    gfx_color(2, -1, 0.25f, 1);                // clamped to 1, 0, 0.25
    gfx_img_blit(dot, 180, 0, 20, 20);
    float r, g, b, a;
    gfx_get_color(&r, &g, &b, &a);
    EXPECT_EQ(r + g + b + a, 2.25f);
    gfx_color(1, 1, 1, 1);
    gfx_img_blit(dot, 210, 0, 20, 20);
    grab();
    expect_rgb(10, 10, 255, 128, 0, 1);
    expect_rgb(40, 10, 0, 0, 255);
    expect_rgb(70, 10, 0, 255, 0);
    expect_rgb(100, 10, 255, 128, 0, 1);
    expect_rgb(124, 5, 255, 128, 0, 1);
    expect_rgb(160, 10, 128, 128, 128, 1);
    expect_rgb(190, 10, 255, 0, 64, 1);
    expect_rgb(220, 10, 255, 255, 255);
}

// Over a background of 0x204080: each shape drawn once without a clip and
// then under a clip, in translated coordinates. Under a clip that holds it
// the picture is the same; under one it crosses, the same inside the clip
// and untouched outside.
TEST_F(GfxShapes, ShapesInsideAndAcrossAClip) {
    const int BG_R = 0x20, BG_G = 0x40, BG_B = 0x80;
    struct Probe {
        int x, y, r, g, b;  // window pixel and its colour in the unclipped picture (±2)
    };
    struct Case {
        const char *what;
        std::function<void()> draw;  // at translation (10, 6)
        int cx, cy, cw, ch;          // a clip the shape crosses, translated
        std::vector<Probe> probes;
    } cases[] = {
        {"opaque fill", [] { gfx_fill(0xFF0000, 20, 20, 60, 40); }, 0, 0, 50, 200,
         {{40, 40, 255, 0, 0}, {29, 40, BG_R, BG_G, BG_B}}},
        {"half red over the background", [] { gfx_fill_rgba(0xFF000080, 20, 20, 60, 40); }, 40, 30, 100, 100,
         {{40, 40, 0x8F, 0x20, 0x40}}},
        {"quarter white over the background", [] { gfx_fill_rgba(0xFFFFFF40, 20, 20, 60, 40); }, 0, 0, 60, 40,
         {{40, 40, 0x58, 0x70, 0xA0}}},
        {"horizontal line 4 wide", [] { gfx_line(20, 50, 120, 50, 4); }, 50, 0, 200, 50,
         {{60, 54, 255, 255, 255}, {60, 57, 255, 255, 255}, {60, 58, BG_R, BG_G, BG_B},
          {60, 53, BG_R, BG_G, BG_B}, {29, 55, BG_R, BG_G, BG_B}, {130, 55, BG_R, BG_G, BG_B}}},
        {"diagonal line 6 wide", [] { gfx_line(20, 20, 120, 120, 6); }, 30, 30, 50, 200,
         {{70, 66, 255, 255, 255}, {70, 76, BG_R, BG_G, BG_B}}},
        {"filled circle", [] { gfx_circle(100, 100, 30, true); }, 0, 90, 300, 300,
         {{110, 106, 255, 255, 255}, {137, 106, 255, 255, 255}, {142, 106, BG_R, BG_G, BG_B},
          {133, 130, BG_R, BG_G, BG_B}}},
        {"circle outline", [] { gfx_circle(100, 100, 30, false); }, 100, 0, 100, 300,
         {{139, 106, 255, 255, 255}, {137, 106, BG_R, BG_G, BG_B}, {110, 106, BG_R, BG_G, BG_B},
          {110, 76, 255, 255, 255}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto paint = [&](bool clip, const int *rect) {
            gfx_fill(0x204080, 0, 0, 480, 320);
            gfx_translate(10, 6);
            if (clip) gfx_clip(rect[0], rect[1], rect[2], rect[3]);
            gfx_color(1, 1, 1, 1);
            c.draw();
            if (clip) gfx_unclip();
            gfx_translate(-10, -6);
            grab();
            return pixels;
        };
        const int across[4] = {c.cx, c.cy, c.cw, c.ch}, holds[4] = {0, 0, 400, 300};
        std::vector<unsigned char> whole = paint(false, nullptr);
        for (const Probe &p : c.probes) expect_rgb(p.x, p.y, p.r, p.g, p.b, 2);
        EXPECT_EQ(paint(true, holds), whole) << "a clip holding the shape changes nothing";

        paint(true, across);
        int kept = 0, cut = 0, wrong = 0;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                const bool in = x >= c.cx + 10 && x < c.cx + c.cw + 10 && y >= c.cy + 6 && y < c.cy + c.ch + 6;
                const size_t i = ((size_t)(height - 1 - y) * width + x) * 4;
                const bool drawn = whole[i] != BG_R || whole[i + 1] != BG_G || whole[i + 2] != BG_B;
                const bool same = std::equal(&whole[i], &whole[i + 3], &pixels[i]);
                Rgba now = pixel(x, y);
                if (in && drawn && same) kept++;
                if (!in && drawn && now.r == BG_R && now.g == BG_G && now.b == BG_B) cut++;
                if (in ? !same : (now.r != BG_R || now.g != BG_G || now.b != BG_B)) wrong++;
            }
        EXPECT_GT(kept, 0) << "part of the shape is inside the clip";
        EXPECT_GT(cut, 0) << "part of the shape is outside the clip";
        EXPECT_EQ(wrong, 0) << "pixels that differ from the unclipped picture inside, or are drawn outside";
        expect_state_restored(1, 1, 1, 1);
    }
}

// Blending does not depend on the caller's blend switch, and leaves it as found.
TEST_F(GfxShapes, FillRgbaBlendsWhateverTheBlendSwitchAndLeavesIt) {
    gfx_fill(0xFFFFFF, 0, 0, 100, 100);
    glDisable(GL_BLEND);
    gfx_fill_rgba(0x0000FF80, 0, 0, 50, 50);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    glEnable(GL_BLEND);
    gfx_fill_rgba(0x00000000, 50, 0, 50, 50);  // alpha 0: nothing shows
    gfx_fill_rgba(0xFF0000FF, 0, 50, 50, 50);  // alpha 0xFF: opaque
    grab();
    expect_rgb(25, 25, 127, 127, 255, 2);
    expect_rgb(75, 25, 255, 255, 255);
    expect_rgb(25, 75, 255, 0, 0);
}

// Degenerate shapes draw nothing; a clip stack deeper than it holds
// suppresses shapes like every other draw.
TEST_F(GfxShapes, DegenerateShapesAndAnOverfullClipDrawNothing) {
    gfx_line(50, 50, 50, 50, 10);
    gfx_line(10, 10, 100, 10, 0);
    gfx_circle(100, 100, 0, true);
    gfx_circle(100, 100, -5, false);
    for (int i = 0; i <= GFX_CLIP_MAX; i++) gfx_clip(0, 0, 480, 320);
    gfx_circle(200, 200, 40, true);
    gfx_line(0, 0, 400, 300, 8);
    gfx_fill_rgba(0xFFFFFFFF, 0, 0, 480, 320);
    for (int i = 0; i <= GFX_CLIP_MAX; i++) gfx_unclip();
    grab();
    int inside = 0, outside = 0;
    count_lit(0, 0, width, height, &inside, &outside);
    EXPECT_EQ(inside, 0);
}

} // namespace
