// The game shell on a real X server: start-up, the application keys, video
// resets, suspend, activation, web links and the frame loop's state lookups.
// The real Game starts every layer; recording screens replace the four real
// ones after start so each transition can be seen.
#include "game.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gamewrap.h"
#include "test_support.h"
#include "tuv_driver-private.h"
#include "tuv_gfx.h"

using testsupport::capture_stderr;
using testsupport::capture_stdout;
using testsupport::file_exists;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::use_test_url_opener;
using testsupport::write_file;

namespace {

// Shared by all the recorders in the process, so a test that cares about exact order clears it
// first and then compares the whole list.
std::vector<std::string> journal;  // "<id>:<call>" in call order

// A screen that writes every call into the journal and can switch state
// after a number of logic steps.
class Recorder : public State {
public:
    Recorder(Game *g, int id) : State(g), id(id) {}
    void init() override { note("init"); }
    void deinit() override { note("deinit"); }
    void paint() override { note("paint"); }
    void event(Event e) override {
        // Only type 6, the key-down type, carries its key: key 42 sent to screen 2 is noted as
        // "2:event6/42", any other type as "2:event5" and the like.
        note("event" + std::to_string(e.type) + (e.type == 6 ? "/" + std::to_string(e.key) : ""));
        last = e;
    }
    void loop() override {
        note("loop");
        // The count drops before the test, so 3 switches inside the third step and the default -1
        // moves away from zero and does not switch. The step is noted before the switch, which
        // puts "loop" ahead of the deinit and init that next() causes.
        if (--steps_to_switch == 0) game->next(switch_to);
    }
    int id;
    int steps_to_switch = -1;
    int switch_to = 0;
    Event last = {};
private:
    void note(const std::string &what) { journal.push_back(std::to_string(id) + ":" + what); }
};

// Leaves mods at zero. A test that wants Control either sets e.mods itself or goes through
// command_key(), which sets SDL's live modifier state.
Event key_down(int key) {
    Event e = {};
    e.type = DRIVER_EVENT_KEY_DOWN;
    e.key = key;
    return e;
}

// A fake clock for the frame timer: time moves only when the test says so.
unsigned fake_now = 1000;
unsigned fake_ticks() { return fake_now; }
// A delay moves the clock on by its full length at once, so code that waits for a frame comes back
// without real time passing.
void fake_delay(unsigned ms) { fake_now += ms; }

class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under scripts/xvfb-run";
        // Both variables must be set before game->init(): the first sends the save files into this
        // test's own directory, the second lets sound start without an audio device.
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        game->clear();
        start_log = capture_stderr([&] { game->init(); });
        for (int id = 1; id <= 4; id++) {
            // The real screens have already had their start-up calls by now, so the recorders take
            // over without an init of their own. The menu, state 2, is current at this point.
            screens.push_back(std::make_unique<Recorder>(game.get(), id));
            game->register_state(id, screens.back().get());
        }
        journal.clear();
    }
    void TearDown() override {
        _driver_timer_set_clock(nullptr, nullptr);
        // Has to run here and not be left to destruction: the game holds plain pointers to the
        // recorders, and members are destroyed in reverse order, screens before game.
        capture_stderr([&] { game->deinit(); });
    }
    std::string doc(const char *name) { return home.file(std::string(GLORPS_APP_ID) + "/" + name); }
    // Control held as the platform reports it while the key event is handled.
    void command_key(int key) {
        SDL_SetModState(KMOD_LCTRL);
        game->event(key_down(key));
        SDL_SetModState(KMOD_NONE);
    }
    // State ids start at 1, the vector at 0.
    Recorder &screen(int id) { return *screens[id - 1]; }
    std::pair<int, int> window() {
        int w = 0, h = 0;
        driver_get_size(&w, &h);
        return {w, h};
    }

    TempDir home;
    std::unique_ptr<Game> game = std::make_unique<Game>();
    std::vector<std::unique_ptr<Recorder>> screens;
    std::string start_log;
};

} // namespace

