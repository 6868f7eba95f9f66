// The real glorps binary under the test's X server, driven with xdotool:
// saving only at quit, resuming the saved screen, the window-mode keys,
// closing the window, and starting from a damaged record. Every run gets a
// fresh $XDG_DATA_HOME; a run that does not end in time is killed.
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "game_session.h"

using namespace e2e;
using testsupport::file_exists;
using testsupport::use_test_url_opener;

namespace {

enum { kRecord = 11640, kSettings = 276, kStateOffset = 4 };

int32_t word_at(const std::string &bytes, size_t off) {
    int32_t v = 0;
    if (bytes.size() >= off + 4) memcpy(&v, bytes.data() + off, 4);
    return v;
}

class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under scripts/xvfb-run";
        use_test_url_opener();  // a click on the more-games link opens nothing
    }
    TempDir home;
    Session game{home};
};

} // namespace

TEST_F(Shell, FirstStartWritesNothingUntilControlQ) {
    game.start();
    // full screen at the desktop's size
    EXPECT_TRUE(game.wait_log("init_video: 0 0 1024 768 480 320 1\n", 1, 0)) << game.log();
    EXPECT_TRUE(game.wait_log("res: 1280 x 1024\n", 1, 0)) << game.log();
    sleep_ms(500);
    EXPECT_FALSE(file_exists(game.doc("state.dat")));
    EXPECT_FALSE(file_exists(game.doc("settings.dat")));

    ASSERT_EQ(game.quit(), 0) << game.log();
    std::string state = read_file(game.doc("state.dat"));
    std::string settings = read_file(game.doc("settings.dat"));
    ASSERT_EQ(state.size(), (size_t)kRecord);
    ASSERT_EQ(settings.size(), (size_t)kSettings);
    EXPECT_EQ(word_at(state, 0), 1);
    EXPECT_EQ(word_at(state, kStateOffset), 2);  // the Menu
    EXPECT_EQ(state.substr(11348, kSettings), settings);
    EXPECT_EQ(word_at(settings, 0), 1);
    EXPECT_EQ(word_at(settings, 132), 50);
    EXPECT_EQ(word_at(settings, 136), 50);
    EXPECT_EQ(word_at(settings, 272), 1);
    EXPECT_EQ(settings.substr(140, 3), std::string("g:\0", 3));
    EXPECT_EQ(settings.substr(204, 5), "time|");
    EXPECT_FALSE(file_exists(game.doc("state.dat.tmp")));
}

TEST_F(Shell, TheNextStartResumesTheSavedScreen) {
    // Menu, a click starts a game, Control+Q pauses it and quits.
    game.start();
    ASSERT_TRUE(game.click_at(400, 200));  // beside the menu's column: a new game
    sleep_ms(300);
    ASSERT_EQ(game.quit(), 0) << game.log();
    std::string paused = read_file(game.doc("state.dat"));
    ASSERT_EQ(word_at(paused, kStateOffset), 3);
    int active = 0;
    for (int i = 0; i < 256; i++) active += word_at(paused, 52 + 44 * i);
    EXPECT_GT(active, 0);  // a game in progress

    // The next start is back in Pause: closing the window keeps that state.
    game.start();
    ASSERT_EQ(game.close(), 0) << game.log();
    EXPECT_EQ(word_at(read_file(game.doc("state.dat")), kStateOffset), 3);

    // Any key in Pause resumes play; the next quit pauses it again.
    game.start();
    xdo({"key", "space"});
    sleep_ms(300);
    ASSERT_EQ(game.close(), 0) << game.log();
    std::string resumed = read_file(game.doc("state.dat"));
    EXPECT_EQ(word_at(resumed, kStateOffset), 3);
    EXPECT_GT(word_at(resumed, 44), word_at(paused, 44));  // play ran
    EXPECT_GE(word_at(resumed, 24), word_at(paused, 24));  // best carried on
}

TEST_F(Shell, ControlFTwiceReturnsToFullScreenAndKeepsRunning) {
    game.start();
    game.chord("ctrl", "f", [&] { return game.wait_log("init_video: 1024 768", 1, 0); });
    ASSERT_TRUE(game.wait_log("init_video: 1024 768 1024 768 480 320 0\n", 1)) << game.log();
    ASSERT_TRUE(game.wait_log("res: 1024 x 768\n", 1)) << game.log();
    sleep_ms(300);
    game.settle_pointer();
    game.chord("ctrl", "f", [&] { return game.wait_log("init_video: 0 0", 2, 0); });
    ASSERT_TRUE(game.wait_log("init_video: 0 0 1024 768 480 320 1\n", 2)) << game.log();
    ASSERT_TRUE(game.wait_log("res: 1280 x 1024\n", 2)) << game.log();
    sleep_ms(500);
    EXPECT_TRUE(game.alive());
    game.settle_pointer();
    game.chord("alt", "q", [&] { return !game.alive(); });
    ASSERT_EQ(game.wait_exit(), 0) << game.log();
    EXPECT_EQ(word_at(read_file(game.doc("settings.dat")), 272), 1);
}

// As Control+Q does: the next start does not drop the player into live play.
TEST_F(Shell, ClosingTheWindowDuringPlaySavesItPaused) {
    game.start();
    ASSERT_TRUE(game.click_at(400, 200));  // beside the menu's column: a new game
    sleep_ms(500);
    ASSERT_EQ(game.close(), 0) << game.log();
    std::string state = read_file(game.doc("state.dat"));
    ASSERT_EQ(state.size(), (size_t)kRecord);
    EXPECT_EQ(word_at(state, kStateOffset), 3);
    EXPECT_EQ(word_at(state, 11624), 1);  // quit is saved as it was
    EXPECT_GT(word_at(state, 44), 0);     // ticks ran
}

TEST_F(Shell, DamagedStateStartsWithoutCrashing) {
    // Random bytes whose first word is 1, in each screen and in none.
    std::mt19937 rng(20261215);
    for (int32_t state : {1, 3, 4, 2, 77}) {
        SCOPED_TRACE(state);
        std::string bytes(kRecord, '\0');
        for (char &c : bytes) c = (char)rng();
        int32_t one = 1;
        memcpy(&bytes[0], &one, 4);
        memcpy(&bytes[kStateOffset], &state, 4);
        std::string settings = bytes.substr(100, kSettings);  // garbage too, valid or not
        ASSERT_TRUE(run({"mkdir", "-p", home.file(GLORPS_APP_ID)}) == 0);
        ASSERT_TRUE(write_file(game.doc("state.dat"), bytes));
        ASSERT_TRUE(write_file(game.doc("settings.dat"), settings));
        game.start();
        ASSERT_TRUE(game.click_at(225, 155));
        sleep_ms(700);
        ASSERT_TRUE(game.alive()) << game.log();
        ASSERT_EQ(game.close(), 0) << game.log();
    }
}
