// Every way a run can end, through the real game under Xvfb: each saves a
// game in play as paused, with the pointer button let go. Also what must
// not lose a player's progress around it: focus lost during play, a second
// copy of the game on the same folder (also one started after the folder was
// deleted under the first), a save the player cannot read, a folder the
// player cannot write (the game run as an unprivileged user with setpriv),
// and a screen smaller than the window (a private Xvfb). A copy that will
// not save says so in its window (screenshots).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "faults_game.h"
#include "game.h"
#include "hello_play.h"

using faults::word_at;
using testsupport::file_exists;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

using faults::PrivateX;

namespace {

const size_t kLevel = offsetof(Game, level);
const uid_t kNobody = 65534;

// A game in play as a previous run saved it: the button held, best 42.
std::string play_record(int ticks = 1000) {
    auto g = std::make_unique<Game>();
    g->clear();
    g->valid = 1;
    g->state = GAME_STATE_PLAY;
    g->settings.valid = 1;
    my_game_init(*g);
    g->level.best = 42;
    g->level.ticks = ticks;
    g->level.down = 1;
    return std::string((const char *)g.get(), sizeof *g);
}

struct Saved {
    int32_t state, down, best, ticks;
    float spray;
};
Saved saved(const std::string &bytes) {
    Saved s = {};
    s.state = word_at(bytes, offsetof(Game, state));
    s.down = word_at(bytes, kLevel + offsetof(Level, down));
    s.best = word_at(bytes, kLevel + offsetof(Level, best));
    s.ticks = word_at(bytes, kLevel + offsetof(Level, ticks));
    int32_t spray = word_at(bytes, kLevel + offsetof(Level, spray));
    memcpy(&s.spray, &spray, 4);
    return s;
}

// The root window's children titled GLORPS, in stacking order.
std::vector<Window> glorps_windows(Display *d) {
    std::vector<Window> out;
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) {
        for (unsigned i = 0; i < n; i++)
            if (e2e::find_window(d, kids[i], "GLORPS")) out.push_back(kids[i]);
        if (kids) XFree(kids);
    }
    return out;
}

// Moves the keyboard focus (no window manager here: the test plays its part).
void set_focus(bool to_game) {
    Display *d = e2e::open_display();
    ASSERT_NE(d, nullptr);
    Window w = e2e::find_window(d, DefaultRootWindow(d), "GLORPS");
    ASSERT_NE(w, 0u);
    XSetInputFocus(d, to_game ? w : DefaultRootWindow(d), RevertToParent, CurrentTime);
    XSync(d, False);
    XCloseDisplay(d);
}

// The line saying why this copy cannot save: a dark strip along the bottom
// of the canvas with light text in its middle.
bool notice_shown(const e2e::Shot &shot) {
    int dark = 0, n = 0;
    for (double y = 298; y < 319; y += 1)
        for (double x = 1; x < 479; x += 2, n++) dark += shot.canvas_at(x, y).luma() < 24;
    auto text = shot.bright_span(0, 480, 298, 319, 160);
    return dark > n / 2 && text.first > 20 && text.second < 460 && text.second - text.first > 150;
}

// Whether the window shows that notice within a few seconds (a window just
// mapped or a screen just entered takes some frames). Asked for its absence:
// one shot after a pause.
bool notice_seen(bool expected = true) {
    e2e::Shot shot;
    bool seen = false;
    for (int t = 0; t < (expected ? 6000 : 1); t += 200) {
        faults::sleep_ms(expected ? 200 : 600);
        EXPECT_TRUE(shot.grab());
        if ((seen = notice_shown(shot)) == expected) break;
    }
    return seen;
}

class QuitFaults : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under scripts/xvfb-run";
        ASSERT_EQ(faults::run({"mkdir", "-p", home.file(GLORPS_APP_ID)}), 0);
    }
    std::string doc(const char *name) { return home.file(std::string(GLORPS_APP_ID) + "/" + name); }
    TempDir home;
};

}  // namespace

