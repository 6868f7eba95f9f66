// The asset catalogue missing, empty or broken: the game (run from a copy
// beside its own data folder) does not start. It says once which catalogue
// it could not read and why, ends with status 1, and leaves the player's
// saves as they were, byte for byte: even one it could not have used.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "faults_game.h"
#include "game.h"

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
