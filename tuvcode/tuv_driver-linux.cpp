// tuv_driver-linux: the driver's Linux desktop platform. SDL's settings for
// X11 (set only where the user set none, and taken back at deinit), the
// executable's own path, the XDG folder for documents, the desktop's URL
// opener (xdg-open with the environment the program started with, never
// waited on, never our child), the display's size and the desktop's work
// area, the lock on the document folder, the keyboard held while the
// window is replaced, hang-ups (SIGHUP) turned into a quit unless they were
// ignored, and a last save when the display connection is lost. Its record
// and the X11 clipboard (tuv_driver-linux-clipboard.cpp) are declared in
// tuv_driver-linux-private.h; mipmaps come from tuv_driver-mipmaps-glu.cpp.
// tuv_driver-sdl.cpp calls these through the hooks in tuv_driver-private.h.
//
// Sections (grep -n '\[SECTION\]'): State; Helpers: signals and the display;
// Helpers: environment; Hooks for the SDL half; Main loop; Executable path
// and folders; Desktop services.
#include "tuv_driver-linux-private.h"

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <dlfcn.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char **environ;

// ---------------------------------------------------------------------------
// [SECTION] State

enum {
    DRIVER_FRAME_W = 16,             // room left for a window frame beside the contents
    DRIVER_FRAME_H = 48,             //   and above and below them (title bar)
    DRIVER_BACKGROUND_NICE = 10,     // added to a background worker's nice value
    DRIVER_FOCUS_WAIT_MS = 250,      // longest wait for a new window's focus
    DRIVER_FOCUS_POLL_US = 5000,     // between two looks at the focus
};

// Set by the SIGHUP handler, taken by the next event poll. Apart from the
// platform record: a signal handler may only write a volatile sig_atomic_t.
static volatile sig_atomic_t _driver_hangup = 0;

static void _driver_on_hangup(int);

// The signals the driver handles.
static const _DriverSignal DRIVER_SIGNAL_TABLE[DRIVER_SIGNALS] = {
    {SIGHUP, _driver_on_hangup, {}, false},  // a closed terminal quits as a closed window does, saving first
};

// SDL's settings for X11, each set only when the user set none. The
// compat layer's GL scaling draws into its own framebuffer (binding
// framebuffer 0 would then miss the window); its default video driver
// choice now and then returns a stale mode.
static const _DriverSetting DRIVER_SETTING_TABLE[DRIVER_SETTINGS] = {
    {"SDL12COMPAT_OPENGL_SCALING", "0", false},
    {"SDL_VIDEODRIVER", "x11", false},
};

_DriverPlatform *_driver_platform() {
    if (!_driver) return nullptr;
    if (!_driver->platform) {
        _DriverPlatform *pf = new _DriverPlatform();
        pf->lock_fd = -1;
        std::copy(DRIVER_SIGNAL_TABLE, DRIVER_SIGNAL_TABLE + DRIVER_SIGNALS, pf->signals);
        std::copy(DRIVER_SETTING_TABLE, DRIVER_SETTING_TABLE + DRIVER_SETTINGS, pf->settings);
        _driver->platform = pf;
    }
    return _driver->platform;
}

// ---------------------------------------------------------------------------
// [SECTION] Helpers: signals and the display

static void _driver_on_hangup(int) { _driver_hangup = 1; }

// Installs the driver's handlers, saving the actions they replace. A
// signal the program inherited as ignored (nohup) stays ignored.
static void _driver_signals_install(_DriverPlatform *pf) {
    for (auto &s : pf->signals) {
        if (s.installed || sigaction(s.sig, nullptr, &s.old) != 0) continue;
        if (s.old.sa_handler == SIG_IGN) continue;
        struct sigaction sa = {};
        sa.sa_handler = s.handler;
        sigemptyset(&sa.sa_mask);
        s.installed = sigaction(s.sig, &sa, nullptr) == 0;
    }
    _driver_hangup = 0;
}

static void _driver_signals_restore(_DriverPlatform *pf) {
    for (auto &s : pf->signals) {
        if (s.installed) sigaction(s.sig, &s.old, nullptr);
        s.installed = false;
    }
}

