// The real glorps binary under the test's X server, driven with xdotool:
// saving only at quit, resuming the saved screen, the window-mode keys,
// closing the window, and starting from a damaged record. Every run gets a
// fresh $XDG_DATA_HOME; a run that does not end in time is killed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "test_support.h"

// After gtest: Xlib defines macros (None, Bool) that clash with its names.
#include <X11/Xlib.h>

extern char **environ;

using testsupport::file_exists;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

const std::string kGlorps = std::string(GLORPS_BINARY_DIR) + "/bin/glorps";
enum { kRecord = 11640, kSettings = 276, kStateOffset = 4 };

int32_t word_at(const std::string &bytes, size_t off) {
    int32_t v = 0;
    if (bytes.size() >= off + 4) memcpy(&v, bytes.data() + off, 4);
    return v;
}

void sleep_ms(int ms) { usleep((useconds_t)ms * 1000); }

// Runs a program to its end with the test's environment; its exit status.
int run(const std::vector<std::string> &args) {
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Real input through the XTEST extension, as a player's keyboard and mouse.
void xdo(std::initializer_list<std::string> args) {
    std::vector<std::string> a{"xdotool"};
    a.insert(a.end(), args);
    ASSERT_EQ(run(a), 0);
}

// One run of the game with its own document folder and logs.
class GameRun {
public:
    explicit GameRun(const TempDir &home) : home_(home) {}
    ~GameRun() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    std::string doc(const char *name) const {
        return home_.file(std::string(GLORPS_APP_ID) + "/" + name);
    }
    std::string log() const { return read_file(err_); }

    // Starts the game and waits until start-up is complete and a few frames
    // have been presented.
    void start() {
        err_ = home_.file("stderr." + std::to_string(++runs_));
        std::string out = home_.file("stdout." + std::to_string(runs_));
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        setenv("XDG_DATA_HOME", home_.path().c_str(), 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        setenv("BROWSER", "true", 1);  // a click on the more-games link opens nothing
        char *argv[] = {const_cast<char *>(kGlorps.c_str()), nullptr};
        ASSERT_EQ(posix_spawn(&pid_, argv[0], &fa, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&fa);
        ASSERT_TRUE(wait_log("sizeof(game) = 11k\n", 1)) << log();
        sleep_ms(500);
        xdo({"mousemove", "100", "100"});  // keyboard focus follows the pointer
    }

    // A modifier combination. The game reads the live modifier state, so the
    // modifier stays down until the game has acted on the key (or 10 s).
    template <class Done> void chord(const std::string &mod, const std::string &key, Done done) {
        xdo({"keydown", mod});
        sleep_ms(100);
        xdo({"key", key});
        for (int t = 0; t < 10000 && !done(); t += 50) sleep_ms(50);
        xdo({"keyup", mod});
    }
    // Control/Alt + Q: held until the game has ended.
    void quit_key(const std::string &mod = "ctrl") {
        chord(mod, "q", [&] { return !alive(); });
    }

    // Waits until the log holds text at least count times.
    bool wait_log(const std::string &text, int count, int timeout_ms = 20000) {
        for (int t = 0;; t += 50) {
            std::string l = log();
            int n = 0;
            for (size_t p = l.find(text); p != std::string::npos; p = l.find(text, p + 1)) n++;
            if (n >= count) return true;
            if (t >= timeout_ms || !alive()) return false;
            sleep_ms(50);
        }
    }

    bool alive() {
        if (pid_ > 0 && !exited_ && waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
        return pid_ > 0 && !exited_;
    }

    // The exit status once the game has ended by itself; -1 when it crashed
    // or had to be killed.
    int wait_exit(int timeout_ms = 20000) {
        for (int t = 0; t < timeout_ms; t += 50) {
            if (!alive()) {
                pid_ = 0;
                exited_ = false;
                return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
            }
            sleep_ms(50);
        }
        return -1;  // the destructor kills it
    }

    // Sends the window manager's close request, as a title-bar close does.
    void close_window() {
        Display *d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        Window w = find_window(d, DefaultRootWindow(d));
        ASSERT_NE(w, 0u) << "no window titled GLORPS";
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
        XCloseDisplay(d);
    }

private:
    static Window find_window(Display *d, Window w) {
        char *name = nullptr;
        if (XFetchName(d, w, &name) && name) {
            bool match = strcmp(name, "GLORPS") == 0;
            XFree(name);
            if (match) return w;
        }
        Window root, parent, *kids = nullptr;
        unsigned n = 0;
        Window found = 0;
        if (XQueryTree(d, w, &root, &parent, &kids, &n)) {
            for (unsigned i = 0; i < n && !found; i++) found = find_window(d, kids[i]);
            if (kids) XFree(kids);
        }
        return found;
    }

    const TempDir &home_;
    std::string err_;
    pid_t pid_ = 0;
    int status_ = 0;
    bool exited_ = false;  // reaped; status_ holds how it ended
    int runs_ = 0;
};

class Shell : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under scripts/xvfb-run"; }
    TempDir home;
    GameRun game{home};
};

} // namespace

TEST_F(Shell, FirstStartWritesNothingUntilControlQ) {
    game.start();
    sleep_ms(500);
    EXPECT_FALSE(file_exists(game.doc("state.dat")));
    EXPECT_FALSE(file_exists(game.doc("settings.dat")));

    game.quit_key();
    ASSERT_EQ(game.wait_exit(), 0) << game.log();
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
    xdo({"mousemove", "1000", "700"});
    xdo({"click", "1"});
    sleep_ms(300);
    game.quit_key();
    ASSERT_EQ(game.wait_exit(), 0) << game.log();
    std::string paused = read_file(game.doc("state.dat"));
    ASSERT_EQ(word_at(paused, kStateOffset), 3);
    int active = 0;
    for (int i = 0; i < 256; i++) active += word_at(paused, 52 + 44 * i);
    EXPECT_GT(active, 0);  // a game in progress

    // The next start is back in Pause: closing the window keeps that state.
    game.start();
    game.close_window();
    ASSERT_EQ(game.wait_exit(), 0) << game.log();
    EXPECT_EQ(word_at(read_file(game.doc("state.dat")), kStateOffset), 3);

    // Any key in Pause resumes play, which the next quit saves.
    game.start();
    xdo({"key", "space"});
    sleep_ms(300);
    game.close_window();
    ASSERT_EQ(game.wait_exit(), 0) << game.log();
    std::string resumed = read_file(game.doc("state.dat"));
    EXPECT_EQ(word_at(resumed, kStateOffset), 1);
    EXPECT_GE(word_at(resumed, 24), word_at(paused, 24));  // best carried on
}

TEST_F(Shell, ControlFTwiceReturnsToFullScreenAndKeepsRunning) {
    game.start();
    game.chord("ctrl", "f", [&] { return game.wait_log("init_video: 1024 768", 1, 0); });
    ASSERT_TRUE(game.wait_log("init_video: 1024 768 1024 768 480 320 0\n", 1)) << game.log();
    ASSERT_TRUE(game.wait_log("res: 1024 x 768\n", 1)) << game.log();
    sleep_ms(300);
    xdo({"mousemove", "100", "100"});
    game.chord("ctrl", "f", [&] { return game.wait_log("init_video: 0 0", 2, 0); });
    ASSERT_TRUE(game.wait_log("init_video: 0 0 1024 768 480 320 1\n", 2)) << game.log();
    ASSERT_TRUE(game.wait_log("res: 1280 x 1024\n", 2)) << game.log();
    sleep_ms(500);
    EXPECT_TRUE(game.alive());
    xdo({"mousemove", "100", "100"});
    game.quit_key("alt");
    ASSERT_EQ(game.wait_exit(), 0) << game.log();
    EXPECT_EQ(word_at(read_file(game.doc("settings.dat")), 272), 1);
}

TEST_F(Shell, ClosingTheWindowDuringPlaySavesWithPlayKept) {
    game.start();
    xdo({"mousemove", "1000", "700"});
    xdo({"click", "1"});
    sleep_ms(500);
    game.close_window();
    ASSERT_EQ(game.wait_exit(), 0) << game.log();
    std::string state = read_file(game.doc("state.dat"));
    ASSERT_EQ(state.size(), (size_t)kRecord);
    EXPECT_EQ(word_at(state, kStateOffset), 1);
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
        xdo({"mousemove", "600", "500"});
        xdo({"click", "1"});
        sleep_ms(700);
        ASSERT_TRUE(game.alive()) << game.log();
        game.close_window();
        ASSERT_EQ(game.wait_exit(), 0) << game.log();
    }
}