// Control+Q, the window closed, SIGTERM, SIGINT and SIGHUP (the terminal
// closed) all end the run normally and save the game paused, the button
// (held through the quit) let go, the best score kept.
TEST_F(QuitFaults, EveryWayToQuitSavesTheGamePaused) {
    const char *ways[] = {"control+q", "close", "SIGTERM", "SIGINT", "SIGHUP"};
    for (const char *way : ways) {
        SCOPED_TRACE(way);
        ASSERT_TRUE(write_file(doc("state.dat"), play_record()));
        faults::Game game(home.path());
        ASSERT_TRUE(game.start()) << game.log();
        faults::xdo({"mousemove", "640", "900"});
        faults::xdo({"mousedown", "1"});  // spraying
        faults::sleep_ms(200);
        std::string w = way;
        if (w == "control+q") faults::xdo({"key", "ctrl+q"});
        if (w == "close") game.close_window();
        if (w == "SIGTERM") kill(game.pid(), SIGTERM);
        if (w == "SIGINT") kill(game.pid(), SIGINT);
        if (w == "SIGHUP") kill(game.pid(), SIGHUP);
        EXPECT_EQ(game.wait_exit(), 0) << game.log();
        faults::xdo({"mouseup", "1"});
        Saved s = saved(read_file(doc("state.dat")));
        EXPECT_EQ(s.state, GAME_STATE_PAUSE);
        EXPECT_EQ(s.down, 0) << "the spray would stick on at the next start";
        EXPECT_EQ(s.best, 42);
        EXPECT_GT(s.ticks, 1000) << "the game did not run";
    }
}

// The X server goes away under the game: it cannot draw any more, but it
// saves the game paused before it ends (status 1).
TEST_F(QuitFaults, LostDisplaySavesTheGamePaused) {
    ASSERT_TRUE(write_file(doc("state.dat"), play_record()));
    PrivateX x("800x600x24");
    ASSERT_FALSE(x.display().empty());
    faults::Game game(home.path());
    ASSERT_TRUE(game.start()) << game.log();
    faults::sleep_ms(300);
    x.kill_server();
    EXPECT_EQ(game.wait_exit(), 1) << game.log();
    EXPECT_NE(game.log().find("lost the connection to the display\n"), std::string::npos) << game.log();
    Saved s = saved(read_file(doc("state.dat")));
    EXPECT_EQ(s.state, GAME_STATE_PAUSE);
    EXPECT_EQ(s.best, 42);
    EXPECT_GT(s.ticks, 1000);
}

// Started with nohup (SIGHUP inherited as ignored): a hang-up does not end
// the game, which plays on until it is asked to quit.
TEST_F(QuitFaults, NohupKeepsPlayingThroughAHangUp) {
    ASSERT_TRUE(write_file(doc("state.dat"), play_record()));
    TempDir bin;
    std::string wrapper = bin.file("nohup-glorps");
    ASSERT_TRUE(write_file(wrapper, "#!/bin/sh\nexec nohup " + faults::glorps_path() + "\n"));
    ASSERT_EQ(chmod(wrapper.c_str(), 0755), 0);
    faults::Game game(home.path(), {}, wrapper);
    ASSERT_TRUE(game.start()) << game.log();
    set_focus(true);
    faults::sleep_ms(300);
    ASSERT_EQ(kill(game.pid(), SIGHUP), 0);
    faults::sleep_ms(1500);  // 90 ticks of play
    ASSERT_TRUE(game.alive()) << "a hang-up ended the game\n" << game.log();
    kill(game.pid(), SIGTERM);
    ASSERT_EQ(game.wait_exit(), 0) << game.log();
    Saved s = saved(read_file(doc("state.dat")));
    EXPECT_EQ(s.state, GAME_STATE_PAUSE);
    EXPECT_GT(s.ticks, 1000 + 60) << "play did not go on after the hang-up";
}

