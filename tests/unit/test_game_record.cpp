// The game record: its byte layout in "state.dat" and "settings.dat", and the
// start-up load rules run against real document files (no game name, so the
// documents live in the working directory, here a fresh temporary folder).
#include "game.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ctime>
#include <memory>
#include <string>

#include "test_support.h"

using testsupport::capture_stderr;
using testsupport::file_exists;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

int32_t word_at(const std::string &bytes, size_t off) {
    int32_t v;
    memcpy(&v, bytes.data() + off, 4);
    return v;
}

float float_at(const std::string &bytes, size_t off) {
    float v;
    memcpy(&v, bytes.data() + off, 4);
    return v;
}

std::string raw(const void *p, size_t n) { return std::string((const char *)p, n); }

// A record as a game in progress leaves it: every kind of field set.
std::unique_ptr<Game> sample_record() {
    auto g = std::make_unique<Game>();
    g->clear();
    g->valid = 1;
    g->state = GAME_STATE_PAUSE;
    g->reserved[0] = 77;
    g->reserved[1] = -77;
    Level &l = g->level;
    l.score = 37;
    l.best = 412;
    l.hits = 2;
    l.hit_timer = 12;
    l.spray = 62.5f;
    l.alarm = 300;
    l.ticks = 3605;
    for (int i = 0; i < GAME_BLOB_MAX; i += 3) {
        Blob &b = l.blobs[i];
        b.active = 1;
        b.x = 10.25f + i;
        b.y = -40.5f + i;
        b.size = 20 + i % 40;
        b.radius = b.size + 1.5f;
        b.rot = 359;
        b.spin = -1;
        b.speed = 0.375f;
        b.phase = 999 - i;
        b.dying = i % 2;
        b.kind = i % 4;
    }
    l.spray_timer = 15;
    l.down = 1;
    l.mx = 241;
    l.my = 159;
    l.wave_angle = 185;
    l.wave = 3;
    l.wave_timer = 420;
    l.age = 3605;
    Settings &s = g->settings;
    s.valid = 1;
    strcpy(s.name, "ada");
    s.music_volume = 0;
    s.sound_volume = 80;
    strcpy(s.tag, "g:ada");
    strcpy(s.stamp, "time|1700000000");
    s.spare = 7;
    s.fullscreen = -1;
    g->quit = 1;
    g->mode_swap = 1;
    g->fbo = 3;
    g->fbo_tex = 4;
    return g;
}

// Documents land in the working directory while the driver has no game name:
// each test runs in a fresh folder with base screens registered for ids 1-4.
class RecordLoad : public ::testing::Test {
protected:
    void SetUp() override {
        old_cwd = getcwd(nullptr, 0);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        for (int id = GAME_STATE_PLAY; id <= GAME_STATE_GAMEOVER; id++)
            game->register_state(id, &screens[id - 1]);
    }
    void TearDown() override {
        EXPECT_EQ(chdir(old_cwd), 0);
        free(old_cwd);
    }
    // Runs the start-up load and returns what it printed.
    std::string load() {
        return capture_stderr([&] { game->load(); });
    }
    TempDir dir;
    char *old_cwd = nullptr;
    std::unique_ptr<Game> game = std::make_unique<Game>();
    State screens[4] = {State(nullptr), State(nullptr), State(nullptr), State(nullptr)};
};

} // namespace

