// tuv_driver-private: what the driver's two halves share. tuv_driver.cpp
// (names, files, folders, web links, clipboard) defines the state record;
// tuv_driver-sdl.cpp (window, events, timer, textures) creates and frees it.
// Not for use outside the driver.
#pragma once

#include "tuv_driver.h"

#include <sys/types.h>

enum {
    DRIVER_MAX_CHILDREN = 16,  // URL openers started and not yet reaped
};

struct _DriverClip;  // the clipboard's X connection (tuv_driver.cpp)

struct _DriverData {
    int width;                       // window width in pixels; 0 at start
    int height;                      // window height in pixels; 0 at start
    float aspect;                    // width / height; 1.0 at start
    const char *gamename;            // borrowed application identifier; null = empty
    char caption[DRIVER_CAPTION_SIZE];  // window title; empty at start
    int fps;                         // frame-timer steps per second; 0 = off
    int desktop_w;                   // desktop size, read once before the first mode
    int desktop_h;                   //   is set (0 x 0 until then)
    _DriverClip *clip;               // clipboard connection, opened on first use; null before
    pid_t children[DRIVER_MAX_CHILDREN];  // URL openers to reap; 0 = free slot
};

extern _DriverData *_driver;  // null while the driver is down

// Clipboard: answers pending requests from other programs; closes the connection.
void _driver_clip_serve();
void _driver_clip_close();
// Reaps URL openers that have ended, without waiting.
void _driver_children_reap();
// SDL shut down (driver_deinit).
void _driver_video_deinit();
