// The play screen's paint in a real window: merged slime through the mask and
// stencil, the ground outside it, and the HUD. A fixture catalogue of flat
// colours and a box font makes every pixel predictable: each glyph is a solid
// box whose width tells the character (digit d is 10 + d wide, others 10).
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "hello_play.h"
#include "test_gfx_window.h"
#include "tuv_font.h"

using testsupport::capture_stderr;

namespace {

// Colours of the fixture images (0xRRGGBB, all opaque).
const uint32_t GROUND = 0x800000, SLIME1 = 0x00ff00, SLIME2 = 0x0000ff, SLIME3 = 0xff00ff,
               SLIME4 = 0x00ffff, CABIN = 0xff8000, SPRAY = 0x00ffff, WEAPON = 0xff00ff;

const int SPOT = 64;  // alphap texture size

// alphap: alpha 0.8 at the centre falling linearly to 0 at the rim, so two
// spots 1.25 radii apart give 0.3 each at their midpoint.
uint32_t spot_alpha(int x, int y) {
    double r = std::hypot(x + 0.5 - SPOT / 2.0, y + 0.5 - SPOT / 2.0) / (SPOT / 2.0);
    double a = r >= 1 ? 0 : 0.8 * (1 - r);
    return (uint32_t)std::lround(a * 255) << 24 | 0xffffff;
}

// How many masks a paint's log reports made; a failure counts as -100.
int made_masks(const std::string &log) {
    int n = 0;
    for (size_t p = 0; (p = log.find("create_fbo ", p)) != std::string::npos; p++)
        n += log.compare(p, 19, "create_fbo success\n") == 0 ? 1 : -100;
    return n;
}

int glyph_width(int c) { return (c >= '0' && c <= '9') ? 10 + (c - '0') : 10; }

std::string rect(int x, int y, int w, int h) {
    std::ostringstream s;
    s << "{\"x\":" << x << ",\"y\":" << y << ",\"w\":" << w << ",\"h\":" << h << "}";
    return s.str();
}

std::string image_entry(const std::string &name, int size) {
    return "\"" + name + "\":{\"texture\":\"" + name + "_tex\",\"rect\":" + rect(0, 0, size, size) +
           ",\"shape\":" + rect(0, 0, size, size) + "},\"" + name + "_tex\":{\"fname\":\"" + name +
           ".png\",\"rect\":" + rect(0, 0, size, size) + "}";
}

class PlayPaint : public GfxWindow {
protected:
    void SetUp() override {
        mkdir(dir.data().c_str(), 0755);
        std::string json = "{";
        const struct {
            const char *name;
            uint32_t colour;
        } flat[] = {{"bg", GROUND},       {"slimea1", SLIME1}, {"slimea2", SLIME2},
                    {"slimea3", SLIME3},  {"slimea4", SLIME4}, {"cabin", CABIN},
                    {"spray", SPRAY},     {"weapon", WEAPON},  {"white", 0xffffff},
                    {"fontbox", 0xffffff}};
        for (const auto &f : flat) {
            uint32_t c = 0xff000000u | f.colour;
            dir.png(std::string(f.name) + ".png", 32, 32, [c](int, int) { return c; });
            json += image_entry(f.name, 32) + ",";
        }
        dir.png("alphap.png", SPOT, SPOT, spot_alpha);
        json += image_entry("alphap", SPOT) + ",";
        json += "\"font1\":{\"height\":16,\"texture\":\"fontbox_tex\",\"rect\":" +
                rect(0, 0, 32, 32) + ",\"chars\":[";
        for (int c = 0; c < 256; c++) json += (c ? "," : "") + rect(0, 0, glyph_width(c), 16);
        json += "]}}";
        dir.catalogue(json);

        game.reset(new Game());
        game->clear();
        game->state = GAME_STATE_PLAY;
        play.reset(new Play(game.get()));
        my_game_init(*game);
        for (Blob &b : game->level.blobs) b.active = 0;
    }
    void TearDown() override {
        font_deinit();
        GfxWindow::TearDown();
    }
    void start(int w = 480, int h = 320, float scale = 1) {
        open(w, h, 0, scale);
        font_init();
        game->fbo = game->fbo_tex = 0;  // a new context
    }
    // Paints one frame, returns what it printed, and reads the back buffer.
    std::string paint() {
        std::string log = capture_stderr([&] { play->paint(); });
        grab();
        return log;
    }
    Blob &blob(int slot, float x, float y, float radius, int kind = 0) {
        Blob &b = game->level.blobs[slot];
        b.active = 1;
        b.x = x, b.y = y;
        b.size = b.radius = radius;
        b.rot = 0;
        b.kind = kind;
        return b;
    }
    // The colour at a canvas point (the canvas may be scaled into the window).
    uint32_t at(float x, float y) const {
        GfxRect p;
        p.x = x, p.y = y;
        GfxRect w = gfx_pos_to_hwpos(p);
        Rgba c = pixel((int)w.x, (int)w.y);
        return (uint32_t)c.r << 16 | c.g << 8 | c.b;
    }
    bool near(uint32_t got, uint32_t want) const {
        for (int s = 0; s <= 16; s += 8)
            if (std::abs((int)(got >> s & 0xff) - (int)(want >> s & 0xff)) > 3) return false;
        return true;
    }
    // Leftmost and rightmost window x in row y whose colour is near want; -1 when none.
    void extent(int y, uint32_t want, int *first, int *last) const {
        *first = *last = -1;
        for (int x = 0; x < width; x++) {
            Rgba c = pixel(x, y);
            if (near((uint32_t)c.r << 16 | c.g << 8 | c.b, want)) {
                if (*first < 0) *first = x;
                *last = x;
            }
        }
    }
    Level &lv() { return game->level; }