TEST(RecordLayout, FieldsSitAtTheirFileOffsets) {
    auto g = sample_record();
    std::string b = raw(g.get(), GAME_RECORD_SIZE);
    ASSERT_EQ(b.size(), 11640u);
    struct { size_t off; int32_t want; } words[] = {
        {0, 1}, {4, 3}, {8, 77}, {12, -77}, {20, 37}, {24, 412}, {28, 2}, {32, 12},
        {40, 300}, {44, 3605}, {11316, 15}, {11320, 1}, {11324, 241}, {11328, 159},
        {11336, 3}, {11340, 420}, {11344, 3605},
        {11348, 1}, {11348 + 132, 0}, {11348 + 136, 80}, {11348 + 268, 7}, {11348 + 272, -1},
        {11624, 1}, {11628, 1}, {11632, 3}, {11636, 4},
    };
    for (auto &w : words) EXPECT_EQ(word_at(b, w.off), w.want) << "offset " << w.off;
    EXPECT_EQ(float_at(b, 36), 62.5f);
    EXPECT_EQ(float_at(b, 11332), 185.0f);
    EXPECT_EQ(b.substr(11348 + 4, 4), std::string("ada\0", 4));
    EXPECT_EQ(b.substr(11348 + 140, 6), std::string("g:ada\0", 6));
    EXPECT_EQ(b.substr(11348 + 204, 16), std::string("time|1700000000\0", 16));

    // Blob slot i lies at 52 + 44 * i; check the first and the last used one.
    for (int i : {0, 255}) {
        size_t o = 52 + 44 * (size_t)i;
        const Blob &s = g->level.blobs[i];
        EXPECT_EQ(word_at(b, o), 1);
        EXPECT_EQ(float_at(b, o + 4), s.x);
        EXPECT_EQ(float_at(b, o + 8), s.y);
        EXPECT_EQ(float_at(b, o + 12), s.size);
        EXPECT_EQ(float_at(b, o + 16), s.radius);
        EXPECT_EQ(float_at(b, o + 20), 359.0f);
        EXPECT_EQ(float_at(b, o + 24), -1.0f);
        EXPECT_EQ(float_at(b, o + 28), 0.375f);
        EXPECT_EQ(word_at(b, o + 32), 999 - i);
        EXPECT_EQ(word_at(b, o + 36), i % 2);
        EXPECT_EQ(word_at(b, o + 40), i % 4);
    }
    // The settings block alone is the same bytes.
    EXPECT_EQ(raw(&g->settings, GAME_SETTINGS_SIZE), b.substr(11348, 276));
}

TEST_F(RecordLoad, FirstStartWithoutFilesGivesDefaultsAndWritesNothing) {
    time_t before = time(nullptr);
    std::string log = load();
    time_t after = time(nullptr);
    EXPECT_NE(log.find("file not found: ./state.dat"), std::string::npos) << log;
    EXPECT_NE(log.find("file not found: ./settings.dat"), std::string::npos) << log;
    EXPECT_EQ(game->valid, 1);
    EXPECT_EQ(game->state, GAME_STATE_MENU);
    EXPECT_EQ(game->quit, 0);
    EXPECT_EQ(game->level.best, 0);
    const Settings &s = game->settings;
    EXPECT_EQ(s.valid, 1);
    EXPECT_EQ(s.music_volume, 50);
    EXPECT_EQ(s.sound_volume, 50);
    EXPECT_EQ(s.spare, -1);
    EXPECT_EQ(s.fullscreen, 1);
    EXPECT_EQ(raw(s.tag, sizeof s.tag), std::string("g:") + std::string(62, '\0'));
    long stamp = 0;
    ASSERT_EQ(sscanf(s.stamp, "time|%ld", &stamp), 1) << s.stamp;
    EXPECT_GE(stamp, (long)before);
    EXPECT_LE(stamp, (long)after);
    std::string text = std::string("time|") + std::to_string(stamp);
    EXPECT_EQ(raw(s.stamp, sizeof s.stamp), text + std::string(64 - text.size(), '\0'));
    EXPECT_FALSE(file_exists(dir.file("state.dat")));
    EXPECT_FALSE(file_exists(dir.file("settings.dat")));
}

