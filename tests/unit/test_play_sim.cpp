// The blob simulation of the Play screen, without a display: new games, the
// spray burst and charge, hits and the dead zone, the alarm, lives and game
// over, full slots, Escape, and long random runs that must keep the
// invariants (also from damaged records). Sounds are recorded at the play
// screen's sound sink.
#include "hello_play.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_sounds;

void record_sound(Game &, const char *name) { g_sounds.push_back(name); }

int count_sound(const char *name) {
    int n = 0;
    for (const std::string &s : g_sounds) n += s == name;
    return n;
}

// Stands in for the Menu and GameOver screens: counts its entries.
struct Recorder : State {
    using State::State;
    int entries = 0;
    void init() override { entries++; }
};

Event event(int type, float x = 0, float y = 0, int key = 0) {
    Event e;
    memset(&e, 0, sizeof e);
    e.type = type;
    e.x = x;
    e.y = y;
    e.key = key;
    return e;
}

int active_count(const Level &lv) {
    int n = 0;
    for (const Blob &b : lv.blobs) n += b.active != 0;
    return n;
}

float cabin_distance(const Blob &b) { return std::hypot(b.x - 240.0f, b.y - 160.0f); }

// A fresh record in the Play state, with recorders for the other screens.
class PlaySim : public ::testing::Test {
protected:
    void SetUp() override {
        game.reset(new Game());
        game->clear();
        play.reset(new Play(game.get()));
        menu.reset(new Recorder(game.get()));
        over.reset(new Recorder(game.get()));
        game->register_state(GAME_STATE_PLAY, play.get());
        game->register_state(GAME_STATE_MENU, menu.get());
        game->register_state(GAME_STATE_GAMEOVER, over.get());
        game->state = GAME_STATE_PLAY;
        g_sounds.clear();
        play_sound_sink = record_sound;
        srand(1);
    }
    void TearDown() override {
        play_sound_sink = saved_sink;
        game->register_state(GAME_STATE_PLAY, nullptr);
        game->register_state(GAME_STATE_MENU, nullptr);
        game->register_state(GAME_STATE_GAMEOVER, nullptr);
    }
    // A new game with no blobs, so nothing but the rule under test happens.
    void empty_game() {
        my_game_init(*game);
        for (Blob &b : lv().blobs) b.active = 0;
    }
    // A still blob (no creep, no spin, no wobble on its next tick).
    Blob &place(int slot, float x, float y, float size) {
        Blob &b = lv().blobs[slot];
        b.init(x, y, size, 0, 0);
        b.spin = 0;
        b.phase = -1;  // the next tick's wobble is sin(0) = 0
        return b;
    }
    Level &lv() { return game->level; }

    std::unique_ptr<Game> game;
    std::unique_ptr<Play> play;
    std::unique_ptr<Recorder> menu, over;
    void (*saved_sink)(Game &, const char *) = play_sound_sink;
};

