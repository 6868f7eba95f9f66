// Standard stream capture on POSIX: the descriptor is duplicated away and
// the capture file put in its place.
#include <unistd.h>

#include "test_support.h"

namespace testsupport {

int capture_redirect(int fd, int file) {
    int saved = dup(fd);
    dup2(file, fd);
    return saved;
}

void capture_restore(int fd, int, int saved) {
    dup2(saved, fd);
    close(saved);
}

} // namespace testsupport
