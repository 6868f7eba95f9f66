// A document save that dies midway leaves the previous save whole: the
// writer is killed with SIGKILL while saving in a loop, or its writes fail.
// Every failed save says so with the path and the reason; a link is written
// through; a document that cannot be used is moved aside, never over an
// earlier one; the document folder is held by one process at a time.
#include "tuv_driver.h"
#include "test_support.h"

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::capture_stderr;
using testsupport::file_exists;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

const char *kGame = "org.example.glorpsdesktop";
const size_t kRecord = 11640;
const size_t kLarge = 8 << 20;

std::string record(char fill) { return std::string(kRecord, fill); }

class DriverSave : public ::testing::Test {
protected:
    TempDir tmp;
    std::string path;
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        setenv("XDG_DATA_HOME", tmp.path().c_str(), 1);
        path = tmp.file(std::string(kGame) + "/state.dat");
    }
    // Runs body in a child process with a started driver.
    template <class Body> pid_t child(Body body) {
        pid_t pid = fork();
        if (pid == 0) {
            driver_init();
            driver_set_gamename(kGame);
            body();
            _exit(0);
        }
        return pid;
    }
};

TEST_F(DriverSave, KilledWhileSavingLeavesAWholeFile) {
    pid_t first = child([] {
        std::string a = record('a');
        driver_doc_save("state.dat", a.data(), (int)a.size());
    });
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    ASSERT_EQ(read_file(path), record('a'));

    for (int round = 0; round < 20; round++) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t pid = child([&] {
            // alternate two saves of different content as fast as possible;
            // a large one keeps each write in the kernel long enough to be hit
            std::string b(kLarge, 'b'), c(kRecord / 2, 'c');
            (void)!write(ready[1], "r", 1);
            for (;;) {
                driver_doc_save("state.dat", b.data(), (int)b.size());
                driver_doc_save("state.dat", c.data(), (int)c.size());
            }
        });
        char r;
        ASSERT_EQ(read(ready[0], &r, 1), 1);
        close(ready[0]);
        close(ready[1]);
        usleep(1000 + round * 1300);
        kill(pid, SIGKILL);
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));
        std::string now = read_file(path);
        ASSERT_TRUE(now == record('a') || now == std::string(kLarge, 'b') || now == std::string(kRecord / 2, 'c'))
            << "round " << round << ": " << now.size() << " bytes, starting " << (int)now[0];
    }
}

TEST_F(DriverSave, FailedWriteKeepsThePreviousSave) {
    pid_t first = child([] {
        std::string a = record('a');
        driver_doc_save("state.dat", a.data(), (int)a.size());
    });
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);

    // a file size limit below the record: every write past it fails, as on a full disk
    std::string said = tmp.file("said");
    pid_t pid = child([&] {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &lim);
        std::string b = record('b');
        bool ok = true;
        write_file(said, capture_stderr([&] { ok = driver_doc_save("state.dat", b.data(), (int)b.size()); }));
        _exit(ok ? 1 : 0);
    });
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed save reported success";
    EXPECT_EQ(read_file(said), "cannot save " + path + ": File too large\n");
    EXPECT_EQ(read_file(path), record('a'));
    EXPECT_FALSE(file_exists(path + ".tmp"));
}

class DriverDocs : public DriverSave {
protected:
    void SetUp() override {
        DriverSave::SetUp();
        driver_init();
        driver_set_gamename(kGame);
    }
    void TearDown() override { driver_deinit(); }
    std::string dir() const { return tmp.file(kGame); }
};