TEST_F(PlaySim, NewGameHasTwentyBlobsInRange) {
    lv().best = 77;
    for (Blob &b : lv().blobs) b.active = 1;  // a finished game's leftovers
    lv().spray = 3;
    lv().hits = 3;
    lv().alarm = 50;
    my_game_init(*game);

    EXPECT_EQ(active_count(lv()), 20);
    for (int i = 0; i < 20; i++) {
        const Blob &b = lv().blobs[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(b.active, 1);
        EXPECT_EQ(b.kind, 0);
        EXPECT_EQ(b.dying, 0);
        EXPECT_GE(cabin_distance(b), 290 - 0.01f);
        EXPECT_LT(cabin_distance(b), 390);
        EXPECT_GE(b.size, 20);
        EXPECT_LE(b.size, 59);
        EXPECT_EQ(b.size, std::floor(b.size));
        EXPECT_EQ(b.radius, b.size);
        EXPECT_GE(b.speed, 0.25f);
        EXPECT_LT(b.speed, 0.5f);
        EXPECT_TRUE(b.spin == -1 || b.spin == 0 || b.spin == 1);
        EXPECT_GE(b.phase, 0);
        EXPECT_LT(b.phase, 1000);
    }
    EXPECT_EQ(lv().spray, 100);
    EXPECT_EQ(lv().wave_timer, 60);
    EXPECT_EQ(lv().wave, 0);
    EXPECT_EQ(lv().hits, 0);
    EXPECT_EQ(lv().alarm, 0);
    EXPECT_EQ(lv().ticks, 0);
    EXPECT_EQ(lv().best, 77);
}

TEST_F(PlaySim, SameSeedReplaysTheSameGame) {
    auto run = [&]() {
        srand(99);
        my_game_init(*game);
        lv().best = 0;
        for (int t = 0; t < 6000; t++) {
            if (t % 200 == 0) play->event(event(DRIVER_EVENT_POINTER_DOWN, 240 + t % 90, 100));
            if (t % 200 == 100) play->event(event(DRIVER_EVENT_POINTER_UP, 240, 100));
            play->loop();
            if (lv().hits >= 3) lv().hits = 0;  // keep playing
        }
        return std::string((const char *)&game->level, sizeof(Level));
    };
    std::string first = run();
    EXPECT_EQ(run(), first);
    EXPECT_GT(lv().score, 0);
}

TEST_F(PlaySim, ClickBurstLastsFifteenTicksAndUsesQuarterChargePerSecond) {
    empty_game();
    play->event(event(DRIVER_EVENT_POINTER_DOWN, 100, 100));
    play->event(event(DRIVER_EVENT_POINTER_UP, 100, 100));
    EXPECT_EQ(lv().spray_timer, 15);
    int burst = 0;
    while (lv().spray_timer != 0 && burst < 100) {
        play->loop();
        burst++;
    }
    EXPECT_EQ(burst, 15);
    EXPECT_NEAR(lv().spray, 100 - 6.25, 1e-3);
    EXPECT_EQ(count_sound("spray_snd"), 1);
    EXPECT_EQ(lv().down, 0);

    // a second click during a running burst does not restart it
    play->event(event(DRIVER_EVENT_POINTER_DOWN, 100, 100));
    play->loop();
    play->event(event(DRIVER_EVENT_POINTER_DOWN, 100, 100));
    EXPECT_EQ(count_sound("spray_snd"), 2);
}

TEST_F(PlaySim, HoldingSpraysUntilEmptyThenRestartsAfterRefill) {
    empty_game();
    play->event(event(DRIVER_EVENT_POINTER_DOWN, 100, 100));
    int ticks = 0;
    while (lv().spray_timer != 0 && ticks < 1000) {
        play->loop();
        ticks++;
        ASSERT_GE(lv().spray, 0);
        ASSERT_LE(lv().spray, 100);
    }
    EXPECT_GE(ticks, 380);
    EXPECT_LE(ticks, 390);
    EXPECT_EQ(lv().spray, 0);
    EXPECT_EQ(count_sound("spray_snd"), 1);

    // nothing until the once-a-second refill, then a new burst with its sound
    while (lv().ticks % 60 != 0) {
        play->loop();
        EXPECT_EQ(lv().spray_timer, 0);
    }
    EXPECT_EQ(lv().spray, 10);
    play->loop();
    EXPECT_GT(lv().spray_timer, 0);
    EXPECT_EQ(count_sound("spray_snd"), 2);
}

TEST_F(PlaySim, ChargeRefillStopsAtFull) {
    empty_game();
    lv().spray = 95;
    lv().ticks = 59;
    play->loop();
    EXPECT_EQ(lv().spray, 100);
}

TEST_F(PlaySim, SprayHitsOutsideTheDeadZoneOnly) {
    struct Case {
        int px, py;
        bool hit;
    } cases[] = {
        {240, 160, false},  // the cabin centre
        {250, 160, false},  // exactly 10 units
        {248, 166, false},  // exactly 10 units, off axis
        {250, 161, true},   // 10.05 units
        {250, 163, true},   // 10.4 units
        {252, 165, true},   // 13 units
        {300, 160, true},   // far from the cabin, on the blob
        {200, 160, false},  // outside the blob
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.px << "," << c.py);
        empty_game();
        g_sounds.clear();
        Blob &b = place(0, 280, 160, 34);  // 40 from the cabin: covers (247..314, ...)
        b.loop(*game, 1, c.px, c.py);
        EXPECT_EQ(b.dying, c.hit ? 1 : 0);
        EXPECT_EQ(lv().score, c.hit ? 1 : 0);
        EXPECT_EQ(count_sound("blob"), c.hit ? 1 : 0);
        EXPECT_EQ(lv().hits, 0);
    }
    // without a running burst nothing is hit
    empty_game();
    Blob &b = place(0, 280, 160, 34);
    b.loop(*game, 0, 280, 160);
    EXPECT_EQ(b.dying, 0);
}