// ---------------------------------------------------------------------------
// [SECTION] Helpers: environment

static void _driver_settings_apply(_DriverPlatform *pf) {
    for (auto &s : pf->settings)
        if (!getenv(s.name)) s.ours = setenv(s.name, s.value, 0) == 0;
}

// True for "NAME=..." when the driver set NAME itself.
static bool _driver_setting_ours(const char *entry) {
    if (!_driver || !_driver->platform) return false;  // all taken back at deinit
    for (const auto &s : _driver->platform->settings) {
        size_t n = strlen(s.name);
        if (s.ours && strncmp(entry, s.name, n) == 0 && entry[n] == '=') return true;
    }
    return false;
}

static void _driver_settings_restore(_DriverPlatform *pf) {
    for (auto &s : pf->settings) {
        if (s.ours) unsetenv(s.name);
        s.ours = false;
    }
}

// Xlib ends the process after this returns; the connection is unusable (any
// X or GL call would come back here), so only the files are written.
static int _driver_display_lost(Display *) {
    static volatile sig_atomic_t once = 0;
    if (!once) {
        once = 1;
        driver_log(DRIVER_LOG_ERRORS, "lost the connection to the display\n");
        if (_driver_process.exit_hook) _driver_process.exit_hook();
    }
    fflush(nullptr);
    _exit(1);
}

// ---------------------------------------------------------------------------
// [SECTION] Hooks for the SDL half

void _driver_platform_init() {
    _DriverPlatform *pf = _driver_platform();
    if (!pf) return;
    _driver_settings_apply(pf);
    _driver_signals_install(pf);
    XIOErrorHandler prev = XSetIOErrorHandler(_driver_display_lost);
    if (prev != _driver_display_lost) pf->prev_io_handler = prev;
}

bool _driver_platform_event(Event *e) {
    _driver_clip_serve();
    if (!_driver_hangup) return false;
    _driver_hangup = 0;
    e->type = DRIVER_EVENT_QUIT;  // a hang-up quits as a closed window does
    return true;
}

void _driver_platform_deinit() {
    _DriverPlatform *pf = _driver ? _driver->platform : nullptr;
    if (!pf) return;
    _driver_signals_restore(pf);
    _driver_settings_restore(pf);
    XSetIOErrorHandler(pf->prev_io_handler);
    _driver_clip_close();
    if (pf->lock_fd >= 0) close(pf->lock_fd);
    delete pf;
    _driver->platform = nullptr;
}

// Whether the folder locked by fd is still the one at dir: deleted and made
// anew (or replaced), it is another folder that this lock does not cover.
static bool _driver_lock_holds(int fd, const char *dir) {
    struct stat held, now;
    return fstat(fd, &held) == 0 && stat(dir, &now) == 0 && held.st_dev == now.st_dev &&
           held.st_ino == now.st_ino;
}

// Whether the folder open as fd holds no entries yet.
static bool _driver_folder_empty(int fd) {
    DIR *d = fdopendir(dup(fd));
    if (!d) return false;
    bool empty = true;
    for (struct dirent *e; empty && (e = readdir(d)) != nullptr;)
        empty = strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0;
    closedir(d);
    return empty;
}

// Asked again before every save: the lock held stays when its folder is the
// one on disk; otherwise the folder now there is locked anew, but taken over
// only while empty: saves in it came from another copy started meanwhile,
// which may have quit already.
int _driver_platform_lock(const char *dir) {
    _DriverPlatform *pf = _driver_platform();
    if (!pf) return -1;
    bool held = pf->lock_fd >= 0 && pf->lock_pid == getpid();
    if (held && _driver_lock_holds(pf->lock_fd, dir)) return 1;
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        close(fd);
        return err == EWOULDBLOCK ? 0 : -1;
    }
    if (held && !_driver_folder_empty(fd)) {
        close(fd);
        return 0;
    }
    if (pf->lock_fd >= 0) close(pf->lock_fd);
    pf->lock_fd = fd;
    pf->lock_pid = getpid();
    return 1;
}

