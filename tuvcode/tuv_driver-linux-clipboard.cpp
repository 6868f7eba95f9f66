// tuv_driver-linux-clipboard: the X11 CLIPBOARD selection for the Linux
// platform, over the driver's own Xlib connection and an unmapped window:
// UTF8_STRING first, Latin-1 STRING otherwise, large transfers in chunks
// (INCR) within a bounded time, and this program's own text offered to the
// others until another takes the selection. The event poll serves the
// others' requests (_driver_clip_serve); the connection also holds the
// keyboard while the game's window is replaced (tuv_driver-linux.cpp).
//
// Sections (grep -n '\[SECTION\]'): Helpers: connection and transfers;
// Clipboard.
#include "tuv_driver-linux-private.h"

#include <X11/Xatom.h>

#include <cstdint>
#include <poll.h>
#include <string>
#include <time.h>

enum {
    DRIVER_CLIP_WAIT_MS = 200,       // longest wait for the selection owner's answer
    DRIVER_CLIP_TOTAL_MS = 3000,     // longest whole transfer in chunks (INCR)
    DRIVER_CLIP_CHUNK = 1 << 16,     // bytes read from a property at a time (in 4-byte units below)
};

// Error handler in force before ours; errors on other connections go there.
// Apart from the platform record: ours stays installed after the connection
// closes, and still hands those errors on.
static XErrorHandler _driver_clip_prev_handler = nullptr;

// ---------------------------------------------------------------------------
// [SECTION] Helpers: connection and transfers

static int _driver_clip_error(Display *d, XErrorEvent *ev) {
    // The default handler ends the process; a vanished requestor window is
    // an everyday event here.
    if (_driver && _driver->platform && _driver->platform->clip && d == _driver->platform->clip->dpy) return 0;
    return _driver_clip_prev_handler ? _driver_clip_prev_handler(d, ev) : 0;
}

_DriverClip *_driver_clip_open() {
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

void _driver_clip_handle(_DriverClip *c, XEvent &ev) {
    if (ev.type == SelectionRequest) {
        _driver_clip_answer(c, ev.xselectionrequest);
    } else if (ev.type == SelectionClear && ev.xselectionclear.selection == c->clipboard) {
        c->owned = false;
        c->text.clear();
    }
}

long _driver_ms_since(const struct timespec &t0) {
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

void _driver_clip_serve() {
    _DriverClip *c = _driver && _driver->platform ? _driver->platform->clip : nullptr;
    if (!c || !c->dpy) return;
    while (XPending(c->dpy)) {
        XEvent ev;
        XNextEvent(c->dpy, &ev);
        _driver_clip_handle(c, ev);
    }
}

void _driver_clip_close() {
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
// [SECTION] Clipboard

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

