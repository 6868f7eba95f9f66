// tuv_driver-linux: the driver's Linux desktop platform. SDL's settings for
// X11 (set only where the user set none, and taken back at deinit), the
// executable's own path, the XDG folder for documents, the desktop's URL
// opener (xdg-open with the environment the program started with, never
// waited on, never our child), the X11 CLIPBOARD selection over the
// driver's own Xlib connection and an unmapped window, the display's size
// and the desktop's work area, the lock on the document folder, hang-ups
// (SIGHUP) turned into a quit unless they were ignored, a last save when
// the display connection is lost, and mipmaps built by the GL or GLU.
// tuv_driver-sdl.cpp calls these through the hooks in tuv_driver-private.h.
//
// Sections: state, helpers (clipboard, signals, environment), hooks for the
// SDL half, main loop, executable path and folders, desktop services.
#include "tuv_driver-private.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <poll.h>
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
// State

enum {
    DRIVER_CLIP_WAIT_MS = 200,       // longest wait for the selection owner's answer
    DRIVER_CLIP_TOTAL_MS = 3000,     // longest whole transfer in chunks (INCR)
    DRIVER_CLIP_CHUNK = 1 << 16,     // bytes read from a property at a time (in 4-byte units below)
    DRIVER_FRAME_W = 16,             // room left for a window frame beside the contents
    DRIVER_FRAME_H = 48,             //   and above and below them (title bar)
    DRIVER_BACKGROUND_NICE = 10,     // added to a background worker's nice value
    DRIVER_FOCUS_WAIT_MS = 250,      // longest wait for a new window's focus
    DRIVER_FOCUS_POLL_US = 5000,     // between two looks at the focus
};

// The clipboard's own X connection and what this program offers on it.
struct _DriverClip {
    Display *dpy;         // the connection; null when no X server could be reached
    Window win;           // unmapped window that owns the selection and receives answers
    Atom clipboard;       // CLIPBOARD
    Atom utf8;            // UTF8_STRING
    Atom targets;         // TARGETS
    Atom text_atom;       // TEXT
    Atom incr;            // INCR (large transfers in chunks)
    Atom prop;            // our property that receives converted selections
    bool owned;           // true while we hold CLIPBOARD
    std::string text;     // what we offer while owned, exact bytes
};

// Error handler in force before ours; errors on other connections go there.
static XErrorHandler _driver_clip_prev_handler = nullptr;

// What the Linux half keeps while the driver is up (_driver->platform).
struct _DriverPlatform {
    _DriverClip *clip;   // clipboard connection, opened on first use; null before
    int lock_fd;         // the locked document folder; -1 none
    pid_t lock_pid;      // the process that locked it (a forked child shares the descriptor, not the lock)
};

// Set by the SIGHUP handler, taken by the next event poll.
static volatile sig_atomic_t _driver_hangup = 0;

static void _driver_on_hangup(int);

// The signals the driver handles, with the actions in force before it
// (put back at deinit).
static struct _DriverSignal {
    int sig;
    void (*handler)(int);
    struct sigaction old;  // valid while `installed`
    bool installed;
} _driver_signals[] = {
    {SIGHUP, _driver_on_hangup, {}, false},  // a closed terminal quits as a closed window does, saving first
};

// SDL's settings for X11, each set only when the user set none. The
// compat layer's GL scaling draws into its own framebuffer (binding
// framebuffer 0 would then miss the window); its default video driver
// choice now and then returns a stale mode.
static struct _DriverSetting {
    const char *name;
    const char *value;
    bool ours;  // set by the driver (absent before): taken back at deinit, never handed on
} _driver_settings[] = {
    {"SDL12COMPAT_OPENGL_SCALING", "0", false},
    {"SDL_VIDEODRIVER", "x11", false},
};

// Xlib's handler of a lost connection before the driver's.
static XIOErrorHandler _driver_prev_io_handler = nullptr;

static _DriverPlatform *_driver_platform() {
    if (!_driver) return nullptr;
    if (!_driver->platform) {
        _driver->platform = new _DriverPlatform();
        _driver->platform->lock_fd = -1;
    }
    return _driver->platform;
}

// ---------------------------------------------------------------------------
// Helpers: clipboard

static int _driver_clip_error(Display *d, XErrorEvent *ev) {
    // The default handler ends the process; a vanished requestor window is
    // an everyday event here.
    if (_driver && _driver->platform && _driver->platform->clip && d == _driver->platform->clip->dpy) return 0;
    return _driver_clip_prev_handler ? _driver_clip_prev_handler(d, ev) : 0;
}

