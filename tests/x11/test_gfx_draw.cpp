// Drawing of tuv_gfx in a real window: clipped blits, opaque fills, the
// rotated canvas, nine-slice boxes, images at natural size and on quads,
// missing assets drawing nothing, and a loaded picture asked for ahead.
#include "test_gfx_window.h"
#include "tuv_gfx.h"

#include <chrono>
#include <thread>

using testsupport::capture_stderr;

namespace {

const uint32_t RED = 0xffff0000, GREEN = 0xff00ff00, BLUE = 0xff0000ff;

class GfxDraw : public GfxWindow {};

TEST_F(GfxDraw, ClippedBlitShowsOnlyTheLeftHalfOfTheTexture) {
    dir.catalogue(R"({"half": {"fname": "half.png", "rect": {"x": 0, "y": 0, "w": 64, "h": 64}}})");
    dir.png("half.png", 64, 64, [](int x, int) { return x < 32 ? RED : BLUE; });
    open();
    unsigned tex = 0;
    capture_stderr([&] { tex = gfx_tex_get_id(gfx_tex_load("half")); });
    ASSERT_NE(tex, 0u);

    // unclipped, the right half of the texture lands on x >= 100
    gfx_tex_blit(tex, 50, 0, 100, 100);
    grab();
    EXPECT_PIXEL(*this, 60, 50, 255, 0, 0);
    EXPECT_PIXEL(*this, 140, 50, 0, 0, 255);

    gfx_clear();
    gfx_clip(0, 0, 100, 100);
    gfx_tex_blit(tex, 50, 0, 100, 100);
    gfx_unclip();
    grab();
    // the left half is stretched over (50, 0, 50, 100); nothing else is drawn
    for (int x : {52, 70, 95}) EXPECT_PIXEL(*this, x, 50, 255, 0, 0);
    int inside = 0, outside = 0;
    count_lit(50, 0, 100, 100, &inside, &outside);
    EXPECT_EQ(inside, 50 * 100);
    EXPECT_EQ(outside, 0);
}

TEST_F(GfxDraw, FillIsOpaqueWhateverTheTopByteAndRestoresState) {
    open();
    glColor4f(1, 0, 0, 0.2f);
    gfx_fill(0x8000ff00, 0, 0, 50, 50);
    gfx_fill(0x0000ff00, 50, 0, 50, 50);
    gfx_fill(0xff123456, 100, 0, 50, 50);
    // translated and clipped
    gfx_translate(200, 0);
    gfx_clip(0, 0, 25, 25);
    gfx_fill(0xffffff, 0, 0, 50, 50);
    gfx_unclip();
    gfx_translate(-200, 0);
    grab();
    Rgba a = pixel(25, 25), b = pixel(75, 25);
    EXPECT_EQ(a.r, 0);
    EXPECT_EQ(a.g, 255);
    EXPECT_EQ(a.b, 0);
    EXPECT_EQ(a.a, 255) << "opaque";
    EXPECT_EQ(b.g, a.g);
    EXPECT_EQ(b.a, 255);
    EXPECT_PIXEL(*this, 125, 25, 0x12, 0x34, 0x56);
    EXPECT_PIXEL(*this, 210, 10, 255, 255, 255);
    EXPECT_FALSE(lit(230, 10)) << "cut by the clip";
    EXPECT_FALSE(lit(210, 30));

    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0] + colour[1] + colour[2] + colour[3], 4.0f) << "colour back to opaque white";
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
}

TEST_F(GfxDraw, QuarterTurnPutsTheCanvasCornerAtTheWindowsTopRight) {
    open(320, 480, 90, 1);
    gfx_fill(0xff0000, 0, 0, 10, 10);     // canvas top-left
    gfx_fill(0x00ff00, 470, 0, 10, 10);   // canvas top-right
    gfx_fill(0x0000ff, 0, 310, 10, 10);   // canvas bottom-left
    grab();
    EXPECT_PIXEL(*this, 315, 5, 255, 0, 0);
    EXPECT_PIXEL(*this, 315, 475, 0, 255, 0);
    EXPECT_PIXEL(*this, 5, 5, 0, 0, 255);
    int inside = 0, outside = 0;
    count_lit(310, 0, 320, 10, &inside, &outside);
    EXPECT_EQ(inside, 100);
    EXPECT_EQ(outside, 200);
    // and the converter agrees with the projection
    GfxRect c = gfx_pos_to_hwpos(GfxRect{0, 0, 0, 0});
    EXPECT_NEAR(c.x, 320, 1e-3);
    EXPECT_NEAR(c.y, 0, 1e-3);
}

