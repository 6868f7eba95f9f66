// The asset catalogue missing, empty or broken: the game (run from a copy
// beside its own data folder) does not start. It says once which catalogue
// it could not read and why, ends with status 1, and leaves the player's
// saves as they were, byte for byte: even one it could not have used.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "faults_game.h"
#include "game.h"
#include "hello_play.h"

using testsupport::file_exists;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

TEST(CatalogueFaults, WithoutItsCatalogueTheGameSaysWhyAndLeavesTheSaves) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under scripts/xvfb-run";
    struct {
        const char *what;
        const char *bytes;  // null: no file at all
        const char *why;
    } cases[] = {
        {"missing", nullptr, "No such file or directory"},
        {"empty", "", "it is empty"},
        {"broken", "{\"title\": {\"fname\": \"title.png\",", "it is not valid JSON"},
        {"not an object", "[1, 2, 3]", "it is not a JSON object"},
    };
    // A game paused at score 37, best 120, and settings as the game writes them.
    auto g = std::make_unique<Game>();
    g->clear();
    g->valid = 1;
    g->state = GAME_STATE_PAUSE;
    g->level.score = 37;
    g->level.best = 120;
    g->settings.valid = 1;
    g->settings.music_volume = g->settings.sound_volume = 50;
    std::string state((const char *)g.get(), sizeof *g);
    std::string settings((const char *)&g->settings, sizeof g->settings);
    std::string cut = state.substr(0, 100);  // a start would move this one aside

    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir root, home;
        // The game finds its data beside its own folder: <root>/bin/glorps -> <root>/Resources.
        std::string res = root.file("Resources");
        ASSERT_EQ(faults::run({"mkdir", "-p", root.file("bin"), res}), 0);
        ASSERT_EQ(faults::run({"cp", faults::glorps_path(), root.file("bin/glorps")}), 0);
        if (c.bytes) {
            ASSERT_TRUE(write_file(res + "/data.json", c.bytes));
        }
        for (bool whole : {true, false}) {
            SCOPED_TRACE(whole ? "a paused game saved" : "a save cut short");
            faults::Game game(home.path(), {}, root.file("bin/glorps"));
            ASSERT_EQ(faults::run({"mkdir", "-p", game.doc("")}), 0);
            ASSERT_TRUE(write_file(game.doc("state.dat"), whole ? state : cut));
            ASSERT_TRUE(write_file(game.doc("settings.dat"), settings));
            EXPECT_FALSE(game.start()) << game.log();
            EXPECT_EQ(game.wait_exit(), 1) << game.log();
            std::string log = game.log();
            std::string line = "cannot read the asset catalogue " + res + "/data.json: " + c.why + "\n";
            size_t at = log.find(line);
            EXPECT_NE(at, std::string::npos) << log;
            EXPECT_EQ(log.find("asset catalogue", at + line.size()), std::string::npos) << "said more than once";
            EXPECT_EQ(log.find("unable to find"), std::string::npos) << log;
            EXPECT_EQ(read_file(game.doc("state.dat")), whole ? state : cut);
            EXPECT_EQ(read_file(game.doc("settings.dat")), settings);
            EXPECT_FALSE(file_exists(game.doc("state.dat.unreadable")));
        }
    }
}

namespace {

// The broken-install message: a dark red strip across the middle of the
// canvas with light lettering on it.
bool broken_install_shown(const e2e::Shot &s) {
    int strip = 0, n = 0;
    for (double x = 100; x < 380; x += 4, n++) {
        e2e::Rgb c = s.canvas_at(x, 137);
        strip += c.r > 0x20 && c.r < 0x40 && c.g < 0x20 && c.b < 0x20;
    }
    auto text = s.bright_span(90, 390, 143, 178, 200);
    return strip > n * 3 / 4 && text.first > 90 && text.second - text.first > 150;
}

bool broken_install_seen() {
    e2e::Shot shot;
    for (int t = 0; t < 30; t++, faults::sleep_ms(200))
        if (shot.grab() && broken_install_shown(shot)) return true;
    return false;
}

}  // namespace

// A picture the screens need unreadable (missing, or cut short): the window
// says which file and to reinstall, standard error keeps its line, and no
// round starts whose blobs cannot be seen; a saved game is held, not lost.
TEST(CatalogueFaults, ABrokenInstallIsSaidInTheWindowAndNotPlayed) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under scripts/xvfb-run";
    struct {
        const char *file;
        bool cut;       // cut short rather than missing
        bool saved;     // a game saved in play; else a first start on the Menu
        bool click;     // the message shows once a click asks for a round
    } cases[] = {
        {"title.png", false, false, false},
        {"font1.png", false, false, false},
        {"sprites.png", true, false, true},
        {"bg.png", false, false, true},
        {"sprites.png", false, true, false},
    };
    auto g = std::make_unique<Game>();
    g->clear();
    g->valid = 1;
    g->state = GAME_STATE_PLAY;
    my_game_init(*g);
    g->level.ticks = 500;
    std::string play((const char *)g.get(), sizeof *g);
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.cut ? " cut short" : " missing") + (c.saved ? ", a game saved" : ""));
        TempDir root, home;
        std::string res = root.file("Resources");
        ASSERT_EQ(faults::run({"mkdir", "-p", root.file("bin")}), 0);
        ASSERT_EQ(faults::run({"cp", faults::glorps_path(), root.file("bin/glorps")}), 0);
        ASSERT_EQ(faults::run({"cp", "-rL", GLORPS_SOURCE_DIR "/data", res}), 0);
        std::string pic = res + "/" + c.file;
        if (c.cut) {
            ASSERT_TRUE(write_file(pic, read_file(pic).substr(0, 200)));
        } else {
            ASSERT_EQ(unlink(pic.c_str()), 0);
        }
        faults::Game game(home.path(), {}, root.file("bin/glorps"));
        ASSERT_EQ(faults::run({"mkdir", "-p", game.doc("")}), 0);
        if (c.saved) {
            ASSERT_TRUE(write_file(game.doc("state.dat"), play));
        }
        ASSERT_TRUE(game.start()) << game.log();
        if (c.click) {
            e2e::Canvas at = e2e::find_canvas();
            faults::xdo({"mousemove", std::to_string(at.px(400)), std::to_string(at.py(200))});
            faults::xdo({"click", "1"});
        }
        EXPECT_TRUE(broken_install_seen());
        EXPECT_EQ(game.quit(), 0) << game.log();
        EXPECT_NE(game.log().find(pic), std::string::npos) << "standard error names the file\n" << game.log();
        std::string saved = read_file(game.doc("state.dat"));
        ASSERT_EQ(saved.size(), (size_t)GAME_RECORD_SIZE);
        int32_t ticks = faults::word_at(saved, offsetof(Game, level) + offsetof(Level, ticks));
        int32_t state = faults::word_at(saved, offsetof(Game, state));
        if (c.saved) {
            EXPECT_EQ(state, GAME_STATE_PAUSE);
            EXPECT_EQ(ticks, 500) << "the game went on unseen";
        } else {
            EXPECT_EQ(state, GAME_STATE_MENU) << "a round started";
        }
    }
}
