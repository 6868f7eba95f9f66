// Signal actions of tuv_driver on Linux: a hang-up becomes a quit event
// unless the program inherited it ignored (nohup), and driver_deinit puts
// back whatever action was in force before driver_init.
#include "tuv_driver.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

namespace {

void earlier_handler(int) {}

void (*action_of(int sig))(int) {
    struct sigaction sa = {};
    sigaction(sig, nullptr, &sa);
    return sa.sa_handler;
}

void set_action(int sig, void (*handler)(int)) {
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

// Whether polling the driver yields a quit within half a second.
bool quit_polled() {
    Event e;
    for (int i = 0; i < 50; i++) {
        while (driver_event_poll(&e))
            if (e.type == DRIVER_EVENT_QUIT) return true;
        usleep(10000);
    }
    return false;
}

TEST(DriverSignals, HangUpQuitsUnlessIgnoredAndTheOldActionComesBack) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    struct Case {
        const char *name;
        void (*before)(int);
        bool quits;
    } cases[] = {
        {"default action", SIG_DFL, true},
        {"a handler of the program's own", earlier_handler, true},
        {"ignored, as under nohup", SIG_IGN, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        set_action(SIGHUP, c.before);
        driver_init();
        if (!c.quits) {
            EXPECT_EQ(action_of(SIGHUP), SIG_IGN) << "an inherited SIG_IGN is kept";
        }
        ASSERT_EQ(kill(getpid(), SIGHUP), 0);  // the process survives every case
        EXPECT_EQ(quit_polled(), c.quits);
        driver_deinit();
        EXPECT_EQ(action_of(SIGHUP), c.before) << "the action before driver_init is back";
        // a second start installs again and ends the same way
        driver_init();
        driver_deinit();
        EXPECT_EQ(action_of(SIGHUP), c.before);
    }
    set_action(SIGHUP, SIG_DFL);
}

}  // namespace
