// Saves under faults: the game's own save (settings, then the record) killed
// with SIGKILL at random moments while it saves over and over, the real game
// killed while it saves at Control+Q, and saves onto a full disk (a small
// tmpfs in a private mount namespace; skipped when it cannot be mounted).
// After every fault each document is whole: the old bytes or the new ones,
// and a save that failed said so.
//
// CI runs short campaigns; longer ones set GLORPS_FAULT_ROUNDS (saves
// killed) and GLORPS_FAULT_KILLS (real games killed), e.g.
//   GLORPS_FAULT_ROUNDS=1000 scripts/xvfb-run build/tests/test_faults_saves
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "faults_game.h"
#include "game.h"

using faults::word_at;
using testsupport::file_exists;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

// Generation g of the record: every byte of the level block and of the
// settings names g, so a file mixed from two saves or cut short is caught.
void fill_generation(Game &g, uint32_t gen) {
    g.clear();
    g.valid = 1;
    g.state = GAME_STATE_PAUSE;
    memset(&g.level, (int)(gen & 0xff), sizeof g.level);
    g.level.score = (int32_t)gen;
    memset(&g.settings, (int)(gen & 0xff), sizeof g.settings);
    g.settings.valid = (int32_t)gen;
}

// The generation a document holds (0: none yet), or -1 when it is not one
// whole save.
int64_t generation_of(const std::string &bytes, bool settings) {
    if (bytes.empty()) return 0;
    size_t want = settings ? GAME_SETTINGS_SIZE : GAME_RECORD_SIZE;
    if (bytes.size() != want) return -1;
    Game g;
    uint32_t gen = (uint32_t)word_at(bytes, settings ? 0 : offsetof(Game, level) + offsetof(Level, score));
    fill_generation(g, gen);
    // the best score is merged with the stored one's before each save
    if (!settings) memcpy(&g.level.best, bytes.data() + offsetof(Game, level) + offsetof(Level, best), sizeof g.level.best);
    const char *expect = settings ? (const char *)&g.settings : (const char *)&g;
    return memcmp(bytes.data(), expect, want) == 0 ? (int64_t)gen : -1;
}

// A record as the game writes it: Menu, a best score, default settings.
std::string old_record(Settings *settings_out) {
    Game g;
    g.clear();
    g.valid = 1;
    g.state = GAME_STATE_MENU;
    g.level.best = 4321;
    g.settings.valid = 1;
    g.settings.music_volume = g.settings.sound_volume = 50;
    g.settings.fullscreen = 1;
    snprintf(g.settings.stamp, sizeof g.settings.stamp, "time|1765000000");
    snprintf(g.settings.tag, sizeof g.settings.tag, "g:");
    *settings_out = g.settings;
    return std::string((const char *)&g, sizeof g);
}

} // namespace

TEST(FaultSaves, KilledWhileSavingOverAndOverLeavesWholeDocuments) {
    const int rounds = faults::env_count("GLORPS_FAULT_ROUNDS", 60);
    TempDir dir;
    std::mt19937 rng(1215);
    int64_t last_state = 0, during = 0;
    for (int round = 0; round < rounds; round++) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // No game name: the documents live in the working folder.
            if (chdir(dir.path().c_str()) != 0) _exit(2);
            // on from the record's save; the settings may be one ahead of it
            int64_t gen = generation_of(read_file(GAME_STATE_FILE), false);
            Game *g = new Game;
            (void)!write(ready[1], "x", 1);  // saving from now on
            for (uint32_t next = (uint32_t)(gen < 0 ? 0 : gen) + 1;; next++) {
                fill_generation(*g, next);
                g->save();
            }
        }
        close(ready[1]);
        char c;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        usleep(rng() % 20000);  // fsyncs make each save last milliseconds
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));

        int64_t s = generation_of(read_file(dir.file(GAME_STATE_FILE)), false);
        int64_t t = generation_of(read_file(dir.file(GAME_SETTINGS_FILE)), true);
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_GE(s, 0) << "state.dat is not one whole save";
        ASSERT_GE(t, 0) << "settings.dat is not one whole save";
        // settings are written first, so they are the same save or one ahead
        ASSERT_TRUE(t == s || t == s + 1) << "settings " << t << ", state " << s;
        ASSERT_GE(s, last_state) << "a save went back in time";
        last_state = s;
        during += t != s;
    }
    printf("killed saves: %d rounds, %lld killed between the two documents, last generation %lld\n",
           rounds, (long long)during, (long long)last_state);
}

