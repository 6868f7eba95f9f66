// The game's play paint in a page, one frame per animation frame, for the
// frame-rate row of the web benchmark (play.mjs): the real Play::paint
// through the framework, started as the game starts its layers, with the
// desktop benchmark's level (bench_play_level.h). The page's address gives
// the blob count (?blobs=N, 20 by default); the canvas fills the page.
// Once the first frame is painted, Module.benchLevel holds what was drawn
// (blobs and HUD fields, as JSON) for the bare-WebGL reference page.
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "../bench_play_level.h"
#include "tuv_driver.h"
#include "tuv_font.h"
#include "tuv_gfx.h"

namespace {

enum {
    BENCH_BLOBS_DEFAULT = 20,  // a new game's count
    BENCH_BLOBS_MAX = 256,     // every slot of the record
    BENCH_KINDS = 4,           // slime kinds; others paint as the first
    BENCH_WINDOW_W = 1024,     // the game's window request (the page's size wins)
    BENCH_WINDOW_H = 768,
    BENCH_LEVEL_TEXT = 160,    // one blob or field group of the level's JSON
};

Game game;
Play *play = nullptr;

// The ?blobs= value of the page's address, or 0.
EM_JS(int, _bench_blobs_param, (), {
    return parseInt(new URLSearchParams(location.search).get('blobs') || '0', 10) || 0;
});

EM_JS(void, _bench_publish, (const char *json), { Module['benchLevel'] = UTF8ToString(json); });

// What the paint draws, as the reference needs it: the drawable blobs with
// their slime kind, the HUD fields and the canvas scale.
std::string _bench_level_json() {
    const Level &lv = game.level;
    std::string s = "{\"blobs\":[";
    char buf[BENCH_LEVEL_TEXT];
    bool first = true;
    for (const Blob &b : lv.blobs) {
        if (!b.active || b.radius == 0) continue;
        const int kind = (b.kind >= 0 && b.kind < BENCH_KINDS) ? b.kind : 0;
        snprintf(buf, sizeof buf, "%s[%.9g,%.9g,%.9g,%.9g,%d]", first ? "" : ",", b.x, b.y,
                 b.radius, b.rot, kind);
        s += buf;
        first = false;
    }
    int w = 0, h = 0;
    driver_get_size(&w, &h);
    snprintf(buf, sizeof buf,
             "],\"score\":%d,\"hits\":%d,\"hit_timer\":%d,\"alarm\":%d,\"ticks\":%d,\"spray\":%.9g,"
             "\"down\":%d,\"spray_timer\":%d,\"mx\":%d,\"my\":%d,",
             lv.score, lv.hits, lv.hit_timer, lv.alarm, lv.ticks, lv.spray, lv.down,
             lv.spray_timer, lv.mx, lv.my);
    s += buf;
    snprintf(buf, sizeof buf, "\"scale\":%.9g,\"width\":%d,\"height\":%d}", gfx_get_scale(), w, h);
    return s + buf;
}

// One frame as the game's: the driver's events drained (the canvas follows
// the page), the clear, the play paint and the swap.
bool _bench_frame() {
    static bool published;
    Event e = {};
    while (driver_event_poll(&e)) {
        if (e.type != DRIVER_EVENT_RESIZE) continue;
        driver_set_size((int)e.w, (int)e.h);
        game_set_scale();
    }
    gfx_clear();
    play->paint();
    driver_video_flip();
    if (!published) {
        _bench_publish(_bench_level_json().c_str());
        published = true;
    }
    return true;
}

}  // namespace

int main() {
    int blobs = _bench_blobs_param();
    if (blobs <= 0 || blobs > BENCH_BLOBS_MAX) blobs = BENCH_BLOBS_DEFAULT;
    driver_init();
    driver_set_gamename("bench.glorpsdesktop");  // data from /Resources, as the game's
    game.clear();
    play = new Play(&game);
    // the game's own request on the web; the canvas takes the page's size
    driver_video_init(0, 0, BENCH_WINDOW_W, BENCH_WINDOW_H, PLAY_CANVAS_W, PLAY_CANVAS_H, 1);
    gfx_init();
    gfx_set_size(PLAY_CANVAS_W, PLAY_CANVAS_H);
    gfx_set_orient(0);
    font_init();
    game_set_scale();
    bench_play_level(game, *play, blobs);
    driver_main_loop(_bench_frame);
    return 0;
}
