// Damaged but "valid" records: any bytes after a first word of 1 load into
// the real screens, which then take input and run their logic steps without
// crashing or hanging. (Painting needs GL; the end-to-end tests paint them.)
#include "game.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "test_support.h"

using testsupport::capture_stderr;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

enum { kTicks = 400 };

// Loads bytes as "state.dat" through the start-up rules and enters the
// saved screen, as a start does.
void start_from(Game &game, const TempDir &dir, const std::string &bytes) {
    ASSERT_TRUE(write_file(dir.file("state.dat"), bytes));
    capture_stderr([&] {
        game.load();
        game.next(game.state);
    });
}

// A few seconds of play: pointer presses, moves and releases anywhere (also
// far off the canvas), Escape and other keys, and a logic step per event.
void play_a_while(Game &game, std::mt19937 &rng) {
    capture_stderr([&] {
        for (int i = 0; i < kTicks; i++) {
            Event e = {};
            static const int types[] = {DRIVER_EVENT_POINTER_DOWN, DRIVER_EVENT_POINTER_MOVE,
                                        DRIVER_EVENT_POINTER_UP, DRIVER_EVENT_KEY_DOWN,
                                        DRIVER_EVENT_NONE};
            e.type = types[rng() % 5];
            e.x = e.hw_x = (float)((int)(rng() % 2000) - 700);
            e.y = e.hw_y = (float)((int)(rng() % 2000) - 700);
            // Escape now and then; never F or Q, whose handling reads SDL's key state
            e.key = rng() % 50 == 0 ? DRIVER_KEY_ESCAPE : DRIVER_KEY_UP;
            game.event(e);
            if (State *s = game.get_state(game.state)) s->loop();
        }
    });
}

} // namespace

TEST(DamagedRecord, AnyBytesAfterAValidWordArePlayable) {
    TempDir dir;
    char *old_cwd = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    auto game = std::make_unique<Game>();
    game->clear();
    hello_init(*game);

    std::mt19937 rng(1215);
    std::string fill_ff(GAME_RECORD_SIZE, '\xff');  // -1 words, NaN floats
    std::string fill_7f(GAME_RECORD_SIZE, '\x7f');  // huge words and floats
    std::string fill_max;  // INT_MAX words (every counter at its limit), NaN floats
    while (fill_max.size() < GAME_RECORD_SIZE) fill_max += std::string("\xff\xff\xff\x7f", 4);
    std::vector<std::string> records = {fill_ff, fill_7f, fill_max};
    for (int i = 0; i < 60; i++) {
        std::string r(GAME_RECORD_SIZE, '\0');
        for (char &c : r) c = (char)rng();
        records.push_back(r);
    }
    for (size_t i = 0; i < records.size(); i++) {
        std::string &r = records[i];
        // the filled records in Play; the random ones in every screen, and none
        int32_t one = 1, state = i < 3 ? GAME_STATE_PLAY : (int32_t)(i % 5) + 1;
        memcpy(&r[0], &one, 4);
        memcpy(&r[4], &state, 4);
        SCOPED_TRACE("record " + std::to_string(i));
        start_from(*game, dir, r);
        EXPECT_GE(game->state, GAME_STATE_PLAY);
        EXPECT_LE(game->state, GAME_STATE_GAMEOVER);
        play_a_while(*game, rng);
    }
    EXPECT_EQ(chdir(old_cwd), 0);
    free(old_cwd);
}