TEST_F(PlaySim, AlarmDoublesPointsAndBlobSteps) {
    empty_game();
    lv().alarm = 100;
    Blob &hit = place(0, 280, 160, 34);
    hit.loop(*game, 1, 290, 160);
    EXPECT_EQ(lv().score, 2);

    // a dying blob shrinks twice per tick during the alarm
    Blob &d = place(1, 50, 50, 30);
    d.dying = 1;
    play->loop();
    EXPECT_EQ(d.size, 24);
    lv().alarm = 0;
    play->loop();
    EXPECT_EQ(d.size, 21);
}

TEST_F(PlaySim, AlarmStartsOnceAMinuteWithScore) {
    struct Case {
        int score, ticks_before, alarm_before;
        int alarm_after;  // after the tick's own countdown
    } cases[] = {
        {1000, 3599, 0, 359},   // 300 + 6 per 100 points = 360 ticks
        {0, 3599, 0, 0},        // no score, no alarm
        {1000, 3600, 0, 0},     // not a minute boundary
        {1, 7199, 0, 299},      // 300 ticks
        {1000, 3599, 20, 19},   // already running: not restarted
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.score << " " << c.ticks_before);
        empty_game();
        g_sounds.clear();
        lv().score = c.score;
        lv().ticks = c.ticks_before;
        lv().alarm = c.alarm_before;
        play->loop();
        EXPECT_EQ(lv().alarm, c.alarm_after);
        EXPECT_EQ(count_sound("alarm"), c.alarm_after > c.alarm_before ? 1 : 0);
    }
    // the 360-tick alarm runs out 360 ticks after it started
    empty_game();
    lv().score = 1000;
    lv().ticks = 3599;
    int ticks = 0;
    do {
        play->loop();
        ticks++;
    } while (lv().alarm != 0 && ticks < 1000);
    EXPECT_EQ(ticks, 360);
}

TEST_F(PlaySim, ArrivalsDuringCooldownCostNothing) {
    empty_game();
    for (int i = 0; i < 3; i++) place(i, 240 + i * 5, 160, 30);
    play->loop();
    EXPECT_EQ(lv().hits, 1);
    EXPECT_EQ(lv().hit_timer, 60);
    EXPECT_EQ(count_sound("scream"), 1);
    for (int i = 0; i < 3; i++) EXPECT_EQ(lv().blobs[i].dying, 1);

    // arrival beats a hit in the same tick: no point, a life lost
    empty_game();
    Blob &b = place(0, 260, 160, 30);  // 20 from the cabin, sprayed at its centre
    b.loop(*game, 1, 260, 160);
    EXPECT_EQ(lv().hits, 1);
    EXPECT_EQ(lv().score, 0);
}

TEST_F(PlaySim, GameOverComesOnTheFirstSpawningTickAfterTheLastCooldown) {
    empty_game();
    lv().hits = 2;
    lv().ticks = 10;
    place(0, 240, 160, 30);
    play->loop();  // tick 11: the third life is lost
    ASSERT_EQ(lv().hits, 3);
    int end = 0;
    for (int t = 12; t < 200 && !end; t++) {
        place(1, 240, 160, 30);  // further arrivals cost nothing
        play->loop();
        if (over->entries) end = lv().ticks;
    }
    EXPECT_EQ(lv().hits, 3);
    EXPECT_EQ(end, 71);  // cooldown over at tick 71, which is odd
    EXPECT_EQ(game->state, GAME_STATE_GAMEOVER);
    EXPECT_EQ(count_sound("scream"), 1);

    // on an even tick the switch waits one more tick
    SetUp();
    empty_game();
    lv().hits = 3;
    lv().hit_timer = 1;
    lv().ticks = 1;
    play->loop();  // tick 2: cooldown over but no spawning tick
    EXPECT_EQ(over->entries, 0);
    play->loop();
    EXPECT_EQ(over->entries, 1);
}