// Play that loses the keyboard focus pauses: nothing moves behind another
// window. A button held through a video reset (Control+F) is let go.
TEST_F(QuitFaults, FocusLossPausesAndAVideoResetLetsGoOfTheButton) {
    ASSERT_TRUE(write_file(doc("state.dat"), play_record()));
    faults::Game game(home.path());
    ASSERT_TRUE(game.start()) << game.log();
    set_focus(true);
    faults::sleep_ms(300);
    set_focus(false);
    faults::sleep_ms(2000);  // 120 ticks if it went on
    kill(game.pid(), SIGTERM);
    ASSERT_EQ(game.wait_exit(), 0) << game.log();
    Saved s = saved(read_file(doc("state.dat")));
    EXPECT_EQ(s.state, GAME_STATE_PAUSE);
    EXPECT_LT(s.ticks, 1000 + 90) << "play went on without focus";

    // Control+F with the button held: its release goes nowhere; the spray
    // must not drain the charge on its own.
    ASSERT_TRUE(write_file(doc("state.dat"), play_record()));
    ASSERT_TRUE(game.start()) << game.log();
    faults::xdo({"mousemove", "640", "900"});
    faults::xdo({"mousedown", "1"});
    faults::sleep_ms(200);
    faults::xdo({"key", "ctrl+f"});
    ASSERT_TRUE(game.wait_log("init_video: 1024 768")) << game.log();
    faults::sleep_ms(2500);  // a stuck spray empties the charge in about 1.5 s
    kill(game.pid(), SIGTERM);
    ASSERT_EQ(game.wait_exit(), 0) << game.log();
    faults::xdo({"mouseup", "1"});
    s = saved(read_file(doc("state.dat")));
    EXPECT_EQ(s.down, 0);
    EXPECT_GT(s.spray, 50) << "the spray went on with no button held";
}

// Two copies on the same folder: the second says so and saves nothing, so
// the first one's progress is not overwritten (best 8 used to become 0).
TEST_F(QuitFaults, SecondCopyRunsWithoutSaving) {
    std::string record = play_record();
    ASSERT_TRUE(write_file(doc("state.dat"), record));
    faults::Game first(home.path()), second(home.path());
    TempDir logs;
    second.logs_in(logs.path());
    ASSERT_TRUE(first.start()) << first.log();
    ASSERT_TRUE(second.start()) << second.log();
    EXPECT_NE(second.log().find("another copy of the game is using " + home.file(GLORPS_APP_ID) +
                                ": this one will not save\n"),
              std::string::npos)
        << second.log();
    EXPECT_EQ(first.log().find("another copy"), std::string::npos);
    // The second copy's window (on top) says so once paused; the first
    // copy's says nothing.
    set_focus(false);
    EXPECT_TRUE(notice_seen());
    kill(second.pid(), SIGTERM);
    EXPECT_EQ(second.wait_exit(), 0) << second.log();
    EXPECT_EQ(read_file(doc("state.dat")), record) << "the second copy saved";
    EXPECT_FALSE(notice_seen(false));
    kill(first.pid(), SIGTERM);
    EXPECT_EQ(first.wait_exit(), 0) << first.log();
    Saved s = saved(read_file(doc("state.dat")));
    EXPECT_EQ(s.state, GAME_STATE_PAUSE);
    EXPECT_EQ(s.best, 42);
}

// Two copies started from the Menu: the second one's Menu says that it will
// not save, before the player starts a game in it.
TEST_F(QuitFaults, SecondCopySaysSoOnItsMenu) {
    faults::Game first(home.path()), second(home.path());
    TempDir logs;
    second.logs_in(logs.path());
    ASSERT_TRUE(first.start()) << first.log();
    EXPECT_FALSE(notice_seen(false));
    ASSERT_TRUE(second.start()) << second.log();
    EXPECT_TRUE(notice_seen());
    kill(second.pid(), SIGTERM);
    EXPECT_EQ(second.wait_exit(), 0) << second.log();
    kill(first.pid(), SIGTERM);
    EXPECT_EQ(first.wait_exit(), 0) << first.log();
}

