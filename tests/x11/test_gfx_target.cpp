// Render targets of tuv_gfx in a real window: drawn into with fills, clips
// and a canvas mapping of their own, then onto the window, read back by
// pixels; the same id after a video reset (made again, empty); the calls
// that are refused and why.
#include "test_gfx_window.h"
#include "tuv_gfx.h"

#include <string>

using testsupport::capture_stderr;

namespace {

class GfxTarget : public GfxWindow {
protected:
    void TearDown() override {
        for (int id : made) gfx_target_free(id);
        GfxWindow::TearDown();
    }
    int create(int w, int h) {
        int id = gfx_target_create(w, h);
        if (id) made.push_back(id);
        return id;
    }
    // Into a 64 x 32 target: red left half, blue right half, a green band
    // cut by a clip of the target's own to (0, 0, 48, 8), and a white
    // square at (8, 16) drawn through a translation of (8, 8).
    void draw_pattern(int id) {
        ASSERT_TRUE(gfx_target_begin(id));
        gfx_fill(0xff0000, 0, 0, 32, 32);
        gfx_fill(0x0000ff, 32, 0, 32, 32);
        gfx_clip(0, 0, 48, 8);
        gfx_fill(0x00ff00, 0, 0, 64, 32);
        gfx_unclip();
        gfx_translate(8, 8);
        gfx_fill(0xffffff, 0, 8, 8, 8);
        gfx_translate(-8, -8);
        gfx_target_end();
    }
    // The pattern blitted at (100, 50) twice its size, upright.
    void expect_pattern() {
        EXPECT_PIXEL(*this, 110, 60, 0, 255, 0);    // the band, at the top
        EXPECT_PIXEL(*this, 190, 60, 0, 255, 0);
        EXPECT_PIXEL(*this, 210, 60, 0, 0, 255);    // cut by the inner clip at x 48
        EXPECT_PIXEL(*this, 110, 100, 255, 0, 0);
        EXPECT_PIXEL(*this, 220, 100, 0, 0, 255);
        EXPECT_PIXEL(*this, 124, 90, 255, 255, 255);  // (8..16, 16..24) of the target
        EXPECT_PIXEL(*this, 136, 90, 255, 0, 0);
        EXPECT_PIXEL(*this, 110, 110, 255, 0, 0);
    }
    std::vector<int> made;
};

TEST_F(GfxTarget, DrawnIntoThenOntoTheWindowBeforeAndAfterAVideoReset) {
    open();
    int id = create(64, 32);
    ASSERT_NE(id, 0);
    // what is in force outside: a clip and a translation
    gfx_translate(10, 0);
    gfx_clip(0, 0, 390, 320);
    draw_pattern(id);
    gfx_fill(0x404040, 300, 200, 200, 20);  // cut by the outer clip at x 400
    gfx_translate(-10, 0);
    gfx_target_blit(id, GfxRect{100, 50, 128, 64});
    gfx_unclip();
    grab();
    expect_pattern();
    EXPECT_PIXEL(*this, 395, 210, 0x40, 0x40, 0x40);
    EXPECT_FALSE(lit(405, 210)) << "the outer clip is back after the target";
    EXPECT_FALSE(lit(99, 80));
    EXPECT_FALSE(lit(229, 80));

    // the reset: the layer down, the window made again, the layer up
    open();
    gfx_fill(0x808080, 0, 0, 480, 320);
    gfx_target_blit(id, GfxRect{100, 50, 128, 64});
    grab();
    // the same id, made again, transparent
    EXPECT_PIXEL(*this, 110, 60, 0x80, 0x80, 0x80);
    EXPECT_PIXEL(*this, 220, 100, 0x80, 0x80, 0x80);

    gfx_clear();
    draw_pattern(id);
    gfx_target_blit(id, GfxRect{100, 50, 128, 64});
    grab();
    expect_pattern();
}

TEST_F(GfxTarget, CanvasMappingInsideAndContentKeptAcrossFrames) {
    open(480, 320, 90, 1.5f);  // the window's mapping must not reach inside
    int id = create(64, 32);
    ASSERT_NE(id, 0);
    ASSERT_TRUE(gfx_target_begin(id));
    int cw = 0, ch = 0;
    gfx_get_size(&cw, &ch);
    EXPECT_EQ(cw, 64);
    EXPECT_EQ(ch, 32);
    // a canvas of 16 x 8 at scale 4 covers the target
    gfx_set_size(16, 8);
    gfx_set_scale(4);
    gfx_ortho();
    gfx_fill(0xff0000, 0, 0, 8, 8);
    gfx_target_end();
    // a second pass adds to what is there
    ASSERT_TRUE(gfx_target_begin(id));
    gfx_fill(0x00ff00, 32, 0, 32, 32);
    gfx_target_end();
    EXPECT_EQ(gfx_get_orient(), 90);
    EXPECT_EQ(gfx_get_scale(), 1.5f);
    gfx_get_size(&cw, &ch);
    EXPECT_EQ(cw, 480);

    gfx_set_orient(0);
    gfx_set_scale(1);
    gfx_clear();
    gfx_ortho();
    gfx_target_blit(id, GfxRect{0, 0, 64, 32});
    grab();
    EXPECT_PIXEL(*this, 5, 5, 255, 0, 0);
    EXPECT_PIXEL(*this, 28, 28, 255, 0, 0);
    EXPECT_PIXEL(*this, 50, 16, 0, 255, 0);
}

TEST_F(GfxTarget, RefusedCallsSayWhyAndChangeNothing) {
    open();
    // [w, h, what the line says]
    const struct { int w, h; const char *says; } refused[] = {
        {0, 10, "each side must be 1 to"},
        {10, -1, "each side must be 1 to"},
        {1 << 20, 16, "each side must be 1 to"},
    };
    for (const auto &r : refused) {
        int id = -1;
        std::string err = capture_stderr([&] { id = gfx_target_create(r.w, r.h); });
        EXPECT_EQ(id, 0) << r.w << " x " << r.h;
        EXPECT_NE(err.find(r.says), std::string::npos) << err;
    }
    int a = create(8, 8), b = create(8, 8);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_FALSE(gfx_target_begin(0));
    EXPECT_FALSE(gfx_target_begin(GFX_TARGET_MAX));
    ASSERT_TRUE(gfx_target_begin(a));
    EXPECT_FALSE(gfx_target_begin(b)) << "one target at a time";
    gfx_fill(0xff0000, 0, 0, 8, 8);
    gfx_target_blit(a, GfxRect{0, 0, 8, 8});  // itself: nothing
    gfx_target_free(a);                       // ends it first
    gfx_fill(0x00ff00, 100, 100, 10, 10);     // the window again
    grab();
    EXPECT_PIXEL(*this, 105, 105, 0, 255, 0);
    EXPECT_FALSE(lit(4, 4));
    EXPECT_EQ(gfx_target_tex(a), 0u);
    EXPECT_NE(gfx_target_tex(b), 0u);

    // a freed slot is given again; all slots taken refuses with a line
    int again = create(4, 4);
    EXPECT_EQ(again, a);
    while (create(1, 1)) {
    }
    std::string err = capture_stderr([&] { EXPECT_EQ(gfx_target_create(1, 1), 0); });
    EXPECT_NE(err.find("slots in use"), std::string::npos) << err;

    gfx_deinit();
    EXPECT_EQ(gfx_target_create(8, 8), 0) << "the layer is down";
    EXPECT_FALSE(gfx_target_begin(b));
}

} // namespace
