// Preloaded into the game under test: a display too busy to take the first
// connections, as a server in the middle of a reset refuses them. In the
// game (the tools the test runs meanwhile inherit the preload too, and are
// left alone) the first BUSY_DISPLAY_REFUSALS connections fail; later ones
// go through.
#include <dlfcn.h>
#include <errno.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

extern "C" {

struct xcb_connection_t;  // only passed through
struct xcb_auth_info_t;

// A display that has no server: the connection comes back in its error state.
static const char *const kNowhere = ":65535";

static bool _busy_refuse() {
    static std::atomic<int> seen{0};
    const char *n = getenv("BUSY_DISPLAY_REFUSALS");
    if (!n || strcmp(program_invocation_short_name, "glorps") != 0) return false;
    return seen.fetch_add(1) < atoi(n);
}

xcb_connection_t *xcb_connect(const char *name, int *screen) {
    using Connect = xcb_connection_t *(*)(const char *, int *);
    static Connect real = (Connect)dlsym(RTLD_NEXT, "xcb_connect");
    return real ? real(_busy_refuse() ? kNowhere : name, screen) : nullptr;
}

xcb_connection_t *xcb_connect_to_display_with_auth_info(const char *name, xcb_auth_info_t *auth, int *screen) {
    using Connect = xcb_connection_t *(*)(const char *, xcb_auth_info_t *, int *);
    static Connect real = (Connect)dlsym(RTLD_NEXT, "xcb_connect_to_display_with_auth_info");
    return real ? real(_busy_refuse() ? kNowhere : name, auth, screen) : nullptr;
}

}  // extern "C"
