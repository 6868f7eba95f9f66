// A document save that dies midway leaves the previous save whole: the
// writer is killed with SIGKILL while saving in a loop, or its writes fail.
#include "tuv_driver.h"
#include "test_support.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::read_file;
using testsupport::TempDir;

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
    pid_t pid = child([] {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &lim);
        std::string b = record('b');
        driver_doc_save("state.dat", b.data(), (int)b.size());
    });
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(read_file(path), record('a'));
    EXPECT_FALSE(testsupport::file_exists(path + ".tmp"));
}

}  // namespace
