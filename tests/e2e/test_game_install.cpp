// The installed game: `cmake --install` into a staging folder lays out
// <prefix>/bin/glorps, <prefix>/Resources, the desktop entry, the icon and
// the command link; the game started through a link from another folder
// finds its data beside its real path.
#include <sys/stat.h>

#include "game_session.h"

using namespace e2e;
using testsupport::file_exists;

namespace {

std::string link_target(const std::string &path) {
    char buf[4096];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    return n < 0 ? "" : std::string(buf, (size_t)n);
}

} // namespace

TEST(GameInstall, InstalledGameRunsThroughALinkFromAnotherFolder) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under scripts/xvfb-run";
    TempDir stage, home, elsewhere;
    setenv("DESTDIR", stage.path().c_str(), 1);
    int rc = run({"cmake", "--install", GLORPS_BINARY_DIR, "--prefix", "/opt/glorps"});
    unsetenv("DESTDIR");
    ASSERT_EQ(rc, 0);

    const std::string root = stage.path() + "/opt/glorps";
    for (const char *f : {"/bin/glorps", "/Resources/data.json", "/Resources/title.png",
                          "/Resources/intro.ogg", "/Resources/font1.png"})
        EXPECT_TRUE(file_exists(root + f)) << f;
    EXPECT_EQ(link_target(stage.path() + "/usr/local/bin/glorps"), "/opt/glorps/bin/glorps");
    std::string entry = read_file(stage.path() + "/usr/share/applications/glorps.desktop");
    EXPECT_NE(entry.find("\nExec=/opt/glorps/bin/glorps\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=glorps\n"), std::string::npos) << entry;
    EXPECT_EQ(read_file(stage.path() + "/usr/share/icons/hicolor/256x256/apps/glorps.png"),
              read_file(data_path("icon.png")));

    // The one argument the game answers.
    std::string version;
    if (FILE *p = popen((root + "/bin/glorps --version").c_str(), "r")) {
        char buf[64];
        while (fgets(buf, sizeof buf, p)) version += buf;
        EXPECT_EQ(pclose(p), 0);
    }
    EXPECT_EQ(version, "glorps " GLORPS_VERSION "\n");

    // A command link as on PATH, run from a folder without any data.
    std::string command = home.file("glorps");
    ASSERT_EQ(symlink((root + "/bin/glorps").c_str(), command.c_str()), 0);
    Session game(home);
    game.program = command;
    game.cwd = elsewhere.path();
    game.start();
    EXPECT_NE(game.log().find("loaded " + root + "/Resources/title.png"), std::string::npos)
        << game.log();
    EXPECT_EQ(game.log().find("unable to find"), std::string::npos) << game.log();
    Shot menu;
    ASSERT_TRUE(menu.grab());
    EXPECT_FALSE(menu.uniform());
    ASSERT_EQ(game.quit(), 0) << game.log();
    EXPECT_TRUE(file_exists(game.doc("state.dat")));
}
