// Standard stream capture under Node (NODERAWFS). This Emscripten's dup
// reopens a descriptor by path, which a standard stream does not have, so
// the two descriptors swap the Node file handles behind them instead.
#include <emscripten.h>

#include "test_support.h"

EM_JS(void, _capture_swap_handles, (int a, int b), {
    var s = FS.streams[a], t = FS.streams[b];
    var h = s.nfd;
    s.nfd = t.nfd;
    t.nfd = h;
});

namespace testsupport {

int capture_redirect(int fd, int file) {
    _capture_swap_handles(fd, file);
    return 0;
}

void capture_restore(int fd, int file, int) { _capture_swap_handles(fd, file); }

} // namespace testsupport
