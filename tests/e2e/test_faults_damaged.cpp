// Damaged saves through the real game: generated "state.dat" files (random
// bytes after a first word of 1, extreme floats, NaN, huge counts, every
// state value, damaged settings) each start glorps under Xvfb, which then
// takes input, paints for a while and quits through the window's close
// request without crashing; a record naming no screen starts in the Menu.
// Saves it cannot use at all are kept aside, never written over.
//
// CI runs a few dozen records; a campaign sets GLORPS_FAULT_RECORDS, e.g.
//   GLORPS_FAULT_RECORDS=1000 scripts/xvfb-run build/tests/test_faults_damaged
// and may run a part of it: GLORPS_FAULT_FIRST=500 starts at record 500 (the
// records are the same whatever part runs).
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "faults_game.h"
#include "game.h"

using faults::word_at;
using testsupport::TempDir;
using testsupport::use_test_url_opener;
using testsupport::write_file;

namespace {

const float kNaNs[] = {std::numeric_limits<float>::quiet_NaN(),
                       -std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::signaling_NaN()};
const float kExtremes[] = {FLT_MAX, -FLT_MAX, INFINITY, -INFINITY, FLT_MIN, -FLT_MIN,
                           FLT_TRUE_MIN, 1e30f, -1e30f, 0.0f, -0.0f, 2147483648.0f,
                           -2147483904.0f, 16777217.0f};
const int32_t kCounts[] = {INT_MAX, INT_MIN, -1, 0x7fff0000, 256, 257, 1000000, 60, 61,
                           -60, 3, 4, 100, 101, 0};
const int32_t kStates[] = {GAME_STATE_NONE, GAME_STATE_PLAY, GAME_STATE_MENU, GAME_STATE_PAUSE,
                           GAME_STATE_GAMEOVER, 5, -1, INT_MAX, INT_MIN, 0x01000001};

enum Kind { kRandom, kRandomState, kExtreme, kNaN, kHuge, kEveryState, kBlobWords, kSettings, kKinds };
const char *kKindNames[] = {"random bytes",  "random bytes, any state", "extreme floats",
                            "NaN floats",    "huge counts",             "every state value",
                            "any blob words", "damaged settings"};

// A game in progress as the game writes it: the base the targeted damage
// starts from.
Game plausible(std::mt19937 &rng) {
    Game g;
    g.clear();
    g.valid = 1;
    g.state = GAME_STATE_PLAY;
    Level &lv = g.level;
    lv.score = (int32_t)(rng() % 500);
    lv.best = lv.score + (int32_t)(rng() % 500);
    lv.hits = (int32_t)(rng() % 3);
    lv.spray = (float)(rng() % 101);
    lv.ticks = (int32_t)(rng() % 20000);
    lv.alarm = rng() % 4 ? 0 : (int32_t)(rng() % 600);
    for (int i = 0; i < 40; i++) {
        Blob &b = lv.blobs[rng() % GAME_BLOB_MAX];
        float a = (float)(rng() % 360) * 0.0174533f, d = 60.0f + (float)(rng() % 240);
        b.active = 1;
        b.x = 240 + d * std::cos(a);
        b.y = 160 + d * std::sin(a);
        b.size = b.radius = 8.0f + (float)(rng() % 10);
        b.spin = (float)((int)(rng() % 3) - 1);
        b.speed = 0.5f + (float)(rng() % 10) / 10;
        b.kind = (int32_t)(rng() % 4);
    }
    lv.wave = (int32_t)(rng() % 5);
    lv.wave_timer = (int32_t)(rng() % 600);
    return g;
}

// Every float and every int word of the level block, blob slots included.
template <class Fn> void each_word(Game &g, Fn fn) {
    Level &lv = g.level;
    float *floats[] = {&lv.spray, &lv.wave_angle};
    int32_t *ints[] = {&lv.score, &lv.best, &lv.hits, &lv.hit_timer, &lv.alarm, &lv.ticks,
                       &lv.spray_timer, &lv.down, &lv.mx, &lv.my, &lv.wave, &lv.wave_timer};
    for (float *f : floats) fn(f, nullptr);
    for (int32_t *i : ints) fn(nullptr, i);
    for (Blob &b : lv.blobs) {
        for (float *f : {&b.x, &b.y, &b.size, &b.radius, &b.rot, &b.spin, &b.speed}) fn(f, nullptr);
        for (int32_t *i : {&b.active, &b.phase, &b.dying, &b.kind}) fn(nullptr, i);
    }
}

struct Damaged {
    std::string state, settings;  // settings empty: no "settings.dat"
    int32_t saved_state;
};

Damaged make(int n, std::mt19937 &rng) {
    const Kind kind = (Kind)(n % kKinds);
    Game g = plausible(rng);
    std::string settings;
    auto pick = [&](auto &table) { return table[rng() % (sizeof table / sizeof table[0])]; };
    switch (kind) {
    case kRandom:
    case kRandomState:
        for (size_t i = 0; i < sizeof g; i++) ((char *)&g)[i] = (char)rng();
        g.state = kind == kRandom ? (int32_t)(1 + rng() % 4) : (int32_t)rng();
        break;
    case kExtreme:
    case kNaN:
        each_word(g, [&](float *f, int32_t *i) {
            if (f && rng() % 2) *f = kind == kNaN ? pick(kNaNs) : pick(kExtremes);
            if (i == &g.level.blobs[0].active || (i && rng() % 8 == 0)) *i = 1;  // blobs in play
        });
        g.state = rng() % 2 ? GAME_STATE_PLAY : GAME_STATE_PAUSE;
        break;
    case kHuge:
        each_word(g, [&](float *, int32_t *i) {
            if (i && rng() % 2) *i = pick(kCounts);
        });
        break;
    case kEveryState:
        g.state = kStates[(n / kKinds) % (sizeof kStates / sizeof kStates[0])];
        break;
    case kBlobWords:
        for (Blob &b : g.level.blobs)
            if (rng() % 3 == 0) {
                b.active = (int32_t)rng();
                b.dying = (int32_t)rng();
                b.kind = (int32_t)rng();
                b.phase = (int32_t)rng();
            }
        break;
    default:  // settings of any bytes, texts without their NUL
        settings.resize(GAME_SETTINGS_SIZE);
        for (char &c : settings) c = (char)(rng() % 2 ? 'A' + rng() % 26 : rng());
        g.state = (int32_t)(1 + rng() % 4);
        break;
    }
    g.valid = 1;
    if (kind != kSettings && rng() % 3 == 0) settings = std::string((char *)&g.settings, GAME_SETTINGS_SIZE);
    return {std::string((const char *)&g, sizeof g), settings, g.state};
}

// A few clicks, a held spray across the canvas, and keys. A click on the
// Menu's link opens the page through the tests' xdg-open, a no-op here.
void play_input(std::mt19937 &rng) {
    for (int i = 0; i < 3; i++) {
        std::string x = std::to_string(100 + rng() % 1000), y = std::to_string(250 + rng() % 700);
        faults::xdo({"mousemove", x, y});
        faults::xdo({"mousedown", "1"});
        faults::xdo({"mousemove", std::to_string(100 + rng() % 1000), y});
        faults::sleep_ms(80);
        faults::xdo({"mouseup", "1"});
    }
    faults::xdo({"key", rng() % 2 ? "space" : "x"});
}

} // namespace

