// Clip stack of tuv_gfx: the cutting step with proportional texture cuts,
// nesting and over-deep stacks, and clips under translation.
#include "test_gfx_fixture.h"
#include "tuv_gfx-private.h"

namespace {

// Checks what clipping leaves of a rectangle, first with _gfx_clip_test, which takes the clip as
// an argument, then with _gfx_clip, which uses the stack and translation of the running layer.
// Rectangles are position plus size, not two corners, and both functions cut them in place and
// return false when nothing is left. The GfxClip fixture restarts the layer for each test, so a
// test begins with an empty stack and no translation. Pushes and pops must balance for the later
// expectations within a test to hold.
void expect_rect(const GfxRect &r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.w, w);
    EXPECT_FLOAT_EQ(r.h, h);
}

// One row of the table: the inputs clip, r and tex, then the expected results. Rows with visible
// false leave the results empty, since they are not compared.
struct CutCase {
    const char *what;
    GfxRect clip, r, tex;
    bool visible;
    GfxRect r_out, tex_out; // checked when visible
};

TEST(GfxClipTest, CutsRectangleAndTextureInProportion) {
    // The share cut from a side of r is also cut from tex. In "left quarter cut" 25 of 100 units
    // go, so tex starts at 0.25 and keeps 0.75. In the sub-rectangle row r spans 40 to 80 and the
    // clip ends at 60, so half of the texture width 0.5 remains and its x stays 0.5. A rectangle
    // that merely touches the clip edge, such as x 100 against a clip ending at 100, counts as
    // outside.
    const CutCase cases[] = {
        {"right half cut", {0, 0, 100, 100}, {50, 0, 100, 100}, {0, 0, 1, 1}, true, {50, 0, 50, 100}, {0, 0, 0.5f, 1}},
        {"left quarter cut", {25, 0, 100, 100}, {0, 0, 100, 100}, {0, 0, 1, 1}, true, {25, 0, 75, 100}, {0.25f, 0, 0.75f, 1}},
        {"all four sides", {10, 20, 30, 40}, {0, 0, 100, 100}, {0, 0, 1, 1}, true, {10, 20, 30, 40}, {0.1f, 0.2f, 0.3f, 0.4f}},
        {"sub-rectangle of a texture", {0, 0, 60, 100}, {40, 0, 40, 10}, {0.5f, 0.25f, 0.5f, 0.25f}, true,
         {40, 0, 20, 10}, {0.5f, 0.25f, 0.25f, 0.25f}},
        {"inside: untouched", {0, 0, 100, 100}, {10, 10, 5, 5}, {0, 0, 1, 1}, true, {10, 10, 5, 5}, {0, 0, 1, 1}},
        {"outside to the right", {0, 0, 100, 100}, {100, 0, 10, 10}, {0, 0, 1, 1}, false, {}, {}},
        {"outside above", {0, 10, 100, 100}, {0, 0, 10, 10}, {0, 0, 1, 1}, false, {}, {}},
        {"zero width", {0, 0, 100, 100}, {10, 10, 0, 10}, {0, 0, 1, 1}, false, {}, {}},
        {"negative height", {0, 0, 100, 100}, {10, 10, 10, -1}, {0, 0, 1, 1}, false, {}, {}},
    };
    for (const CutCase &c : cases) {
        // Adds the name of the row to any failure inside the loop.
        SCOPED_TRACE(c.what);
        // Work on copies, because the call changes both rectangles and c.r is needed again below.
        GfxRect r = c.r, tex = c.tex;
        EXPECT_EQ(_gfx_clip_test(c.clip, &r, &tex), c.visible);
        if (!c.visible) continue;
        expect_rect(r, c.r_out.x, c.r_out.y, c.r_out.w, c.r_out.h);
        expect_rect(tex, c.tex_out.x, c.tex_out.y, c.tex_out.w, c.tex_out.h);
        // without a texture rectangle the screen cut is the same
        GfxRect bare = c.r;
        EXPECT_TRUE(_gfx_clip_test(c.clip, &bare, nullptr));
        expect_rect(bare, c.r_out.x, c.r_out.y, c.r_out.w, c.r_out.h);
    }
}

class GfxClip : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gfx_test_driver_headless(); }
    static void TearDownTestSuite() { driver_deinit(); }
    void SetUp() override {
        gfx_init();
        // The canvas size matches the 480 x 320 rectangles that the tests use as "everything".
        gfx_set_size(480, 320);
    }
    void TearDown() override { gfx_deinit(); }
    // what the current clip leaves of r (w = 0 when nothing)
    static GfxRect cut(GfxRect r) {
        // r is a copy, so the caller's rectangle survives. A rejected one comes back as all zeros.
        if (!_gfx_clip(&r, nullptr)) return GfxRect{};
        return r;
    }
    // No catalogue is written here; only the scratch working directory is needed.
    GfxDataDir dir;
};

