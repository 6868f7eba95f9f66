// tuv_driver: the driver's services outside the window. Holds the driver
// record (created by driver_init in tuv_driver-sdl.cpp), the game name and
// caption, finds the data and document folders, reads data files and reads
// and writes documents whole (saves replace the old file atomically), starts
// the desktop's URL opener and keeps the X11 CLIPBOARD selection over its own
// Xlib connection. Paths come back in four static buffers; nothing is cached
// between calls and no file stays open.
//
// Sections: state, helpers (paths, files, children, clipboard), names and
// caption, files and folders, textures, desktop services.
#include "tuv_driver-private.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

// ---------------------------------------------------------------------------
// State

_DriverData *_driver = nullptr;

// Static path buffers: a returned pointer stays valid until the next call
// that fills the same buffer.
static char _driver_datadir_buf[DRIVER_PATH_SIZE];   // the data directory
static char _driver_datapath_buf[DRIVER_PATH_SIZE];  // data directory + "/" + name
static char _driver_docdir_buf[DRIVER_PATH_SIZE];    // the document directory
static char _driver_docpath_buf[DRIVER_PATH_SIZE];   // document directory + "/" + name

enum {
    DRIVER_DIR_MODE = 0755,          // folders the driver creates
    DRIVER_CLIP_WAIT_MS = 200,       // longest wait for the selection owner's answer
    DRIVER_CLIP_TOTAL_MS = 3000,     // longest whole transfer in chunks (INCR)
    DRIVER_CLIP_CHUNK = 1 << 16,     // bytes read from a property at a time (in 4-byte units below)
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

// ---------------------------------------------------------------------------
// Helpers: paths

static const char *_driver_gamename() {
    return (_driver && _driver->gamename) ? _driver->gamename : "";
}

// "%s/%s" into buf; an empty directory (one that could not be found) or a
// result that does not fit leaves buf empty, so the open that follows fails
// instead of reaching another file.
static const char *_driver_join(char *buf, const char *dir, const char *name) {
    int n = dir[0] ? snprintf(buf, DRIVER_PATH_SIZE, "%s/%s", dir, name) : -1;
    if (n < 0 || n >= DRIVER_PATH_SIZE) buf[0] = '\0';
    return buf;
}

// Creates every missing folder of path (absolute) with the driver's mode.
static void _driver_mkdirs(const char *path) {
    char tmp[DRIVER_PATH_SIZE];
    snprintf(tmp, sizeof tmp, "%s", path);
    for (char *p = tmp + 1; *p; p++) {
        if (*p != '/') continue;
        *p = '\0';
        mkdir(tmp, DRIVER_DIR_MODE);
        *p = '/';
    }
    mkdir(tmp, DRIVER_DIR_MODE);
}

// Base of per-user data: $XDG_DATA_HOME when absolute, else ~/.local/share.
static bool _driver_user_data_home(char *buf, size_t size) {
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
// Helpers: files

static bool _driver_write_all(int fd, const void *data, size_t len) {
    const char *p = (const char *)data;
    while (len > 0) {
        ssize_t n = write(fd, p, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        len -= (size_t)n;
    }
    return true;
}

// Flushes a folder's entries (the rename) to disk.
static void _driver_sync_dir(const char *dir) {
    int fd = open(dir, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// ---------------------------------------------------------------------------
// Helpers: clipboard

static int _driver_clip_error(Display *d, XErrorEvent *ev) {
    // The default handler ends the process; a vanished requestor window is
    // an everyday event here.
    if (_driver && _driver->clip && d == _driver->clip->dpy) return 0;
    return _driver_clip_prev_handler ? _driver_clip_prev_handler(d, ev) : 0;
}

static _DriverClip *_driver_clip_open() {
    if (!_driver) return nullptr;
    if (_driver->clip) return _driver->clip->dpy ? _driver->clip : nullptr;
    _DriverClip *c = new _DriverClip();
    _driver->clip = c;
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

// Reads and deletes our property; its type, and the bytes appended to out.
static Atom _driver_clip_take(_DriverClip *c, std::string &out) {
    Atom type = None;
    long offset = 0;
    for (;;) {
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(c->dpy, c->win, c->prop, offset, DRIVER_CLIP_CHUNK / 4, False,
                               AnyPropertyType, &type, &format, &count, &after, &data) != Success)
            return None;
        size_t bytes = count * (size_t)(format == 32 ? sizeof(long) : format / 8);
        if (data && type != c->incr) out.append((const char *)data, bytes);
        if (data) XFree(data);
        offset += (long)(bytes / 4);
        if (after == 0 || type == c->incr) break;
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

// ---------------------------------------------------------------------------
// Helpers shared with the SDL half

void _driver_clip_serve() {
    if (!_driver || !_driver->clip || !_driver->clip->dpy) return;
    _DriverClip *c = _driver->clip;
    while (XPending(c->dpy)) {
        XEvent ev;
        XNextEvent(c->dpy, &ev);
        _driver_clip_handle(c, ev);
    }
}

void _driver_clip_close() {
    if (!_driver || !_driver->clip) return;
    _DriverClip *c = _driver->clip;
    if (c->dpy) {
        XDestroyWindow(c->dpy, c->win);
        XCloseDisplay(c->dpy);
    }
    delete c;
    _driver->clip = nullptr;
}

void _driver_children_reap() {
    if (!_driver) return;
    for (pid_t &pid : _driver->children) {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) != 0) pid = 0;
    }
}

// ---------------------------------------------------------------------------
// Names and caption

void driver_set_gamename(const char *name) {
    if (_driver) _driver->gamename = name;
}

void driver_set_caption(const char *text) {
    if (!_driver) return;
    snprintf(_driver->caption, sizeof _driver->caption, "%s", text ? text : "");
}

const char *driver_get_caption() { return _driver ? _driver->caption : ""; }

// ---------------------------------------------------------------------------
// Files and folders

char *_driver_dirname(char *path) {
    for (char *p = path + strlen(path); p > path;) {
        --p;
        if (*p == '/' || *p == '\\') {
            *p = '\0';
            break;
        }
    }
    return path;
}

const char *_driver_get_datadir() {
    char *buf = _driver_datadir_buf;
    memset(buf, 0, DRIVER_PATH_SIZE);
    snprintf(buf, DRIVER_PATH_SIZE, "../data");
    if (!_driver_gamename()[0]) return buf;

    char exe[DRIVER_PATH_SIZE];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
    if (n <= 0 || n >= (ssize_t)sizeof exe) {
        buf[0] = '\0';  // unknown: no data rather than someone else's
        return buf;
    }
    exe[n] = '\0';
    _driver_dirname(_driver_dirname(exe));
    int len = snprintf(buf, DRIVER_PATH_SIZE, "%s/Resources", exe);
    if (len < 0 || len >= DRIVER_PATH_SIZE) buf[0] = '\0';
    return buf;
}

const char *_driver_get_docdir() {
    char *buf = _driver_docdir_buf;
    memset(buf, 0, DRIVER_PATH_SIZE);
    snprintf(buf, DRIVER_PATH_SIZE, ".");
    const char *name = _driver_gamename();
    if (!name[0]) return buf;

    char base[DRIVER_PATH_SIZE];
    int len = -1;
    if (_driver_user_data_home(base, sizeof base))
        len = snprintf(buf, DRIVER_PATH_SIZE, "%s/%s", base, name);
    if (len < 0 || len >= DRIVER_PATH_SIZE) {
        buf[0] = '\0';  // no home: documents can be neither read nor written
        return buf;
    }
    _driver_mkdirs(buf);
    return buf;
}

int _driver_fsize(const char *path) {
    struct stat st;
    if (stat(path, &st) != 0) return 0;
    return st.st_size > INT_MAX ? INT_MAX : (int)st.st_size;
}

const char *driver_data_fname(const char *fname) {
    return _driver_join(_driver_datapath_buf, _driver_get_datadir(), fname);
}

std::string driver_data_load(const char *fname) {
    const char *path = driver_data_fname(fname);
    int size = _driver_fsize(path);
    std::string bytes;
    FILE *f = size > 0 ? fopen(path, "rb") : nullptr;
    if (!f) return bytes;
    bytes.resize((size_t)size);
    bytes.resize(fread(&bytes[0], 1, bytes.size(), f));  // never hand back unread bytes
    fclose(f);
    return bytes;
}

const char *driver_doc_fname(const char *fname) {
    return _driver_join(_driver_docpath_buf, _driver_get_docdir(), fname);
}

void driver_doc_save(const char *fname, const void *data, int len) {
    const char *path = driver_doc_fname(fname);
    if (!path[0] || len < 0) return;
    // Write a sibling and rename it over the old file: a crash, kill or
    // full disk midway leaves the previous save whole.
    char tmp[DRIVER_PATH_SIZE];
    int n = snprintf(tmp, sizeof tmp, "%s.tmp", path);
    if (n < 0 || n >= (int)sizeof tmp) return;
    int fd = open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return;
    bool ok = _driver_write_all(fd, data, (size_t)len) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(tmp, path) != 0) {
        unlink(tmp);
        return;
    }
    char dir[DRIVER_PATH_SIZE];
    snprintf(dir, sizeof dir, "%s", path);
    _driver_sync_dir(_driver_dirname(dir));
}

int driver_doc_load(const char *fname, void *buf, int len) {
    const char *path = driver_doc_fname(fname);
    int size = _driver_fsize(path);
    if (size > len) {
        fprintf(stderr, "%s is too large\n", fname);
        return 0;
    }
    FILE *f = path[0] ? fopen(path, "rb") : nullptr;
    if (!f) {
        fprintf(stderr, "file not found: %s\n", path);
        return 0;
    }
    size_t got = size > 0 ? fread(buf, 1, (size_t)size, f) : 0;
    fclose(f);
    return (int)got;  // what was read, should the file have shrunk meanwhile
}

// ---------------------------------------------------------------------------
// Textures

unsigned driver_tex_load(const char *fname) {
    const char *path = driver_data_fname(fname);
    fprintf(stderr, "driver_tex_load %s\n", path);
    return _driver_tex_load_sdl(path);
}

// ---------------------------------------------------------------------------
// Desktop services

void driver_open_url(const char *url) {
    printf("Driver::weblink: %s\n", url);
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
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "xdg-open", &fa, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        fprintf(stderr, "xdg-open: %s\n", strerror(rc));
        return;
    }
    _driver_children_reap();
    if (!_driver) return;
    for (pid_t &slot : _driver->children) {
        if (slot == 0) {
            slot = pid;
            return;
        }
    }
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
