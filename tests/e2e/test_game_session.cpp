// Whole sessions of the real game, played as a player would: the title menu
// with its best score and music, a new game, spraying a blob, Control+Q and
// the Pause screen at the next start, Escape and a fresh game, a game lost
// to the end, and the more-games link. The screen is checked by pixel probes
// on screenshots, the sound by matching the captured mix against the game's
// own sound files, the game by the saved record.
#include <stb_image.h>

#include <cstring>
#include <memory>

#include "game.h"
#include "game_session.h"
#include "util/tuv_json.h"
#include "util/tuv_var.h"

using namespace e2e;
using testsupport::file_exists;
using testsupport::use_test_url_opener;

namespace {

// ---- the record -----------------------------------------------------------

std::unique_ptr<Game> load_record(const std::string &path) {
    auto g = std::make_unique<Game>();
    g->clear();
    std::string bytes = read_file(path);
    if (bytes.size() == sizeof(Game)) memcpy(static_cast<void *>(g.get()), bytes.data(), sizeof(Game));
    return g;
}

bool save_record(const std::string &path, const Game &g) {
    return run({"mkdir", "-p", path.substr(0, path.rfind('/'))}) == 0 &&
           write_file(path, std::string(reinterpret_cast<const char *>(&g), sizeof g));
}

int active_blobs(const Game &g) {
    int n = 0;
    for (const Blob &b : g.level.blobs) n += b.active == 1;
    return n;
}

std::string level_bytes(const Game &g) {
    return std::string(reinterpret_cast<const char *>(&g.level), sizeof g.level);
}

// A game in progress that no wave disturbs: nothing spawns for a minute.
std::unique_ptr<Game> quiet_game(int state) {
    auto g = std::make_unique<Game>();
    g->clear();
    g->valid = 1;
    g->state = state;
    g->level.spray = 100;
    g->level.ticks = 1;
    g->level.wave_timer = 3600;
    return g;
}

void put_blob(Game &g, int slot, float x, float y, float size, float speed) {
    Blob &b = g.level.blobs[slot];
    b = Blob{};
    b.active = 1;
    b.x = x;
    b.y = y;
    b.size = b.radius = size;
    b.speed = speed;
}

// ---- the picture ----------------------------------------------------------

// A catalogue picture as drawn: "title" whole as 960 x 960 units from
// (-240, -320), "bg" as 480 x 480 tiles from (0, -80) repeated.
struct Picture {
    int w = 0, h = 0;
    unsigned char *px = nullptr;
    int x0, y0, size;  // where the file lies on the canvas
    bool tiled;
    explicit Picture(const char *file) : tiled(strcmp(file, "bg.png") == 0) {
        int n = 0;
        px = stbi_load(data_path(file).c_str(), &w, &h, &n, 3);
        x0 = tiled ? 0 : -240;
        y0 = tiled ? -80 : -320;
        size = tiled ? 480 : 960;
    }
    ~Picture() { stbi_image_free(px); }
    Rgb canvas_at(int cx, int cy) const {
        Rgb c;
        int ux = cx - x0, uy = cy - y0;
        if (tiled) ux = ((ux % size) + size) % size, uy = ((uy % size) + size) % size;
        int x = ux * w / size, y = uy * h / size;
        if (!px || x < 0 || y < 0 || x >= w || y >= h) return c;
        const unsigned char *p = px + ((size_t)y * w + x) * 3;
        c.r = p[0];
        c.g = p[1];
        c.b = p[2];
        return c;
    }
    Rgb canvas_mean(int cx, int cy, int size) const {
        long r = 0, g = 0, b = 0, n = 0;
        for (int y = cy; y < cy + size; y++)
            for (int x = cx; x < cx + size; x++, n++) {
                Rgb c = canvas_at(x, y);
                r += c.r;
                g += c.g;
                b += c.b;
            }
        Rgb m;
        m.r = (int)(r / n);
        m.g = (int)(g / n);
        m.b = (int)(b / n);
        return m;
    }
};

// Width of a text in "font1": the sum of its glyph widths in the catalogue.
int font1_width(const char *text) {
    static var cat;
    if (cat.__len__() == 0) {
        std::string json = read_file(data_path("data.json"));
        json_decode(cat, json.c_str(), (int)json.size());
    }
    int w = 0;
    for (const char *c = text; *c; c++) w += (int)cat["font1"]["chars"][(unsigned char)*c]["w"].__float__();
    return w;
}

// The canvas x range where text brighter than the picture behind it is drawn
// in the band y0..y1 (the text is white; the picture is given).
std::pair<double, double> text_span(const Shot &s, const Picture *behind, int x0, int x1, int y0,
                                    int y1) {
    int first = -1, last = -1;
    for (int x = x0; x < x1; x++)
        for (int y = y0; y < y1; y++) {
            Rgb c = s.canvas_at(x + 0.5, y + 0.5);
            bool bright = c.luma() > 200 && (!behind || c.luma() > behind->canvas_at(x, y).luma() + 60);
            if (bright) {
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
    return {first, last + 1};
}

// The first and last glyph's blank sides: a text's ink is this much
// narrower than its measured width.
const int kBearings = 4;

// Where the menu puts its column: a 307 x 320 box at (0, 40) centring a
// table of the best score (19 high), a 10 spacer and the 156 x 39 link.
enum { kLabelY = 166, kLabelH = 19, kLinkX = 75, kLinkY = 195, kLinkW = 156, kLinkH = 39 };

// The title picture's "PLAY" button, the biggest thing on the menu that says
// play: its centre in canvas units.
enum { kPlayX = 394, kPlayY = 150 };

// The wood of the board that the title picture draws under the column.
bool wood(const Rgb &c) { return c.r > c.g + 8 && c.g > c.b + 8; }

// Mean difference between the shot and the title right of the menu's
// column, over 10-unit squares; and the largest.
ShotDiff title_diff(const Shot &s) {
    Picture title("title.png");
    ShotDiff d;
    int n = 0;
    for (int y = 0; y + 10 <= kCanvasH; y += 10)
        for (int x = 310; x + 10 <= kCanvasW; x += 10, n++) {
            int v = s.canvas_mean(x, y, 10).diff(title.canvas_mean(x, y, 10));
            d.mean += v;
            d.worst = std::max(d.worst, v);
        }
    d.mean /= n;
    return d;
}

// 10-unit squares of the field where something other than the ground shows
// (slime), leaving out the text line at the top, the charge bar and the cabin.
int slime_squares(const Shot &s) {
    static const Picture ground("bg.png");
    int n = 0;
    for (int y = 20; y + 10 <= 300; y += 10)
        for (int x = 0; x + 10 <= kCanvasW; x += 10) {
            bool cabin = x > 200 && x < 280 && y > 120 && y < 200;
            n += !cabin && s.canvas_mean(x, y, 10).diff(ground.canvas_mean(x, y, 10)) > 40;
        }
    return n;
}

// What each screen shows for sure, for waiting until it is up.
bool menu_shown(const Shot &s) { return title_diff(s).mean < 6; }
bool play_shown(const Shot &s) { return s.canvas_at(240, 310).g > 200; }

// The menu as the first start shows it: the title outside the column, the
// best-score text centred in the column, the link under it.
void expect_menu(const Shot &s, int best) {
    Picture title("title.png");
    ASSERT_NE(title.px, nullptr);
    ASSERT_GT(s.canvas.scale, 0);
    ShotDiff d = title_diff(s);
    EXPECT_LT(d.mean, 6) << "title not shown right of the column";
    EXPECT_LT(d.worst, 40);

    std::string text = "Best: " + std::to_string(best);
    auto span = text_span(s, &title, 0, 307, kLabelY, kLabelY + kLabelH);
    double want = font1_width(text.c_str());
    EXPECT_NEAR(span.second - span.first, want - kBearings, 2) << text;
    EXPECT_NEAR((span.first + span.second) / 2, 307 / 2.0, 3) << text;

    // the link: the button differs from the title behind it
    Rgb link = s.canvas_mean(kLinkX + 20, kLinkY + 5, 25);
    EXPECT_GT(link.diff(title.canvas_mean(kLinkX + 20, kLinkY + 5, 25)), 20) << "no link drawn";

    // The column, where only the link answers, shows as a board of its own:
    // wood up to its right edge (x 307) and its top (y 40), none beyond.
    for (int y : {60, 150, 250}) {
        EXPECT_TRUE(wood(s.canvas_mean(300, y, 4))) << "no board inside the column at y " << y;
        EXPECT_FALSE(wood(s.canvas_mean(312, y, 4))) << "board beyond the column at y " << y;
    }
    for (int x : {20, 150, 290}) {
        EXPECT_TRUE(wood(s.canvas_mean(x, 43, 3))) << "no board inside the column at x " << x;
        EXPECT_FALSE(wood(s.canvas_mean(x, 34, 3))) << "board above the column at x " << x;
    }
    // and the button beside it is bright slime green
    for (int dx : {-45, 40}) {
        Rgb c = s.canvas_mean(kPlayX + dx, kPlayY, 6);
        EXPECT_TRUE(c.g > 120 && c.g > c.r + 40 && c.g > c.b + 60) << "no button at x " << kPlayX + dx;
    }
}

// The play screen: the full charge bar along the bottom.
void expect_play(const Shot &s) {
    for (int x : {20, 240, 460}) {
        Rgb bar = s.canvas_at(x, 310);
        EXPECT_GT(bar.g, 200) << x;
        EXPECT_LT(bar.r, 80) << x;
        EXPECT_LT(bar.b, 80) << x;
    }
}

// A notice ("Pause", "Game Over") centred over the play picture.
void expect_notice(const Shot &s, const char *text) {
    auto span = text_span(s, nullptr, 100, 380, 150, 170);
    EXPECT_NEAR(span.second - span.first, font1_width(text) - kBearings, 2) << text;
    EXPECT_NEAR((span.first + span.second) / 2, 240, 3) << text;
}
bool notice_shown(const Shot &s, const char *text) {
    auto span = text_span(s, nullptr, 100, 380, 150, 170);
    return std::abs(span.second - span.first - (font1_width(text) - kBearings)) <= 2;
}

// Where to save the README's pictures; none unless asked for.
std::string docs_dir() {
    const char *d = getenv("GLORPS_DOCS_DIR");
    return d ? d : "";
}

class GameSession : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under scripts/xvfb-run"; }
    Shot shot() {
        Shot s;
        EXPECT_TRUE(s.grab());
        return s;
    }
    // The first shot that shows the screen expected (frames come late on a
    // busy machine), or the last one after 5 s.
    template <class Ready> Shot shot_when(Ready ready) { return shot_when_within(5000, ready); }
    template <class Ready> Shot shot_when_within(int ms, Ready ready) {
        Shot s = shot();
        for (int t = 0; t < ms && !ready(s); t += 100) {
            sleep_ms(100);
            s = shot();
        }
        return s;
    }
    TempDir home;
    Session game{home};
};

} // namespace

TEST_F(GameSession, MenuNewGameQuitPauseResumeAndFreshGame) {
    // First start: the menu with the title, "Best: 0" and the intro music.
    std::string menu_mix = home.file("menu.wav");
    game.start(menu_mix);
    Shot menu = shot_when(menu_shown);
    expect_menu(menu, 0);
    if (!docs_dir().empty()) {
        EXPECT_TRUE(menu.save_png(docs_dir() + "/menu.png", 640, true));
    }
    sleep_ms(1000);  // some music

    // The player's first click, on the big "PLAY" button, starts a game.
    ASSERT_TRUE(game.click_at(kPlayX, kPlayY));
    sleep_ms(400);
    expect_play(shot_when(play_shown));

    // Once blobs have come into view, Control+Q: paused, saved, ended.
    Shot playing = shot_when_within(20000, [](const Shot &s) { return slime_squares(s) >= 40; });
    EXPECT_GE(slime_squares(playing), 40) << "no blobs came into view";
    if (!docs_dir().empty()) {
        EXPECT_TRUE(playing.save_png(docs_dir() + "/play.png", 640, true));
    }
    ASSERT_EQ(game.quit(), 0) << game.log();
    auto paused = load_record(game.doc("state.dat"));
    ASSERT_EQ(paused->state, GAME_STATE_PAUSE);
    EXPECT_GE(active_blobs(*paused), 20);
    int in_view = 0;
    for (const Blob &b : paused->level.blobs)
        in_view += b.active && b.x > -b.size && b.x < kCanvasW + b.size && b.y > -b.size &&
                   b.y < kCanvasH + b.size;
    EXPECT_GT(in_view, 0) << "no blob in view in the saved game";

    Sound mix, intro;
    ASSERT_TRUE(mix.load(menu_mix));
    ASSERT_TRUE(intro.load(data_path("intro.ogg")));
    double music = mix.onset(0, 0.005);
    ASSERT_GE(music, 0) << "the menu is silent";
    EXPECT_GT(mix.match(intro.resampled(mix.rate).from_onset(), music, 0.03), 0.8)
        << "not the intro music";
    // The click that started the game sounds as the music stops.
    Sound click;
    ASSERT_TRUE(click.load(data_path("click.wav")));
    double stop = mix.silence(music, 0.001, 0.1);
    ASSERT_GT(stop, music + 0.5) << "the music did not play on or did not stop";
    EXPECT_GT(mix.match(click.resampled(mix.rate).from_onset(), stop - 0.1, 0.1), 0.5)
        << "no click sound";

    // The next start is in Pause with the blobs where they were: nothing
    // moves until a key is pressed.
    game.start();
    sleep_ms(500);
    ASSERT_EQ(game.close(), 0) << game.log();  // a key would resume play
    auto still = load_record(game.doc("state.dat"));
    EXPECT_EQ(still->state, GAME_STATE_PAUSE);
    EXPECT_TRUE(level_bytes(*still) == level_bytes(*paused)) << "the paused game changed";

    // Any key resumes the same game; closing the window pauses it again.
    game.start();
    ASSERT_TRUE(xdo({"key", "space"}));
    sleep_ms(500);
    ASSERT_EQ(game.close(), 0) << game.log();
    auto resumed = load_record(game.doc("state.dat"));
    EXPECT_EQ(resumed->state, GAME_STATE_PAUSE);
    EXPECT_GT(resumed->level.ticks, paused->level.ticks);

    // Escape during play leads to the menu; a click there starts a fresh game.
    game.start();
    ASSERT_TRUE(xdo({"key", "space"}));
    sleep_ms(300);
    ASSERT_TRUE(xdo({"key", "Escape"}));
    sleep_ms(400);
    expect_menu(shot_when(menu_shown), resumed->level.best);
    ASSERT_TRUE(game.click_at(150, 20));  // the swamp above the board starts a game too
    sleep_ms(200);
    ASSERT_EQ(game.quit(), 0) << game.log();
    auto fresh = load_record(game.doc("state.dat"));
    EXPECT_EQ(fresh->state, GAME_STATE_PAUSE);
    EXPECT_EQ(fresh->level.score, 0);
    EXPECT_EQ(fresh->level.hits, 0);
    EXPECT_LT(fresh->level.ticks, resumed->level.ticks);
    EXPECT_EQ(fresh->level.best, resumed->level.best);
    // the new game's 20 blobs fill the first slots; waves add more later
    for (int i = 0; i < 20; i++) {
        const Blob &b = fresh->level.blobs[i];
        EXPECT_TRUE(b.active == 1 && b.kind == 0 && !b.dying) << i;
    }
    if (fresh->level.ticks < 60) {
        EXPECT_EQ(active_blobs(*fresh), 20);
    }
}

TEST_F(GameSession, HoldingTheButtonOverABlobSpraysItAway) {
    // A paused game with one big, slow blob away from the cabin.
    const float bx = 360, by = 90;
    auto g = quiet_game(GAME_STATE_PAUSE);
    g->level.score = 5;
    put_blob(*g, 0, bx, by, 40, 0.01f);
    ASSERT_TRUE(save_record(game.doc("state.dat"), *g));

    std::string heard_mix = home.file("spray.wav");
    game.start(heard_mix);
    Shot before = shot_when([](const Shot &s) { return notice_shown(s, "Pause"); });
    expect_notice(before, "Pause");
    ASSERT_TRUE(xdo({"key", "space"}));
    ASSERT_TRUE(game.move_to(bx, by));
    ASSERT_TRUE(xdo({"mousedown", "1"}));
    sleep_ms(400);
    ASSERT_TRUE(xdo({"mouseup", "1"}));
    game.settle_pointer();
    sleep_ms(600);
    Shot after = shot();
    ASSERT_EQ(game.quit(), 0) << game.log();
    auto sprayed = load_record(game.doc("state.dat"));
    EXPECT_EQ(sprayed->level.score, 6);
    EXPECT_EQ(sprayed->level.blobs[0].active, 0);

    // The slime at the blob's place has given way to the ground.
    Picture ground("bg.png");
    Rgb bg = ground.canvas_mean((int)bx - 5, (int)by - 5, 10);
    EXPECT_GT(before.canvas_mean(bx - 5, by - 5, 10).diff(bg), 30) << "no blob there";
    EXPECT_LT(after.canvas_mean(bx - 5, by - 5, 10).diff(bg), 12) << "the blob is still there";

    // The spray sound starts the mix; the blob's sound comes with it.
    Sound heard, spray, splat;
    ASSERT_TRUE(heard.load(heard_mix));
    ASSERT_TRUE(spray.load(data_path("spray.wav")));
    ASSERT_TRUE(splat.load(data_path("blob.wav")));
    double burst = heard.onset(0, 0.005);
    ASSERT_GE(burst, 0) << "no sound while spraying";
    EXPECT_GT(heard.match(spray.resampled(heard.rate).from_onset(), burst, 0.03), 0.5)
        << "not the spray sound";
    EXPECT_GT(heard.match(splat.resampled(heard.rate).from_onset(), burst, 0.1), 0.3)
        << "not the blob sound";
    // Effects play at pan 0: the centre, as loud on the left as on the right.
    Sound left, right;
    ASSERT_TRUE(left.load(heard_mix, 0));
    ASSERT_TRUE(right.load(heard_mix, 1));
    double l = left.rms(burst, burst + 0.5), r = right.rms(burst, burst + 0.5);
    EXPECT_GT(l, 0.005);
    EXPECT_NEAR(l, r, 0.1 * std::max(l, r)) << "left " << l << " right " << r;
}

// The test screen (5:4) is taller than the playfield's 3:2: the ground shows
// in bars above and below it, and slime across the playfield's edge goes on
// into them, as round as on the playfield, with no straight cut at the edge.
TEST_F(GameSession, SlimeGoesOnPastThePlayfieldEdge) {
    const float bx = 120, top = 0, bottom = kCanvasH;
    auto g = quiet_game(GAME_STATE_PAUSE);
    put_blob(*g, 0, bx, top, 40, 0.01f);
    put_blob(*g, 1, 360, bottom, 36, 0.01f);
    ASSERT_TRUE(save_record(game.doc("state.dat"), *g));
    game.start();
    Shot s = shot_when([](const Shot &s) { return notice_shown(s, "Pause"); });
    ASSERT_EQ(game.close(), 0) << game.log();
    ASSERT_GT(s.canvas.y0 - s.canvas.wy, 8 * s.canvas.scale) << "no bars: the screen is shaped 3:2";

    // 4-unit squares across each blob, a little inside the edge and the
    // same distance beyond it: as many show slime on either side.
    Picture ground("bg.png");
    auto slime_across = [&](float cx, float y) {
        int n = 0;
        for (float x = cx - 48; x < cx + 48; x += 4)
            n += s.canvas_mean(x, y - 2, 4).diff(ground.canvas_mean((int)x, (int)y - 2, 4)) > 40;
        return n;
    };
    for (float d : {4.0f, 16.0f}) {  // clear of the charge bar (y 308 to 312)
        int inside = slime_across(bx, top + d), beyond = slime_across(bx, top - d);
        EXPECT_GT(inside, 6) << d;
        EXPECT_NEAR(beyond, inside, 3) << "top edge, " << d << " units off";
        inside = slime_across(360, bottom - d), beyond = slime_across(360, bottom + d);
        EXPECT_GT(inside, 6) << d;
        EXPECT_NEAR(beyond, inside, 3) << "bottom edge, " << d << " units off";
    }
}

TEST_F(GameSession, LostGameLeadsToTheMenuWithTheNewBest) {
    // The last life, a blob about to reach the cabin, a score above the best.
    auto g = quiet_game(GAME_STATE_PLAY);
    g->level.score = 37;
    g->level.best = 30;
    g->level.hits = 2;
    put_blob(*g, 0, 240 + 28, 160, 25, 2);
    ASSERT_TRUE(save_record(game.doc("state.dat"), *g));

    game.start();
    sleep_ms(1500);  // the hit, then its cooldown: game over, left alone
    Shot over = shot_when([](const Shot &s) { return notice_shown(s, "Game Over"); });
    expect_notice(over, "Game Over");
    ASSERT_TRUE(game.click_at(240, 160));
    sleep_ms(400);
    expect_menu(shot_when(menu_shown), 37);

    // A quick Control+Q (released at once) on the menu also saves and quits.
    ASSERT_TRUE(xdo({"key", "ctrl+q"}));
    ASSERT_EQ(game.wait_exit(5000), 0) << game.log();
    auto saved = load_record(game.doc("state.dat"));
    EXPECT_EQ(saved->state, GAME_STATE_MENU);
    EXPECT_EQ(saved->level.best, 37);
    EXPECT_EQ(saved->level.hits, 3);
}

TEST_F(GameSession, MoreGamesLinkOpensThePageAndStartsNoGame) {
    std::string calls = home.file("browser.log"), stub = home.file("browser");
    ASSERT_TRUE(write_file(stub, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + calls + "'\n"));
    ASSERT_EQ(run({"chmod", "755", stub}), 0);
    use_test_url_opener(stub);

    game.start();
    ASSERT_TRUE(game.click_at(kLinkX + kLinkW / 2, kLinkY + kLinkH / 2));
    for (int t = 0; t < 5000 && !file_exists(calls); t += 50) sleep_ms(50);
    EXPECT_EQ(read_file(calls), "http://" GLORPS_MORE_GAMES_HOST "/glorps/more.php\n");
    EXPECT_NE(game.out().find("/glorps/more.php"), std::string::npos) << game.out();

    // The menu is still up (in a window while the browser has the screen).
    sleep_ms(800);
    game.settle_pointer();
    expect_menu(shot_when(menu_shown), 0);

    // The column below the link: nothing happens.
    ASSERT_TRUE(game.click_at(kLinkX + kLinkW / 2, 300));
    ASSERT_TRUE(game.click_at(20, 100));
    sleep_ms(400);
    ASSERT_EQ(game.quit(), 0) << game.log();
    auto saved = load_record(game.doc("state.dat"));
    EXPECT_EQ(saved->state, GAME_STATE_MENU);
    EXPECT_EQ(active_blobs(*saved), 0);
    EXPECT_EQ(read_file(calls), "http://" GLORPS_MORE_GAMES_HOST "/glorps/more.php\n");
    use_test_url_opener();

    // It quit in a window (the record says so); the next start is in full
    // screen all the same.
    EXPECT_EQ(saved->mode_swap, 1);
    game.start();
    Shot next = shot_when(menu_shown);
    EXPECT_EQ(next.canvas.ww, 1280);
    EXPECT_EQ(next.canvas.wh, 1024);
    ASSERT_EQ(game.quit(), 0) << game.log();
}

TEST_F(GameSession, ControlFOnEveryScreenKeepsItsImagesAndFonts) {
    const int kNone = 0;
    for (int state : {kNone, (int)GAME_STATE_PLAY, (int)GAME_STATE_PAUSE, (int)GAME_STATE_GAMEOVER}) {
        SCOPED_TRACE(state);
        // Pause and GameOver over merged and single blobs; Play on an empty
        // field (so that nothing moves); the menu at a first start.
        auto g = quiet_game(state);
        if (state != GAME_STATE_PLAY) {
            put_blob(*g, 0, 100, 80, 30, 0);
            put_blob(*g, 1, 130, 95, 30, 0);
            put_blob(*g, 2, 380, 250, 40, 0);
            put_blob(*g, 3, 60, 260, 25, 0);
        }
        unlink(game.doc("state.dat").c_str());
        if (state != kNone) {
            ASSERT_TRUE(save_record(game.doc("state.dat"), *g));
        }

        auto ready = [state](const Shot &s) {
            if (state == GAME_STATE_PLAY) return play_shown(s);
            if (state == GAME_STATE_PAUSE) return notice_shown(s, "Pause");
            if (state == GAME_STATE_GAMEOVER) return notice_shown(s, "Game Over");
            return menu_shown(s);
        };
        game.start();
        Shot full = shot_when(ready);
        ASSERT_TRUE(game.toggle_mode(2)) << game.log();
        Shot windowed = shot_when(ready);
        ASSERT_TRUE(game.toggle_mode(3)) << game.log();
        Shot again = shot_when(ready);
        EXPECT_EQ(full.canvas.ww, 1280);
        EXPECT_EQ(windowed.canvas.ww, 1024);
        EXPECT_EQ(again.canvas.ww, 1280);

        // The same picture at each size, and back in full screen as it was.
        ShotDiff scaled = compare_canvas(full, windowed), back = compare_canvas(full, again);
        EXPECT_LT(scaled.mean, 2);
        EXPECT_LT(scaled.worst, 20) << "at " << scaled.wx << ", " << scaled.wy;
        EXPECT_LT(back.mean, 0.5);
        EXPECT_LT(back.worst, 4) << "at " << back.wx << ", " << back.wy;
        for (const Shot *s : {&windowed, &again}) {
            if (state == kNone) expect_menu(*s, 0);
            if (state == GAME_STATE_PLAY) expect_play(*s);
            if (state == GAME_STATE_PAUSE) expect_notice(*s, "Pause");
            if (state == GAME_STATE_GAMEOVER) expect_notice(*s, "Game Over");
        }

        // Play goes on through both switches (no pause for the window's
        // focus moving to its new self).
        if (state == GAME_STATE_PLAY) {
            EXPECT_FALSE(notice_shown(windowed, "Pause"));
            EXPECT_FALSE(notice_shown(again, "Pause"));
        }

        // The screen stays where it was, as a quit leaves it (play paused,
        // a finished game back at the menu); a paused game does not move.
        ASSERT_EQ(game.close(), 0) << game.log();
        auto saved = load_record(game.doc("state.dat"));
        int resting = state == kNone || state == GAME_STATE_GAMEOVER ? (int)GAME_STATE_MENU
                      : state == GAME_STATE_PLAY ? (int)GAME_STATE_PAUSE : state;
        EXPECT_EQ(saved->state, resting);
        if (state == GAME_STATE_PAUSE) {
            EXPECT_TRUE(level_bytes(*saved) == level_bytes(*g));
        }
    }
}
