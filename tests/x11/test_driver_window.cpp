// Window opening of tuv_driver under Xvfb (1280 x 1024): the fallback
// sequence and its diagnostics, with a mode hook that makes chosen tries
// fail or hands SDL a smaller size, as a display with fewer modes would.
#include "tuv_driver-private.h"
#include "test_support.h"

#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

using testsupport::capture_stderr;
using testsupport::capture_stdout;

namespace {

// What the hook does at each try: fail, or open (w x h instead when set).
struct Try {
    // False makes the driver's try fail.
    bool ok;
    // A w of 0 keeps the size the driver asked for; otherwise both w and h replace it.
    int w, h;
};
// Shared by the hook and the tests. A test that sets a script must also set tries to 0 before it
// opens a window, since earlier opens have moved the counter on.
std::vector<Try> script;
size_t tries = 0;

// Plays one script entry per try. Past the end each try succeeds at the requested size, so
// {{false, 0, 0}} means the first try fails and the second opens normally.
bool scripted(int *w, int *h, int) {
    Try t = tries < script.size() ? script[tries] : Try{true, 0, 0};
    tries++;
    if (t.w) *w = t.w, *h = t.h;
    return t.ok;
}

// The log without the GL attribute lines, which depend on the visual.
std::vector<std::string> lines(const std::string &log) {
    std::vector<std::string> out;
    std::istringstream in(log);
    // rfind with position 0 can match only at the start of the line, so it serves as a prefix
    // test.
    for (std::string l; std::getline(in, l);)
        if (l.rfind("GL_", 0) != 0) out.push_back(l);
    return out;
}

int attribute(const std::string &log, const std::string &name) {
    // The newline and the colon make the whole name match, not a part of a longer one. The value
    // starts size + 2 characters on, past both of them, and -1 tells a missing line from a value
    // of 0.
    size_t at = log.find("\n" + name + ":");
    return at == std::string::npos ? -1 : atoi(log.c_str() + at + name.size() + 2);
}

class DriverWindow : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("ALSOFT_DRIVERS", "null", 1);
        capture_stdout([] { driver_init(); });
        script.clear();
        tries = 0;
        // With the script empty the hook changes nothing, so a test that sets no script gets
        // ordinary opens.
        _driver_video_set_mode_hook(scripted);
    }
    void TearDown() override {
        // The hook is global to the driver and would otherwise act on windows of other tests in
        // the same program.
        _driver_video_set_mode_hook(nullptr);
        driver_deinit();
    }
    std::string open(int w, int h, int fs) {
        // The default size is always 1024 x 768 and the minimum 480 x 320; these are the sizes the
        // fallback steps below name.
        return capture_stderr([&] { driver_video_init(w, h, 1024, 768, 480, 320, fs); });
    }
    void expect_size(int w, int h) {
        int gw = -1, gh = -1;
        driver_get_size(&gw, &gh);
        EXPECT_EQ(gw, w);
        EXPECT_EQ(gh, h);
        EXPECT_FLOAT_EQ(driver_get_aspect(), (float)w / (float)h);
    }
};

TEST_F(DriverWindow, StartPrintsTheSdlVersionsOnStandardOutput) {
    // SetUp has already started the driver and thrown its output away, so it is stopped and
    // started again to catch the lines.
    driver_deinit();
    std::string out = capture_stdout([] { driver_init(); });
    std::istringstream in(out);
    std::string l1, l2, l3;
    std::getline(in, l1), std::getline(in, l2), std::getline(in, l3);
    unsigned a, b, c;
    EXPECT_EQ(sscanf(l1.c_str(), "SDL Runtime Version: %u.%u.%u", &a, &b, &c), 3) << l1;
    EXPECT_EQ(sscanf(l2.c_str(), "SDL Compile Version: %u.%u.%u", &a, &b, &c), 3) << l2;
    EXPECT_EQ(l3, "SDL_BYTEORDER == SDL_LIL_ENDIAN");
}

TEST_F(DriverWindow, FullScreenDesktopSizeNeedsNoRetry) {
    // A request of 0 x 0 in full screen takes the size of the desktop, here 1280 x 1024.
    std::string log = open(0, 0, 1);
    std::vector<std::string> l = lines(log);
    ASSERT_EQ(l.size(), 6u) << log;
    EXPECT_GT(attribute(log, "VideoInfo->vfmt->BitsPerPixel"), 0);
    // This is the BitsPerPixel line. Its value depends on the display, so it is checked above for
    // being positive and removed before the exact comparison.
    l.erase(l.begin() + 2);
    EXPECT_EQ(l, (std::vector<std::string>{"init_video: 0 0 1024 768 480 320 1", "_try_init_video(0,0,1)",
                                           "res: 1", "res: 1280 x 1024", "vinfo: 1280 x 1024"}));
    expect_size(1280, 1024);
    EXPECT_GE(attribute(log, "GL_DEPTH_SIZE"), 16);
    EXPECT_EQ(attribute(log, "GL_STENCIL_SIZE"), 8);
    EXPECT_EQ(attribute(log, "GL_DOUBLEBUFFER"), 1);
    // the attribute lines come in their fixed order after "res: 1"
    const char *order[] = {"GL_RED_SIZE", "GL_GREEN_SIZE", "GL_BLUE_SIZE", "GL_ALPHA_SIZE",
                           "GL_DEPTH_SIZE", "GL_BUFFER_SIZE", "GL_DOUBLEBUFFER", "GL_STENCIL_SIZE"};
    // The newline tells the result line "res: 1" from "res: 1280 x 1024". Each search then starts
    // just past the previous hit, so a name out of order is not found.
    size_t at = log.find("res: 1\n");
    for (const char *name : order) {
        size_t next = log.find(std::string("\n") + name + ":", at);
        ASSERT_NE(next, std::string::npos) << name;
        at = next + 1;
    }
    EXPECT_LT(at, log.find("res: 1280 x 1024"));
}