TEST_F(RecordLoad, FullStateRestoresTheGameAndSavesBackTheSameBytes) {
    auto saved = sample_record();
    ASSERT_TRUE(write_file(dir.file("state.dat"), raw(saved.get(), GAME_RECORD_SIZE)));
    ASSERT_TRUE(write_file(dir.file("settings.dat"), raw(&saved->settings, GAME_SETTINGS_SIZE)));
    load();
    EXPECT_EQ(raw(&game->level, GAME_LEVEL_SIZE), raw(&saved->level, GAME_LEVEL_SIZE));
    EXPECT_EQ(game->state, GAME_STATE_PAUSE);
    EXPECT_EQ(game->reserved[0], 77);
    EXPECT_EQ(game->mode_swap, 0);  // saved as 1: every start is in full screen
    EXPECT_EQ(game->quit, 0);
    EXPECT_EQ(game->settings.music_volume, 0);  // a silent choice is kept...
    EXPECT_EQ(game->settings.sound_volume, 80);
    EXPECT_EQ(game->settings.fullscreen, 1);   // ...full screen is not
    EXPECT_EQ(game->settings.spare, 7);
    EXPECT_STREQ(game->settings.stamp, "time|1700000000");

    // Saving without a tick in between: only settings, quit, mode_swap, fbo,
    // fbo_tex differ.
    game->save();
    std::string before = raw(saved.get(), GAME_RECORD_SIZE);
    std::string after = read_file(dir.file("state.dat"));
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(0, 11348), before.substr(0, 11348));
    EXPECT_EQ(word_at(after, 11628), 0);
    EXPECT_EQ(read_file(dir.file("settings.dat")), raw(&game->settings, GAME_SETTINGS_SIZE));
    EXPECT_EQ(after.substr(11348, 276), raw(&game->settings, GAME_SETTINGS_SIZE));
}

// A record is the same bytes on every platform the game builds for (x86-64
// on the desktop, wasm32 in the browser): the sample record is the committed
// file written on the desktop, it loads, and saving it back gives its bytes.
TEST_F(RecordLoad, SavedRecordIsTheSameBytesOnEveryPlatform) {
    auto saved = sample_record();
    std::string fixture = read_file(GLORPS_SOURCE_DIR "/tests/unit/state-sample.dat");
    ASSERT_EQ(fixture.size(), (size_t)GAME_RECORD_SIZE);
    EXPECT_EQ(raw(saved.get(), GAME_RECORD_SIZE), fixture);
    ASSERT_TRUE(write_file(dir.file("state.dat"), fixture));
    ASSERT_TRUE(write_file(dir.file("settings.dat"), fixture.substr(11348, GAME_SETTINGS_SIZE)));
    load();
    EXPECT_EQ(raw(&game->level, GAME_LEVEL_SIZE), raw(&saved->level, GAME_LEVEL_SIZE));
    EXPECT_EQ(game->state, GAME_STATE_PAUSE);
    game->save();
    std::string again = read_file(dir.file("state.dat"));
    ASSERT_EQ(again.size(), fixture.size());
    EXPECT_EQ(again.substr(0, 11348), fixture.substr(0, 11348));
    EXPECT_EQ(read_file(dir.file("settings.dat")), raw(&game->settings, GAME_SETTINGS_SIZE));
}

// A save the game cannot use is never written over: it is moved aside (as
// state.dat.unreadable, then .unreadable.2, ...) with one line saying why,
// before anything is saved.
TEST_F(RecordLoad, UnusableStateFilesLeaveAClearedRecordAndAreKept) {
    auto saved = sample_record();
    std::string full = raw(saved.get(), GAME_RECORD_SIZE);
    std::string first_word_2 = full;
    first_word_2[0] = 2;
    struct { const char *what; std::string bytes; const char *message; } cases[] = {
        {"first word 2", first_word_2,
         "state.dat cannot be used (not a saved game: its first word is 2): kept as ./state.dat.unreadable\n"},
        {"first word -1", std::string(4, '\xff') + full.substr(4),
         "state.dat cannot be used (not a saved game: its first word is -1): kept as ./state.dat.unreadable.2\n"},
        {"one byte too long", full + '\x01',
         "state.dat is too large\nstate.dat cannot be used (too large): kept as ./state.dat.unreadable.3\n"},
        {"empty", std::string(), ""},
    };
    std::vector<std::string> kept;
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(write_file(dir.file("state.dat"), c.bytes));
        std::string log = load();
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_EQ(raw(&game->level, GAME_LEVEL_SIZE), std::string(GAME_LEVEL_SIZE, '\0'));
        EXPECT_EQ(game->state, GAME_STATE_MENU);
        EXPECT_EQ(game->mode_swap, 0);
        EXPECT_EQ(game->valid, 1);
        if (!c.bytes.empty()) kept.push_back(c.bytes);
        game->save();
        EXPECT_EQ(read_file(dir.file("state.dat")).size(), (size_t)GAME_RECORD_SIZE);
    }
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(read_file(dir.file("state.dat.unreadable")), kept[0]);
    EXPECT_EQ(read_file(dir.file("state.dat.unreadable.2")), kept[1]);
    EXPECT_EQ(read_file(dir.file("state.dat.unreadable.3")), kept[2]);
    EXPECT_FALSE(file_exists(dir.file("state.dat.unreadable.4")));
}