bool _driver_platform_work_area(int *w, int *h) {
    *w = *h = 0;
    Display *d = XOpenDisplay(nullptr);
    if (!d) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // x, y, width, height of each virtual desktop's work area; the first
    bool ok = XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_WORKAREA", False), 0, 4,
                                 False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
              data && format == 32 && count >= 4;
    if (ok) {
        const long *a = (const long *)data;
        *w = (int)a[2] - DRIVER_FRAME_W;
        *h = (int)a[3] - DRIVER_FRAME_H;
        ok = *w > 0 && *h > 0;
    }
    if (data) XFree(data);
    XCloseDisplay(d);
    if (!ok) *w = *h = 0;
    return ok;
}

bool _driver_platform_display(int *w, int *h, int *bpp) {
    const SDL_VideoInfo *vi = SDL_GetVideoInfo();
    if (!vi) return false;
    *w = vi->current_w;
    *h = vi->current_h;
    *bpp = vi->vfmt ? vi->vfmt->BitsPerPixel : 0;
    return true;
}

void _driver_platform_video_mode(int *, int *, int *) {}

bool _driver_platform_minimize() { return SDL_WM_IconifyWindow() != 0; }

// While the window is replaced its focus goes nowhere (X drops keys then):
// the clipboard's connection holds the keyboard meanwhile, on the root.
void _driver_platform_window_gap(bool open) {
    _DriverClip *c = _driver_clip_open();
    if (!c) return;
    Window root = DefaultRootWindow(c->dpy);
    if (open) {
        XGrabKeyboard(c->dpy, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        XSync(c->dpy, False);  // in force before the old window's queue is read
        return;
    }
    // Let go once the new window has the focus (keys would go nowhere
    // before), or after a short wait.
    struct timespec t0;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    for (;;) {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(c->dpy, &focus, &revert);
        if (focus != None || _driver_ms_since(t0) >= DRIVER_FOCUS_WAIT_MS) break;
        usleep(DRIVER_FOCUS_POLL_US);
    }
    XUngrabKeyboard(c->dpy, CurrentTime);
    XSync(c->dpy, False);
    while (XPending(c->dpy)) {
        XEvent ev;
        XNextEvent(c->dpy, &ev);
        if ((ev.type != KeyPress && ev.type != KeyRelease) || ev.xkey.window != root) {
            _driver_clip_handle(c, ev);
            continue;
        }
        KeySym sym = XLookupKeysym(&ev.xkey, 0);
        int mods = 0;
        if (ev.xkey.state & ShiftMask) mods |= DRIVER_MOD_SHIFT;
        if (ev.xkey.state & ControlMask) mods |= DRIVER_MOD_CTRL;
        if (ev.xkey.state & Mod1Mask) mods |= DRIVER_MOD_ALT;
        if (ev.xkey.state & Mod4Mask) mods |= DRIVER_MOD_META;
        // Latin-1 keysyms are SDL's key symbols; the rest (modifiers
        // themselves, function keys) press nothing on their own here.
        if (sym >= ' ' && sym < 0x7f) _driver_video_hold_key(ev.type == KeyPress, (int)sym, mods);
        else if (sym == XK_Escape) _driver_video_hold_key(ev.type == KeyPress, SDLK_ESCAPE, mods);
        else if (sym == XK_Return) _driver_video_hold_key(ev.type == KeyPress, SDLK_RETURN, mods);
    }
    XFlush(c->dpy);
}

// The X key symbol of a key identity (DRIVER_SYM_*); NoSymbol for those
// it does not name.
static KeySym _driver_x_keysym(int sym) {
    static const struct { int sym; KeySym x; } table[] = {
        {DRIVER_SYM_BACKSPACE, XK_BackSpace}, {DRIVER_SYM_TAB, XK_Tab},
        {DRIVER_SYM_RETURN, XK_Return},       {DRIVER_SYM_ESCAPE, XK_Escape},
        {DRIVER_SYM_DELETE, XK_Delete},
        {DRIVER_SYM_UP, XK_Up},         {DRIVER_SYM_DOWN, XK_Down},     {DRIVER_SYM_RIGHT, XK_Right},
        {DRIVER_SYM_LEFT, XK_Left},     {DRIVER_SYM_INSERT, XK_Insert}, {DRIVER_SYM_HOME, XK_Home},
        {DRIVER_SYM_END, XK_End},       {DRIVER_SYM_PAGEUP, XK_Prior},  {DRIVER_SYM_PAGEDOWN, XK_Next},
        {DRIVER_SYM_KP_PERIOD, XK_KP_Decimal},   {DRIVER_SYM_KP_DIVIDE, XK_KP_Divide},
        {DRIVER_SYM_KP_MULTIPLY, XK_KP_Multiply}, {DRIVER_SYM_KP_MINUS, XK_KP_Subtract},
        {DRIVER_SYM_KP_PLUS, XK_KP_Add},         {DRIVER_SYM_KP_ENTER, XK_KP_Enter},
        {DRIVER_SYM_KP_EQUALS, XK_KP_Equal},
        {DRIVER_SYM_LSHIFT, XK_Shift_L}, {DRIVER_SYM_RSHIFT, XK_Shift_R},
        {DRIVER_SYM_LCTRL, XK_Control_L}, {DRIVER_SYM_RCTRL, XK_Control_R},
        {DRIVER_SYM_LALT, XK_Alt_L},     {DRIVER_SYM_RALT, XK_Alt_R},
        {DRIVER_SYM_LMETA, XK_Super_L},  {DRIVER_SYM_RMETA, XK_Super_R},
        {DRIVER_SYM_ALTGR, XK_Mode_switch}, {DRIVER_SYM_CAPSLOCK, XK_Caps_Lock},
        {DRIVER_SYM_NUMLOCK, XK_Num_Lock},  {DRIVER_SYM_SCROLLLOCK, XK_Scroll_Lock},
        {DRIVER_SYM_PRINT, XK_Print},   {DRIVER_SYM_SYSREQ, XK_Sys_Req}, {DRIVER_SYM_PAUSE, XK_Pause},
        {DRIVER_SYM_BREAK, XK_Break},   {DRIVER_SYM_MENU, XK_Menu},     {DRIVER_SYM_HELP, XK_Help},
        {DRIVER_SYM_UNDO, XK_Undo},     {DRIVER_SYM_CLEAR, XK_Clear},
    };
    for (const auto &k : table)
        if (k.sym == sym) return k.x;
    if (sym >= DRIVER_SYM_F1 && sym <= DRIVER_SYM_F15) return XK_F1 + (KeySym)(sym - DRIVER_SYM_F1);
    if (sym >= DRIVER_SYM_KP0 && sym <= DRIVER_SYM_KP9) return XK_KP_0 + (KeySym)(sym - DRIVER_SYM_KP0);
    if (sym >= ' ' && sym <= 0xFF && sym != DRIVER_SYM_DELETE) return (KeySym)sym;  // Latin-1 keys
    return NoSymbol;
}

// Asks the display which keys are down, on the clipboard's connection.
bool _driver_platform_key_released(int sym) {
    _DriverClip *c = _driver_clip_open();
    KeySym x = _driver_x_keysym(sym);
    KeyCode code = c && x != NoSymbol ? XKeysymToKeycode(c->dpy, x) : 0;
    if (!code) return false;
    char keys[32];
    XQueryKeymap(c->dpy, keys);
    return !(keys[code / 8] & (1 << (code % 8)));
}

bool _driver_platform_paces_frames() { return false; }

bool _driver_platform_threads() { return true; }

bool _driver_platform_play_together() { return true; }  // OpenAL Soft

void _driver_platform_doc_saved(const char *) {}  // fsync and rename already made it last

// The data folder is all there from the start.
bool _driver_platform_data_pending(const char *) { return false; }

void _driver_platform_data_progress(int *done, int *total) { *done = *total = 0; }

bool _driver_platform_audio_later() { return false; }  // the worker opens it beside the window

bool _driver_platform_focus_lost(const SDL_Event &) { return false; }  // SDL's activation events say it

void _driver_platform_background_thread() {
    // a thread's own nice value (Linux keeps one per thread); best effort
    pid_t tid = (pid_t)syscall(SYS_gettid);
    errno = 0;
    int now = getpriority(PRIO_PROCESS, (id_t)tid);
    if (errno == 0) setpriority(PRIO_PROCESS, (id_t)tid, std::min(now + DRIVER_BACKGROUND_NICE, 19));
}

void _driver_platform_release_memory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// The window is made again for full screen; the keys are the program's, and
// every key and input method types its text as key presses (SDL's unicode).
void _driver_platform_fullscreen(int) {}
bool _driver_platform_keeps_context() { return false; }
int _driver_platform_fullscreen_state() { return -1; }
void _driver_platform_app_keys(int) {}
void _driver_platform_keyboard(int) {}
int _driver_platform_keyboard_state() { return 0; }
bool _driver_platform_keys_type() { return true; }

// Gamepads are SDL's joysticks. SDL 1.2's layer over SDL 2 counts them once,
// when started; SDL 2 itself (the library the layer has loaded) follows
// pads plugged in and out, and tells each device's identity.
bool _driver_platform_sdl_pads() { return true; }

// An SDL 2 function of the library already loaded, or null.
static void *_driver_sdl2(const char *name) {
    static void *lib = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
    return lib ? dlsym(lib, name) : nullptr;
}

int _driver_platform_pad_id(int index) {
    static auto id = (int (*)(int))_driver_sdl2("SDL_JoystickGetDeviceInstanceID");
    return id ? id(index) : -1;
}

bool _driver_platform_pads_changed(int n) {
    static auto count = (int (*)())_driver_sdl2("SDL_NumJoysticks");
    if (!count) return false;
    int now = count();
    if (now != n) return true;
    // as many as before, but one may have replaced another
    for (int i = 0; i < n && i < DRIVER_JOYSTICKS_MAX; i++) {
        int pad = _driver->joysticks.pad[i];
        if (pad >= 0 && _driver->input.pads.seen[pad].id != _driver_platform_pad_id(i)) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// [SECTION] Main loop

void driver_main_loop(bool (*frame)()) {
    while (frame()) {
    }
}

// ---------------------------------------------------------------------------
// [SECTION] Executable path and folders

bool _driver_exe_path(char *buf, size_t size) {
    ssize_t n = readlink("/proc/self/exe", buf, size);
    if (n <= 0 || (size_t)n >= size) return false;
    buf[n] = '\0';
    return true;
}

// $XDG_DATA_HOME when absolute, else ~/.local/share.
bool _driver_platform_user_data(char *buf, size_t size) {
    const char *xdg = getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        int n = snprintf(buf, size, "%s", xdg);
        return n > 0 && (size_t)n < size;
    }
    const char *home = getenv("HOME");
    if (!home || !home[0]) {
        const struct passwd *pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || !home[0]) return false;
    int n = snprintf(buf, size, "%s/.local/share", home);
    return n > 0 && (size_t)n < size;
}

// ---------------------------------------------------------------------------
// [SECTION] Desktop services

void driver_open_url(const char *url) {
    if (driver_log_on(DRIVER_LOG_INFO)) printf("Driver::weblink: %s\n", url);  // on standard output
    fflush(stdout);

    // No shell: the URL is the opener's one argument. Its own session and
    // no terminal input, so a text browser it may run cannot take ours.
    posix_spawn_file_actions_t fa;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    char *argv[] = {(char *)"xdg-open", (char *)url, nullptr};
    // The browser it starts gets the environment the program started with,
    // not the settings the driver made for SDL.
    std::vector<char *> env;
    for (char **p = environ; *p; p++)
        if (!_driver_setting_ours(*p)) env.push_back(*p);
    env.push_back(nullptr);
    // Started by a short-lived go-between, so the opener is never our child:
    // nothing to reap however many run, with the driver up or down. The
    // go-between only spawns and exits with the spawn's result.
    pid_t mid = fork();
    if (mid == 0) {
        pid_t pid = 0;
        _exit(posix_spawnp(&pid, "xdg-open", &fa, &attr, argv, env.data()));
    }
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    int rc = mid < 0 ? errno : 0;
    while (mid > 0 && waitpid(mid, &status, 0) < 0 && errno == EINTR) {}
    if (mid > 0) rc = WIFEXITED(status) ? WEXITSTATUS(status) : ECHILD;
    if (rc != 0) driver_log(DRIVER_LOG_ERRORS, "xdg-open: %s\n", strerror(rc));
}
