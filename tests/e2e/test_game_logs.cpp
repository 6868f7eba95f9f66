// TUV_LOG on real runs of the game (a copy beside its own data folder, a
// first run with no saves yet): start, a game played, Control+Q. Unset, the
// game prints every line it always has; quiet prints nothing at all, errors
// prints nothing on a normal run, and a real failure (an image gone from the
// data folder) still prints under errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game_session.h"
#include "test_support.h"

using namespace e2e;
using testsupport::TempDir;

namespace {
enum { kPlayX = 394, kPlayY = 150 };  // the menu's "PLAY" button
}

TEST(GameLogs, LevelsOnAFirstRunPlayedAndQuit) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under scripts/xvfb-run";
    struct {
        const char *level;
        const char *remove;  // a data file taken away, or null
        bool stdout_empty;
        const char *expect;  // a line the log holds; null: the log is empty
    } cases[] = {
        {nullptr, nullptr, false, "trying load"},  // unset: the game's every line, as it always printed
        {"quiet", nullptr, true, nullptr},
        {"errors", nullptr, false, nullptr},
        {"errors", "bg.png", false, "bg.png"},
        {"quiet", "bg.png", true, nullptr},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string("TUV_LOG=") + (c.level ? c.level : "(unset)") +
                     (c.remove ? std::string(" without ") + c.remove : ""));
        TempDir root, home;
        // <root>/bin/glorps finds its data in <root>/Resources.
        ASSERT_EQ(run({"mkdir", "-p", root.file("bin")}), 0);
        ASSERT_EQ(run({"cp", glorps_path(), root.file("bin/glorps")}), 0);
        ASSERT_EQ(run({"cp", "-rL", GLORPS_SOURCE_DIR "/data", root.file("Resources")}), 0);
        if (c.remove) {
            ASSERT_EQ(run({"rm", root.file(std::string("Resources/") + c.remove)}), 0);
        }

        if (c.level) setenv("TUV_LOG", c.level, 1);
        else unsetenv("TUV_LOG");
        Session game(home);
        game.program = root.file("bin/glorps");
        game.ready = "";
        game.start();
        ASSERT_TRUE(game.click_at(kPlayX, kPlayY));
        sleep_ms(1500);
        ASSERT_TRUE(xdo({"key", "space"}));
        sleep_ms(300);
        ASSERT_EQ(game.quit(), 0) << game.log();
        unsetenv("TUV_LOG");

        EXPECT_TRUE(testsupport::file_exists(game.doc("state.dat"))) << "the run saved";
        const std::string log = game.log();
        if (!c.level) {
            for (const char *chatter : {"trying load", "driver_tex_load", "file not found"})
                EXPECT_NE(log.find(chatter), std::string::npos) << chatter << " not in\n" << log;
            EXPECT_NE(game.out().find("SDL Runtime Version: "), std::string::npos) << game.out();
        } else if (c.expect) {
            EXPECT_NE(log.find(std::string("stbi_load failed ") + root.file("Resources/") + c.expect), std::string::npos)
                << log;
            for (const char *chatter : {"trying load", "driver_tex_load", "sizeof(", "file not found", "res: "})
                EXPECT_EQ(log.find(chatter), std::string::npos) << chatter << " in\n" << log;
        } else {
            EXPECT_EQ(log, "");
        }
        if (c.stdout_empty) {
            EXPECT_EQ(game.out(), "");
        }
    }
}
