// The log level: TUV_LOG read at the first line, driver_log_level over it,
// and the driver's own lines at their levels (a save not there yet is no
// error; a save that cannot be read is).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "test_support.h"
#include "tuv_driver.h"

using testsupport::capture_stderr;

namespace {

// Forgets the level, so the next line reads TUV_LOG again (null: unset).
void restart_log(const char *env) {
    if (env) setenv("TUV_LOG", env, 1);
    else unsetenv("TUV_LOG");
    tuv_log_detail::current = -1;
}

std::string one_line_each() {
    return capture_stderr([] {
        driver_log(DRIVER_LOG_ERRORS, "e\n");
        driver_log(DRIVER_LOG_INFO, "i\n");
        driver_log(DRIVER_LOG_DEBUG, "d\n");
    });
}

class DriverLog : public ::testing::Test {
protected:
    testsupport::TempDir work;
    char old_cwd[PATH_MAX];
    // A started driver (no display, no sound) working in a fresh folder:
    // with no game name, documents are there.
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
        ASSERT_EQ(chdir(work.path().c_str()), 0);
        restart_log("quiet");
        driver_init();
    }
    void TearDown() override {
        driver_deinit();
        restart_log(nullptr);
        (void)!chdir(old_cwd);
    }
};

} // namespace

TEST_F(DriverLog, TuvLogPicksWhatPrints) {
    const std::string all = "e\ni\nd\n";
    struct {
        const char *env;
        std::string first, again;  // two rounds of one line per level
    } cases[] = {
        {nullptr, all, all},  // unset: everything, as before there were levels
        {"", all, all},
        {"debug", all, all},
        {"info", "e\ni\n", "e\ni\n"},
        {"errors", "e\n", "e\n"},
        {"quiet", "", ""},
        // a typo never hides a failure; said once
        {"ERRORS", "TUV_LOG=ERRORS is not one of quiet, errors, info, debug: logging everything\n" + all, all},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.env ? c.env : "(unset)");
        restart_log(c.env);
        EXPECT_EQ(one_line_each(), c.first);
        EXPECT_EQ(one_line_each(), c.again);
    }
}

TEST_F(DriverLog, SetLevelWinsOverTuvLogAndIsClamped) {
    restart_log("quiet");
    driver_log_level(DRIVER_LOG_INFO);
    EXPECT_EQ(one_line_each(), "e\ni\n");
    driver_log_level(99);
    EXPECT_EQ(driver_log_get_level(), DRIVER_LOG_DEBUG);
    driver_log_level(-5);
    EXPECT_EQ(one_line_each(), "");
    EXPECT_FALSE(driver_log_on(DRIVER_LOG_QUIET)) << "nothing is ever logged at the quiet level";
}

TEST_F(DriverLog, MissingSaveIsDebugUnreadableSaveIsAnError) {
    ASSERT_EQ(mkdir("folder.dat", 0755), 0);   // there, but no file to read
    static char buf[1 << 20];  // more than a folder's size: read, it fails
    struct {
        int level;
        bool missing_said, unreadable_said;
    } cases[] = {
        {DRIVER_LOG_DEBUG, true, true},
        {DRIVER_LOG_INFO, false, true},
        {DRIVER_LOG_ERRORS, false, true},
        {DRIVER_LOG_QUIET, false, false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.level);
        driver_log_level(c.level);
        std::string missing = capture_stderr([&] { EXPECT_EQ(driver_doc_load("state.dat", buf, sizeof buf), 0); });
        EXPECT_EQ(missing.rfind("file not found: ", 0) == 0, c.missing_said) << missing;
        if (!c.missing_said) {
            EXPECT_EQ(missing, "");
        }
        std::string unreadable = capture_stderr([&] { EXPECT_EQ(driver_doc_load("folder.dat", buf, sizeof buf), 0); });
        EXPECT_EQ(unreadable.find("cannot read ") == 0 && unreadable.find("folder.dat: ") != std::string::npos,
                  c.unreadable_said)
            << unreadable;
        if (!c.unreadable_said) {
            EXPECT_EQ(unreadable, "");
        }
        EXPECT_NE(driver_doc_unreadable(), nullptr);
    }
}