// The save folder is a file: the save fails, says where and why, and the
// file is left alone.
TEST_F(DriverDocs, SaveIntoAFileSaysWhy) {
    rmdir(dir().c_str());
    ASSERT_TRUE(write_file(dir(), "not a folder"));
    bool ok = true;
    std::string err = capture_stderr([&] { ok = driver_doc_save("state.dat", "abc", 3); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(err, "cannot save " + path + ": Not a directory\n");
    EXPECT_EQ(read_file(dir()), "not a folder");
}

// A home folder path of 600 bytes: the folder is made and the documents
// saved and read back (paths were cut at 512 bytes before).
TEST_F(DriverDocs, LongHomePathSavesAndLoads) {
    std::string home = tmp.path();
    while (home.size() < 600) home += "/" + std::string(40, 'h');
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    std::string err = capture_stderr([] { EXPECT_TRUE(driver_doc_save("state.dat", "saved", 5)); });
    EXPECT_EQ(err, "");
    EXPECT_EQ(read_file(home + "/" + kGame + "/state.dat"), "saved");
    char buf[8] = {};
    EXPECT_EQ(driver_doc_load("state.dat", buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "saved");
}

// A document that is a symbolic link stays one: the save replaces the file
// it leads to (relative and absolute links, and a link to a file not yet
// there).
TEST_F(DriverDocs, LinkedDocumentIsWrittenThrough) {
    std::string elsewhere = tmp.file("elsewhere");
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0755), 0);
    ASSERT_TRUE(write_file(elsewhere + "/state.real", "old"));
    driver_doc_dir();  // makes the folder
    ASSERT_EQ(symlink("../elsewhere/state.real", path.c_str()), 0);
    ASSERT_EQ(symlink((elsewhere + "/settings.real").c_str(), (dir() + "/settings.dat").c_str()), 0);
    EXPECT_TRUE(driver_doc_save("state.dat", "new", 3));
    EXPECT_TRUE(driver_doc_save("settings.dat", "set", 3));
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(lstat((dir() + "/settings.dat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file(elsewhere + "/state.real"), "new");
    EXPECT_EQ(read_file(elsewhere + "/settings.real"), "set");
    char buf[4] = {};
    EXPECT_EQ(driver_doc_load("state.dat", buf, 3), 3);
    EXPECT_STREQ(buf, "new");
}

// A document that is there but cannot be read says why, is moved aside as
// <name>.unreadable, and never over an earlier one.
TEST_F(DriverDocs, UnreadableDocumentIsKeptAside) {
    driver_doc_dir();
    ASSERT_TRUE(write_file(path, std::string(11641, 'x')));  // one byte too long
    char buf[11640];
    std::string err = capture_stderr([&] { EXPECT_EQ(driver_doc_load("state.dat", buf, sizeof buf), 0); });
    EXPECT_EQ(err, "state.dat is too large\n");
    ASSERT_NE(driver_doc_unreadable(), nullptr);
    EXPECT_STREQ(driver_doc_unreadable(), "too large");
    err = capture_stderr([] { EXPECT_TRUE(driver_doc_set_aside("state.dat", "too large")); });
    EXPECT_EQ(err, "state.dat cannot be used (too large): kept as " + path + ".unreadable\n");
    EXPECT_FALSE(file_exists(path));
    EXPECT_EQ(read_file(path + ".unreadable").size(), 11641u);

    // a folder in its place: read fails with the system's reason
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    err = capture_stderr([&] { EXPECT_EQ(driver_doc_load("state.dat", buf, sizeof buf), 0); });
    EXPECT_EQ(err, "cannot read " + path + ": Is a directory\n");
    EXPECT_STREQ(driver_doc_unreadable(), "Is a directory");
    EXPECT_TRUE(driver_doc_set_aside("state.dat", "Is a directory"));
    EXPECT_EQ(read_file(path + ".unreadable").size(), 11641u) << "the earlier one is kept";
    struct stat st;
    EXPECT_EQ(stat((path + ".unreadable.2").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    // missing: nothing to say beyond "file not found", nothing to move
    err = capture_stderr([&] { EXPECT_EQ(driver_doc_load("state.dat", buf, sizeof buf), 0); });
    EXPECT_EQ(err, "file not found: " + path + "\n");
    EXPECT_EQ(driver_doc_unreadable(), nullptr);
    EXPECT_TRUE(driver_doc_set_aside("state.dat", "gone"));
}

// One process at a time holds the document folder; the lock goes with the
// driver (or the process), and a program the game starts does not keep it.
TEST_F(DriverDocs, FolderLockIsHeldByOneProcess) {
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t holder = child([&] {
        bool got = driver_doc_lock();
        (void)!write(ready[1], got ? "y" : "n", 1);
        char c;
        (void)!read(done[0], &c, 1);
    });
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    EXPECT_FALSE(driver_doc_lock()) << "a second process got the lock";
    (void)!write(done[1], "x", 1);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(driver_doc_lock()) << "the lock outlived its holder";
    // held now by this process: another driver, even in a child, cannot take it
    pid_t other = fork();
    if (other == 0) {
        driver_init();
        driver_set_gamename(kGame);
        _exit(driver_doc_lock() ? 1 : 0);
    }
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
