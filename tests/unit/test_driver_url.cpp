// Web links of tuv_driver: the desktop's opener (xdg-open) gets the URL as
// its one argument, runs detached from the game and is never left a zombie
// (it is not the game's child at all). The tests' stand-in xdg-open hands it
// to a recording stub.
#include "tuv_driver.h"
#include "test_support.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::capture_stdout;
using testsupport::file_exists;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::use_test_url_opener;
using testsupport::write_file;

namespace {

std::string children_of_this_process() {
    return read_file("/proc/self/task/" + std::to_string(getpid()) + "/children");
}

TEST(DriverUrl, OpenerGetsTheUrlAsOneArgumentWithoutBlocking) {
    TempDir tmp;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    unsetenv("DISPLAY");
    std::string go = tmp.file("go"), out = tmp.file("out"), stub = tmp.file("browser");
    ASSERT_EQ(mkfifo(go.c_str(), 0600), 0);
    // The stub waits until the test lets it go, so a waiting caller would hang.
    ASSERT_TRUE(write_file(stub,
        "#!/bin/sh\n"
        "cat '" + go + "' >/dev/null\n"
        "{ printf '%s\\n' \"$#\" \"$@\"; readlink /proc/$$/fd/0;\n"
        "  ps -o sid= -p $$ | tr -d ' '; } > '" + out + ".part'\n"
        "mv '" + out + ".part' '" + out + "'\n"));
    ASSERT_EQ(chmod(stub.c_str(), 0755), 0);
    use_test_url_opener(stub);

    driver_init();
    const std::string url = "http://127.0.0.1/more.php?a=1&b='2' $(touch " + tmp.file("pwned") + ");x";
    std::string printed = capture_stdout([&] { driver_open_url(url.c_str()); });
    EXPECT_EQ(printed, "Driver::weblink: " + url + "\n");

    int fd = open(go.c_str(), O_WRONLY);  // the call has returned: release the stub
    ASSERT_GE(fd, 0);
    close(fd);

    Event e;
    for (int i = 0; i < 500 && !(file_exists(out) && children_of_this_process().empty()); i++) {
        while (driver_event_poll(&e)) {}
        usleep(10000);
    }
    std::string got = read_file(out);
    EXPECT_EQ(got.substr(0, got.find('\n')), "1") << got;  // one argument
    EXPECT_NE(got.find("\n" + url + "\n"), std::string::npos) << got;
    EXPECT_NE(got.find("/dev/null\n"), std::string::npos) << "stdin: " << got;
    std::string sid = std::to_string(getsid(0));
    EXPECT_EQ(got.find("\n" + sid + "\n"), std::string::npos) << "runs in its own session";
    EXPECT_FALSE(file_exists(tmp.file("pwned"))) << "no shell saw the URL";
    EXPECT_EQ(children_of_this_process(), "") << "the opener is reaped";
    driver_deinit();
}

// Many links in quick succession (more than the 16 openers once tracked),
// and one while the driver is down: no opener is ever left as a zombie of
// the game, and each one ran.
TEST(DriverUrl, QuickLinksAndLinksWithTheDriverDownLeaveNoChild) {
    TempDir tmp;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    unsetenv("DISPLAY");
    std::string log = tmp.file("opened"), stub = tmp.file("browser");
    ASSERT_TRUE(write_file(stub, "#!/bin/sh\nsleep 0.2\necho \"$1\" >> '" + log + "'\n"));
    ASSERT_EQ(chmod(stub.c_str(), 0755), 0);
    use_test_url_opener(stub);

    capture_stdout([] { driver_open_url("http://127.0.0.1/down"); });  // no driver yet
    EXPECT_EQ(children_of_this_process(), "");
    driver_init();
    capture_stdout([] {
        for (int i = 0; i < 20; i++) driver_open_url(("http://127.0.0.1/" + std::to_string(i)).c_str());
    });
    EXPECT_EQ(children_of_this_process(), "") << "an opener is our child";
    driver_deinit();
    int lines = 0;
    for (int t = 0; t < 300 && lines < 21; t++) {
        usleep(20000);
        std::string got = read_file(log);
        lines = (int)std::count(got.begin(), got.end(), '\n');
    }
    EXPECT_EQ(lines, 21);
    EXPECT_EQ(children_of_this_process(), "");
}

// The opener (and the browser it starts) gets the environment the program
// started with: none of the settings the driver makes for SDL, while the
// user's own value of the same variable is handed on. Those settings are
// taken back at driver_deinit.
TEST(DriverUrl, OpenerGetsTheEnvironmentTheProgramStartedWith) {
    TempDir tmp;
    setenv("ALSOFT_DRIVERS", "null", 1);
    setenv("TUV_TEST_MARK", "kept", 1);
    unsetenv("DISPLAY");
    std::string stub = tmp.file("browser");
    ASSERT_TRUE(write_file(stub, "#!/bin/sh\nenv > \"$1.part\"; mv \"$1.part\" \"$1\"\n"));
    ASSERT_EQ(chmod(stub.c_str(), 0755), 0);
    use_test_url_opener(stub);

    struct Case {
        const char *user_driver;  // SDL_VIDEODRIVER as the user set it; null: unset
        const char *handed_on;    // what the opener must see
    } cases[] = {{nullptr, nullptr}, {"dummy", "SDL_VIDEODRIVER=dummy\n"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user_driver ? c.user_driver : "unset");
        if (c.user_driver) setenv("SDL_VIDEODRIVER", c.user_driver, 1);
        else unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL12COMPAT_OPENGL_SCALING");
        driver_init();
        std::string out = tmp.file(std::string("env-") + (c.user_driver ? c.user_driver : "unset"));
        capture_stdout([&] { driver_open_url(out.c_str()); });
        for (int i = 0; i < 300 && !file_exists(out); i++) usleep(10000);
        std::string env = "\n" + read_file(out);
        EXPECT_NE(env.find("\nTUV_TEST_MARK=kept\n"), std::string::npos) << env;
        EXPECT_EQ(env.find("\nSDL12COMPAT_OPENGL_SCALING="), std::string::npos) << env;
        if (c.handed_on) {
            EXPECT_NE(env.find(std::string("\n") + c.handed_on), std::string::npos) << env;
        } else {
            EXPECT_EQ(env.find("\nSDL_VIDEODRIVER="), std::string::npos) << env;
        }
        driver_deinit();
        EXPECT_EQ(getenv("SDL12COMPAT_OPENGL_SCALING"), nullptr) << "taken back at deinit";
        const char *after = getenv("SDL_VIDEODRIVER");
        EXPECT_STREQ(after, c.user_driver) << "the user's own value stays; the driver's goes";
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
}

}  // namespace
