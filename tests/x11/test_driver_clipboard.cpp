// The X11 CLIPBOARD selection of tuv_driver against xclip as the other
// program, under Xvfb: text offered by the game is read by xclip while the
// game polls its events, text offered by xclip is read by the game.
#include "tuv_driver.h"
#include "test_support.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <X11/Xlib.h>  // after gtest: its macros clash with gtest's names

using testsupport::capture_stdout;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

extern char **environ;

namespace {

// Starts xclip with stdin and stdout redirected to files.
pid_t xclip(std::vector<std::string> args, const std::string &in, const std::string &out) {
    args.insert(args.begin(), {"xclip", "-selection", "clipboard"});
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, in.empty() ? "/dev/null" : in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.empty() ? "/dev/null" : out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "xclip", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

// Polls the driver's events (which serves our selection) until pid ends.
bool serve_until_exit(pid_t pid) {
    Event e;
    for (int i = 0; i < 1000; i++) {
        while (driver_event_poll(&e)) {}
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        usleep(5000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return false;
}

class DriverClipboard : public ::testing::Test {
protected:
    TempDir tmp;
    void SetUp() override {
        setenv("ALSOFT_DRIVERS", "null", 1);
        capture_stdout([] { driver_init(); });
    }
    void TearDown() override { driver_deinit(); }

    // What xclip reads from the clipboard (as target, if given).
    std::string xclip_out(const char *target = nullptr) {
        std::string out = tmp.file("xclip.out");
        std::vector<std::string> args = {"-o"};
        if (target) args.insert(args.end(), {"-t", target});
        pid_t pid = xclip(args, "", out);
        EXPECT_GT(pid, 0);
        EXPECT_TRUE(serve_until_exit(pid));
        return read_file(out);
    }
    // Lets xclip own the clipboard with text, serving one request; what the
    // game reads once xclip owns the selection.
    std::string via_xclip(const std::string &text, pid_t *pid) {
        std::string in = tmp.file("xclip.in");
        write_file(in, text);
        *pid = xclip({"-i", "-quiet", "-loops", "1"}, in, "");
        Display *d = XOpenDisplay(nullptr);
        Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
        Window before = XGetSelectionOwner(d, clipboard);
        for (int i = 0; i < 400 && XGetSelectionOwner(d, clipboard) == before; i++) usleep(10000);
        XCloseDisplay(d);
        return driver_clipboard_get_text();
    }
};

TEST_F(DriverClipboard, NothingOnTheClipboardReadsEmpty) {
    EXPECT_EQ(driver_clipboard_get_text(), "");
}

TEST_F(DriverClipboard, GameTextIsReadByAnotherProgram) {
    const std::string text = "Glorps \xc3\xa9l\xc3\xa8ve \xe2\x98\x83 123";  // UTF-8
    driver_clipboard_set_text(text);
    EXPECT_EQ(xclip_out(), text);
    EXPECT_EQ(xclip_out("UTF8_STRING"), text);
    std::string targets = xclip_out("TARGETS");
    for (const char *t : {"TARGETS", "UTF8_STRING", "STRING", "TEXT"})
        EXPECT_NE(targets.find(t), std::string::npos) << t << " in " << targets;
    // the game reads its own selection without a round trip
    EXPECT_EQ(driver_clipboard_get_text(), text);
}

TEST_F(DriverClipboard, EmbeddedNulIsOfferedWholeAndReadCut) {
    const std::string text("abc\0def", 7);
    driver_clipboard_set_text(text);
    EXPECT_EQ(xclip_out(), text);
    EXPECT_EQ(driver_clipboard_get_text(), "abc");
}

TEST_F(DriverClipboard, TextFromAnotherProgramReplacesOurs) {
    driver_clipboard_set_text("ours");
    pid_t pid = 0;
    const std::string text = "from xclip \xe2\x82\xac";
    EXPECT_EQ(via_xclip(text, &pid), text);
    EXPECT_TRUE(serve_until_exit(pid));
    // xclip has gone: nobody owns the clipboard, our old text is not offered
    EXPECT_EQ(driver_clipboard_get_text(), "");
}

TEST_F(DriverClipboard, LargeTextArrivesInChunks) {
    std::string text;
    for (int i = 0; text.size() < (3u << 20); i++) text += "line " + std::to_string(i) + "\n";
    pid_t pid = 0;
    std::string got = via_xclip(text, &pid);
    EXPECT_EQ(got.size(), text.size());
    EXPECT_TRUE(got == text);
    EXPECT_TRUE(serve_until_exit(pid));
}

TEST_F(DriverClipboard, SilentOwnerDoesNotHangTheReader) {
    // An owner that never answers: our read gives up and returns nothing.
    Display *d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False), w, CurrentTime);
    XSync(d, False);
    EXPECT_EQ(driver_clipboard_get_text(), "");
    XCloseDisplay(d);
}

// An owner that answers in 32-bit items (format 32), larger than one read:
// every byte arrives once, in order, without the padding Xlib puts in each
// item's long.
TEST_F(DriverClipboard, Format32AnswerIsReadWhole) {
    std::string text;
    for (int i = 0; text.size() < 200000; i++) text += "w" + std::to_string(i) + " ";
    text.resize(200000);  // a whole number of 4-byte items
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t owner = fork();
    if (owner == 0) {
        Display *d = XOpenDisplay(nullptr);
        if (!d) _exit(2);
        Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
        XSetSelectionOwner(d, clipboard, w, CurrentTime);
        XSync(d, False);
        (void)!write(ready[1], "r", 1);
        std::vector<long> items(text.size() / 4);
        for (size_t i = 0; i < items.size(); i++) {
            uint32_t v;
            memcpy(&v, text.data() + i * 4, 4);
            items[i] = (long)v;
        }
        for (;;) {  // until killed
            XEvent ev;
            XNextEvent(d, &ev);
            if (ev.type != SelectionRequest) continue;
            XSelectionRequestEvent &rq = ev.xselectionrequest;
            XChangeProperty(d, rq.requestor, rq.property, rq.target, 32, PropModeReplace,
                            (const unsigned char *)items.data(), (int)items.size());
            XSelectionEvent an = {};
            an.type = SelectionNotify;
            an.requestor = rq.requestor;
            an.selection = rq.selection;
            an.target = rq.target;
            an.property = rq.property;
            an.time = rq.time;
            XSendEvent(d, rq.requestor, False, 0, (XEvent *)&an);
            XFlush(d);
        }
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    std::string got = driver_clipboard_get_text();
    kill(owner, SIGKILL);
    waitpid(owner, nullptr, 0);
    EXPECT_EQ(got.size(), text.size());
    EXPECT_TRUE(got == text) << "first difference at "
                             << std::mismatch(got.begin(), got.end(), text.begin(), text.end()).first - got.begin();
}

}  // namespace