TEST(DamagedSaves, EachStartsPaintsAndQuits) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under scripts/xvfb-run";
    const int count = faults::env_count("GLORPS_FAULT_RECORDS", 2 * kKinds + 8);
    const int first = getenv("GLORPS_FAULT_FIRST") ? atoi(getenv("GLORPS_FAULT_FIRST")) : 0;
    std::mt19937 rng(20261215), input_rng(1);
    int crashes = 0, fell_back = 0;
    for (int n = 0; n < count; n++) {
        Damaged d = make(n, rng);
        if (n < first) continue;
        SCOPED_TRACE("record " + std::to_string(n) + " (" + kKindNames[n % kKinds] + "), state " +
                     std::to_string(d.saved_state));
        TempDir home;
        use_test_url_opener();
        faults::Game game(home.path());
        ASSERT_EQ(faults::run({"mkdir", "-p", home.file(GLORPS_APP_ID)}), 0);
        ASSERT_TRUE(write_file(game.doc("state.dat"), d.state));
        if (!d.settings.empty()) {
            ASSERT_TRUE(write_file(game.doc("settings.dat"), d.settings));
        }

        const bool named = d.saved_state >= GAME_STATE_PLAY && d.saved_state <= GAME_STATE_GAMEOVER;
        bool ok = game.start();
        if (ok && named) play_input(input_rng);
        faults::sleep_ms(named ? 300 : 150);  // frames painted from the record
        ok = ok && game.alive();
        int status = ok ? game.quit() : -1;
        if (status != 0) {
            crashes++;
            ADD_FAILURE() << "did not run and quit cleanly (status " << status << ")\n"
                          << game.log().substr(0, 4000);
            write_file("damaged-" + std::to_string(n) + ".dat", d.state);  // for replay
            continue;
        }
        std::string saved = testsupport::read_file(game.doc("state.dat"));
        ASSERT_EQ(saved.size(), (size_t)GAME_RECORD_SIZE);
        EXPECT_EQ(word_at(saved, 0), 1);
        int32_t state = word_at(saved, 4);
        EXPECT_GE(state, GAME_STATE_PLAY);
        EXPECT_LE(state, GAME_STATE_GAMEOVER);
        if (!named) {
            EXPECT_EQ(state, GAME_STATE_MENU);  // no screen of that number: the Menu
            fell_back++;
        }
    }
    printf("damaged saves: records %d to %d, %d crashed or hung, %d fell back to the Menu\n", first,
           count - 1, crashes, fell_back);
}

