// Small helpers shared by the tests: temporary folders and whole-file I/O.
#pragma once
#include <string>

namespace testsupport {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it when
// the object goes out of scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
private:
    std::string path_;
};

// Whole file as bytes; empty when it cannot be read.
std::string read_file(const std::string &path);
// Writes the bytes, replacing the file; false on failure.
bool write_file(const std::string &path, const std::string &bytes);
bool file_exists(const std::string &path);

// Puts the tests' stand-in `xdg-open` first on PATH (for this process and
// every program it starts) and has it run `handler` with the URL; an empty
// handler opens nothing. Never reaches the machine's real browser.
void use_test_url_opener(const std::string &handler = "");

// Runs fn with standard error (fd 2) captured and returns what was written.
template <class Fn> std::string capture_stderr(Fn fn);
// The same for standard output.
template <class Fn> std::string capture_stdout(Fn fn);

// Implementation detail of the capture helpers.
// The platform half (capture-posix.cpp, capture-node.cpp): points fd at the
// open file and returns a token that capture_restore takes to undo it.
int capture_redirect(int fd, int file);
void capture_restore(int fd, int file, int token);

class FdCapture {
public:
    explicit FdCapture(int fd);
    ~FdCapture();
    std::string finish();
private:
    int fd_, saved_, file_;
    bool done_;
};

template <class Fn> std::string capture_stderr(Fn fn) {
    FdCapture cap(2);
    fn();
    return cap.finish();
}
template <class Fn> std::string capture_stdout(Fn fn) {
    FdCapture cap(1);
    fn();
    return cap.finish();
}

} // namespace testsupport
