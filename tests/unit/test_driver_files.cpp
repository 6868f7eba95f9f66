// Names, caption, folders and whole-file reads and writes of tuv_driver.
#include "tuv_driver-private.h"
#include "test_support.h"
#include "util/tuv_var.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::capture_stderr;
using testsupport::file_exists;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

// These tests run the driver's path building, document and data access, catalogue cache and
// caption against real files in a temporary folder. The fixture points XDG_DATA_HOME and the
// working folder into it before starting the driver, and a test may then choose a game name. With
// no name set, data resolves to "../data", so tests place resources in a folder beside the working
// one. Saved documents are checked by reading the file directly as well as through
// driver_doc_load, and messages by capturing stderr. Environment, working folder and driver state
// belong to the whole process, so setup and teardown order matters.
const char *kGame = "org.example.glorpsdesktop";

// A started driver, working in a fresh folder, with documents under a fresh
// $XDG_DATA_HOME.
class DriverFiles : public ::testing::Test {
protected:
    TempDir tmp;
    std::string xdg, cwd;
    char old_cwd[PATH_MAX];

    void SetUp() override {
        // The dummy video and null audio backends let the driver start without a display or sound
        // card; they must be in the environment before driver_init.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        xdg = tmp.file("xdg/nested/share");  // parents do not exist yet
        setenv("XDG_DATA_HOME", xdg.c_str(), 1);
        cwd = tmp.file("work");
        mkdir(cwd.c_str(), 0755);
        ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
        ASSERT_EQ(chdir(cwd.c_str()), 0);
        driver_init();
    }
    // Runs before tmp is destroyed, so the process has already left the temporary folder by then.
    void TearDown() override {
        driver_deinit();
        ASSERT_EQ(chdir(old_cwd), 0);
    }
    std::string docdir() const { return xdg + "/" + kGame; }
};

TEST(DriverDirname, CutsAtTheLastSeparator) {
    struct { const char *in, *out; } table[] = {
        {"/a/b/c", "/a/b"},
        {"a\\b/c\\d", "a\\b/c"},
        {"a/b\\c/d", "a/b\\c"},
        {"name", "name"},
        {"", ""},
        {"/top", ""},
        {"dir/", "dir"},
    };
    for (const auto &row : table) {
        char buf[64];
        strcpy(buf, row.in);
        // The cut is made in place and the same pointer comes back, so callers must pass a
        // writable buffer, never a literal.
        EXPECT_EQ(_driver_dirname(buf), buf);
        EXPECT_STREQ(buf, row.out) << "from " << row.in;
    }
}

TEST_F(DriverFiles, EmptyGameNameUsesRelativeFoldersAndCreatesNothing) {
    EXPECT_STREQ(driver_data_fname("data.json"), "../data/data.json");
    EXPECT_STREQ(driver_doc_fname("state.dat"), "./state.dat");
    // An explicit empty name must behave like the unset name checked just above.
    driver_set_gamename("");
    EXPECT_STREQ(_driver_get_datadir(), "../data");
    EXPECT_STREQ(_driver_get_docdir(), ".");
    EXPECT_FALSE(file_exists(xdg));

    // documents then live in the working folder
    driver_doc_save("settings.dat", "abc", 3);
    EXPECT_EQ(read_file(cwd + "/settings.dat"), "abc");
}

TEST_F(DriverFiles, GameNameSelectsResourcesBesideTheExecutableAndTheXdgFolder) {
    driver_set_gamename(kGame);
    char exe[PATH_MAX];
    // readlink does not terminate its result: one byte is held back here and the zero is added by
    // hand below.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = '\0';
    std::string root(exe);
    // Two cuts, first the program name and then its folder: /x/bin/test becomes /x/bin, then /x,
    // giving /x/Resources.
    root = root.substr(0, root.rfind('/'));
    root = root.substr(0, root.rfind('/'));
    EXPECT_EQ(std::string(_driver_get_datadir()), root + "/Resources");
    EXPECT_EQ(std::string(driver_data_fname("data.json")), root + "/Resources/data.json");

    EXPECT_EQ(std::string(_driver_get_docdir()), docdir());
    EXPECT_EQ(std::string(driver_doc_dir()), docdir());  // the public face of the same folder
    struct stat st;
    ASSERT_EQ(stat(docdir().c_str(), &st), 0) << "every missing parent is created";
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // umask can only be read by setting it, so it is zeroed and put back at once. The expected
    // mode follows it: 022 leaves 0755, 077 leaves 0700.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0755u & ~mask);
    EXPECT_EQ(std::string(driver_doc_fname("state.dat")), docdir() + "/state.dat");

    // a folder removed while the game runs is made again at the next save
    ASSERT_EQ(rmdir(docdir().c_str()), 0);
    driver_doc_save("state.dat", "x", 1);
    EXPECT_EQ(read_file(docdir() + "/state.dat"), "x");
}

