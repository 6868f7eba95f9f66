// Drawing text with the game's font "font1" in a real window: glyphs land
// inside the measured box, alignment and clipping move and cut them, lines
// longer than one batch are drawn whole, and a missing font draws nothing.
#include <string>

#include "test_gfx_window.h"
#include "tuv_font.h"

using testsupport::capture_stderr;

namespace {

class FontDraw : public GfxWindow {
protected:
    void SetUp() override { dir.link_game_data(); }
    void TearDown() override {
        font_deinit();
        GfxWindow::TearDown();
    }
    // Window and layers up, "font1" loaded.
    int start(int w = 480, int h = 320, float scale = 1) {
        open(w, h, 0, scale);
        font_init();
        int f = 0;
        capture_stderr([&] { f = font_load("font1"); });
        EXPECT_EQ(f, 1);
        return f;
    }
};

TEST_F(FontDraw, TextLightsPixelsOnlyInsideItsMeasuredBox) {
    const int f = start();
    const char *text = "Hello GLORPS 0123";
    const int w = (int)font_get_width(f, text), h = (int)font_get_height(f, text, 0);
    ASSERT_GT(w, 80);
    ASSERT_GE(h, 16);
    ASSERT_LE(h, 24);
    font_draw(f, text, 20, 30, 0, FONT_ALIGN_LEFT);
    grab();
    int inside = 0, outside = 0;
    count_lit(20, 30, 20 + w, 30 + h, &inside, &outside);
    EXPECT_GT(inside, w * h / 8) << "glyphs are visible";
    EXPECT_EQ(outside, 0);
    // the leftmost and rightmost glyphs both show
    int left = 0, right = 0, unused = 0;
    count_lit(20, 30, 30, 30 + h, &left, &unused);
    count_lit(20 + w - 10, 30, 20 + w, 30 + h, &right, &unused);
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
}

TEST_F(FontDraw, WrappedRightAlignedLinesStackBelowEachOther) {
    const int f = start();
    const char *text = "Game Over\nPause";
    const float box = 200;
    const int h = (int)font_get_height(f, text, box);
    const int line = (int)font_get_height(f, nullptr, box);
    ASSERT_EQ(h, 2 * line);
    const int w2 = (int)font_get_width(f, "Pause");
    font_draw(f, text, 100, 50, box, FONT_ALIGN_RIGHT);
    grab();
    int inside = 0, outside = 0;
    // second line: right edge on x + w
    count_lit(300 - w2, 50 + line, 300, 50 + 2 * line, &inside, &outside);
    EXPECT_GT(inside, 0);
    count_lit(100, 50, 300, 50 + 2 * line, &inside, &outside);
    EXPECT_EQ(outside, 0);
}

TEST_F(FontDraw, ClipCutsGlyphsAndSkipsLines) {
    const int f = start();
    const int line = (int)font_get_height(f, nullptr, 0);
    gfx_clip(20, 30, 40, line);
    font_draw(f, "WWWWWWWWWW\nWWWWWWWWWW", 20, 30, 500, FONT_ALIGN_LEFT);
    gfx_unclip();
    grab();
    int inside = 0, outside = 0;
    count_lit(20, 30, 60, 30 + line, &inside, &outside);
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0) << "nothing beyond the clip, and no second line";
}

TEST_F(FontDraw, LinesLongerThanOneBatchAreDrawnWhole) {
    // 300 glyphs on a canvas scaled down so the line fits the window
    const float scale = 0.8f;
    const int f = start(1280, 320, scale);
    std::string text(300, 'i');
    const float w = font_get_width(f, text.c_str());
    ASSERT_GT(w * scale, 1000);
    ASSERT_LT(w * scale, 1260);
    // canvas x that lands on window x 10: 640 + scale * (x - 240) = 10
    const float x0 = 240 - 630 / scale;
    font_draw(f, text.c_str(), x0, 100, 0, FONT_ALIGN_LEFT);
    grab();
    const int end = (int)(10 + scale * w);
    int tail = 0, unused = 0;
    // the last 30 glyphs, well past the 256th
    count_lit(end - (int)(scale * w * 30 / 300), 0, end, 320, &tail, &unused);
    EXPECT_GT(tail, 100);
    int beyond = 0;
    count_lit(0, 0, end + 2, 320, &unused, &beyond);
    EXPECT_EQ(beyond, 0);
}

TEST_F(FontDraw, MissingFontIsReportedOnceAndDrawsNothing) {
    start();
    int f = -1;
    std::string log = capture_stderr([&] {
        f = font_load("nofont");
        font_load("nofont");
    });
    EXPECT_EQ(f, 0);
    EXPECT_EQ(log, "trying load font nofont\nunable to find font nofont\n");
    font_draw(f, "invisible", 10, 10, 0, FONT_ALIGN_LEFT);
    font_draw(f, "invisible", 10, 10, 200, FONT_ALIGN_CENTER);
    grab();
    int inside = 0, outside = 0;
    count_lit(0, 0, 0, 0, &inside, &outside);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(font_get_width(f, "invisible"), 0);
}

TEST_F(FontDraw, RestartGivesFreshIndicesThatDraw) {
    start();
    font_deinit();
    const int f = start(); // video re-initialisation: new context, new textures
    font_draw(f, "again", 10, 10, 0, FONT_ALIGN_LEFT);
    grab();
    int inside = 0, outside = 0;
    count_lit(10, 10, 10 + (int)font_get_width(f, "again"), 10 + (int)font_get_height(f, nullptr, 0), &inside,
              &outside);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

} // namespace