TEST_F(GfxDraw, ScaledCanvasIsCentred) {
    open(960, 800, 0, 2);
    gfx_fill(0xffffff, 0, 0, 480, 320);
    grab();
    int inside = 0, outside = 0;
    count_lit(0, 80, 960, 720, &inside, &outside);
    EXPECT_EQ(inside, 960 * 640);
    EXPECT_EQ(outside, 0);
}

// 3 x 3 cells of s pixels; the middle column's cells are split in a left and a
// right half of different blue, so a half piece shows which half it took.
uint32_t nine_slice(int x, int y, int s) {
    int cx = x / s, cy = y / s;
    int b = cx == 1 ? (x % s < s / 2 ? 0 : 255) : 128;
    return 0xff000000u | (uint32_t)(60 + 90 * cx) << 16 | (uint32_t)(60 + 90 * cy) << 8 | (uint32_t)b;
}

TEST_F(GfxDraw, NineSliceBoxPlacesCornersEdgesAndCutMiddles) {
    const int s = 32;
    dir.catalogue(R"({"frame": {"fname": "frame.png", "rect": {"x": 0, "y": 0, "w": 96, "h": 96}}})");
    dir.png("frame.png", 3 * s, 3 * s, [&](int x, int y) { return nine_slice(x, y, s); });
    open();
    unsigned tex = 0;
    capture_stderr([&] { tex = gfx_tex_get_id(gfx_tex_load("frame")); });
    ASSERT_NE(tex, 0u);
    gfx_tex_box(tex, 10, 10, 3 * s, 3 * s, s);              // 3s: one piece per cell
    gfx_tex_box(tex, 120, 10, 5 * s / 2, 3 * s, s);         // 2.5s: half a middle
    gfx_tex_box(tex, 220, 10, 2 * s, 3 * s, s);             // 2s: no middle
    gfx_tex_box(tex, 10, 120, 4 * s, 4 * s, s);             // 4s: the middle repeats
    grab();
    auto expect_cell = [&](int x, int y, int cx, int cy, int b) {
        EXPECT_PIXEL(*this, x, y, 60 + 90 * cx, 60 + 90 * cy, b);
    };
    const int edge = 128;
    // 3s box: each cell once, at its own place
    for (int cy = 0; cy < 3; cy++)
        for (int cx = 0; cx < 3; cx++) {
            int px = 10 + cx * s, py = 10 + cy * s;
            expect_cell(px + 8, py + 8, cx, cy, cx == 1 ? 0 : edge);
            if (cx == 1) expect_cell(px + 24, py + 8, cx, cy, 255);
        }
    // 2.5s box: left cell, then only the left half of the middle cell, then the
    // right cell flush with the far border at x + 1.5s
    for (int cy = 0; cy < 3; cy++) {
        int py = 10 + cy * s + 8;
        expect_cell(120 + 8, py, 0, cy, edge);
        expect_cell(120 + s + 8, py, 1, cy, 0);
        expect_cell(120 + 3 * s / 2 + 8, py, 2, cy, edge);
        expect_cell(120 + 5 * s / 2 - 4, py, 2, cy, edge);
        EXPECT_FALSE(lit(120 + 5 * s / 2 + 2, py));
    }
    // 2s box: left and right cells only
    expect_cell(220 + 8, 10 + 8, 0, 0, edge);
    expect_cell(220 + s + 8, 10 + 8, 2, 0, edge);
    expect_cell(220 + s + 8, 10 + s + 8, 2, 1, edge);
    // 4s box: the middle column and row appear twice
    expect_cell(10 + s + 8, 120 + 8, 1, 0, 0);
    expect_cell(10 + 2 * s + 8, 120 + 8, 1, 0, 0);
    expect_cell(10 + 3 * s + 8, 120 + 2 * s + 8, 2, 1, edge);
    expect_cell(10 + 3 * s + 8, 120 + 3 * s + 8, 2, 2, edge);
}