// Only documents of their exact size are used: a save cut short (first word
// still 1) is kept aside with its size, never half-loaded nor written over.
TEST_F(RecordLoad, CutShortSavesAreKeptAsideNotTaken) {
    auto saved = sample_record();
    saved->state = GAME_STATE_PLAY;
    std::string full = raw(saved.get(), GAME_RECORD_SIZE);
    std::string settings = raw(&saved->settings, GAME_SETTINGS_SIZE);
    struct { const char *file; std::string bytes; const char *why; } cases[] = {
        {"state.dat", full.substr(0, 3), "cut short: 3 of 11640 bytes"},
        {"state.dat", full.substr(0, 8), "cut short: 8 of 11640 bytes"},
        {"state.dat", full.substr(0, 100), "cut short: 100 of 11640 bytes"},
        {"state.dat", full.substr(0, GAME_RECORD_SIZE - 1), "cut short: 11639 of 11640 bytes"},
        {"settings.dat", "music=100 sound=100 xyz\n", "cut short: 24 of 276 bytes"},
        {"settings.dat", settings.substr(0, 4), "cut short: 4 of 276 bytes"},
        {"settings.dat", settings.substr(0, GAME_SETTINGS_SIZE - 1), "cut short: 275 of 276 bytes"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.why);
        unlink(dir.file("state.dat").c_str());
        unlink(dir.file("settings.dat").c_str());
        unlink(dir.file(std::string(c.file) + ".unreadable").c_str());
        bool state = std::string(c.file) == "state.dat";
        // the other document whole, so only the cut one is refused
        ASSERT_TRUE(write_file(dir.file("state.dat"), state ? c.bytes : full));
        ASSERT_TRUE(write_file(dir.file("settings.dat"), state ? settings : c.bytes));
        std::string log = load();
        EXPECT_NE(log.find(std::string(c.file) + " cannot be used (" + c.why + "): kept as ./" + c.file +
                           ".unreadable\n"),
                  std::string::npos)
            << log;
        if (state) {
            EXPECT_EQ(raw(&game->level, GAME_LEVEL_SIZE), std::string(GAME_LEVEL_SIZE, '\0'));
            EXPECT_EQ(game->state, GAME_STATE_MENU);
            EXPECT_EQ(game->settings.music_volume, 0);  // settings.dat still used
        } else {
            EXPECT_EQ(game->level.best, 412);  // state.dat still used
            EXPECT_EQ(game->settings.music_volume, 50);
            EXPECT_EQ(game->settings.sound_volume, 50);
            EXPECT_STREQ(game->settings.name, "");
        }
        game->save();
        EXPECT_EQ(read_file(dir.file(std::string(c.file) + ".unreadable")), c.bytes);
        EXPECT_EQ(read_file(dir.file(c.file)).size(), state ? (size_t)GAME_RECORD_SIZE : (size_t)GAME_SETTINGS_SIZE);
    }
}