    std::unique_ptr<Game> game;
    std::unique_ptr<Play> play;
};

#define EXPECT_AT(x, y, colour)                                                         \
    EXPECT_TRUE(near(at((x), (y)), (colour)))                                          \
        << "canvas (" << (x) << ", " << (y) << ") is " << std::hex << at((x), (y))     \
        << " not " << (colour) << std::dec

TEST_F(PlayPaint, NoBlobsShowsTheGroundEverywhere) {
    start();
    EXPECT_EQ(made_masks(paint()), 1);
    EXPECT_NE(game->fbo, 0u);
    EXPECT_NE(game->fbo_tex, 0u);
    for (int y = 30; y < 300; y += 15)
        for (int x = 5; x < 480; x += 15) {
            if (x >= 210 && x < 270 && y >= 130 && y < 190) continue;  // the cabin
            EXPECT_AT(x, y, GROUND);
        }
    EXPECT_AT(240, 160, CABIN);
    EXPECT_EQ(made_masks(paint()), 0) << "the mask is made once per context";
}

TEST_F(PlayPaint, SpotsThatAddUpMergeAndFarBlobsStaySeparate) {
    start();
    // 50 apart with radius 40: each spot gives 0.3 at the midpoint
    blob(0, 100, 80, 40);
    blob(1, 150, 80, 40);
    // far apart, low on the canvas: the mask is not flipped upside down
    blob(2, 330, 240, 40, 1);
    blob(3, 430, 240, 40, 1);
    paint();
    EXPECT_AT(100, 80, SLIME1);
    EXPECT_AT(150, 80, SLIME1);
    EXPECT_AT(125, 80, SLIME1) << "the gap between close blobs is slime";
    EXPECT_AT(125, 100, GROUND);
    EXPECT_AT(330, 240, SLIME2);
    EXPECT_AT(430, 240, SLIME2);
    EXPECT_AT(380, 240, GROUND) << "far blobs stay separate";
    EXPECT_AT(100, 240, GROUND);
    EXPECT_AT(330, 80, GROUND);

    // a lone spot is slime only where its alpha passes one half
    for (Blob &b : lv().blobs) b.active = 0;
    blob(0, 100, 200, 40);
    paint();
    EXPECT_AT(100, 200, SLIME1);
    EXPECT_AT(100 + 12, 200, SLIME1);   // alpha 0.56
    EXPECT_AT(100 + 18, 200, GROUND);   // alpha 0.44
}

TEST_F(PlayPaint, EachKindHasItsSlimeAndUnknownKindsUseTheFirst) {
    start();
    const struct {
        int kind;
        uint32_t colour;
    } cases[] = {{0, SLIME1}, {1, SLIME2}, {2, SLIME3}, {3, SLIME4}, {7, SLIME1}, {-2, SLIME1}};
    int i = 0;
    for (const auto &c : cases) blob(i, 50 + 75 * i, 100, 30, c.kind), i++;
    paint();
    for (i = 0; i < 6; i++) EXPECT_AT(50 + 75 * i, 100, cases[i].colour) << "kind " << cases[i].kind;
}

TEST_F(PlayPaint, ScaledWindowKeepsTheSlimeInPlace) {
    start(1024, 768, 1024 / 480.0f);
    blob(0, 100, 80, 40);
    blob(1, 150, 80, 40);
    blob(2, 400, 250, 30, 2);
    EXPECT_EQ(made_masks(paint()), 1);
    EXPECT_AT(125, 80, SLIME1);
    EXPECT_AT(400, 250, SLIME3);
    EXPECT_AT(125, 130, GROUND);
    EXPECT_AT(400, 80, GROUND);
    EXPECT_AT(100, 250, GROUND);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 1024);
    EXPECT_EQ(vp[3], 768);
}