TEST_F(Shell, StartsInFullScreenMenuAndWritesNothing) {
    EXPECT_NE(start_log.find("init_video: 0 0 1024 768 480 320 1\n"), std::string::npos) << start_log;
    size_t tail = start_log.find("sizeof(level) = 11k\nsizeof(game) = 11k\n");
    EXPECT_NE(tail, std::string::npos) << start_log;
    EXPECT_EQ(game->state, GAME_STATE_MENU);
    EXPECT_EQ(game->valid, 1);
    EXPECT_EQ(window(), std::make_pair(1280, 1024));  // the desktop's size
    // The smaller of the two ratios wins, so the whole canvas fits: 1280/480 is about 2.67,
    // 1024/320 is 3.2.
    EXPECT_FLOAT_EQ(gfx_get_scale(), 1280.0f / 480.0f);
    EXPECT_STREQ(driver_get_caption(), "GLORPS");
    EXPECT_FALSE(file_exists(doc("state.dat")));
    EXPECT_FALSE(file_exists(doc("settings.dat")));
}

TEST_F(Shell, CommandFTogglesTheWindowModeAndReentersTheState) {
    std::string log = capture_stderr([&] { command_key(DRIVER_KEY_F); });
    // The preference is 1 for full screen and -1 for a window, not 0. In the init_video line the
    // last number is 1 or 0 for the same choice, and full screen asks for size 0 0.
    EXPECT_EQ(game->settings.fullscreen, -1);
    EXPECT_NE(log.find("init_video: 1024 768 1024 768 480 320 0\n"), std::string::npos) << log;
    EXPECT_EQ(window(), std::make_pair(1024, 768));
    EXPECT_FLOAT_EQ(gfx_get_scale(), 1024.0f / 480.0f);
    // re-entered, and the synthetic reset reaches it; the F key does not
    EXPECT_EQ(journal, (std::vector<std::string>{"2:deinit", "2:init", "2:event5"}));

    // Made-up non-zero values, there only to show that the next mode switch sets both back to 0.
    game->fbo = 5;
    game->fbo_tex = 6;
    log = capture_stderr([&] { command_key(DRIVER_KEY_F); });
    EXPECT_EQ(game->settings.fullscreen, 1);
    EXPECT_NE(log.find("init_video: 0 0 1024 768 480 320 1\n"), std::string::npos) << log;
    EXPECT_EQ(window(), std::make_pair(1280, 1024));
    EXPECT_EQ(game->fbo, 0u);
    EXPECT_EQ(game->fbo_tex, 0u);
    EXPECT_EQ(game->state, GAME_STATE_MENU);
}

TEST_F(Shell, KeysWithoutCommandGoToTheState) {
    SDL_SetModState(KMOD_NONE);
    for (int key : {DRIVER_KEY_F, DRIVER_KEY_Q}) game->event(key_down(key));
    SDL_SetModState(KMOD_LSHIFT);
    // Shift is a modifier too, but does not make Q a command: the key reaches the menu like the
    // plain one before it.
    game->event(key_down(DRIVER_KEY_Q));
    SDL_SetModState(KMOD_NONE);
    EXPECT_EQ(journal, (std::vector<std::string>{"2:event6/42", "2:event6/53", "2:event6/53"}));
    EXPECT_EQ(game->quit, 0);
    EXPECT_EQ(game->settings.fullscreen, 1);
}

TEST_F(Shell, AChordReleasedWithinAFrameStillCounts) {
    // The live state no longer shows Control, but the key event carried it.
    SDL_SetModState(KMOD_NONE);
    Event e = key_down(DRIVER_KEY_Q);
    e.mods = DRIVER_MOD_CTRL;
    game->event(e);
    EXPECT_EQ(game->quit, 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"2:event2"}));  // the Q itself is not passed on
}

TEST_F(Shell, CommandQInPlayPausesSavesAndQuits) {
    game->next(GAME_STATE_PLAY);
    game->level.score = 9;
    journal.clear();
    command_key(DRIVER_KEY_Q);
    EXPECT_EQ(game->quit, 1);
    EXPECT_EQ(game->state, GAME_STATE_PAUSE);
    EXPECT_EQ(journal, (std::vector<std::string>{"1:deinit", "3:init", "3:event2"}));
    // The pause state must be entered before the save, since byte 4 of the file is the state a
    // later start would read. Byte 20 is the score; both values are small enough to compare as one
    // char.
    std::string saved = read_file(doc("state.dat"));
    ASSERT_EQ(saved.size(), 11640u);
    EXPECT_EQ(saved[4], GAME_STATE_PAUSE);
    EXPECT_EQ(saved[20], 9);
    // The settings file is a plain copy of the first 276 bytes of the struct, so a change to its
    // layout changes the file format.
    EXPECT_EQ(read_file(doc("settings.dat")), std::string((char *)&game->settings, 276));
}