// The folder deleted under a running copy and a second copy started on the
// new one: whichever quits first, the first copy never saves over the
// second's game (the new folder is the second's, locked or left with its save).
TEST_F(QuitFaults, FolderDeletedUnderACopyKeepsTheSecondCopysSave) {
    for (bool second_quits_first : {false, true}) {
        SCOPED_TRACE(second_quits_first ? "the second copy quits first" : "the first copy quits first");
        ASSERT_EQ(faults::run({"rm", "-rf", home.file(GLORPS_APP_ID)}), 0);  // the first round's saves
        ASSERT_EQ(faults::run({"mkdir", "-p", home.file(GLORPS_APP_ID)}), 0);
        ASSERT_TRUE(write_file(doc("state.dat"), play_record()));  // best 42, in play
        faults::Game first(home.path()), second(home.path());
        TempDir logs;
        second.logs_in(logs.path());
        ASSERT_TRUE(first.start()) << first.log();
        ASSERT_EQ(faults::run({"rm", "-rf", home.file(GLORPS_APP_ID)}), 0);  // "delete the folder to start afresh"
        ASSERT_TRUE(second.start()) << second.log();
        EXPECT_EQ(second.log().find("another copy"), std::string::npos) << second.log();
        faults::xdo({"mousemove", "1000", "700"});  // beside the Menu's column
        faults::xdo({"click", "1"});                // a new game in the second copy
        faults::sleep_ms(500);

        if (second_quits_first) {
            kill(second.pid(), SIGTERM);
            EXPECT_EQ(second.wait_exit(), 0) << second.log();
        }
        kill(first.pid(), SIGTERM);
        EXPECT_EQ(first.wait_exit(), 0) << first.log();
        EXPECT_NE(first.log().find("another copy of the game is using " + home.file(GLORPS_APP_ID) +
                                   ": this one will not save\n"),
                  std::string::npos)
            << first.log();
        if (!second_quits_first) {
            EXPECT_FALSE(file_exists(doc("state.dat"))) << "the first copy saved into the second's folder";
            kill(second.pid(), SIGTERM);
            EXPECT_EQ(second.wait_exit(), 0) << second.log();
        }
        Saved s = saved(read_file(doc("state.dat")));
        EXPECT_EQ(s.state, GAME_STATE_PAUSE);  // the second's new game, paused
        EXPECT_EQ(s.best, 0) << "the first copy's game came back";
        EXPECT_LT(s.ticks, 1000);
    }
}

// The first copy on its own, after its folder was deleted and nothing else
// took the new one: it saves there, as before.
TEST_F(QuitFaults, FolderDeletedUnderTheOnlyCopyIsSavedAgain) {
    ASSERT_TRUE(write_file(doc("state.dat"), play_record()));
    faults::Game game(home.path());
    ASSERT_TRUE(game.start()) << game.log();
    ASSERT_EQ(faults::run({"rm", "-rf", home.file(GLORPS_APP_ID)}), 0);
    kill(game.pid(), SIGTERM);
    EXPECT_EQ(game.wait_exit(), 0) << game.log();
    EXPECT_EQ(game.log().find("another copy"), std::string::npos) << game.log();
    Saved s = saved(read_file(doc("state.dat")));
    EXPECT_EQ(s.state, GAME_STATE_PAUSE);
    EXPECT_EQ(s.best, 42);
}