TEST_F(DriverFiles, DocumentFolderWithoutXdgDataHome) {
    driver_set_gamename(kGame);
    std::string home = tmp.file("home");
    mkdir(home.c_str(), 0755);
    // Copied into a string because the pointer from getenv may not survive the setenv that
    // follows.
    std::string old_home = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", home.c_str(), 1);
    // Unset, empty and relative values must all fall back to $HOME. The name is set once before
    // the loop, so the folder has to follow the environment at each call. The cast gives the list
    // one element type, as a bare nullptr would not match the strings.
    for (const char *xdg_value : {(const char *)nullptr, "", "relative/share"}) {
        if (xdg_value) setenv("XDG_DATA_HOME", xdg_value, 1);
        else unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(std::string(_driver_get_docdir()), home + "/.local/share/" + kGame);
    }
    EXPECT_TRUE(file_exists(home + "/.local/share/" + kGame));
    setenv("HOME", old_home.c_str(), 1);
}

TEST_F(DriverFiles, DocLoadCases) {
    driver_set_gamename(kGame);
    std::string block(276, '\0');
    // Multiplying by 7 modulo 256 gives every byte value once in the first 256 positions, zeros
    // included (i = 37 gives 259, stored as 3), so text handling or a shifted copy would show.
    for (int i = 0; i < 276; i++) block[i] = (char)(i * 7);
    driver_doc_save("settings.dat", block.data(), 276);
    EXPECT_EQ(read_file(docdir() + "/settings.dat"), block);

    // exact fit
    std::string buf(276, '\xee');
    EXPECT_EQ(driver_doc_load("settings.dat", &buf[0], 276), 276);
    EXPECT_EQ(buf, block);

    // one byte too small: message with the name as given, buffer untouched
    std::string small(275, '\xee');
    std::string err = capture_stderr([&] { EXPECT_EQ(driver_doc_load("settings.dat", &small[0], 275), 0); });
    EXPECT_EQ(err, "settings.dat is too large\n");
    EXPECT_EQ(small, std::string(275, '\xee'));

    // a shorter file fills only its own length
    driver_doc_save("settings.dat", block.data(), 100);
    EXPECT_EQ(read_file(docdir() + "/settings.dat"), block.substr(0, 100)) << "saving truncates";
    std::string part(276, '\xee');
    // The buffer offers 276 bytes but the file holds 100, so the last 176 must keep their 0xee
    // fill.
    EXPECT_EQ(driver_doc_load("settings.dat", &part[0], 276), 100);
    EXPECT_EQ(part.substr(0, 100), block.substr(0, 100));
    EXPECT_EQ(part.substr(100), std::string(176, '\xee'));

    // missing: message with the full path, buffer untouched
    std::string miss(16, '\xee');
    err = capture_stderr([&] { EXPECT_EQ(driver_doc_load("state.dat", &miss[0], 16), 0); });
    EXPECT_EQ(err, "file not found: " + docdir() + "/state.dat\n");
    EXPECT_EQ(miss, std::string(16, '\xee'));

    // existing but empty: 0 without a message
    driver_doc_save("empty.dat", "", 0);
    EXPECT_TRUE(file_exists(docdir() + "/empty.dat"));
    err = capture_stderr([&] { EXPECT_EQ(driver_doc_load("empty.dat", &miss[0], 16), 0); });
    EXPECT_EQ(err, "");

    // no temporary file is left behind
    EXPECT_FALSE(file_exists(docdir() + "/settings.dat.tmp"));
}