TEST_F(Shell, SuspendMovesOutOfPlayAndGameOverBeforeSaving) {
    // Play (1) goes to pause (3) and game over (4) to the menu (2); the other two stay where they
    // are. One game runs through all the rows, so each begins with next().
    struct { int from, to; } cases[] = {{1, 3}, {4, 2}, {2, 2}, {3, 3}};
    for (auto c : cases) {
        SCOPED_TRACE(c.from);
        game->next(c.from);
        Event e = {};
        e.type = DRIVER_EVENT_SUSPEND;
        game->event(e);
        EXPECT_EQ(game->state, c.to);
        EXPECT_EQ(screen(c.to).last.type, DRIVER_EVENT_SUSPEND);  // the new state gets it
        EXPECT_EQ(read_file(doc("state.dat"))[4], c.to);
        EXPECT_EQ(game->quit, 0);
    }
}

TEST_F(Shell, ResizeAndOrientationRescaleTheCanvas) {
    Event e = {};
    e.type = DRIVER_EVENT_RESIZE;
    // The fraction is cut off, not rounded, giving 960. The aspect is then 960/320 = 3, and the
    // scale min(960/480, 320/320) = 1.
    e.w = 960.9f;
    e.h = 320;
    game->event(e);
    EXPECT_EQ(window(), std::make_pair(960, 320));
    EXPECT_FLOAT_EQ(driver_get_aspect(), 3.0f);
    EXPECT_FLOAT_EQ(gfx_get_scale(), 1.0f);

    Event o = {};
    o.type = DRIVER_EVENT_ORIENTATION;
    o.key = 90;
    game->event(o);
    game_set_scale();
    EXPECT_FLOAT_EQ(gfx_get_orient(), 90.0f);
    EXPECT_FLOAT_EQ(gfx_get_scale(), 320.0f / 480.0f);  // portrait: min(320/480, 960/320)
    EXPECT_EQ(screen(2).last.type, DRIVER_EVENT_ORIENTATION);
}

TEST_F(Shell, PointerEventsReachTheStateInCanvasUnits) {
    Event e = {};
    e.type = DRIVER_EVENT_POINTER_DOWN;
    e.x = e.hw_x = 640;  // 1280 x 1024 window: canvas scale 3.2, centred
    e.y = e.hw_y = 512;
    game->event(e);
    // With scale 1280/480 the canvas fills the width and is about 853 pixels high, leaving 85.3
    // above it: 640/2.667 = 240 and (512 - 85.3)/2.667 = 160. The hw_ fields keep the window
    // pixels.
    EXPECT_NEAR(screen(2).last.x, 240, 0.01);
    EXPECT_NEAR(screen(2).last.y, 160, 0.01);
    EXPECT_EQ(screen(2).last.hw_x, 640);
}