// The stored best score is merged in before every save: a copy (or a tab)
// that saves a lower best never takes the higher one away.
TEST_F(RecordLoad, BestScoreNeverGoesDownOnSave) {
    auto stored = sample_record();  // best 412
    std::string cut = raw(stored.get(), GAME_RECORD_SIZE - 1);
    std::string not_a_game = raw(stored.get(), GAME_RECORD_SIZE);
    not_a_game[0] = 2;
    struct { const char *what; bool write; std::string bytes; int32_t ours, want; } cases[] = {
        {"stored higher", true, raw(stored.get(), GAME_RECORD_SIZE), 120, 412},
        {"ours higher", true, raw(stored.get(), GAME_RECORD_SIZE), 500, 500},
        {"nothing stored", false, "", 37, 37},
        {"stored cut short", true, cut, 37, 37},
        {"stored not a game", true, not_a_game, 37, 37},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        unlink(dir.file("state.dat").c_str());
        load();
        if (c.write) {
            ASSERT_TRUE(write_file(dir.file("state.dat"), c.bytes));  // written while this copy ran
        }
        game->level.best = c.ours;
        game->level.score = 9;
        capture_stderr([&] { game->save(); });
        std::string after = read_file(dir.file("state.dat"));
        ASSERT_EQ(after.size(), (size_t)GAME_RECORD_SIZE);
        EXPECT_EQ(word_at(after, offsetof(Game, level) + offsetof(Level, best)), c.want);
        EXPECT_EQ(word_at(after, offsetof(Game, level) + offsetof(Level, score)), 9);  // the game itself is ours
        EXPECT_EQ(game->level.best, c.want);
    }
}

TEST_F(RecordLoad, SettingsComeOnlyFromTheSettingsFile) {
    auto saved = sample_record();
    ASSERT_TRUE(write_file(dir.file("state.dat"), raw(saved.get(), GAME_RECORD_SIZE)));
    Settings good = saved->settings;
    Settings unsaved = good;
    unsaved.valid = 0;
    std::string good_bytes = raw(&good, GAME_SETTINGS_SIZE);
    struct { const char *what; bool write; std::string bytes; int volume; const char *name; } cases[] = {
        {"missing", false, "", 50, ""},
        {"277 bytes", true, good_bytes + 'x', 50, ""},
        {"valid 0", true, raw(&unsaved, GAME_SETTINGS_SIZE), 50, "ada"},
        {"valid 1, music 0", true, good_bytes, 0, "ada"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        unlink(dir.file("settings.dat").c_str());
        if (c.write) {
            ASSERT_TRUE(write_file(dir.file("settings.dat"), c.bytes));
        }
        load();
        EXPECT_EQ(game->settings.music_volume, c.volume);
        EXPECT_STREQ(game->settings.name, c.name);
        EXPECT_EQ(std::string(game->settings.tag), std::string("g:") + c.name);
        EXPECT_EQ(game->settings.fullscreen, 1);
        EXPECT_EQ(game->settings.valid, 1);
        EXPECT_EQ(game->level.best, 412);  // the game itself still loads
    }
}

// A damaged "settings.dat" never makes the music louder than full or gives
// the mixer a negative volume: each volume is brought into 0-100.
TEST_F(RecordLoad, VolumesOutsideTheirRangeAreBroughtIntoIt) {
    Settings s = sample_record()->settings;
    struct { int32_t music, sound, want_music, want_sound; } cases[] = {
        {1000, -1, 100, 0},
        {INT32_MIN, INT32_MAX, 0, 100},
        {101, 100, 100, 100},
        {0, 99, 0, 99},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.music) + " " + std::to_string(c.sound));
        s.music_volume = c.music;
        s.sound_volume = c.sound;
        ASSERT_TRUE(write_file(dir.file("settings.dat"), raw(&s, GAME_SETTINGS_SIZE)));
        load();
        EXPECT_EQ(game->settings.music_volume, c.want_music);
        EXPECT_EQ(game->settings.sound_volume, c.want_sound);
    }
}

TEST_F(RecordLoad, StampIsWrittenOnceAndKept) {
    load();
    game->save();
    std::string first = game->settings.stamp;
    // A later start with a different clock keeps the first stamp.
    Settings s;
    memcpy(&s, read_file(dir.file("settings.dat")).data(), sizeof s);
    strcpy(s.stamp, "time|12345");
    ASSERT_TRUE(write_file(dir.file("settings.dat"), raw(&s, sizeof s)));
    load();
    EXPECT_STREQ(game->settings.stamp, "time|12345");
    EXPECT_EQ(first.rfind("time|", 0), 0u);
}