TEST_F(PlaySim, WavesSpawnTheirKinds) {
    // wave, ticks run, the kind it spawns
    struct Case {
        int wave, kind;
    } cases[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.wave);
        empty_game();
        lv().wave = c.wave;
        lv().wave_timer = 60001;  // with ticks 0: swarm ticks are spawning ticks
        for (int t = 0; t < 600; t++) play->loop();
        int n = active_count(lv());
        EXPECT_GT(n, 0);
        for (const Blob &b : lv().blobs)
            if (b.active) {
                EXPECT_EQ(b.kind, c.kind);
            }
    }
    // pattern 0 spawns nothing; a new wave is drawn when the timer runs out
    empty_game();
    lv().wave_timer = 1;
    lv().ticks = 0;
    play->loop();
    EXPECT_TRUE(lv().wave == 0 ? lv().wave_timer == 60
                               : lv().wave_timer >= 180 && lv().wave_timer <= 600);
}

TEST_F(PlaySim, FullSlotsIgnoreSpawns) {
    empty_game();
    for (int i = 0; i < GAME_BLOB_MAX; i++) place(i, 2000, 2000 + i, 20);
    lv().wave = 3;
    lv().wave_timer = 121;  // 120 after the countdown: a swarm tick
    lv().ticks = 0;         // tick 1 is a spawning tick
    play->loop();
    EXPECT_EQ(active_count(lv()), GAME_BLOB_MAX);
    play->add_blob(0, -1, -1, -1);
    EXPECT_EQ(active_count(lv()), GAME_BLOB_MAX);
    for (int i = 0; i < GAME_BLOB_MAX; i++) EXPECT_EQ(lv().blobs[i].kind, 0);
}

TEST_F(PlaySim, AddBlobPlacesAtAngleAndDistance) {
    empty_game();
    play->add_blob(2, 90, 3, 300);
    const Blob &b = lv().blobs[0];
    EXPECT_EQ(b.kind, 2);
    EXPECT_NEAR(b.x, 240, 1e-3);
    EXPECT_NEAR(b.y, 460, 1e-3);
    EXPECT_EQ(b.speed, 1.5f);
    play->add_blob(0, 180, 1, 290);
    EXPECT_NEAR(lv().blobs[1].x, -50, 1e-3);
    EXPECT_NEAR(lv().blobs[1].y, 160, 1e-3);
}

// The spray point is held to the playfield: a window showing ground beyond
// the canvas gives no reach that a 3:2 window lacks.
TEST_F(PlaySim, PointerEventsSetTheSprayPoint) {
    empty_game();
    play->event(event(DRIVER_EVENT_POINTER_MOVE, 100.9f, 3.7f));
    EXPECT_EQ(lv().mx, 100);
    EXPECT_EQ(lv().my, 3);
    EXPECT_EQ(lv().down, 0);
    EXPECT_EQ(lv().spray_timer, 0);
    play->event(event(DRIVER_EVENT_POINTER_DOWN, 5000, 7));
    EXPECT_EQ(lv().mx, 480);
    EXPECT_EQ(lv().down, 1);
    play->event(event(DRIVER_EVENT_POINTER_UP, 1, 1));
    EXPECT_EQ(lv().down, 0);
    EXPECT_EQ(lv().mx, 480);  // release does not move the spray point
    struct { float x, y; int32_t mx, my; } held[] = {
        {-3.7f, -200, 0, 0}, {-1e30f, 1e30f, 0, 320}, {std::nanf(""), 500, 0, 320}, {479.9f, 319.9f, 479, 319},
    };
    for (auto &h : held) {
        play->event(event(DRIVER_EVENT_POINTER_MOVE, h.x, h.y));
        EXPECT_EQ(lv().mx, h.mx) << h.x;
        EXPECT_EQ(lv().my, h.my) << h.y;
    }

    // no charge: the button is held but no burst starts
    lv().spray = 0;
    lv().spray_timer = 0;
    play->event(event(DRIVER_EVENT_POINTER_DOWN, 1, 1));
    EXPECT_EQ(lv().spray_timer, 0);
    EXPECT_EQ(count_sound("spray_snd"), 1);
}