// Saves the game cannot use at all (not a saved game, too large, a folder in
// the file's place; the settings too large): each is kept aside as it was,
// under <name>.unreadable, and the game starts afresh and saves beside it.
TEST(DamagedSaves, UnusableSavesAreKeptAside) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under scripts/xvfb-run";
    std::mt19937 rng(1217), input_rng(2);
    std::string random(GAME_RECORD_SIZE, '\0');
    for (char &c : random) c = (char)rng();
    random[0] = 7;  // any first word but 1
    struct {
        const char *what, *doc;
        std::string bytes;  // empty: a folder
    } cases[] = {
        {"random bytes, first word 7", "state.dat", random},
        {"one byte too long", "state.dat", random.substr(4).insert(0, std::string("\x01\0\0\0", 4)) + 'x'},
        {"a megabyte", "state.dat", std::string(1 << 20, '\x01')},
        {"a folder", "state.dat", ""},
        {"settings too large", "settings.dat", std::string(GAME_SETTINGS_SIZE + 1, '\x01')},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        faults::Game game(home.path());
        ASSERT_EQ(faults::run({"mkdir", "-p", home.file(GLORPS_APP_ID)}), 0);
        std::string path = game.doc(c.doc);
        if (c.bytes.empty()) {
            ASSERT_EQ(faults::run({"mkdir", path}), 0);
            ASSERT_TRUE(write_file(path + "/inside", "kept"));
        } else {
            ASSERT_TRUE(write_file(path, c.bytes));
        }
        ASSERT_TRUE(game.start()) << game.log();
        play_input(input_rng);
        EXPECT_EQ(game.quit(), 0) << game.log();
        std::string log = game.log();
        EXPECT_NE(log.find(std::string(c.doc) + " cannot be used ("), std::string::npos) << log;
        EXPECT_NE(log.find("kept as " + path + ".unreadable\n"), std::string::npos) << log;
        if (c.bytes.empty()) {
            EXPECT_EQ(testsupport::read_file(path + ".unreadable/inside"), "kept");
        } else {
            EXPECT_TRUE(testsupport::read_file(path + ".unreadable") == c.bytes);
        }
        std::string saved = testsupport::read_file(game.doc("state.dat"));
        ASSERT_EQ(saved.size(), (size_t)GAME_RECORD_SIZE);
        EXPECT_EQ(word_at(saved, 0), 1);
    }
}
