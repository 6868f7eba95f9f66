// The picture fills every screen shape: on 16:9, 16:10, 19.5:9 and 9:16
// screens (a private Xvfb of each size, the game in full screen as it
// starts) neither the Menu nor play leaves a black column or band anywhere.
#include <gtest/gtest.h>

#include <string>

#include "faults_game.h"
#include "game.h"

using faults::PrivateX;
using testsupport::TempDir;

namespace {

// The first black column or row of the screen (every sampled pixel of it
// near black), as "column N" / "row N"; empty when there is none.
std::string black_line(const e2e::Shot &s) {
    auto dark = [&](int x, int y) { return s.at(x, y).luma() < 10; };
    for (int x = 0; x < s.w; x += 2) {
        bool all = true;
        for (int y = 0; y < s.h && all; y += 3) all = dark(x, y);
        if (all) return "column " + std::to_string(x);
    }
    for (int y = 0; y < s.h; y += 2) {
        bool all = true;
        for (int x = 0; x < s.w && all; x += 3) all = dark(x, y);
        if (all) return "row " + std::to_string(y);
    }
    return "";
}

}  // namespace

TEST(ScreenShapes, MenuAndPlayFillTheScreenWithNoBlackBars) {
    const char *screens[] = {"1366x768x24", "1280x800x24", "1560x720x24", "720x1280x24"};
    for (const char *screen : screens) {
        SCOPED_TRACE(screen);
        PrivateX x(screen);
        ASSERT_FALSE(x.display().empty());
        TempDir home;
        faults::Game game(home.path());
        ASSERT_TRUE(game.start()) << game.log();
        e2e::Shot menu;
        ASSERT_TRUE(menu.grab());
        EXPECT_EQ(menu.w * 1000 / menu.h, atoi(screen) * 1000 / atoi(strchr(screen, 'x') + 1));
        EXPECT_EQ(black_line(menu), "") << "the Menu";
        // a click right of the board starts a game
        faults::xdo({"mousemove", std::to_string(menu.canvas.px(420)), std::to_string(menu.canvas.py(260))});
        faults::xdo({"click", "1"});
        e2e::Shot play;
        for (int t = 0; t < 50; t++, faults::sleep_ms(100))
            if (play.grab() && play.canvas_at(240, 310).g > 200) break;  // the charge bar: play is up
        ASSERT_GT(play.canvas_at(240, 310).g, 200) << "no game started";
        EXPECT_EQ(black_line(play), "") << "play";
        EXPECT_EQ(game.quit(), 0) << game.log();
    }
}
