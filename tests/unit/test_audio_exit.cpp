// Programs that end without driver_deinit: returning from main, exit() while
// music streams, and exit() on an error right after driver_init (the device
// may still be opening). Each ends cleanly, run after run: the exit code it
// chose, no abort, and no OpenAL complaint about a device left open. The
// probes are this same executable started with --probe MODE (OpenAL Soft's
// null backend, SDL's dummy video).
#include "test_audio_fixture.h"
#include "test_support.h"
#include "tuv_driver.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

extern char **environ;

using testsupport::read_file;
using testsupport::TempDir;

namespace {

// Runs per way of ending. A sanitized build starts each probe several times
// slower: it looks for races and leaks in fewer runs.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
const int RUNS = 5;
#else
const int RUNS = 50;
#endif
const int BATCH = 5;  // probes running at once; divides RUNS

[[noreturn]] void fail_early(int code) { exit(code); }

// The probe: what a small program linked against the framework does.
int probe(const char *mode, const char *music) {
    driver_init();
    if (strcmp(mode, "error") == 0) fail_early(2);
    if (strcmp(mode, "streaming") == 0) {
        driver_audio_stream_play(driver_audio_stream_load(music, false), 1.0f, 0.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        fail_early(3);
    }
    return 0;  // "return"
}

// Starts the probe with OpenAL Soft's null backend and no display (SDL's
// dummy video: a start without a display would wait for one); its standard
// error goes to log. The child's id; -1 when it cannot start.
pid_t start_probe(const std::string &self, const char *mode, const std::string &music, const std::string &log) {
    std::vector<std::string> env;
    for (char **e = environ; *e; e++) {
        std::string v = *e;
        if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0 || v.rfind("ALSOFT_", 0) == 0 ||
            v.rfind("SDL_VIDEODRIVER=", 0) == 0)
            continue;
        env.push_back(v);
    }
    env.push_back("ALSOFT_DRIVERS=null");
    env.push_back("SDL_VIDEODRIVER=dummy");
    std::vector<char *> envp, argv;
    for (std::string &v : env) envp.push_back(&v[0]);
    envp.push_back(nullptr);
    std::string args[] = {self, "--probe", mode, music};
    for (std::string &a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    if (posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

TEST(AudioExit, ProgramsEndCleanlyWithoutDeinit) {
    TempDir dir;
    std::string music = dir.file("music.wav");
    ASSERT_TRUE(audiotest::write_tone(music, 1.0));
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    const struct {
        const char *mode;
        int code;
    } cases[] = {{"return", 0}, {"streaming", 3}, {"error", 2}};
    for (const auto &c : cases) {
        int clean = 0;
        std::string bad;
        // a few at a time: each run is mostly process start-up
        for (int i = 0; i < RUNS; i += BATCH) {
            pid_t pids[BATCH];
            for (int k = 0; k < BATCH; k++)
                pids[k] = start_probe(self, c.mode, music, dir.file("err" + std::to_string(k) + ".txt"));
            for (int k = 0; k < BATCH; k++) {
                int status = -1;
                if (pids[k] > 0) waitpid(pids[k], &status, 0);
                std::string err = read_file(dir.file("err" + std::to_string(k) + ".txt"));
                bool ok = WIFEXITED(status) && WEXITSTATUS(status) == c.code &&
                          err.find("Assertion") == std::string::npos && err.find("AL lib: (EE)") == std::string::npos;
                clean += ok;
                if (!ok && bad.empty()) bad = "status " + std::to_string(status) + ", stderr:\n" + err;
            }
        }
        EXPECT_EQ(clean, RUNS) << c.mode << ": the first unclean end: " << bad;
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 4 && strcmp(argv[1], "--probe") == 0) return probe(argv[2], argv[3]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
