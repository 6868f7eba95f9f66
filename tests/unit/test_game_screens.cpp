// Transitions of the Menu, Pause and GameOver screens through Game::event,
// with the real screens registered by hello_init (no window: pointer events
// arrive in canvas units as they are).
#include "hello.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "test_support.h"

using testsupport::capture_stderr;

namespace {

// Zero-initialising first means sym, unicode and mods stay 0 unless a caller sets them afterwards.
// The canvas and hw coordinates get the same values, as there is no window to scale between them.
Event make(int type, float x = 0, float y = 0, int key = 0) {
    Event e = {};
    e.type = type;
    e.x = e.hw_x = x;
    e.y = e.hw_y = y;
    e.key = key;
    return e;
}

// The Game lasts for one test, not for one call of after(), so level, quit and any pending state
// carry over from one call to the next within a test.
class Screens : public ::testing::Test {
protected:
    void SetUp() override {
        game->clear();
        hello_init(*game);
    }
    // Enters a screen, sends the events, and returns the state reached.
    int after(int screen, const std::vector<Event> &events) {
        // The captured log is dropped; the capture only keeps the test output quiet. The screen is
        // entered before the first event, and if an event changes the state, the remaining events
        // go to the new state.
        capture_stderr([&] {
            game->next(screen);
            for (const Event &e : events) game->event(e);
        });
        return game->state;
    }
    int active_blobs() {
        int n = 0;
        for (const Blob &b : game->level.blobs) n += b.active == 1;
        return n;
    }
    std::unique_ptr<Game> game = std::make_unique<Game>();
};

const Event kDown = make(DRIVER_EVENT_POINTER_DOWN, 400, 200);
const Event kUp = make(DRIVER_EVENT_POINTER_UP, 400, 200);
const Event kMove = make(DRIVER_EVENT_POINTER_MOVE, 400, 200);
// key stays 0 here, so a screen can recognise this event only by its sym or unicode.
const Event kSpace = [] {
    Event e = make(DRIVER_EVENT_KEY_DOWN);
    e.sym = e.unicode = DRIVER_SYM_SPACE;
    return e;
}();
const Event kEnter = [] {
    Event e = make(DRIVER_EVENT_KEY_DOWN, 0, 0, DRIVER_KEY_RETURN);
    e.sym = DRIVER_SYM_RETURN;
    return e;
}();
// Differs from kEnter in sym alone; the key code is the same.
const Event kKeypadEnter = [] {
    Event e = make(DRIVER_EVENT_KEY_DOWN, 0, 0, DRIVER_KEY_RETURN);
    e.sym = DRIVER_SYM_KP_ENTER;
    return e;
}();
const Event kCtrlEnter = [] {
    Event e = kEnter;
    e.mods = DRIVER_MOD_CTRL;
    return e;
}();
const Event kLetter = [] {
    Event e = make(DRIVER_EVENT_KEY_DOWN, 0, 0, DRIVER_KEY_A);
    e.sym = e.unicode = 'a';
    return e;
}();
// Keeps the sym and unicode of kSpace, so only the event type tells a release from a press.
const Event kSpaceUp = [] {
    Event e = kSpace;
    e.type = DRIVER_EVENT_KEY_UP;
    return e;
}();
const Event kEscape = make(DRIVER_EVENT_KEY_DOWN, 0, 0, DRIVER_KEY_ESCAPE);

} // namespace

TEST_F(Screens, TransitionsByKeyAndClick) {
    // The rows share one Game, and each starts by entering its own from screen. Escape on the menu
    // has no row because it sets quit, which the loop expects to stay 0.
    struct { const char *what; int from; std::vector<Event> events; int to; } cases[] = {
        {"menu: press alone", GAME_STATE_MENU, {kDown, kMove}, GAME_STATE_MENU},
        {"menu: release alone", GAME_STATE_MENU, {kUp}, GAME_STATE_MENU},
        {"menu: other key", GAME_STATE_MENU, {kLetter}, GAME_STATE_MENU},
        {"menu: Enter", GAME_STATE_MENU, {kEnter}, GAME_STATE_PLAY},
        {"menu: keypad Enter", GAME_STATE_MENU, {kKeypadEnter}, GAME_STATE_PLAY},
        {"menu: Space", GAME_STATE_MENU, {kSpace}, GAME_STATE_PLAY},
        {"menu: Space released", GAME_STATE_MENU, {kSpaceUp}, GAME_STATE_MENU},
        {"menu: Control+Enter", GAME_STATE_MENU, {kCtrlEnter}, GAME_STATE_MENU},
        {"pause: Enter", GAME_STATE_PAUSE, {kEnter}, GAME_STATE_PLAY},
        {"game over: Space", GAME_STATE_GAMEOVER, {kSpace}, GAME_STATE_MENU},
        {"pause: any key", GAME_STATE_PAUSE, {kSpace}, GAME_STATE_PLAY},
        {"pause: click", GAME_STATE_PAUSE, {kDown, kUp}, GAME_STATE_PLAY},
        {"pause: press alone", GAME_STATE_PAUSE, {kDown}, GAME_STATE_PAUSE},
        {"game over: any key", GAME_STATE_GAMEOVER, {kEscape}, GAME_STATE_MENU},
        {"game over: click", GAME_STATE_GAMEOVER, {kDown, kUp}, GAME_STATE_MENU},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(after(c.from, c.events), c.to);
        EXPECT_EQ(game->quit, 0);
    }
}

TEST_F(Screens, MenuClickStartsANewGameAndEscapeQuits) {
    for (const Event &start : {kUp, kEnter}) {
        // Both values are nonzero and set again on each pass, so a score that was reset (12 to 0)
        // can be told from a best that was kept (37).
        game->level.best = 37;
        game->level.score = 12;
        std::vector<Event> events = {start};
        // A release needs its press first, so the pointer pass sends {kDown, kUp} while the key
        // pass sends {kEnter} alone.
        if (start.type == kUp.type) events.insert(events.begin(), kDown);
        ASSERT_EQ(after(GAME_STATE_MENU, events), GAME_STATE_PLAY);
        EXPECT_EQ(active_blobs(), 20);
        EXPECT_EQ(game->level.score, 0);
        EXPECT_EQ(game->level.best, 37);
        EXPECT_EQ(game->level.spray, 100.0f);
    }

    // A press made before the Menu was entered does not count as a click there.
    EXPECT_EQ(after(GAME_STATE_GAMEOVER, {kDown, kUp}), GAME_STATE_MENU);
    EXPECT_EQ(after(GAME_STATE_MENU, {kUp}), GAME_STATE_MENU);

    EXPECT_EQ(after(GAME_STATE_MENU, {kEscape}), GAME_STATE_MENU);
    // Escape leaves the state at Menu, so quit is the only sign that it worked. It is checked last
    // because the earlier steps share this Game.
    EXPECT_EQ(game->quit, 1);
}

TEST_F(Screens, PauseResumesTheGameAsItWas) {
    ASSERT_EQ(after(GAME_STATE_MENU, {kDown, kUp}), GAME_STATE_PLAY);
    // A new game starts with score 0, so 5 makes a restart visible in the comparison below.
    game->level.score = 5;
    // Copies the raw bytes of the level, with an explicit length so that zero bytes do not end the
    // string. The comparison covers every member and the padding; a pointer would be compared by
    // address, not by what it points to.
    std::string level((const char *)&game->level, sizeof game->level);
    ASSERT_EQ(after(GAME_STATE_PAUSE, {kSpace}), GAME_STATE_PLAY);
    EXPECT_EQ(std::string((const char *)&game->level, sizeof game->level), level);
}
