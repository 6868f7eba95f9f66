// The installed game: `cmake --install --prefix` lays out the game in
// <prefix>/lib…/glorps (bin/glorps beside Resources/), its command link in
// <prefix>/bin, the desktop entry, icon, metainfo and manual page in
// <prefix>/share, and writes nothing outside the prefix, so a user without
// privileges can install under their home. The game started through a link
// from another folder finds its data beside its real path.
#include <ftw.h>
#include <sys/stat.h>

#include <set>

#include "game_session.h"

using namespace e2e;
using testsupport::file_exists;

namespace {

std::string link_target(const std::string &path) {
    char buf[4096];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    return n < 0 ? "" : std::string(buf, (size_t)n);
}

// Every path under root (links not followed), with its owner.
std::vector<std::pair<std::string, uid_t>> walk(const std::string &root) {
    static std::vector<std::pair<std::string, uid_t>> *out;
    std::vector<std::pair<std::string, uid_t>> found;
    out = &found;
    nftw(root.c_str(), [](const char *p, const struct stat *st, int, struct FTW *) {
        out->emplace_back(p, st->st_uid);
        return 0;
    }, 64, FTW_PHYS);
    return found;
}

bool under(const std::string &path, const std::string &dir) {
    return path == dir || path.compare(0, dir.size() + 1, dir + "/") == 0;
}

// The manual's file list of the game component, relative to the prefix
// (LIBDIR aside, which the build chooses).
void expect_game_files(const std::string &prefix, const std::string &root) {
    for (const char *f : {"/bin/glorps", "/Resources/data.json", "/Resources/title.png",
                          "/Resources/intro.ogg", "/Resources/font1.png"})
        EXPECT_TRUE(file_exists(root + f)) << root + f;
    std::string entry = read_file(prefix + "/share/applications/glorps.desktop");
    EXPECT_NE(entry.find("\nIcon=glorps\n"), std::string::npos) << entry;
    EXPECT_EQ(read_file(prefix + "/share/icons/hicolor/256x256/apps/glorps.png"),
              read_file(data_path("icon.png")));
    EXPECT_TRUE(file_exists(prefix + "/share/man/man6/glorps.6.gz"));
    EXPECT_TRUE(file_exists(prefix + "/share/metainfo/" GLORPS_APP_ID ".metainfo.xml"));
}

std::string output_of(const std::string &command) {
    std::string text;
    if (FILE *p = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) text += buf;
        if (pclose(p) != 0) text += "(failed)";
    }
    return text;
}

} // namespace

TEST(GameInstall, InstalledGameRunsThroughALinkFromAnotherFolder) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under scripts/xvfb-run";
    TempDir stage, home, elsewhere;
    const std::string prefix = "/opt/glorps-install-test";
    setenv("DESTDIR", stage.path().c_str(), 1);
    int rc = run({"cmake", "--install", GLORPS_BINARY_DIR, "--prefix", prefix, "--component", "game"});
    unsetenv("DESTDIR");
    ASSERT_EQ(rc, 0);

    // Everything staged lies under the prefix: no absolute folder of its own.
    const std::string staged = stage.path() + prefix;
    for (auto &[path, uid] : walk(stage.path())) {
        EXPECT_TRUE(under(path, staged) || under(staged, path)) << "outside the prefix: " << path;
    }

    // The command link and the desktop entry name the game's real path.
    std::string real = link_target(staged + "/bin/glorps");
    ASSERT_EQ(real.compare(0, prefix.size() + 1, prefix + "/"), 0) << real;
    ASSERT_EQ(real.substr(real.size() - 11), "/bin/glorps") << real;
    EXPECT_NE(read_file(staged + "/share/applications/glorps.desktop").find("\nExec=" + real + "\n"),
              std::string::npos);
    const std::string root = stage.path() + real.substr(0, real.size() - 11);
    expect_game_files(staged, root);

    // The one argument the game answers.
    EXPECT_EQ(output_of(root + "/bin/glorps --version"), "glorps " GLORPS_VERSION "\n");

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

// A user without privileges (nobody) installs both components into a folder
// of their own from a build tree they cannot write: the install succeeds, and
// nobody's only files anywhere they could write are under the prefix.
TEST(GameInstall, UnprivilegedUserInstallsUnderTheirHome) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the install as nobody";
    TempDir base;
    ASSERT_EQ(chmod(base.path().c_str(), 0755), 0);
    const std::string home = base.file("home"), prefix = home + "/.local";
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(chown(home.c_str(), 65534, 65534), 0);

    const std::vector<std::string> writable = {"/tmp", "/var/tmp", "/dev/shm", GLORPS_BINARY_DIR};
    auto nobodys = [&] {
        std::set<std::string> paths;
        for (auto &dir : writable)
            for (auto &[path, uid] : walk(dir))
                if (uid == 65534 && !under(path, home)) paths.insert(path);
        return paths;
    };
    std::set<std::string> before = nobodys();
    int rc = run({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "env", "HOME=" + home,
                  "cmake", "--install", GLORPS_BINARY_DIR, "--prefix", prefix});
    ASSERT_EQ(rc, 0);
    std::set<std::string> after = nobodys();
    for (auto &path : after) EXPECT_TRUE(before.count(path)) << "written outside the prefix: " << path;
    for (auto &[path, uid] : walk(home)) EXPECT_EQ(uid, 65534u) << path;

    std::string real = link_target(prefix + "/bin/glorps");
    ASSERT_EQ(real.compare(0, prefix.size() + 1, prefix + "/"), 0) << real;
    const std::string root = real.substr(0, real.size() - 11);
    expect_game_files(prefix, root);
    EXPECT_NE(read_file(prefix + "/share/applications/glorps.desktop").find("\nExec=" + real + "\n"),
              std::string::npos);
    EXPECT_EQ(output_of(prefix + "/bin/glorps --version"), "glorps " GLORPS_VERSION "\n");
    // the framework beside it
    EXPECT_TRUE(file_exists(prefix + "/include/tuvcode/tuv_driver.h"));
    EXPECT_TRUE(file_exists(prefix + "/include/tuvcode/util/tuv_var.h"));
    std::string pc = output_of("find " + prefix + " -name tuvcode.pc -o -name tuvcodeConfig.cmake "
                               "-o -name libtuv_driver.a | wc -l");
    EXPECT_EQ(pc, "3\n");
}