TEST_F(PlaySim, EscapeReturnsToTheMenuKeepingTheGame) {
    my_game_init(*game);
    for (int t = 0; t < 100; t++) play->loop();
    std::string before((const char *)&game->level, sizeof(Level));
    play->event(event(DRIVER_EVENT_KEY_DOWN, 0, 0, DRIVER_KEY_ESCAPE));
    EXPECT_EQ(game->state, GAME_STATE_MENU);
    EXPECT_EQ(menu->entries, 1);
    EXPECT_EQ(std::string((const char *)&game->level, sizeof(Level)), before);

    // other keys are ignored
    game->state = GAME_STATE_PLAY;
    play->event(event(DRIVER_EVENT_KEY_DOWN, 0, 0, 0));
    play->event(event(DRIVER_EVENT_KEY_UP, 0, 0, DRIVER_KEY_ESCAPE));
    EXPECT_EQ(game->state, GAME_STATE_PLAY);
    EXPECT_EQ(std::string((const char *)&game->level, sizeof(Level)), before);
}

TEST_F(PlaySim, EnteringPlayKeepsTheGameInProgress) {
    my_game_init(*game);
    for (int t = 0; t < 50; t++) play->loop();
    std::string before((const char *)&game->level, sizeof(Level));
    game->state = GAME_STATE_MENU;
    game->next(GAME_STATE_PLAY);  // as after Pause, a video reset or a restart
    EXPECT_EQ(game->state, GAME_STATE_PLAY);
    EXPECT_EQ(std::string((const char *)&game->level, sizeof(Level)), before);
    play->event(event(DRIVER_EVENT_POINTER_DOWN, 30, 40));  // the new container passes events on
    EXPECT_EQ(lv().down, 1);
    EXPECT_EQ(lv().mx, 30);
}

// Checks the invariants a game started by my_game_init must keep.
void expect_invariants(const Level &lv, int tick) {
    ASSERT_TRUE(lv.spray >= 0 && lv.spray <= 100) << "tick " << tick << " spray " << lv.spray;
    ASSERT_TRUE(lv.hits >= 0 && lv.hits <= 3) << "tick " << tick;
    ASSERT_GE(lv.best, lv.score) << "tick " << tick;
    ASSERT_TRUE(lv.wave >= 0 && lv.wave <= 4) << "tick " << tick;
    for (const Blob &b : lv.blobs) {
        if (!b.active) continue;
        ASSERT_TRUE(std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.size) &&
                    std::isfinite(b.radius) && std::isfinite(b.rot))
            << "tick " << tick;
        ASSERT_TRUE(b.kind >= 0 && b.kind <= 3) << "tick " << tick;
    }
}

TEST_F(PlaySim, LongRandomRunsKeepTheInvariants) {
    const int ticks = 100000;
    for (unsigned seed : {1u, 7u, 2024u, 31337u}) {
        SCOPED_TRACE(seed);
        srand(seed);
        std::mt19937 input(seed);  // input has its own generator: rand() stays the game's
        my_game_init(*game);
        lv().best = 0;
        int games = 1, alarms = 0, top = 0;
        for (int t = 0; t < ticks; t++) {
            switch (input() % 12) {
            case 0:
                play->event(event(DRIVER_EVENT_POINTER_DOWN, (float)(input() % 600) - 60,
                                  (float)(input() % 440) - 60));
                break;
            case 1:
                play->event(event(DRIVER_EVENT_POINTER_UP, 0, 0));
                break;
            case 2:
                play->event(event(DRIVER_EVENT_POINTER_MOVE, (float)(input() % 480),
                                  (float)(input() % 320)));
                break;
            default:
                break;
            }
            play->loop();
            alarms += lv().alarm != 0;
            if (lv().score > top) top = lv().score;
            expect_invariants(lv(), t);
            if (HasFatalFailure()) return;
            char why[128];
            const char *fault = play_level_fault(lv(), why, sizeof why);
            ASSERT_EQ(fault, nullptr) << "tick " << t << ": a save of real play would be refused: " << fault;
            if (game->state == GAME_STATE_GAMEOVER) {  // next game, best kept
                game->state = GAME_STATE_PLAY;
                my_game_init(*game);
                games++;
            }
        }
        EXPECT_GT(top, 0);
        EXPECT_GT(games, 1);
        (void)alarms;
    }
}