TEST_F(DriverFiles, DataLoadIsBinarySafe) {
    std::string data_dir = tmp.file("data");  // "../data" seen from the working folder
    mkdir(data_dir.c_str(), 0755);
    // The explicit length of 7 keeps the embedded zeros; without it the string would end after
    // "a".
    std::string bytes("a\0b\0\0c\xff", 7);
    ASSERT_TRUE(write_file(data_dir + "/blob.bin", bytes));
    EXPECT_EQ(driver_data_load("blob.bin"), bytes);
    std::string err = capture_stderr([] { EXPECT_EQ(driver_data_load("missing.json"), ""); });
    EXPECT_EQ(err, "");
    EXPECT_EQ(_driver_fsize((data_dir + "/blob.bin").c_str()), 7);
    // A missing file reports size 0, the same as an empty one, so the size alone cannot tell them
    // apart.
    EXPECT_EQ(_driver_fsize((data_dir + "/missing").c_str()), 0);
}

// One decoding of the catalogue serves every caller until the file changes.
TEST_F(DriverFiles, CatalogueIsDecodedOnceUntilItsFileChanges) {
    std::string data_dir = tmp.file("data");
    mkdir(data_dir.c_str(), 0755);
    ASSERT_TRUE(write_file(data_dir + "/data.json", "{\"a\": {\"fname\": \"a.wav\"}}"));
    std::shared_ptr<var> first = driver_data_catalogue();
    EXPECT_TRUE(first->_dict_has_string("a"));
    // Compares pointers, not contents: the same decoded object must be handed out again.
    EXPECT_EQ(driver_data_catalogue(), first) << "decoded again without a change";
    // The new text is 8 bytes against 25, so the file differs in size even if both writes get the
    // same timestamp.
    ASSERT_TRUE(write_file(data_dir + "/data.json", "{\"b\": 1}"));
    std::shared_ptr<var> second = driver_data_catalogue();
    // As first is still held, its object cannot be freed and its address reused, so differing
    // pointers prove a new decoding.
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->_dict_has_string("b"));
    EXPECT_FALSE(second->_dict_has_string("a"));
    EXPECT_TRUE(first->_dict_has_string("a")) << "a holder keeps the decoding it has";
    unlink((data_dir + "/data.json").c_str());
    // The pointer is followed at once, so a missing file must still yield an object, just not a
    // dictionary.
    EXPECT_NE(driver_data_catalogue()->type, VAR_DICT) << "a missing file is an empty catalogue";
}

TEST_F(DriverFiles, PathsThatDoNotFitReachNoFile) {
    // The name alone is DRIVER_PATH_SIZE characters long, before any folder or terminator is
    // added. The path functions must return an empty string rather than a shortened path, which
    // could name a different file.
    std::string long_name(DRIVER_PATH_SIZE, 'n');
    EXPECT_STREQ(driver_doc_fname(long_name.c_str()), "");
    EXPECT_STREQ(driver_data_fname(long_name.c_str()), "");
    std::string said = capture_stderr([&] { EXPECT_FALSE(driver_doc_save(long_name.c_str(), "abc", 3)); });
    EXPECT_EQ(said, "cannot save " + long_name + ": no document folder, or its path is too long\n");
    char buf[4];
    std::string err = capture_stderr([&] { EXPECT_EQ(driver_doc_load(long_name.c_str(), buf, 4), 0); });
    // The message prints the full path, which is empty here, hence nothing after the colon.
    EXPECT_EQ(err, "file not found: \n");
    EXPECT_EQ(driver_data_load(long_name.c_str()), "");
}

TEST_F(DriverFiles, Caption) {
    EXPECT_STREQ(driver_get_caption(), "");
    // 255 characters is the longest caption kept whole; 300 are cut to the first 255. The short
    // caption set last must leave no tail of the long one.
    std::string t255(255, 'c');
    driver_set_caption(t255.c_str());
    EXPECT_EQ(std::string(driver_get_caption()), t255);
    std::string t300(300, 'd');
    driver_set_caption(t300.c_str());
    EXPECT_EQ(std::string(driver_get_caption()), std::string(255, 'd'));
    driver_set_caption("GLORPS");
    EXPECT_STREQ(driver_get_caption(), "GLORPS");
}

}  // namespace
