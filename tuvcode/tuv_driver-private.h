// tuv_driver-private: what the driver's files share. tuv_driver.cpp (names,
// files, folders) defines the state record; tuv_driver-sdl.cpp (window,
// events, timer, textures) creates and frees it; the platform file
// (tuv_driver-linux.cpp) keeps its own record behind `platform` and serves
// the hooks below. Not for use outside the driver.
#pragma once

#include "tuv_driver.h"

#include <cstddef>

struct _DriverPlatform;  // the platform file's own state

struct _DriverData {
    int width;                       // window width in pixels; 0 at start
    int height;                      // window height in pixels; 0 at start
    float aspect;                    // width / height; 1.0 at start
    const char *gamename;            // borrowed application identifier; null = empty
    char caption[DRIVER_CAPTION_SIZE];  // window title; empty at start
    int fps;                         // frame-timer steps per second; 0 = off
    int desktop_w;                   // desktop size, read once before the first mode
    int desktop_h;                   //   is set (0 x 0 until then)
    _DriverPlatform *platform;       // the platform file's state; null until it needs one
};

extern void (*_driver_exit_hook)();  // driver_set_exit_hook; survives driver_deinit

extern _DriverData *_driver;  // null while the driver is down

// Platform hooks: set-up at driver_init (signals, display-loss handling);
// work due at every event poll (clipboard requests from other programs),
// true when the platform asks the program to quit (a hang-up); release of
// the platform's state (clipboard, folder lock) at deinit.
void _driver_platform_init();
bool _driver_platform_poll();
void _driver_platform_deinit();
// Locks the folder for this process until deinit: 1 locked, 0 held by
// another process, -1 no lock possible here (no folder, no locking).
int _driver_platform_lock(const char *dir);
// The desktop's room for a window's contents when the platform knows it
// (work area less the frame); false otherwise.
bool _driver_platform_work_area(int *w, int *h);
// An event of the platform's own (page hidden, page resized) into e, taken
// before the window system's; false when none is pending.
bool _driver_platform_event(Event *e);
// The video mode about to be asked for, which the platform may change (the
// web fills the page whatever the request).
void _driver_platform_video_mode(int *w, int *h, int *fs);
// The document at path was just replaced (the web copies it to lasting storage).
void _driver_platform_doc_saved(const char *path);
// The calling thread makes way for the rest of the program: a worker whose
// results are wanted later (the picture decoder) runs at a lower priority.
void _driver_platform_background_thread();
// Memory the program freed goes back to the system (the allocator keeps it
// otherwise): called when a burst of large, short-lived buffers is over.
void _driver_platform_release_memory();
// The platform runs worker threads.
bool _driver_platform_threads();
// The running executable's full path into buf; false when unknown or too long.
bool _driver_exe_path(char *buf, size_t size);
// SDL shut down (driver_deinit).
void _driver_video_deinit();
