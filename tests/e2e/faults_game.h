// Runs of the real glorps binary for the fault tests: a private document
// folder per run, extra environment, stderr kept in a file, real input
// through xdotool, the window manager's close request, and SIGKILL.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game_session.h"
#include "test_support.h"

extern char **environ;

namespace faults {

using testsupport::read_file;

inline void sleep_ms(int ms) { usleep((useconds_t)ms * 1000); }

inline std::string glorps_path() { return std::string(GLORPS_BINARY_DIR) + "/bin/glorps"; }

// A count from the environment (long campaigns), or the short default of CI.
inline int env_count(const char *name, int fallback) {
    const char *v = getenv(name);
    return v && atoi(v) > 0 ? atoi(v) : fallback;
}

// Runs a program to its end; its exit status, -1 when it did not exit.
inline int run(const std::vector<std::string> &args) {
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool xdo(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return run(args) == 0;
}

inline int32_t word_at(const std::string &bytes, size_t off) {
    int32_t v = 0;
    if (bytes.size() >= off + 4) memcpy(&v, bytes.data() + off, 4);
    return v;
}

// One run of the game. `home` is its $XDG_DATA_HOME; `env` adds, replaces
// or (empty value) removes variables for this run only. Sound goes to
// OpenAL Soft's null backend unless `env` says otherwise.
class Game {
public:
    Game(std::string home, std::vector<std::pair<std::string, std::string>> env = {},
         std::string exe = glorps_path())
        : home_(std::move(home)), env_(std::move(env)), exe_(std::move(exe)) {}
    ~Game() { kill9(); }
    Game(const Game &) = delete;
    Game &operator=(const Game &) = delete;

    std::string doc(const char *name) const {
        return home_ + "/" + GLORPS_APP_ID + "/" + name;
    }
    std::string log() const { return read_file(err_); }
    // Where stdout and stderr go (default: the home folder).
    void logs_in(const std::string &dir) { logs_ = dir; }
    pid_t pid() const { return pid_; }

    // Starts the game; true once start-up is complete (its last line) and
    // the first frames have been presented.
    bool start(int timeout_ms = 30000) {
        const std::string &logs = logs_.empty() ? home_ : logs_;
        err_ = logs + "/stderr." + std::to_string(++runs_);
        std::string out = logs + "/stdout." + std::to_string(runs_);
        // The run's own variables replace the inherited ones; an empty value
        // removes the variable.
        std::vector<std::pair<std::string, std::string>> own = {{"XDG_DATA_HOME", home_},
                                                                {"ALSOFT_DRIVERS", "null"}};
        own.insert(own.end(), env_.begin(), env_.end());
        std::vector<std::string> vars;
        for (char **e = environ; *e; e++) {
            std::string name = std::string(*e).substr(0, std::string(*e).find('='));
            bool replaced = false;
            for (auto &kv : own) replaced |= kv.first == name;
            if (!replaced) vars.push_back(*e);
        }
        for (size_t i = 0; i < own.size(); i++) {
            bool later = false;  // a later entry of the same name wins
            for (size_t j = i + 1; j < own.size(); j++) later |= own[j].first == own[i].first;
            if (!later && !own[i].second.empty()) vars.push_back(own[i].first + "=" + own[i].second);
        }
        std::vector<char *> envp;
        for (auto &v : vars) envp.push_back(const_cast<char *>(v.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        char *argv[] = {const_cast<char *>(exe_.c_str()), nullptr};
        int rc = posix_spawn(&pid_, argv[0], &fa, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&fa);
        exited_ = false;
        if (rc != 0) {
            pid_ = 0;
            return false;
        }
        if (!wait_log("sizeof(game) = 11k\n", timeout_ms)) return false;
        sleep_ms(300);
        return alive();
    }

    bool wait_log(const std::string &text, int timeout_ms = 20000) {
        for (int t = 0;; t += 20) {
            if (log().find(text) != std::string::npos) return true;
            if (t >= timeout_ms || !alive()) return false;
            sleep_ms(20);
        }
    }

    bool alive() {
        if (pid_ > 0 && !exited_ && waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
        return pid_ > 0 && !exited_;
    }

    // The window manager's close request, as a title-bar close does.
    bool close_window() { return e2e::request_close(); }

    // Exit status once the game has ended by itself; -1 for a crash, a
    // signal or no end within the time (it is then killed).
    int wait_exit(int timeout_ms = 20000) {
        for (int t = 0; t < timeout_ms; t += 20) {
            if (!alive()) {
                pid_ = 0;
                return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
            }
            sleep_ms(20);
        }
        kill9();
        return -1;
    }

    // Closes the window and waits for the exit status.
    int quit() { return e2e::close_until([&] { return !alive(); }) ? wait_exit() : (kill9(), -1); }

    void kill9() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = 0;
    }

private:
    std::string home_;
    std::vector<std::pair<std::string, std::string>> env_;
    std::string exe_;
    std::string logs_, err_;
    pid_t pid_ = 0;
    int status_ = 0;
    bool exited_ = false;
    int runs_ = 0;
};

// An X server of our own (a screen size of our choosing, or one to kill);
// DISPLAY points at it while the object lives. The server takes the first
// free display itself (-displayfd: no race with servers started meanwhile by
// other tests) and never resets when its last client leaves (-noreset: the
// readiness check's own client would otherwise make the game's start meet
// a server in the middle of a reset).
class PrivateX {
public:
    explicit PrivateX(const char *screen) {
        old_ = getenv("DISPLAY") ? getenv("DISPLAY") : "";
        int fds[2];
        if (pipe(fds) != 0) return;
        std::string fd = std::to_string(fds[1]);
        const char *argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", "-noreset", nullptr};
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        int rc = posix_spawnp(&pid_, "Xvfb", &fa, nullptr, (char **)argv, environ);
        posix_spawn_file_actions_destroy(&fa);
        close(fds[1]);
        if (rc != 0) {
            pid_ = 0;
            close(fds[0]);
            return;
        }
        // the number comes once the server listens; end of file if it failed
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return;
        std::string name = ":" + number;
        if (Display *d = XOpenDisplay(name.c_str())) {
            XCloseDisplay(d);
            display_ = name;
            setenv("DISPLAY", display_.c_str(), 1);
        }
    }
    ~PrivateX() {
        kill_server();
        setenv("DISPLAY", old_.c_str(), 1);
    }
    const std::string &display() const { return display_; }
    void kill_server() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);  // every client loses its connection; the server cleans up its lock
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
private:
    pid_t pid_ = 0;
    std::string display_, old_;
};

} // namespace faults
