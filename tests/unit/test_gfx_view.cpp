// Canvas view of tuv_gfx: the converters between canvas and window
// coordinates, pointer event correction, and the calls made while the layer
// is down.
#include <cstring>

#include "test_gfx_fixture.h"
#include "tuv_gfx-private.h"

namespace {

class GfxView : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gfx_test_driver_headless(); }
    static void TearDownTestSuite() { driver_deinit(); }
    void SetUp() override {
        gfx_init();
        gfx_set_size(480, 320);
    }
    void TearDown() override { gfx_deinit(); }
    // window size, canvas size, orientation and scale in one go
    static void view(int ww, int wh, int cw, int ch, float orient, float scale) {
        driver_set_size(ww, wh);
        gfx_set_size(cw, ch);
        gfx_set_orient(orient);
        gfx_set_scale(scale);
    }
    GfxDataDir dir;
};

struct PointCase {
    int ww, wh, cw, ch;
    float orient, scale;
    float cx, cy;   // canvas point
    float hx, hy;   // where it lands in the window
};

TEST_F(GfxView, PointsMapBothWays) {
    const PointCase cases[] = {
        // identity: window = canvas, no rotation, scale 1
        {480, 320, 480, 320, 0, 1, 0, 0, 0, 0},
        {480, 320, 480, 320, 0, 1, 123.5f, 77.25f, 123.5f, 77.25f},
        {480, 320, 480, 320, 0, 1, 480, 320, 480, 320},
        // centred and scaled
        {960, 640, 480, 320, 0, 2, 10, 10, 20, 20},
        {1280, 1024, 480, 320, 0, 2, 0, 0, 160, 192},
        // portrait: canvas top-left lands on the window's top-right corner
        {320, 480, 480, 320, 90, 1, 0, 0, 320, 0},
        {320, 480, 480, 320, 90, 1, 480, 0, 320, 480},
        {320, 480, 480, 320, 90, 1, 0, 320, 0, 0},
        // odd sizes use truncated halves: a 481 x 321 canvas is centred on (240, 160)
        {1001, 801, 481, 321, 0, 1, 240, 160, 500, 400},
        {1001, 801, 481, 321, 0, 1, 0, 0, 260, 240},
    };
    for (const PointCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "window " << c.ww << "x" << c.wh << " canvas " << c.cw << "x"
                                        << c.ch << " orient " << c.orient << " point " << c.cx << "," << c.cy);
        view(c.ww, c.wh, c.cw, c.ch, c.orient, c.scale);
        GfxRect hw = gfx_pos_to_hwpos(GfxRect{c.cx, c.cy, 7, 9});
        EXPECT_NEAR(hw.x, c.hx, 1e-3);
        EXPECT_NEAR(hw.y, c.hy, 1e-3);
        EXPECT_EQ(hw.w, 7);
        EXPECT_EQ(hw.h, 9);
        GfxRect back = gfx_hwpos_to_pos(GfxRect{c.hx, c.hy, 7, 9});
        EXPECT_NEAR(back.x, c.cx, 1e-3);
        EXPECT_NEAR(back.y, c.cy, 1e-3);
        EXPECT_EQ(back.w, 7);
        EXPECT_EQ(back.h, 9);
    }
}

TEST_F(GfxView, RectanglesConvertCornersAndKeepNegativeSides) {
    view(960, 640, 480, 320, 0, 2);
    GfxRect r = gfx_rect_to_hwrect(GfxRect{10, 20, 30, 40});
    EXPECT_FLOAT_EQ(r.x, 20);
    EXPECT_FLOAT_EQ(r.y, 40);
    EXPECT_FLOAT_EQ(r.w, 60);
    EXPECT_FLOAT_EQ(r.h, 80);

    // Under a quarter turn a window rectangle comes back with a negative side.
    view(320, 480, 480, 320, 90, 1);
    GfxRect c = gfx_hwrect_to_rect(GfxRect{300, 10, 10, 20});
    EXPECT_NEAR(c.x, 10, 1e-3);
    EXPECT_NEAR(c.y, 20, 1e-3);
    EXPECT_NEAR(c.w, 20, 1e-3);
    EXPECT_NEAR(c.h, -10, 1e-3);
    GfxRect w = gfx_rect_to_hwrect(c);
    EXPECT_NEAR(w.x, 300, 1e-3);
    EXPECT_NEAR(w.y, 10, 1e-3);
    EXPECT_NEAR(w.w, 10, 1e-3);
    EXPECT_NEAR(w.h, 20, 1e-3);
}