// The player (an unprivileged user) cannot read the save: it is moved aside
// with the reason (said in the window too) and the next save does not
// replace it. Then the folder is
// not the player's to write: every failed save says where and why.
TEST_F(QuitFaults, UnreadableSaveAndReadOnlyFolderAsAPlayer) {
    if (faults::run({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "true"}) != 0)
        GTEST_SKIP() << "setpriv cannot switch to an unprivileged user here";
    TempDir logs;
    ASSERT_EQ(chmod(home.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(logs.path().c_str(), 0777), 0);
    std::string wrapper = logs.file("as-player");
    ASSERT_TRUE(write_file(wrapper, "#!/bin/sh\nexec setpriv --reuid=65534 --regid=65534 --clear-groups " +
                                        faults::glorps_path() + "\n"));
    ASSERT_EQ(chmod(wrapper.c_str(), 0755), 0);
    std::vector<std::pair<std::string, std::string>> env = {{"HOME", logs.path()}};

    std::string folder = home.file(GLORPS_APP_ID), record = play_record();
    ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
    ASSERT_TRUE(write_file(doc("state.dat"), record));
    ASSERT_EQ(chmod(doc("state.dat").c_str(), 0), 0);  // root's, and closed to the player
    {
        faults::Game game(home.path(), env, wrapper);
        game.logs_in(logs.path());
        ASSERT_TRUE(game.start()) << game.log();
        std::string log = game.log();
        EXPECT_NE(log.find("cannot read " + doc("state.dat") + ": Permission denied\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("file not found: " + doc("state.dat")), std::string::npos) << log;
        EXPECT_NE(log.find("state.dat cannot be used (Permission denied): kept as " + doc("state.dat.unreadable") + "\n"),
                  std::string::npos) << log;
        EXPECT_TRUE(notice_seen()) << "the window does not say where the save is kept";
        EXPECT_EQ(game.quit(), 0) << game.log();
    }
    EXPECT_EQ(read_file(doc("state.dat.unreadable")), record);
    EXPECT_EQ(read_file(doc("state.dat")).size(), (size_t)GAME_RECORD_SIZE);  // a fresh save beside it

    // The folder back to root: the player can read but not write it.
    ASSERT_EQ(chown(folder.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(doc("state.dat").c_str(), 0644), 0);
    std::string before = read_file(doc("state.dat"));
    {
        faults::Game game(home.path(), env, wrapper);
        game.logs_in(logs.path());
        ASSERT_TRUE(game.start()) << game.log();
        // the saved game, paused, and the window says at once that it will not be saved
        EXPECT_TRUE(notice_seen());
        EXPECT_EQ(game.quit(), 0) << game.log();
        std::string log = game.log();
        EXPECT_NE(log.find("cannot save " + doc("settings.dat") + ": Permission denied\n"), std::string::npos) << log;
        EXPECT_NE(log.find("cannot save " + doc("state.dat") + ": Permission denied\n"), std::string::npos) << log;
    }
    EXPECT_EQ(read_file(doc("state.dat")), before);
}

// On an 800 x 600 screen the window fits (it was 1024 x 768 at -112, -84,
// the score and charge bar off screen), and the user can resize it: the
// picture follows.
TEST_F(QuitFaults, WindowFitsASmallScreenAndFollowsAResize) {
    PrivateX x("800x600x24");
    ASSERT_FALSE(x.display().empty());
    faults::Game game(home.path());
    ASSERT_TRUE(game.start()) << game.log();
    faults::xdo({"key", "ctrl+f"});
    ASSERT_TRUE(game.wait_log("init_video: 800 600 800 600 480 320 0\n")) << game.log();
    // the new window is open once its size is stored (till then the old
    // full-screen one, of the same size here, may still be found)
    for (int t = 0; t < 200; t++) {
        std::string log = game.log();
        if (log.find("vinfo: ", log.find("init_video: 800 600")) != std::string::npos) break;
        faults::sleep_ms(50);
    }
    e2e::Canvas c;
    for (int t = 0; t < 100 && c.ww == 0; t++) {  // until the window is mapped
        faults::sleep_ms(100);
        c = e2e::find_canvas();
    }
    faults::sleep_ms(500);
    EXPECT_EQ(c.ww, 800);
    EXPECT_EQ(c.wh, 600);
    EXPECT_GE(c.wx, 0);
    EXPECT_GE(c.wy, 0);

    Display *d = e2e::open_display();
    ASSERT_NE(d, nullptr);
    std::vector<Window> wins = glorps_windows(d);
    ASSERT_EQ(wins.size(), 1u);
    Window w = e2e::find_window(d, wins[0], "GLORPS");
    XSizeHints hints = {};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(d, w, &hints, &supplied));
    EXPECT_FALSE((hints.flags & PMinSize) && (hints.flags & PMaxSize) && hints.min_width == hints.max_width)
        << "the window cannot be resized";
    e2e::Shot before;
    ASSERT_TRUE(before.grab());
    XResizeWindow(d, w, 600, 400);
    XSync(d, False);
    XCloseDisplay(d);
    e2e::Shot after;
    for (int t = 0; t < 50 && after.canvas.ww != 600; t++) {
        faults::sleep_ms(100);
        ASSERT_TRUE(after.grab_once());
    }
    faults::sleep_ms(500);  // a few frames at the new size
    ASSERT_TRUE(after.grab());
    EXPECT_EQ(after.canvas.ww, 600);
    // the canvas fills the new window (600 x 400 is its own shape), as it
    // filled the middle of the old one
    e2e::ShotDiff diff = e2e::compare_canvas(before, after);
    EXPECT_LT(diff.mean, 6) << "at " << diff.wx << ", " << diff.wy;
    EXPECT_EQ(game.quit(), 0) << game.log();
}

// Saves the game cannot use or cannot write, each as a player meets it: the
// game starts (a named pipe never blocks it), its window says what became of
// the save from the start, and the save it could not read is kept aside. A
// game lost in its last cooldown, quit at once, is saved as lost: no notice,
// and the Menu, not Pause, at the next start.
TEST_F(QuitFaults, EachSaveCaseIsSaidInTheWindow) {
    std::string garbage = play_record();
    int32_t absurd = 1107296280;  // a first word of 1, then a score no game reaches
    memcpy(&garbage[offsetof(Game, level) + offsetof(Level, score)], &absurd, 4);
    std::string lost = play_record();
    int32_t three = 3, sixty = 60;
    memcpy(&lost[offsetof(Game, level) + offsetof(Level, hits)], &three, 4);
    memcpy(&lost[offsetof(Game, level) + offsetof(Level, hit_timer)], &sixty, 4);
    TempDir elsewhere;
    struct {
        const char *what;
        std::function<void()> make;
        bool notice;
        const char *log;        // a line standard error must hold
        int32_t saved_state;    // the state the quit saves
    } cases[] = {
        {"a named pipe", [&] { ASSERT_EQ(mkfifo(doc("state.dat").c_str(), 0644), 0); }, true,
         "not a file but a named pipe", GAME_STATE_MENU},
        {"a link whose target's folder is missing",
         [&] { ASSERT_EQ(symlink(elsewhere.file("gone/state.dat").c_str(), doc("state.dat").c_str()), 0); }, true,
         "cannot save ", -1},
        {"a score no game reaches", [&] { ASSERT_TRUE(write_file(doc("state.dat"), garbage)); }, true,
         "(not a saved game: its score is 1107296280): kept as ", GAME_STATE_MENU},
        {"a game lost in its last cooldown", [&] { ASSERT_TRUE(write_file(doc("state.dat"), lost)); }, false, "",
         GAME_STATE_MENU},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(faults::run({"rm", "-rf", home.file(GLORPS_APP_ID)}), 0);
        ASSERT_EQ(faults::run({"mkdir", "-p", home.file(GLORPS_APP_ID)}), 0);
        c.make();
        faults::Game game(home.path());
        ASSERT_TRUE(game.start()) << game.log();
        EXPECT_EQ(notice_seen(c.notice), c.notice);
        faults::xdo({"key", "ctrl+q"});
        EXPECT_EQ(game.wait_exit(), 0) << game.log();
        EXPECT_NE(game.log().find(c.log), std::string::npos) << game.log();
        if (c.saved_state >= 0) {
            EXPECT_EQ(saved(read_file(doc("state.dat"))).state, c.saved_state);
        }
        struct stat st;
        bool kept = lstat(doc("state.dat.unreadable").c_str(), &st) == 0;
        EXPECT_EQ(kept, c.saved_state == GAME_STATE_MENU && c.notice) << "the unreadable save kept aside";
        if (std::string(c.what) == "a named pipe") {
            EXPECT_TRUE(kept && S_ISFIFO(st.st_mode));
        }
        if (!c.notice) {
            EXPECT_EQ(saved(read_file(doc("state.dat"))).best, 42) << "the lost game was not loaded";
        }
    }
}
