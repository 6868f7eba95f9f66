// The level the play benchmarks paint, on the desktop (bench_play_paint.cpp)
// and in the browser (web/play_paint.cpp): a game in progress with n blobs
// on the canvas, spraying, alarm running. A fixed seed, so both platforms
// paint the same blobs.
#pragma once
#include <cstdlib>

#include "hello_play.h"

inline void bench_play_level(Game &game, Play &play, int n) {
    srand(4242);
    my_game_init(game);
    for (Blob &b : game.level.blobs) b.active = 0;
    for (int i = 0; i < n; i++) play.add_blob(n == 20 ? 0 : i % 4, -1, -1, (float)(rand() % 250));
    Level &lv = game.level;
    lv.score = 123;
    lv.hits = 1;
    lv.alarm = 200;
    lv.spray = 60;
    lv.down = 1;
    lv.mx = 300, lv.my = 200;
}