TEST_F(GfxView, PointerEventsArriveInCanvasUnits) {
    view(960, 640, 480, 320, 0, 2);
    for (int type : {DRIVER_EVENT_POINTER_DOWN, DRIVER_EVENT_POINTER_MOVE, DRIVER_EVENT_POINTER_UP}) {
        Event e{};
        e.type = type;
        e.x = 100, e.y = 60, e.dx = 8, e.dy = -4;
        e.which = 3;
        gfx_event_correct(&e);
        EXPECT_FLOAT_EQ(e.x, 50);
        EXPECT_FLOAT_EQ(e.y, 30);
        EXPECT_FLOAT_EQ(e.dx, 4) << "motion is scaled, not shifted";
        EXPECT_FLOAT_EQ(e.dy, -2);
        EXPECT_FLOAT_EQ(e.hw_x, 100);
        EXPECT_FLOAT_EQ(e.hw_y, 60);
        EXPECT_FLOAT_EQ(e.hw_dx, 8);
        EXPECT_FLOAT_EQ(e.hw_dy, -4);
        EXPECT_EQ(e.which, 3);
    }
    // rotated: motion turns with the canvas
    view(320, 480, 480, 320, 90, 1);
    Event r{};
    r.type = DRIVER_EVENT_POINTER_MOVE;
    r.x = 320, r.y = 0, r.dx = -10, r.dy = 0;
    gfx_event_correct(&r);
    EXPECT_NEAR(r.x, 0, 1e-3);
    EXPECT_NEAR(r.y, 0, 1e-3);
    EXPECT_NEAR(r.dx, 0, 1e-3);
    EXPECT_NEAR(r.dy, 10, 1e-3);

    // every other kind of event is left exactly as it was
    for (int type : {DRIVER_EVENT_KEY_DOWN, DRIVER_EVENT_WHEEL, DRIVER_EVENT_RESIZE, DRIVER_EVENT_CLICK}) {
        Event e{};
        e.type = type;
        e.x = 100, e.y = 60, e.dx = 8, e.dy = -4, e.w = 5;
        Event before = e;
        gfx_event_correct(&e);
        EXPECT_EQ(memcmp(&e, &before, sizeof e), 0) << "type " << type;
    }
}

TEST_F(GfxView, ViewSettingsReadBack) {
    int w = 0, h = 0;
    gfx_set_size(481, 321);
    gfx_get_size(&w, &h);
    EXPECT_EQ(w, 481);
    EXPECT_EQ(h, 321);
    gfx_set_orient(270);
    EXPECT_EQ(gfx_get_orient(), 270);
    gfx_set_scale(2.5f);
    EXPECT_EQ(gfx_get_scale(), 2.5f);
    // a fresh start restores the defaults
    gfx_deinit();
    gfx_init();
    gfx_get_size(&w, &h);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 256);
    EXPECT_EQ(gfx_get_orient(), 0);
    EXPECT_EQ(gfx_get_scale(), 1);
}

TEST(GfxDown, CallsWhileDownDoNothing) {
    ASSERT_EQ(_gfx, nullptr);
    GfxRect r{1, 2, 3, 4};
    GfxRect p = gfx_pos_to_hwpos(r);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.h, 4);
    int w = -1, h = -1;
    gfx_get_size(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    gfx_clip(0, 0, 1, 1);
    gfx_translate(5, 5);
    EXPECT_TRUE(_gfx_clip(&r, nullptr));
    EXPECT_EQ(gfx_img_load("anything"), 0);
    EXPECT_EQ(gfx_tex_load("anything"), 0);
    gfx_img_blit(1, 0, 0, 0, 0);
    gfx_fill(0xffffff, 0, 0, 10, 10);
    gfx_tex_box(1u, 0, 0, 30, 30, 10);
    gfx_deinit(); // twice is fine
    EXPECT_EQ(_gfx, nullptr);
}

} // namespace