TEST_F(GfxDraw, ImagesDrawAtNaturalSizeTintedAndOnQuads) {
    dir.catalogue(R"({
      "atlas": {"fname": "atlas.png", "rect": {"x": 0, "y": 0, "w": 64, "h": 64}},
      "dot": {"texture": "atlas", "rect": {"x": 16, "y": 16, "w": 32, "h": 32}, "shape": {"w": 20, "h": 10}},
      "flag": {"texture": "atlas", "rect": {"x": 16, "y": 0, "w": 32, "h": 64}, "shape": {"w": 32, "h": 64}}
    })");
    // white square in the middle; above it red, below it blue (the "flag" column)
    dir.png("atlas.png", 64, 64, [](int x, int y) -> uint32_t {
        if (x < 16 || x >= 48) return 0;
        if (y < 16) return RED;
        if (y >= 48) return BLUE;
        return 0xffffffff;
    });
    open();
    int dot = 0, flag = 0;
    capture_stderr([&] {
        dot = gfx_img_load("dot");
        flag = gfx_img_load("flag");
    });
    ASSERT_NE(gfx_img_get_tex(dot), 0u);

    gfx_img_blit(dot, 100, 100, 0, 0); // natural 20 x 10
    glColor4ub(255, 0, 0, 255);
    gfx_img_blit(dot, 200, 100, 0, 30); // natural width, given height, tinted red
    glColor4ub(255, 255, 255, 255);
    // upright on screen: first vertex bottom-left, fourth top-right
    gfx_img_quad(flag, 300, 164, 0, 332, 164, 0, 300, 100, 0, 332, 100, 0);
    grab();
    int inside = 0, outside = 0;
    count_lit(100, 100, 120, 110, &inside, &outside);
    EXPECT_EQ(inside, 200);
    EXPECT_PIXEL(*this, 110, 105, 255, 255, 255);
    count_lit(200, 100, 220, 130, &inside, &outside);
    EXPECT_EQ(inside, 600);
    EXPECT_PIXEL(*this, 210, 115, 255, 0, 0);
    EXPECT_PIXEL(*this, 316, 104, 255, 0, 0); // the image's top row at the top
    EXPECT_PIXEL(*this, 316, 132, 255, 255, 255);
    EXPECT_PIXEL(*this, 316, 160, 0, 0, 255);
}

// An image of four coloured quarters (red, green over blue, white) cut from
// the middle of a yellow atlas, turned and scaled about a point of its own.
TEST_F(GfxDraw, TurnedImagesPutEachCornerWhereTheTurnTakesIt) {
    dir.catalogue(R"({
      "atlas": {"fname": "atlas.png", "rect": {"x": 0, "y": 0, "w": 64, "h": 64}},
      "four": {"texture": "atlas", "rect": {"x": 16, "y": 16, "w": 32, "h": 32}, "shape": {"w": 40, "h": 20}}
    })");
    dir.png("atlas.png", 64, 64, [](int x, int y) -> uint32_t {
        if (x < 16 || x >= 48 || y < 16 || y >= 48) return 0xffffff00;
        if (y < 32) return x < 32 ? RED : GREEN;
        return x < 32 ? BLUE : 0xffffffff;
    });
    const int R = 0xff0000, G = 0x00ff00, B = 0x0000ff, W = 0xffffff, HALF_RED = 0x800000;
    struct Probe { int x, y, rgb; };
    // [what, x, y, w, h, ox, oy, degrees, rgba, clip right edge (0: none), lit box, probes]
    const struct {
        const char *what;
        float x, y, w, h, ox, oy, degrees;
        unsigned rgba;
        int clip_x1;
        int box[4];
        Probe probes[4];
    } cases[] = {
        {"a quarter turn about the centre, twice the size", 200, 150, 80, 40, 40, 20, 90, 0xffffffff, 0,
         {180, 110, 220, 190}, {{215, 115, R}, {215, 185, G}, {185, 115, B}, {185, 185, W}}},
        {"a half turn about the top-left corner, natural size", 300, 100, 0, 0, 0, 0, 180, 0xffffffff, 0,
         {260, 80, 300, 100}, {{295, 95, R}, {265, 95, G}, {295, 85, B}, {265, 85, W}}},
        {"unturned, tinted red at half opacity", 50, 200, 0, 0, 0, 0, 0, 0xff000080, 0,
         {50, 200, 90, 220}, {{55, 205, HALF_RED}, {85, 215, HALF_RED}, {55, 215, 0}, {85, 205, 0}}},
        {"a quarter turn cut by a clip", 200, 150, 80, 40, 40, 20, 90, 0xffffffff, 200,
         {180, 110, 200, 190}, {{185, 115, B}, {185, 185, W}, {195, 150, -1}, {185, 150, -1}}},
    };
    open();
    int four = 0;
    capture_stderr([&] { four = gfx_img_load("four"); });
    ASSERT_NE(gfx_img_get_tex(four), 0u);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        gfx_clear();
        if (c.clip_x1) gfx_clip(0, 0, c.clip_x1, 320);
        gfx_img_draw(four, c.x, c.y, c.w, c.h, c.ox, c.oy, c.degrees, c.rgba);
        if (c.clip_x1) gfx_unclip();
        grab();
        int inside = 0, outside = 0;
        count_lit(c.box[0], c.box[1], c.box[2], c.box[3], &inside, &outside);
        if (c.rgba == 0xffffffff) {
            EXPECT_EQ(inside, (c.box[2] - c.box[0]) * (c.box[3] - c.box[1]));
        }
        EXPECT_EQ(outside, 0);
        for (const Probe &p : c.probes) {
            if (p.rgb >= 0) EXPECT_PIXEL(*this, p.x, p.y, p.rgb >> 16, (p.rgb >> 8) & 255, p.rgb & 255);
        }
    }
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0] + colour[1] + colour[2] + colour[3], 4.0f) << "colour back to opaque white";
}