static _DriverClip *_driver_clip_open() {
    _DriverPlatform *pf = _driver_platform();
    if (!pf) return nullptr;
    if (pf->clip) return pf->clip->dpy ? pf->clip : nullptr;
    _DriverClip *c = new _DriverClip();
    pf->clip = c;
    c->dpy = XOpenDisplay(nullptr);
    if (!c->dpy) return nullptr;
    XErrorHandler prev = XSetErrorHandler(_driver_clip_error);
    if (prev != _driver_clip_error) _driver_clip_prev_handler = prev;
    c->win = XCreateSimpleWindow(c->dpy, DefaultRootWindow(c->dpy), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(c->dpy, c->win, PropertyChangeMask);
    c->clipboard = XInternAtom(c->dpy, "CLIPBOARD", False);
    c->utf8 = XInternAtom(c->dpy, "UTF8_STRING", False);
    c->targets = XInternAtom(c->dpy, "TARGETS", False);
    c->text_atom = XInternAtom(c->dpy, "TEXT", False);
    c->incr = XInternAtom(c->dpy, "INCR", False);
    c->prop = XInternAtom(c->dpy, "TUV_CLIPBOARD", False);
    return c;
}

// Largest property we write in one request.
static size_t _driver_clip_max_bytes(Display *dpy) {
    long words = XExtendedMaxRequestSize(dpy);
    if (words == 0) words = XMaxRequestSize(dpy);
    return (size_t)words * 4 - 1024;
}

// Answers one request for our selection.
static void _driver_clip_answer(_DriverClip *c, const XSelectionRequestEvent &rq) {
    XSelectionEvent ev = {};
    ev.type = SelectionNotify;
    ev.display = rq.display;
    ev.requestor = rq.requestor;
    ev.selection = rq.selection;
    ev.target = rq.target;
    ev.time = rq.time;
    ev.property = None;
    Atom prop = rq.property != None ? rq.property : rq.target;  // obsolete clients give none
    if (c->owned && rq.selection == c->clipboard) {
        if (rq.target == c->targets) {
            Atom offer[] = {c->targets, c->utf8, XA_STRING, c->text_atom};
            XChangeProperty(c->dpy, rq.requestor, prop, XA_ATOM, 32, PropModeReplace,
                            (const unsigned char *)offer, 4);
            ev.property = prop;
        } else if ((rq.target == c->utf8 || rq.target == XA_STRING || rq.target == c->text_atom) &&
                   c->text.size() <= _driver_clip_max_bytes(c->dpy)) {
            Atom type = rq.target == XA_STRING ? XA_STRING : c->utf8;
            XChangeProperty(c->dpy, rq.requestor, prop, type, 8, PropModeReplace,
                            (const unsigned char *)c->text.data(), (int)c->text.size());
            ev.property = prop;
        }
    }
    XSendEvent(c->dpy, rq.requestor, False, 0, (XEvent *)&ev);
}

static void _driver_clip_handle(_DriverClip *c, XEvent &ev) {
    if (ev.type == SelectionRequest) {
        _driver_clip_answer(c, ev.xselectionrequest);
    } else if (ev.type == SelectionClear && ev.xselectionclear.selection == c->clipboard) {
        c->owned = false;
        c->text.clear();
    }
}

static long _driver_ms_since(const struct timespec &t0) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (t.tv_sec - t0.tv_sec) * 1000 + (t.tv_nsec - t0.tv_nsec) / 1000000;
}

// Waits (bounded) for an event on our window that pred accepts, serving
// other programs' requests meanwhile. True with ev filled when one came.
template <class Pred>
static bool _driver_clip_wait(_DriverClip *c, XEvent &ev, Pred pred) {
    struct timespec t0;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    XFlush(c->dpy);
    for (;;) {
        while (XPending(c->dpy)) {
            XNextEvent(c->dpy, &ev);
            if (pred(ev)) return true;
            _driver_clip_handle(c, ev);
        }
        long left = DRIVER_CLIP_WAIT_MS - _driver_ms_since(t0);
        if (left <= 0) return false;
        struct pollfd pfd = {ConnectionNumber(c->dpy), POLLIN, 0};
        poll(&pfd, 1, (int)left);
    }
}

// Appends a property's items as they are on the wire. Xlib hands 32-bit
// items over as longs (8 bytes here, the upper half padding), 16-bit ones as
// shorts.
static void _driver_clip_append(std::string &out, const unsigned char *data, int format,
                                unsigned long count) {
    if (format == 32) {
        for (unsigned long i = 0; i < count; i++) {
            uint32_t v = (uint32_t)((const long *)data)[i];
            out.append((const char *)&v, 4);
        }
    } else {
        out.append((const char *)data, count * (size_t)(format / 8));
    }
}