TEST(FaultSaves, RealGameKilledWhileSavingAtQuit) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under scripts/xvfb-run";
    const int kills = faults::env_count("GLORPS_FAULT_KILLS", 3);
    TempDir home;
    std::mt19937 rng(42);
    Settings settings;
    std::string old_state = old_record(&settings);
    std::string old_settings((const char *)&settings, sizeof settings);
    ASSERT_EQ(faults::run({"mkdir", "-p", home.file(GLORPS_APP_ID)}), 0);
    int old_kept = 0;
    for (int round = 0; round < kills; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        faults::Game game(home.path());
        ASSERT_TRUE(write_file(game.doc("state.dat"), old_state));
        ASSERT_TRUE(write_file(game.doc("settings.dat"), old_settings));
        ASSERT_TRUE(game.start()) << game.log();
        faults::xdo({"mousemove", "1000", "700"});  // beside the Menu's column
        faults::xdo({"click", "1"});  // a new game from the Menu
        faults::sleep_ms(300);
        faults::xdo({"keydown", "ctrl"});
        faults::xdo({"key", "q"});  // suspend: Pause, both documents saved, quit
        faults::sleep_ms((int)(rng() % 60));  // the key is handled within a frame
        game.kill9();
        faults::xdo({"keyup", "ctrl"});

        std::string s = read_file(game.doc("state.dat"));
        std::string t = read_file(game.doc("settings.dat"));
        if (s == old_state) {
            old_kept++;
        } else {
            ASSERT_EQ(s.size(), (size_t)GAME_RECORD_SIZE);
            EXPECT_EQ(word_at(s, 0), 1);
            EXPECT_EQ(word_at(s, 4), GAME_STATE_PAUSE);
            EXPECT_EQ(word_at(s, offsetof(Game, level) + offsetof(Level, best)), 4321);
        }
        if (t != old_settings) {
            ASSERT_EQ(t.size(), (size_t)GAME_SETTINGS_SIZE);
            EXPECT_EQ(word_at(t, 0), 1);
            EXPECT_EQ(t.substr(offsetof(Settings, stamp), 16), std::string("time|1765000000\0", 16));
        }
    }
    printf("real game killed at quit: %d rounds, old record kept in %d\n", kills, old_kept);
}

// Needs root: a private mount namespace with a 64 KiB tmpfs as the document
// folder's disk, filled up before the game quits.
TEST(FaultSaves, FullDiskKeepsTheOldSave) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under scripts/xvfb-run";
    TempDir home, logs;
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", home.path().c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root with CAP_SYS_ADMIN): "
                     << strerror(errno);
    Settings settings;
    std::string old_state = old_record(&settings);
    std::string old_settings((const char *)&settings, sizeof settings);

    // Two rounds: no byte left at all, then room for the settings alone.
    for (size_t room : {(size_t)0, (size_t)4096}) {
        SCOPED_TRACE("room " + std::to_string(room));
        faults::Game game(home.path());
        game.logs_in(logs.path());
        ASSERT_EQ(faults::run({"mkdir", "-p", home.file(GLORPS_APP_ID)}), 0);
        ASSERT_TRUE(write_file(game.doc("state.dat"), old_state));
        ASSERT_TRUE(write_file(game.doc("settings.dat"), old_settings));
        std::string filler = home.file("filler");
        FILE *f = fopen(filler.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::string block(1024, 'f');
        while (fwrite(block.data(), 1, block.size(), f) == block.size() && fflush(f) == 0) {}
        fclose(f);
        if (room) {
            ASSERT_EQ(truncate(filler.c_str(), (off_t)(read_file(filler).size() - room)), 0);
        }

        ASSERT_TRUE(game.start()) << game.log();
        faults::xdo({"mousemove", "1000", "700"});  // beside the Menu's column
        faults::xdo({"click", "1"});  // a new game: the record changes
        faults::sleep_ms(400);
        EXPECT_EQ(game.quit(), 0) << game.log();
        EXPECT_EQ(read_file(game.doc("state.dat")), old_state);  // too big for what is left
        std::string t = read_file(game.doc("settings.dat"));
        // each failed save says so, once per save (suspend and shut-down)
        std::string log = game.log(), full = ": No space left on device\n";
        EXPECT_NE(log.find("cannot save " + game.doc("state.dat") + full), std::string::npos) << log;
        if (room) {
            EXPECT_EQ(t.size(), (size_t)GAME_SETTINGS_SIZE);  // fits: written whole
            EXPECT_EQ(log.find("cannot save " + game.doc("settings.dat")), std::string::npos) << log;
        } else {
            EXPECT_EQ(t, old_settings);
            EXPECT_NE(log.find("cannot save " + game.doc("settings.dat") + full), std::string::npos) << log;
        }
        EXPECT_FALSE(file_exists(game.doc("state.dat.tmp")));
        EXPECT_FALSE(file_exists(game.doc("settings.dat.tmp")));
        unlink(filler.c_str());
    }
    umount2(home.path().c_str(), MNT_DETACH);
}
