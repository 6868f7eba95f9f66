// tuv_driver-linux-private: what the Linux platform's two files share. The
// platform's record behind `_driver->platform` (tuv_driver-linux.cpp makes
// it at the driver's start and frees it at its end) and the X11 clipboard's
// services (tuv_driver-linux-clipboard.cpp), whose own connection the
// keyboard grab and the key queries of a window replacement also use.
#pragma once

#include "tuv_driver-private.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/types.h>
#include <time.h>

#include <string>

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

// A signal the driver handles, with the action in force before it.
struct _DriverSignal {
    int sig;                // the signal
    void (*handler)(int);   // the driver's handler
    struct sigaction old;   // the action before it, put back at deinit; valid while `installed`
    bool installed;         // the driver's handler is in force
};

// One of SDL's settings for X11, set only when the user set none.
struct _DriverSetting {
    const char *name;   // environment variable
    const char *value;  // the driver's value
    bool ours;          // set by the driver (absent before): taken back at deinit, never handed on
};

enum {
    DRIVER_SIGNALS = 1,   // signals the driver handles
    DRIVER_SETTINGS = 2,  // SDL settings the driver makes
};

// What the Linux half keeps while the driver is up (_driver->platform).
struct _DriverPlatform {
    _DriverClip *clip;                         // clipboard connection, opened on first use; null before
    int lock_fd;                               // the locked document folder; -1 none
    pid_t lock_pid;                            // the process that locked it (a forked child shares the descriptor, not the lock)
    _DriverSignal signals[DRIVER_SIGNALS];     // the signals handled, with the actions they replaced
    _DriverSetting settings[DRIVER_SETTINGS];  // SDL's settings, and which of them the driver made
    XIOErrorHandler prev_io_handler;           // Xlib's handler of a lost connection before the driver's
};

// The platform record, made on first use; null while the driver is down.
_DriverPlatform *_driver_platform();

// The clipboard's connection, opened (with its window and atoms) on first
// use; null when no X server can be reached.
_DriverClip *_driver_clip_open();
// Serves one event of the clipboard's connection: another program's request
// for our selection, or the selection lost.
void _driver_clip_handle(_DriverClip *c, XEvent &ev);
// Serves every request waiting on the clipboard's connection.
void _driver_clip_serve();
// Closes the clipboard's connection; the selection goes with it.
void _driver_clip_close();
// Milliseconds since t0 on the monotonic clock.
long _driver_ms_since(const struct timespec &t0);