// Reads and deletes our property; its type, and the bytes appended to out.
static Atom _driver_clip_take(_DriverClip *c, std::string &out) {
    Atom type = None;
    long offset = 0;  // in 32-bit units, whatever the format
    for (;;) {
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(c->dpy, c->win, c->prop, offset, DRIVER_CLIP_CHUNK / 4, False,
                               AnyPropertyType, &type, &format, &count, &after, &data) != Success)
            return None;
        size_t wire = count * (size_t)(format / 8);
        if (data && type != c->incr && (format == 8 || format == 16 || format == 32))
            _driver_clip_append(out, data, format, count);
        if (data) XFree(data);
        offset += (long)(wire / 4);
        if (after == 0 || wire == 0 || type == c->incr) break;
    }
    XDeleteProperty(c->dpy, c->win, c->prop);
    return type;
}

// Asks the owner for the selection as target; false when refused or silent.
static bool _driver_clip_convert(_DriverClip *c, Atom target, std::string &out) {
    XConvertSelection(c->dpy, c->clipboard, target, c->prop, c->win, CurrentTime);
    XEvent ev;
    auto notify = [&](const XEvent &e) {
        return e.type == SelectionNotify && e.xselection.requestor == c->win;
    };
    if (!_driver_clip_wait(c, ev, notify) || ev.xselection.property == None) return false;
    std::string first;
    if (_driver_clip_take(c, first) != c->incr) {
        out = first;
        return true;
    }
    // INCR: the owner sends chunks, each as a new value of our property,
    // and ends with an empty one.
    auto new_value = [&](const XEvent &e) {
        return e.type == PropertyNotify && e.xproperty.window == c->win &&
               e.xproperty.atom == c->prop && e.xproperty.state == PropertyNewValue;
    };
    struct timespec t0;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    std::string all;
    for (;;) {
        if (_driver_ms_since(t0) > DRIVER_CLIP_TOTAL_MS) return false;  // a trickling owner
        if (!_driver_clip_wait(c, ev, new_value)) return false;
        size_t before = all.size();
        _driver_clip_take(c, all);
        if (all.size() == before) break;
    }
    out = all;
    return true;
}

// ISO 8859-1 (the STRING target) to UTF-8.
static std::string _driver_latin1_to_utf8(const std::string &s) {
    std::string out;
    for (unsigned char ch : s) {
        if (ch < 0x80) {
            out += (char)ch;
        } else {
            out += (char)(0xC0 | (ch >> 6));
            out += (char)(0x80 | (ch & 0x3F));
        }
    }
    return out;
}

static void _driver_clip_serve() {
    _DriverClip *c = _driver && _driver->platform ? _driver->platform->clip : nullptr;
    if (!c || !c->dpy) return;
    while (XPending(c->dpy)) {
        XEvent ev;
        XNextEvent(c->dpy, &ev);
        _driver_clip_handle(c, ev);
    }
}

static void _driver_clip_close() {
    _DriverClip *c = _driver && _driver->platform ? _driver->platform->clip : nullptr;
    if (!c) return;
    if (c->dpy) {
        XDestroyWindow(c->dpy, c->win);
        XCloseDisplay(c->dpy);
    }
    delete c;
    _driver->platform->clip = nullptr;
}

// ---------------------------------------------------------------------------
// Helpers: signals and the display

static void _driver_on_hangup(int) { _driver_hangup = 1; }

// Installs the driver's handlers, saving the actions they replace. A
// signal the program inherited as ignored (nohup) stays ignored.
static void _driver_signals_install() {
    for (auto &s : _driver_signals) {
        if (s.installed || sigaction(s.sig, nullptr, &s.old) != 0) continue;
        if (s.old.sa_handler == SIG_IGN) continue;
        struct sigaction sa = {};
        sa.sa_handler = s.handler;
        sigemptyset(&sa.sa_mask);
        s.installed = sigaction(s.sig, &sa, nullptr) == 0;
    }
    _driver_hangup = 0;
}

static void _driver_signals_restore() {
    for (auto &s : _driver_signals) {
        if (s.installed) sigaction(s.sig, &s.old, nullptr);
        s.installed = false;
    }
}

// ---------------------------------------------------------------------------
// Helpers: environment

static void _driver_settings_apply() {
    for (auto &s : _driver_settings)
        if (!getenv(s.name)) s.ours = setenv(s.name, s.value, 0) == 0;
}

// True for "NAME=..." when the driver set NAME itself.
static bool _driver_setting_ours(const char *entry) {
    for (const auto &s : _driver_settings) {
        size_t n = strlen(s.name);
        if (s.ours && strncmp(entry, s.name, n) == 0 && entry[n] == '=') return true;
    }
    return false;
}

static void _driver_settings_restore() {
    for (auto &s : _driver_settings) {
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
        if (_driver_exit_hook) _driver_exit_hook();
    }
    fflush(nullptr);
    _exit(1);
}

// ---------------------------------------------------------------------------
// Hooks for the SDL half