// The mask covers what the window shows, whole units, whatever its shape:
// the ground goes on there.
TEST_F(PlayPaint, MaskCoversTheGroundTheWindowShows) {
    const struct {
        int w, h;
        float orient, scale;
        GfxRect want;
    } cases[] = {
        {480, 320, 0, 1, {0, 0, 480, 320}},
        {1024, 768, 0, 1024 / 480.0f, {0, -20, 480, 360}},  // 4:3: bars above and below
        {1001, 700, 0, 1001 / 480.0f, {0, -8, 481, 336}},   // odd sizes round outwards: the last column's half pixel
        {600, 600, 0, 1.25f, {0, -80, 480, 480}},           // square
        {480, 800, 0, 1, {0, -240, 480, 800}},              // taller than one ground tile
        {1280, 720, 0, 2.25f, {-45, 0, 570, 320}},          // 16:9: ground beside the canvas
        {1280, 600, 0, 1.875f, {-102, 0, 684, 320}},
        {320, 480, 90, 1, {0, 0, 480, 320}},                // the canvas lying across
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        open(c.w, c.h, c.orient, c.scale);
        GfxRect r = play_mask_rect();
        EXPECT_EQ(r.x, c.want.x);
        EXPECT_EQ(r.y, c.want.y);
        EXPECT_EQ(r.w, c.want.w);
        EXPECT_EQ(r.h, c.want.h);
    }
}

// A 4:3 window shows the ground in bars above and below the canvas: slime
// across the canvas edge goes on into the bar with no straight cut, and
// slime wholly in the bar shows as well.
TEST_F(PlayPaint, SlimeGoesOnBeyondTheCanvasEdge) {
    start(1024, 768, 1024 / 480.0f);  // the canvas from y 0 to 320 of -20 to 340 shown
    blob(0, 100, 0, 40);        // across the top edge
    blob(1, 300, 330, 30, 1);   // across the bottom edge, mostly below it
    blob(2, 420, -12, 12, 2);   // wholly in the top bar
    paint();
    EXPECT_AT(100, 5, SLIME1);
    EXPECT_AT(100, -5, SLIME1) << "the slime is cut at the canvas edge";
    EXPECT_AT(100, -12, SLIME1);
    EXPECT_AT(100, -18, GROUND);  // the fixture's spot is slime out to 0.375 of its radius
    EXPECT_AT(300, 325, SLIME2);
    EXPECT_AT(300, 335, SLIME2);
    EXPECT_AT(420, -12, SLIME3);
    EXPECT_AT(200, -10, GROUND);
    EXPECT_AT(200, 330, GROUND);
    // The slime's outline is round across the edge: row by row its width in
    // the bar matches the same distance from the centre inside the canvas.
    for (int d = 2; d <= 16; d += 2) {
        int in_first, in_last, out_first, out_last;
        GfxRect in = gfx_pos_to_hwpos(GfxRect{0, (float)d, 0, 0});
        GfxRect out = gfx_pos_to_hwpos(GfxRect{0, (float)-d, 0, 0});
        extent((int)in.y, SLIME1, &in_first, &in_last);
        extent((int)out.y, SLIME1, &out_first, &out_last);
        EXPECT_NEAR(out_last - out_first, in_last - in_first, 6) << "row " << d << " units off the edge";
    }
}