TEST_F(Shell, WebLinkLeavesFullScreenUntilTheGameIsActiveAgain) {
    TempDir bin;
    std::string urls = bin.file("urls");
    // Appends its first argument as one line. The quotes keep the address whole, and appending
    // would reveal a second launch.
    ASSERT_TRUE(write_file(bin.file("browser"), "#!/bin/sh\necho \"$1\" >> " + urls + "\n"));
    chmod(bin.file("browser").c_str(), 0755);
    use_test_url_opener(bin.file("browser"));

    std::string out, log;
    log = capture_stderr([&] { out = capture_stdout([&] { game->open_url("http://127.0.0.1/x?a=1&b=2"); }); });
    EXPECT_EQ(out, "Driver::weblink: http://127.0.0.1/x?a=1&b=2\n");
    // The compat layer cannot iconify: the game drops to a window instead.
    EXPECT_EQ(game->mode_swap, 1);
    EXPECT_NE(log.find("init_video: 1024 768 1024 768 480 320 0\n"), std::string::npos) << log;
    // Unlike the switch by Control-F, this one brings no deinit and no event 5, just a fresh init.
    EXPECT_EQ(journal, (std::vector<std::string>{"2:init"}));
    EXPECT_EQ(game->settings.fullscreen, 1);  // the preference is untouched

    // Losing focus changes nothing; gaining it back restores full screen.
    Event a = {};
    a.type = DRIVER_EVENT_ACTIVE;
    a.source = 1;
    a.mods = DRIVER_FOCUS_VISIBLE;
    a.key = 0;
    game->event(a);
    EXPECT_EQ(game->mode_swap, 1);
    a.key = 1;
    log = capture_stderr([&] { game->event(a); });
    EXPECT_EQ(game->mode_swap, 0);
    EXPECT_NE(log.find("init_video: 0 0 1024 768 480 320 1\n"), std::string::npos) << log;
    EXPECT_EQ(window(), std::make_pair(1280, 1024));
    // The loss of focus is only passed on. On the gain, the mode is restored and the state set up
    // again before it sees the event.
    EXPECT_EQ(journal, (std::vector<std::string>{"2:init", "2:event21", "2:init", "2:event21"}));

    // The browser script runs as a process of its own, so its output is awaited for up to 50 x 0.1
    // s = 5 seconds.
    for (int i = 0; i < 50 && read_file(urls).empty(); i++) usleep(100000);
    EXPECT_EQ(read_file(urls), "http://127.0.0.1/x?a=1&b=2\n");
}

TEST_F(Shell, StepsAfterASwitchGoToTheNewState) {
    _driver_timer_set_clock(fake_ticks, fake_delay);
    EXPECT_EQ(capture_stderr([&] { game->loop(); }), "");
    EXPECT_EQ(journal, (std::vector<std::string>{"2:loop"}));

    journal.clear();
    fake_now += 1000;  // a stall: eight steps are due
    screen(2).steps_to_switch = 3;
    screen(2).switch_to = GAME_STATE_PLAY;
    game->loop();
    // The third step switches, and the five still due go to play. The state is therefore looked up
    // again for each step; a pointer kept across the batch would go on calling a screen after its
    // deinit.
    EXPECT_EQ(journal, (std::vector<std::string>{"2:loop", "2:loop", "2:loop", "2:deinit", "1:init",
                                                 "1:loop", "1:loop", "1:loop", "1:loop", "1:loop"}));

    journal.clear();
    game->paint();
    EXPECT_EQ(journal, (std::vector<std::string>{"1:paint"}));
}

TEST_F(Shell, UnregisteredStateIsNeverCalled) {
    game->next(42);
    // Drops the menu's deinit from the journal. What is left must show neither the key nor the
    // paint, and the way back has no deinit to call for state 42.
    journal.clear();
    game->event(key_down(DRIVER_KEY_ESCAPE));
    game->paint();
    game->next(GAME_STATE_MENU);
    EXPECT_EQ(journal, (std::vector<std::string>{"2:init"}));
    EXPECT_EQ(game->get_state(42), nullptr);
}

TEST(Wrappers, OneHeapGameAtATime) {
    TempDir home;
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    std::string state = home.file(std::string(GLORPS_APP_ID) + "/state.dat");
    Event suspend = {};
    suspend.type = DRIVER_EVENT_SUSPEND;

    // Without a game every wrapper does nothing.
    game_loop();
    game_paint();
    // With a game present a suspend writes state.dat, so the absent file below shows that nothing
    // handled it.
    game_event(suspend);
    game_deinit();
    EXPECT_FALSE(file_exists(state));

    std::string log = capture_stderr([] {
        game_init();
        game_init();  // already there: not started twice
        game_loop();
        game_paint();
    });
    size_t first = log.find("sizeof(game) = 11k");
    ASSERT_NE(first, std::string::npos) << log;
    // The size line is printed once per start, so a second one would mean that the repeated
    // game_init() had started another game.
    EXPECT_EQ(log.find("sizeof(game) = 11k", first + 1), std::string::npos) << log;

    game_event(suspend);
    EXPECT_EQ(read_file(state).size(), 11640u);
    // Removes the file the suspend wrote, so the one read next can only come from game_deinit().
    unlink(state.c_str());
    capture_stderr([] { game_deinit(); });
    EXPECT_EQ(read_file(state)[4], GAME_STATE_MENU);  // shut-down saves
    // The game is already gone, so this second call must find nothing to shut down.
    game_deinit();
}