TEST_F(GfxDraw, MissingAssetsAreReportedOnceAndDrawNothing) {
    dir.catalogue(R"({"lost": {"texture": "gone", "rect": {"x": 0, "y": 0, "w": 8, "h": 8}, "shape": {"w": 50, "h": 50}},
                      "nofile": {"fname": "nofile.png", "rect": {"w": 8, "h": 8}}})");
    open();
    int ghost = -1, lost = -1, nofile = -1;
    std::string log = capture_stderr([&] {
        ghost = gfx_img_load("ghost");
        gfx_img_load("ghost");
        lost = gfx_img_load("lost");
        nofile = gfx_tex_load("nofile");
    });
    EXPECT_EQ(ghost, 0);
    EXPECT_NE(lost, 0);
    EXPECT_NE(nofile, 0);
    size_t first = log.find("unable to find img ghost\n");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("ghost", first + 25), std::string::npos) << "reported once";

    gfx_img_blit(ghost, 0, 0, 100, 100);
    gfx_img_blit(lost, 0, 0, 0, 0);
    gfx_img_quad(ghost, 0, 100, 0, 100, 100, 0, 0, 0, 0, 100, 0, 0);
    gfx_tex_blit(gfx_tex_get_id(nofile), 0, 0, 100, 100);
    gfx_tex_box(0u, 0, 0, 90, 90, 30);
    grab();
    int inside = 0, outside = 0;
    count_lit(0, 0, 0, 0, &inside, &outside);
    EXPECT_EQ(outside, 0);
}

// Asking ahead for a picture already loaded holds nothing back: when the
// layer comes up again the file is read as it is now.
TEST_F(GfxDraw, PrefetchOfALoadedPictureKeepsNoOldCopy) {
    dir.catalogue(R"({"sky": {"fname": "sky.png", "rect": {"x": 0, "y": 0, "w": 16, "h": 16}},
                      "star": {"texture": "sky", "rect": {"x": 0, "y": 0, "w": 16, "h": 16}}})");
    dir.png("sky.png", 16, 16, [](int, int) { return RED; });
    open();
    capture_stderr([&] { gfx_img_load("star"); });
    gfx_prefetch("star");
    gfx_prefetch("sky");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a decode ahead would be done by now
    dir.png("sky.png", 16, 16, [](int, int) { return BLUE; });
    open();
    unsigned tex = 0;
    capture_stderr([&] { tex = gfx_tex_get_id(gfx_tex_load("sky")); });
    ASSERT_NE(tex, 0u);
    gfx_tex_blit(tex, 0, 0, 32, 32);
    grab();
    EXPECT_PIXEL(*this, 16, 16, 0, 0, 255);
}

} // namespace