// Beside the canvas (a window wider than 3:2) the ground goes on, and slime
// across the edge with it; the ground there is the tile beside the canvas'.
TEST_F(PlayPaint, SlimeAndGroundGoOnBesideTheCanvas) {
    start(1280, 600, 1.875f);
    blob(0, 10, 160, 40);  // its slime reaches past the left edge
    paint();
    EXPECT_AT(10, 160, SLIME1);
    EXPECT_AT(2, 160, SLIME1);
    EXPECT_AT(-3, 160, SLIME1) << "the slime is cut at the canvas edge";
    EXPECT_AT(-25, 160, GROUND);
    EXPECT_AT(-100, 20, GROUND);
    EXPECT_AT(580, 300, GROUND);
}

TEST_F(PlayPaint, ChargeBarColoursAndWidth) {
    start();
    const uint32_t track = 0xa04040;  // white at a quarter over the ground
    const struct {
        float spray;
        uint32_t colour;
        int end;  // first canvas x past the bar
    } cases[] = {{100, 0x00ff00, 470}, {50, 0x00ff00, 240}, {49.9f, 0xffff00, 239},
                 {20, 0xffff00, 102}, {19.9f, 0xff0000, 101}, {0, track, 10}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.spray);
        lv().spray = c.spray;
        paint();
        int first = 0, last = 0;
        extent(310, c.colour, &first, &last);
        if (c.spray > 0) {
            EXPECT_EQ(first, 10);
            EXPECT_NEAR(last + 1, c.end, 1);
            if (c.end < 470) {
                EXPECT_AT(c.end + 2, 310, track);
            }
        }
        EXPECT_AT(5, 310, GROUND);
        EXPECT_AT(468, 310, c.spray >= 100 ? 0x00ff00 : track);
    }
}

TEST_F(PlayPaint, LivesTurnRedFromTheLeft) {
    start();
    const uint32_t grey = 0x404040, red = 0xff4040;
    for (int hits : {0, 1, 3, 9, -4}) {
        SCOPED_TRACE(hits);
        lv().hits = hits;
        paint();
        int lost = hits < 0 ? 0 : hits > 3 ? 3 : hits;
        for (int i = 0; i < 3; i++) EXPECT_AT(455 + 10 * i, 8, i < lost ? red : grey) << "X " << i;
        EXPECT_AT(445, 8, GROUND);
    }
}

TEST_F(PlayPaint, ScoreAndAlarmCountdown) {
    start();
    lv().score = 37;
    paint();
    int first = 0, last = 0;
    extent(8, 0xffffff, &first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last + 1, 13 + 17) << "\"37\"";

    const uint32_t red = 0xff4040, yellow = 0xffff40;
    const struct {
        int alarm, ticks;
        int width;  // of "> 0:SS <": 50 plus the digit boxes
        uint32_t colour;
    } cases[] = {{360, 0, 86, yellow},   // "> 0:06 <"
                 {360, 4, 86, red},      // flashing every 4 ticks
                 {29, 8, 80, yellow},    // "> 0:00 <"
                 {91, 13, 82, red},      // "> 0:02 <"
                 {1170, 3, 82, yellow}}; // "> 0:20 <"
    for (const auto &c : cases) {
        SCOPED_TRACE(c.alarm);
        lv().alarm = c.alarm;
        lv().ticks = c.ticks;
        paint();
        extent(8, c.colour, &first, &last);
        EXPECT_EQ(first, (480 - c.width) / 2);
        EXPECT_EQ(last + 1 - first, c.width);
    }
    lv().alarm = 0;
    paint();
    extent(8, yellow, &first, &last);
    EXPECT_EQ(first, -1);
    extent(8, red, &first, &last);
    EXPECT_EQ(first, -1);
}