// Without a clip no cutting step runs, so even a rectangle of zero width passes unchanged.
TEST_F(GfxClip, NoClipPassesEverythingEvenEmpty) {
    GfxRect r{5, 5, 0, 10};
    EXPECT_TRUE(_gfx_clip(&r, nullptr));
    expect_rect(r, 5, 5, 0, 10);
    gfx_clip(0, 0, 100, 100);
    EXPECT_FALSE(_gfx_clip(&r, nullptr)) << "with a clip active an empty rectangle is rejected";
    gfx_unclip();
    EXPECT_TRUE(_gfx_clip(&r, nullptr));
}

TEST_F(GfxClip, NestedLevelsIntersect) {
    gfx_clip(0, 0, 100, 100);
    // The new level spans 50 to 150 and the outer one ends at 100, so 50 to 100 remains on both
    // axes. Popping brings back the outer clip in full.
    gfx_clip(50, 50, 100, 100);
    expect_rect(cut({0, 0, 480, 320}), 50, 50, 50, 50);
    gfx_unclip();
    expect_rect(cut({0, 0, 480, 320}), 0, 0, 100, 100);
    gfx_unclip();
    expect_rect(cut({0, 0, 480, 320}), 0, 0, 480, 320);
}

TEST_F(GfxClip, DisjointLevelSuppressesUntilPopped) {
    gfx_clip(0, 0, 100, 100);
    gfx_clip(200, 200, 50, 50);
    // The second rectangle lies inside the inner clip alone, the third inside the outer clip
    // alone; both must be refused, since the two levels share no area.
    GfxRect anywhere[] = {{0, 0, 480, 320}, {210, 210, 10, 10}, {10, 10, 10, 10}};
    for (GfxRect r : anywhere) EXPECT_FALSE(_gfx_clip(&r, nullptr));
    gfx_unclip();
    expect_rect(cut({10, 10, 10, 10}), 10, 10, 10, 10);
}

TEST_F(GfxClip, NinthLevelStopsAllDrawingUntilPopped) {
    // Every level ends at x 400 and y 300 and starts one unit further in, so the innermost, i = 7,
    // leaves 7, 7, 393, 293.
    for (int i = 0; i < 8; i++) gfx_clip(i, i, 400 - i, 300 - i);
    expect_rect(cut({0, 0, 480, 320}), 7, 7, 393, 293);
    gfx_clip(0, 0, 480, 320); // level 9: counted but not stored
    GfxRect whole{0, 0, 480, 320};
    EXPECT_FALSE(_gfx_clip(&whole, nullptr));
    gfx_clip(0, 0, 480, 320); // level 10
    // Depth goes from 10 to 9, still too deep. Pushes that were not stored must be counted, or
    // their pops would remove real levels and the pairs would no longer match.
    gfx_unclip();
    EXPECT_FALSE(_gfx_clip(&whole, nullptr));
    gfx_unclip(); // back to level 8
    expect_rect(cut({0, 0, 480, 320}), 7, 7, 393, 293);
    for (int i = 0; i < 8; i++) gfx_unclip();
    expect_rect(cut({0, 0, 480, 320}), 0, 0, 480, 320);
}

TEST_F(GfxClip, UnclipAtDepthZeroIsIgnored) {
    // If these pops took the depth below zero, the push that follows would not bring it back to 1
    // and its clip would have no effect.
    gfx_unclip();
    gfx_unclip();
    // one push must now be active, one pop must clear it
    gfx_clip(0, 0, 10, 10);
    expect_rect(cut({0, 0, 100, 100}), 0, 0, 10, 10);
    gfx_unclip();
    expect_rect(cut({0, 0, 100, 100}), 0, 0, 100, 100);
}

TEST_F(GfxClip, ClipKeepsItsAbsolutePlaceUnderTranslation) {
    // Translations add up, which is why the opposite call further down returns to the origin. The
    // clip is fixed in absolute terms when pushed, and later translation changes only the
    // coordinates in which rectangles are given and returned.
    gfx_translate(10, 20);
    gfx_clip(0, 0, 100, 100); // absolute (10, 20, 100, 100)
    // in translated coordinates the clip starts at the new origin
    expect_rect(cut({-50, -50, 500, 500}), 0, 0, 100, 100);
    gfx_translate(-10, -20);
    expect_rect(cut({0, 0, 480, 320}), 10, 20, 100, 100);
    // a nested level pushed under another translation is cut in absolute terms
    gfx_translate(100, 100);
    // The outer clip ends at x 110 and y 120, which leaves 10 units of width and 20 of height.
    gfx_clip(0, 0, 100, 100); // absolute (100, 100, 100, 100) -> cut to (100, 100, 10, 20)
    gfx_translate(-100, -100);
    expect_rect(cut({0, 0, 480, 320}), 100, 100, 10, 20);
    gfx_unclip();
    gfx_unclip();
}

TEST_F(GfxClip, TextureRectangleIsCutWithTheDrawnOne) {
    gfx_clip(0, 0, 100, 100);
    // The drawn rectangle spans x 50 to 150 and is cut at 100, so half of the texture width goes
    // with it.
    GfxRect r{50, 0, 100, 100}, tex{0, 0, 1, 1};
    ASSERT_TRUE(_gfx_clip(&r, &tex));
    expect_rect(r, 50, 0, 50, 100);
    expect_rect(tex, 0, 0, 0.5f, 1);
    gfx_unclip();
}

} // namespace
