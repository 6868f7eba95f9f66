// Pins Mesa's software driver in memory before any GL context exists, so it is
// never unloaded while LeakSanitizer still tracks its allocations.
#include <dlfcn.h>

namespace {
struct KeepGlDriver {
    KeepGlDriver() {
        const char *paths[] = {
            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
            "/usr/lib/dri/swrast_dri.so",
        };
        for (const char *p : paths)
            if (dlopen(p, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL)) break;
    }
} keep_gl_driver;
}