TEST_F(RecordLoad, DamagedButValidFilesAreReadSafely) {
    // Texts filling their whole field without a NUL.
    Settings s;
    memset(&s, 'A', sizeof s);
    s.valid = 1;
    s.spare = 0;
    ASSERT_TRUE(write_file(dir.file("settings.dat"), raw(&s, sizeof s)));
    for (int32_t state : {GAME_STATE_NONE, GAME_STATE_PAUSE}) {
        SCOPED_TRACE(state);
        auto saved = sample_record();
        saved->state = state;
        ASSERT_TRUE(write_file(dir.file("state.dat"), raw(saved.get(), GAME_RECORD_SIZE)));
        load();
        EXPECT_EQ(game->state, state == GAME_STATE_NONE ? GAME_STATE_MENU : state);
        // tag: "g:" and as much of the name as fits, terminated inside the field
        EXPECT_EQ(raw(game->settings.tag, sizeof game->settings.tag),
                  "g:" + std::string(61, 'A') + '\0');
        // stamp is not empty, so it is kept as it came
        EXPECT_EQ(raw(game->settings.stamp, sizeof game->settings.stamp), std::string(64, 'A'));
        EXPECT_EQ(game->settings.spare, -1);
        EXPECT_EQ(game->level.best, 412);
    }
}