TEST_F(DriverWindow, WindowOfTheRequestedSize) {
    std::string log = open(1024, 768, 0);
    std::vector<std::string> l = lines(log);
    ASSERT_EQ(l.size(), 6u) << log;
    EXPECT_EQ(l[1], "_try_init_video(1024,768,0)");
    EXPECT_EQ(l[4], "res: 1024 x 768");
    // vinfo gives the size of the desktop, not that of the window.
    EXPECT_EQ(l[5], "vinfo: 1280 x 1024");
    expect_size(1024, 768);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1024);
    EXPECT_EQ(viewport[3], 768);
}

// Only the lines that name tries and fallbacks.
std::vector<std::string> steps(const std::string &log) {
    std::vector<std::string> out;
    for (const std::string &l : lines(log))
        if (l[0] == '_' || l.rfind("trying", 0) == 0 ||
            (l.rfind("res: ", 0) == 0 && l.find(" x ") != std::string::npos))
            out.push_back(l);
    return out;
}

TEST_F(DriverWindow, FallbackSequences) {
    // In the last case the request yields 800 x 600, the retry at that size fails, and the request
    // is opened again and yields 800 x 600 once more. That size is then accepted without another
    // retry, or the steps would never end.
    struct Case {
        const char *what;
        int w, h, fs;
        std::vector<Try> script;
        std::vector<std::string> steps;
        int got_w, got_h;
    } cases[] = {
        {"request fails, default size works", 800, 600, 0, {{false, 0, 0}},
         {"_try_init_video(800,600,0)", "trying at default res ...", "_try_init_video(1024,768,0)",
          "res: 1024 x 768"}, 1024, 768},
        {"full screen fails twice, window works", 640, 480, 1, {{false, 0, 0}, {false, 0, 0}},
         {"_try_init_video(640,480,1)", "trying at default res ...", "_try_init_video(1024,768,1)",
          "trying w/o fullscreen ...", "_try_init_video(1024,768,0)", "res: 1024 x 768"}, 1024, 768},
        {"smaller surface is asked for again at its size", 1024, 768, 0, {{true, 800, 600}},
         {"_try_init_video(1024,768,0)", "res: 800 x 600", "_try_init_video(800,600,0)",
          "res: 800 x 600"}, 800, 600},
        {"surface below the minimum", 1024, 768, 0, {{true, 400, 300}},
         {"_try_init_video(1024,768,0)", "trying at minimum-sized windowed ...",
          "_try_init_video(480,320,0)", "res: 480 x 320"}, 480, 320},
        {"retry at the obtained size fails: the working mode is opened again", 1024, 768, 0,
         {{true, 800, 600}, {false, 0, 0}, {true, 800, 600}},
         {"_try_init_video(1024,768,0)", "res: 800 x 600", "_try_init_video(800,600,0)",
          "_try_init_video(1024,768,0)", "res: 800 x 600"}, 800, 600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one driver, each replacing the window of the case before, so script and
        // counter are set anew every time.
        script = c.script;
        tries = 0;
        std::string log = open(c.w, c.h, c.fs);
        EXPECT_EQ(steps(log), c.steps) << log;
        expect_size(c.got_w, c.got_h);
    }
}

TEST_F(DriverWindow, NoModeAtAllKeepsTheOldSize) {
    open(1024, 768, 0);
    // One failure each for the request, the default size in full screen and the default size in a
    // window. A fourth try would succeed, so the expected steps also show that the driver gives up
    // after three.
    script = {{false, 0, 0}, {false, 0, 0}, {false, 0, 0}};
    tries = 0;
    std::string log = open(640, 480, 1);
    EXPECT_EQ(steps(log), (std::vector<std::string>{
        "_try_init_video(640,480,1)", "trying at default res ...", "_try_init_video(1024,768,1)",
        "trying w/o fullscreen ...", "_try_init_video(1024,768,0)"}));
    // This line reports a try that worked, so it must be absent.
    EXPECT_EQ(log.find("res: 1\n"), std::string::npos);
    expect_size(1024, 768);
}

TEST_F(DriverWindow, CaptionBecomesTheWindowTitle) {
    // Set before the window opens, so the test covers a caption that was stored and applied on
    // opening.
    driver_set_caption("GLORPS caption test");
    open(640, 480, 0);
    FILE *p = popen("xdotool search --name '^GLORPS caption test$'", "r");
    ASSERT_NE(p, nullptr);
    char buf[64] = "";
    // xdotool prints the id of each window it finds, so one line of output is enough as proof.
    bool found = fgets(buf, sizeof buf, p) != nullptr;
    pclose(p);
    EXPECT_TRUE(found) << "no X window with the caption";
}

}  // namespace
