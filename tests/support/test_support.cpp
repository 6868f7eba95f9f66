/*
 * Gives tests temporary folders, whole-file I/O, a PATH override for the URL opener and capture of
 * a standard stream. A capture runs from the FdCapture constructor, which redirects the descriptor
 * into a temporary file, to finish(), which undoes that and returns the bytes.
 */
#include "test_support.h"

#include "../../tuvcode/util/tuv_log.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {

TempDir::TempDir() {
    const char *base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/glorps-test-XXXXXX";
    // mkdtemp overwrites the X's in tmpl itself, so path_ must be taken afterwards.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, which matters inside a destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool write_file(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    return (bool)out;
}

bool file_exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

void use_test_url_opener(const std::string &handler) {
    const std::string bin = GLORPS_SOURCE_DIR "/tests/support/bin";
    const char *path = getenv("PATH");
    std::string now = path ? path : "";
    // Comparing the colon too matches a whole PATH entry, so repeated calls don't prepend it
    // again.
    if (now.compare(0, bin.size() + 1, bin + ":") != 0) setenv("PATH", (bin + ":" + now).c_str(), 1);
    if (handler.empty()) unsetenv("GLORPS_TEST_OPENER");
    else setenv("GLORPS_TEST_OPENER", handler.c_str(), 1);
}

FdCapture::FdCapture(int fd) : fd_(fd), done_(false) {
    // Text still buffered from before the capture must reach the old target, not the file.
    fflush(nullptr);
    char name[] = "/tmp/glorps-capture-XXXXXX";
    file_ = mkstemp(name);
    // The nameless file lives on until file_ is closed.
    unlink(name);
    saved_ = capture_redirect(fd_, file_);
}

FdCapture::~FdCapture() { finish(); }

std::string FdCapture::finish() {
    // The destructor calls finish() again; this keeps it from restoring and closing twice.
    if (done_) return {};
    done_ = true;
    // Flushed before restoring, or buffered output would miss the capture.
    fflush(nullptr);
    capture_restore(fd_, file_, saved_);
    std::string out;
    lseek(file_, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = read(file_, buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
    close(file_);
    return out;
}

} // namespace testsupport

// The framework's tests read its step-by-step lines too: in a test program
// every line prints, as in the game, unless TUV_LOG or the test says
// otherwise. Programs a test starts keep their own default.
[[maybe_unused]] static const bool _tests_log_everything = (driver_log_default(DRIVER_LOG_DEBUG), true);