// A record read from a damaged file: the logic must stay in bounds (the
// sanitizer build turns any overflow or bad index into a failure).
TEST_F(PlaySim, DamagedRecordsRunWithoutFaults) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::mt19937 bytes(5);
    for (int round = 0; round < 8; round++) {
        SCOPED_TRACE(round);
        unsigned char *p = (unsigned char *)&game->level;
        for (size_t i = 0; i < sizeof(Level); i++) p[i] = (unsigned char)bytes();
        Level &l = lv();
        if (round % 2 == 0) {  // extremes instead of noise
            int32_t extremes[] = {INT_MAX, INT_MIN, -1, 3600 * 10};
            int32_t v = extremes[round / 2];
            l.score = l.best = l.hits = l.hit_timer = l.alarm = l.ticks = v;
            l.spray_timer = l.down = l.mx = l.my = l.wave = l.wave_timer = l.age = v;
            l.spray = round == 0 ? nan : round == 2 ? inf : -inf;
            l.wave_angle = round == 4 ? nan : 1e30f;
            for (Blob &b : l.blobs) {
                b.active = v;
                b.phase = v;
                b.dying = round / 2 % 2;
                b.kind = v;
                b.x = round == 0 ? nan : inf;
                b.y = -1e38f;
                b.size = round == 6 ? nan : 1e38f;
                b.speed = round == 2 ? nan : -1e30f;
                b.spin = inf;
            }
        }
        for (int t = 0; t < 3000; t++) {
            if (t % 7 == 0) play->event(event(DRIVER_EVENT_POINTER_DOWN, 1e10f, -1e10f));
            play->loop();
            game->state = GAME_STATE_PLAY;
        }
        EXPECT_LE(active_count(l), GAME_BLOB_MAX);
    }
}

}  // namespace

namespace {

// The next n values of rand() after srand(seed).
std::vector<int> draws(unsigned seed, int n) {
    srand(seed);
    std::vector<int> r;
    for (int i = 0; i < n; i++) r.push_back(rand());
    return r;
}

TEST_F(PlaySim, RandomValuesAreDrawnInTheDocumentedOrder) {
    empty_game();
    std::vector<int> r = draws(77, 8);
    srand(77);
    play->add_blob(1, -1, -1, -1);
    const Blob &b = lv().blobs[0];
    float dist = 290 + r[0] % 100, angle = r[1] % 360, speed = (r[2] % 50 + 50) / 100.0;
    double a = angle * (M_PI / 180.0);
    EXPECT_EQ(b.x, dist * (float)cos(a) + 240);
    EXPECT_EQ(b.y, dist * (float)sin(a) + 160);
    EXPECT_EQ(b.speed, speed / 2);
    EXPECT_EQ(b.size, 20 + r[3] % 40);
    EXPECT_EQ(b.phase, r[4] % 1000);
    EXPECT_EQ(b.rot, r[5] % 360);
    EXPECT_EQ(b.spin, (r[6] % 101 - 50) / 30);
    EXPECT_EQ(rand(), r[7]);  // nothing else was drawn

    // one tick of a live blob: x jitter, y jitter, x creep, y creep
    Blob &m = lv().blobs[1];
    m.init(100, 160, 20, 2, 0);
    m.phase = -1;
    r = draws(78, 5);
    srand(78);
    m.loop(*game, 0, 0, 0);
    float x = 100 + (r[0] % 201 - 100) * 0.5 / 100;
    float y = 160 + (r[1] % 201 - 100) * 0.5 / 100;
    float tx = 240 - x, ty = 160 - y, d = sqrtf(tx * tx + ty * ty);
    EXPECT_FLOAT_EQ(m.x, x + tx / d * 1.0f * (float)(r[2] % 100) / 100.0f);
    EXPECT_FLOAT_EQ(m.y, y + ty / d * 1.0f * (float)(r[3] % 100) / 100.0f);
    EXPECT_EQ(rand(), r[4]);
}

TEST_F(PlaySim, NewWaveDrawsAngleTimerThenPattern) {
    for (unsigned seed = 1; seed <= 40; seed++) {
        SCOPED_TRACE(seed);
        empty_game();
        lv().wave_timer = 1;  // runs out on this tick
        lv().ticks = 0;       // tick 1 spawns
        std::vector<int> r = draws(seed, 4);
        srand(seed);
        play->loop();
        int wave = (r[2] % 2) * (r[3] % 5);
        EXPECT_EQ(lv().wave, wave);
        EXPECT_EQ(lv().wave_timer, wave ? (r[1] % 8) * 60 + 180 : 60);
        if (wave <= 1) {
            EXPECT_EQ(lv().wave_angle, r[0] % 360);
        }
    }
}

}  // namespace
