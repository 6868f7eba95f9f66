// One logic tick of the Play screen with all 256 blob slots live, with and
// without the alarm (which runs every blob twice). The spray is held over the
// crowd so the hit test runs too. The level is restored from a snapshot every
// few hundred ticks so the slots stay full.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "hello_play.h"

namespace {

const int RESTORE_EVERY = 200;  // ticks between snapshot restores

// A game with every slot holding a live blob spread over the canvas and the
// button held at a point among them.
Level full_level(Game &game, Play &play, bool alarm) {
    srand(12345);
    my_game_init(game);
    for (int i = 20; i < GAME_BLOB_MAX; i++)
        play.add_blob(i % 4, -1, -1, (float)(60 + rand() % 300));
    Level &lv = game.level;
    lv.score = 500;
    lv.alarm = alarm ? 1000000 : 0;
    lv.wave = 2;
    lv.wave_timer = 1000000;
    Event e = {};
    e.type = DRIVER_EVENT_POINTER_DOWN;
    e.x = 120;
    e.y = 100;
    play.event(e);
    return lv;
}

void BM_PlayTick(benchmark::State &state) {
    const bool alarm = state.range(0) != 0;
    std::unique_ptr<Game> game(new Game());
    game->clear();
    Play play(game.get());
    game->register_state(GAME_STATE_PLAY, &play);
    game->state = GAME_STATE_PLAY;
    const Level snapshot = full_level(*game, play, alarm);
    long live = 0;
    int n = 0;
    for (auto _ : state) {
        if (++n == RESTORE_EVERY) {
            state.PauseTiming();
            game->level = snapshot;
            n = 0;
            state.ResumeTiming();
        }
        play.loop();
        live += game->level.blobs[GAME_BLOB_MAX - 1].active;
    }
    benchmark::DoNotOptimize(live);
    int active = 0;
    for (const Blob &b : snapshot.blobs) active += b.active != 0;
    state.counters["slots_live"] = active;
    game->register_state(GAME_STATE_PLAY, nullptr);
}

}  // namespace

BENCHMARK(BM_PlayTick)->ArgName("alarm")->Arg(0)->Arg(1);

BENCHMARK_MAIN();
