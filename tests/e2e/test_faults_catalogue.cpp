// The asset catalogue missing, empty or broken: the game (run from a copy
// beside its own data folder) still starts and quits, and says once which
// catalogue it could not read and why, instead of a black screen with
// messages that never name it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "faults_game.h"

using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

TEST(CatalogueFaults, UnreadableCatalogueIsNamedOnceWithTheReason) {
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
        faults::Game game(home.path(), {}, root.file("bin/glorps"));
        ASSERT_TRUE(game.start()) << game.log();
        EXPECT_EQ(game.quit(), 0) << game.log();
        std::string log = game.log();
        std::string line = "cannot read the asset catalogue " + res + "/data.json: " + c.why + "\n";
        size_t at = log.find(line);
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find("asset catalogue", at + line.size()), std::string::npos) << "said more than once";
    }
}