TEST_F(PlayPaint, CabinBlinksDuringTheCooldown) {
    start();
    for (int t : {0, 3, 4, 7, 8, 60}) {
        lv().hit_timer = t;
        paint();
        EXPECT_AT(240, 160, (t / 4) % 2 == 0 ? CABIN : GROUND) << "hit_timer " << t;
    }
}

TEST_F(PlayPaint, SprayAndNozzleFollowThePointer) {
    start();
    lv().mx = 200, lv().my = 100;
    paint();  // not spraying: nothing at the pointer
    EXPECT_AT(150, 50, GROUND);
    EXPECT_AT(280, 200, GROUND);

    lv().down = 1;
    paint();
    EXPECT_AT(150, 50, SPRAY);   // spray only
    EXPECT_AT(280, 200, WEAPON); // nozzle only

    lv().down = 0;
    lv().spray_timer = 3;
    lv().spray = 0;
    paint();  // empty can: no spray, the nozzle red and half transparent
    EXPECT_AT(150, 50, GROUND);
    EXPECT_AT(280, 200, 0xc00020);
}

TEST_F(PlayPaint, VideoResetMakesTheMaskAgain) {
    start();
    blob(0, 100, 80, 40);
    blob(1, 150, 80, 40);
    EXPECT_EQ(made_masks(paint()), 1);
    font_deinit();
    gfx_deinit();
    start(640, 480, 640 / 480.0f);
    EXPECT_EQ(made_masks(paint()), 1);
    EXPECT_AT(125, 80, SLIME1);
    EXPECT_AT(125, 130, GROUND);
}

// A record from a damaged file paints without faults (the sanitizer build
// reports any overflow) and still shows the ground.
TEST_F(PlayPaint, DamagedRecordPaintsWithinBounds) {
    start();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < GAME_BLOB_MAX; i++) {
        Blob &b = blob(i, i % 2 ? nan : 1e30f, -1e30f, i % 3 ? 0 : 1e20f, INT_MIN + i);
        b.rot = i % 5 ? nan : 1e38f;
    }
    blob(7, 300, 200, 30, INT_MAX);  // a sane blob among them
    lv().hits = INT_MAX;
    lv().hit_timer = INT_MIN;
    lv().alarm = INT_MAX;
    lv().ticks = INT_MIN;
    lv().score = INT_MIN;
    lv().spray = nan;
    lv().down = -1;
    lv().mx = INT_MAX, lv().my = INT_MIN;
    paint();
    lv().spray = std::numeric_limits<float>::infinity();
    lv().alarm = INT_MIN;
    paint();
    EXPECT_AT(300, 200, SLIME1);
}

}  // namespace

namespace {

// The game's own catalogue and art: every asset the paint asks for exists,
// and the ground or slime covers the whole canvas.
class PlayPaintGameArt : public GfxWindow {
protected:
    void SetUp() override { dir.link_game_data(); }
    void TearDown() override {
        font_deinit();
        GfxWindow::TearDown();
    }
};

TEST_F(PlayPaintGameArt, EveryAssetIsFoundAndTheCanvasIsCovered) {
    open(960, 640, 0, 2);
    font_init();
    std::unique_ptr<Game> game(new Game());
    game->clear();
    Play play(game.get());
    srand(3);
    my_game_init(*game);
    for (int t = 0; t < 900; t++) play.loop();  // blobs creep onto the canvas
    Level &lv = game->level;
    lv.down = 1, lv.mx = 100, lv.my = 100;
    lv.alarm = 100;
    lv.hits = 1;
    std::string log = capture_stderr([&] { play.paint(); });
    EXPECT_EQ(log.find("unable to find"), std::string::npos) << log;
    EXPECT_EQ(made_masks(log), 1);
    grab();
    int inside = 0, outside = 0;
    count_lit(0, 0, 960, 640, &inside, &outside);
    EXPECT_EQ(inside, 960 * 640) << "no unpainted pixel on the canvas";
}

}  // namespace