void _driver_platform_init() {
    _driver_settings_apply();
    _driver_signals_install();
    XIOErrorHandler prev = XSetIOErrorHandler(_driver_display_lost);
    if (prev != _driver_display_lost) _driver_prev_io_handler = prev;
}

bool _driver_platform_event(Event *e) {
    _driver_clip_serve();
    if (!_driver_hangup) return false;
    _driver_hangup = 0;
    e->type = DRIVER_EVENT_QUIT;  // a hang-up quits as a closed window does
    return true;
}

void _driver_platform_deinit() {
    _driver_signals_restore();
    _driver_settings_restore();
    XSetIOErrorHandler(_driver_prev_io_handler);
    _driver_prev_io_handler = nullptr;
    _driver_clip_close();
    if (_driver && _driver->platform) {
        if (_driver->platform->lock_fd >= 0) close(_driver->platform->lock_fd);
        delete _driver->platform;
        _driver->platform = nullptr;
    }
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

static bool _driver_gl_has(const char *ext) {
    const char *all = (const char *)glGetString(GL_EXTENSIONS);
    size_t n = strlen(ext);
    for (const char *p = all; p && (p = strstr(p, ext)) != nullptr; p += n)
        if ((p == all || p[-1] == ' ') && (p[n] == ' ' || p[n] == 0)) return true;
    return false;
}

typedef void (*_DriverGenMipmapFn)(GLenum target);

// Mipmaps built by the GL itself (glGenerateMipmap, or GL_GENERATE_MIPMAP
// before GL 3); false when it has neither, or for sides that are not powers
// of two (GLU scales those).
static bool _driver_mipmaps_gl(int w, int h, const unsigned char *px) {
    if (!_driver_pow2(w) || !_driver_pow2(h)) return false;
    const char *version = (const char *)glGetString(GL_VERSION);
    int major = 0, minor = 0;
    if (!version || sscanf(version, "%d.%d", &major, &minor) != 2) return false;
    _DriverGenMipmapFn generate = nullptr;
    if (major >= 3 || _driver_gl_has("GL_ARB_framebuffer_object"))
        generate = (_DriverGenMipmapFn)SDL_GL_GetProcAddress("glGenerateMipmap");
    else if (_driver_gl_has("GL_EXT_framebuffer_object"))
        generate = (_DriverGenMipmapFn)SDL_GL_GetProcAddress("glGenerateMipmapEXT");
    bool automatic = !generate && (major > 1 || (major == 1 && minor >= 4) || _driver_gl_has("GL_SGIS_generate_mipmap"));
    if (!generate && !automatic) return false;
    while (glGetError() != GL_NO_ERROR) {}
    if (automatic) glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    if (generate) generate(GL_TEXTURE_2D);
    if (automatic) glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
    return glGetError() == GL_NO_ERROR;
}

bool _driver_platform_mipmaps(const char *path, int w, int h, const unsigned char *px) {
    if (_driver_mipmaps_gl(w, h, px)) return true;
    GLint err = gluBuild2DMipmaps(GL_TEXTURE_2D, 4, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px);
    if (err == 0) return true;
    driver_log(DRIVER_LOG_ERRORS, "gluBuild2DMipmaps failed %s: %s\n", path, (const char *)gluErrorString(err));
    return false;
}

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

void _driver_platform_doc_saved(const char *) {}  // fsync and rename already made it last

// The data folder is all there from the start.
bool _driver_platform_data_pending(const char *) { return false; }

void _driver_platform_data_progress(int *done, int *total) { *done = *total = 0; }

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

// ---------------------------------------------------------------------------
// Main loop

void driver_main_loop(bool (*frame)()) {
    while (frame()) {
    }
}

// ---------------------------------------------------------------------------
// Executable path and folders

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
// Desktop services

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

std::string driver_clipboard_get_text() {
    _DriverClip *c = _driver_clip_open();
    if (!c) return "";
    std::string text;
    Window owner = XGetSelectionOwner(c->dpy, c->clipboard);
    if (owner == None) return "";
    if (owner == c->win && c->owned) {
        text = c->text;
    } else if (!_driver_clip_convert(c, c->utf8, text)) {
        std::string latin1;
        if (!_driver_clip_convert(c, XA_STRING, latin1)) return "";
        text = _driver_latin1_to_utf8(latin1);
    }
    return std::string(text.c_str());  // cut at the first NUL
}

void driver_clipboard_set_text(const std::string &text) {
    _DriverClip *c = _driver_clip_open();
    if (!c) return;
    c->text = text;
    XSetSelectionOwner(c->dpy, c->clipboard, c->win, CurrentTime);
    c->owned = XGetSelectionOwner(c->dpy, c->clipboard) == c->win;
    if (!c->owned) c->text.clear();
    XFlush(c->dpy);
}