// A record whose first word is 1 but which holds a value no run of the game
// can write is kept aside with the reason, like any unreadable save; values
// at the very edge of what play writes still load.
TEST_F(RecordLoad, RecordsTheGameCouldNeverHaveWrittenAreKeptAside) {
    struct Case {
        const char *why;  // empty: loads
        void (*damage)(Game &);
    } cases[] = {
        {"its score is -1", [](Game &g) { g.level.score = -1; }},
        {"its best score is 1107296280", [](Game &g) { g.level.best = 1107296280; }},
        {"its score is 144241", [](Game &g) { g.level.score = 40 * 3606 + 1; }},
        {"its count of lives lost is 4", [](Game &g) { g.level.hits = 4; }},
        {"its hit cooldown is -1", [](Game &g) { g.level.hit_timer = -1; }},
        {"its spray charge is nan", [](Game &g) { g.level.spray = std::numeric_limits<float>::quiet_NaN(); }},
        {"its spray charge is 100.5", [](Game &g) { g.level.spray = 100.5f; }},
        {"its alarm is 303", [](Game &g) { g.level.alarm = 303; }},  // score 37: at most 302
        {"its wave pattern is 5", [](Game &g) { g.level.wave = 5; }},
        {"its screen is 99", [](Game &g) { g.state = 99; }},
        {"its screen is -5", [](Game &g) { g.state = -5; }},
        {"its blob 3's kind is 4", [](Game &g) { g.level.blobs[3].kind = 4; }},
        {"its blob 6's size is 80", [](Game &g) { g.level.blobs[6].size = g.level.blobs[6].radius = 80; }},
        {"its blob 9's x is inf", [](Game &g) { g.level.blobs[9].x = INFINITY; }},
        {"its blob 0's spin is 0.5", [](Game &g) { g.level.blobs[0].spin = 0.5f; }},
        {"its blob 1's slot word is 2", [](Game &g) { g.level.blobs[1].active = 2; }},
        // the edges of what play writes
        {"", [](Game &g) { g.level.score = 40 * 3606; }},
        {"", [](Game &g) { g.level.alarm = 302; }},
        {"", [](Game &g) { g.level.hits = 3, g.level.hit_timer = 60, g.level.spray = 0; }},
        {"", [](Game &g) { g.level.ticks = -5, g.level.score = g.level.best = 900000000; }},  // ticks wrapped
        {"", [](Game &g) {  // a free slot keeps what its blob left
            Blob &b = g.level.blobs[1];
            b.active = 0, b.size = -2, b.kind = 77, b.spin = 9;
        }},
        {"", [](Game &g) { g.state = GAME_STATE_NONE; }},
    };
    int aside = 0;
    for (auto &c : cases) {
        SCOPED_TRACE(c.why[0] ? c.why : "loads");
        auto saved = sample_record();
        c.damage(*saved);
        std::string bytes = raw(saved.get(), GAME_RECORD_SIZE);
        ASSERT_TRUE(write_file(dir.file("state.dat"), bytes));
        std::string log = load();
        if (!c.why[0]) {
            EXPECT_EQ(log.find("cannot be used"), std::string::npos) << log;
            EXPECT_EQ(game->level.best, saved->level.best);
            EXPECT_STREQ(game_notice(), "");
            continue;
        }
        std::string kept = aside++ ? ".unreadable." + std::to_string(aside) : ".unreadable";
        EXPECT_NE(log.find(std::string("state.dat cannot be used (not a saved game: ") + c.why +
                           "): kept as ./state.dat" + kept + "\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(raw(&game->level, GAME_LEVEL_SIZE), std::string(GAME_LEVEL_SIZE, '\0'));
        EXPECT_EQ(game->state, GAME_STATE_MENU);
        EXPECT_EQ(read_file(dir.file("state.dat" + kept)), bytes);
        // the window says it, with the reason and where the save is kept
        EXPECT_EQ(game_notice(), std::string("Your saved game could not be read (not a saved game: ") + c.why +
                                     "): it is kept as state.dat" + kept);
    }
}

// A game whose last life is lost is over even while the cabin's cooldown
// runs: a quit then saves it in the Menu, and a lost game an earlier build
// saved paused starts in Game Over, never in Pause.
TEST_F(RecordLoad, AGameLostInItsLastCooldownIsSavedAsLost) {
    struct { int32_t state, hits; int32_t saved; } cases[] = {
        {GAME_STATE_PLAY, 3, GAME_STATE_MENU},
        {GAME_STATE_PAUSE, 3, GAME_STATE_MENU},
        {GAME_STATE_PLAY, 2, GAME_STATE_PAUSE},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " with " + std::to_string(c.hits) + " lives lost");
        load();
        game->state = c.state;
        game->level.hits = c.hits;
        game->level.hit_timer = 40;
        Event suspend = {};
        suspend.type = DRIVER_EVENT_SUSPEND;
        capture_stderr([&] { game->event(suspend); });
        EXPECT_EQ(word_at(read_file(dir.file("state.dat")), offsetof(Game, state)), c.saved);
    }
    auto saved = sample_record();  // paused
    saved->level.hits = 3;
    ASSERT_TRUE(write_file(dir.file("state.dat"), raw(saved.get(), GAME_RECORD_SIZE)));
    load();
    EXPECT_EQ(game->state, GAME_STATE_GAMEOVER);
    EXPECT_EQ(game->level.best, 412);
}

// Which documents were set aside is said in the window (both, a line each),
// until a round is played; then the screens say nothing of it any more.
TEST_F(RecordLoad, TheWindowSaysWhichSavesWereSetAsideUntilARoundIsPlayed) {
    ASSERT_TRUE(write_file(dir.file("state.dat"), std::string(100, '\x01')));
    ASSERT_TRUE(write_file(dir.file("settings.dat"), std::string(GAME_SETTINGS_SIZE + 1, '\x01')));
    load();
    EXPECT_STREQ(game_notice(),
                 "Your saved game could not be read (cut short: 100 of 11640 bytes): it is kept as state.dat.unreadable\n"
                 "Your settings could not be read (too large): they are kept as settings.dat.unreadable");
    capture_stderr([&] { game->next(GAME_STATE_MENU); });
    EXPECT_NE(game_notice()[0], '\0');
    capture_stderr([&] { game->next(GAME_STATE_PLAY); });
    EXPECT_STREQ(game_notice(), "");
    load();  // a start with nothing to set aside says nothing
    EXPECT_STREQ(game_notice(), "");
}
