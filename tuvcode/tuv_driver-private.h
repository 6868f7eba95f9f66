// tuv_driver-private: what the driver's files share. The driver keeps one
// record behind `_driver` (made by driver_init in tuv_driver-sdl.cpp, freed
// by driver_deinit), with a sub-record per concern; the few things that
// must outlive a session sit in `_driver_process` beside it. The platform
// file keeps its own record behind `platform` and serves the hooks below.
// Not for use outside the driver.
//
// Sections (grep -n '\[SECTION\]'): Records; Platform hooks; Between the
// driver's files; Seams and services.
#pragma once

#include "tuv_driver.h"
#include "tuv_driver-layers-private.h"

#include <SDL.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] Records

struct var;
struct _DriverPlatform;  // the platform file's own state
struct _DriverPrefetch;  // tuv_driver-pictures.cpp: pictures decoded ahead

enum {
    DRIVER_REASON_SIZE = 128,  // why a document could not be read
};

// Video-mode seam: called before each try with the size about to be asked of
// SDL; it may change that size, or return false to make the try fail. Null
// (the default) asks SDL for the size as given.
typedef bool (*DriverModeHook)(int *w, int *h, int fs);
// Clock seam of the frame timer: its clock and its sleep (null: SDL's).
typedef unsigned (*DriverTicksFn)();
typedef void (*DriverDelayFn)(unsigned ms);  // sleep of the clock seam

// The frame timer's state: the first tick after driver_init fixes the time
// base (SDL's clock starts again at 0 with SDL); the step pattern follows the
// step count. Times are unsigned ms compared by their difference, so the
// clock may wrap (SDL's does after 49.7 days).
struct _DriverTimer {
    bool init;                 // false until the first tick
    unsigned long long frame;  // steps counted so far
    unsigned next;             // tick time (ms) at which the next step is due
};

// The video subsystem's side of the driver while SDL is up.
struct _DriverVideo {
    bool fresh = false;              // freshly started, no mode set on it since: the next try needs no restart
    std::vector<unsigned> textures;  // names made by the texture loader in the current GL context
    std::deque<SDL_Event> held;      // input taken out of SDL's queue before a restart, not yet polled
    std::vector<int> pressed;        // keys down as the polled events tell (their SDL key symbols)
    std::vector<int> stale;          // keys down across the last restart: SDL reports them pressed again, or never released
};

// The keys down, for driver_key_held.
struct _DriverKeys {
    std::vector<int> held;  // identities (DRIVER_SYM_*) pressed and not yet released, as polled
};

// The window as the program asked for it, so driver_fullscreen_set can
// switch between full screen and a window with the same sizes.
struct _DriverScreen {
    bool asked = false;  // driver_video_init was called this session
    int fs_w = 0;        // full-screen size asked (0 x 0: the desktop's)
    int fs_h = 0;
    int win_w = 0;       // window size asked; 0 x 0 until a window or a fallback size was
    int win_h = 0;
    int min_w = 0;       // the smallest window the program takes
    int min_h = 0;
    int fs = 0;          // 1 while the window got is full screen
};

// The input the driver makes itself (tuv_driver-input.cpp).
enum {
    DRIVER_QUEUE_MAX = 256,  // events the driver queued itself, not yet polled
};

// A pad as its platform last reported it: what the next report is told
// apart from.
struct _DriverPad {
    int id = -1;               // the platform's identity of the device; -1: number free
    unsigned buttons = 0;      // DRIVER_PAD_* bits down
    float axes[DRIVER_AXIS_COUNT] = {};  // DRIVER_AXIS_* values
};

// A pad as the events polled so far tell (the queries).
struct _DriverPadState {
    bool connected = false;    // added and not yet removed
    unsigned buttons = 0;      // DRIVER_PAD_* bits down
    float axes[DRIVER_AXIS_COUNT] = {};  // DRIVER_AXIS_* values
};

struct _DriverInput {
    struct {
        Event events[DRIVER_QUEUE_MAX];  // ring of pending events, oldest at head
        int head = 0;                    // index of the oldest
        int count = 0;                   // pending events
    } queue;
    struct {
        int high = 0;  // the first UTF-16 half of a character typed, waiting for the second; 0 none
    } text;
    struct {
        _DriverPad seen[DRIVER_PAD_MAX];          // by pad number, as reported
        _DriverPadState polled[DRIVER_PAD_MAX];   // by pad number, as polled
    } pads;
};

// SDL's joysticks while the driver follows them (tuv_driver-joystick.cpp).
enum {
    DRIVER_JOYSTICKS_MAX = 16,  // SDL joystick indexes looked at; pads beyond are ignored
};
struct _DriverJoysticks {
    bool started = false;                         // SDL's joystick subsystem is up for the driver
    int count = 0;                                // joysticks SDL was started with
    SDL_Joystick *open[DRIVER_JOYSTICKS_MAX] = {};  // by SDL index; null: not opened
    int pad[DRIVER_JOYSTICKS_MAX] = {};           // by SDL index: its pad number, -1 none
};

struct _DriverData {
    int width;                       // window width in pixels; 0 at start
    int height;                      // window height in pixels; 0 at start
    float aspect;                    // width / height; 1.0 at start
    const char *gamename;            // borrowed application identifier; null = empty
    char caption[DRIVER_CAPTION_SIZE];  // window title; empty at start
    int fps;                         // frame-timer steps per second; 0 = off
    int desktop_w;                   // desktop size, read once before the first mode
    int desktop_h;                   //   is set (0 x 0 until then)
    _DriverVideo video;              // the window, its textures and the input held across its replacement
    _DriverKeys keys;                // keys down, as polled
    _DriverTimer timer;              // the frame timer's time base and step count
    _DriverScreen screen;            // the sizes asked for, for full-screen switches
    _DriverInput input;              // the driver's own events, typed text, gamepads
    _DriverJoysticks joysticks;      // the desktop's gamepads as SDL opened them
    _DriverPrefetch *prefetch;       // pictures asked for ahead; null until the first
    std::set<std::string> told;      // picture paths whose trouble was told: each once
    _DriverPlatform *platform;       // the platform file's state; null until it needs one
};

// Paths come back in these buffers: a returned pointer stays valid until the
// next call that fills the same buffer.
struct _DriverPaths {
    char datadir[DRIVER_PATH_SIZE];   // the data directory
    char datapath[DRIVER_PATH_SIZE];  // data directory + "/" + name
    char docdir[DRIVER_PATH_SIZE];    // the document directory
    char docpath[DRIVER_PATH_SIZE];   // document directory + "/" + name
};

// What outlives a session of the driver: files are named and read with the
// driver down too, the catalogue stays decoded across sessions, and the
// seams and the exit hook are set around sessions (tuv_driver.cpp).
struct _DriverProcess {
    _DriverPaths paths;                 // the four path buffers
    char unreadable[DRIVER_REASON_SIZE];  // why the last driver_doc_load failed on a document that is there; empty when it did not
    char kept_as[DRIVER_PATH_SIZE];     // file name the last driver_doc_set_aside moved a document to; empty when none
    std::shared_ptr<var> catalogue;     // the catalogue decoded last
    std::string catalogue_key;          // identity (path, size, inode, change time) of the file it came from
    void (*exit_hook)();                // driver_set_exit_hook; null = none
    DriverModeHook mode_hook;           // asked before each video-mode try; null asks SDL for the size as given
    DriverTicksFn ticks;                // clock read by the frame timer; null = SDL_GetTicks
    DriverDelayFn delay;                // sleep used by the frame timer; null = SDL_Delay
    void (*layer_down[DRIVER_LAYERS])();  // _driver_video_layer: each layer's going down before a switch; null none
    void (*layer_up[DRIVER_LAYERS])();    // and its coming back after
};

extern _DriverProcess _driver_process;

extern _DriverData *_driver;  // null while the driver is down

// ---------------------------------------------------------------------------
// [SECTION] Platform hooks

// The platform file (tuv_driver-linux.cpp on the desktop,
// tuv_driver-web.cpp in the browser; CMake picks one) serves each of them,
// and only it knows the platform, except the mipmaps, which the desktop's
// OpenGL builds whatever the platform (tuv_driver-mipmaps-glu.cpp). A new
// platform adds one such file.

// Before SDL starts: the platform's settings for SDL, its signal actions
// (the old ones saved) and its handling of a lost display.
void _driver_platform_init();
// After SDL stops: the old signal actions and settings back, the platform's
// state (clipboard, folder lock) released.
void _driver_platform_deinit();
// Work due at every event poll once the window system's queue is empty,
// then an event of the platform's own (a hang-up, the page hidden or
// resized) into e; false when none is pending.
bool _driver_platform_event(Event *e);
// Locks the folder for this process until deinit: 1 locked, 0 held by
// another process, -1 no lock possible here (no folder, no locking).
int _driver_platform_lock(const char *dir);
// The display's size and pixel depth as the window system reports them
// now; false when it cannot say.
bool _driver_platform_display(int *w, int *h, int *bpp);
// The desktop's room for a window's contents when the platform knows it
// (work area less the frame); false otherwise.
bool _driver_platform_work_area(int *w, int *h);
// The video mode about to be asked for, which the platform may change (the
// web fills the page whatever the request).
void _driver_platform_video_mode(int *w, int *h, int *fs);
// Makes way for a page driver_open_url just opened: true when the game's
// window is out of its way (iconified, or behind the new browser tab).
bool _driver_platform_minimize();
// Uploads w x h RGBA pixels into the bound texture with its whole mipmap
// chain; false (the reason printed, naming path) when the GL refused.
bool _driver_platform_mipmaps(const char *path, int w, int h, const unsigned char *px);
// True for a picture side the GL can make mipmaps of by itself.
inline bool _driver_pow2(int n) { return n > 0 && (n & (n - 1)) == 0; }
// Keys pressed while the window is being replaced reach no window of the
// program: open starts catching them where the platform can (the whole
// display), close stops and hands each to _driver_video_hold_key in order.
void _driver_platform_window_gap(bool open);
// True when this SDL event of the platform's own says the window lost the
// keyboard (beyond SDL 1.2's activation events): every held key is let go.
bool _driver_platform_focus_lost(const SDL_Event &s);
// True when the platform knows that the key (DRIVER_SYM_*) is up now. Asked
// for the keys held across a window replacement: SDL marks only the
// modifiers of those down when the new window gains the focus, so it would
// never report the others' release.
bool _driver_platform_key_released(int sym);
// tuv_driver-sdl.cpp: a key caught between two windows (an SDL key symbol,
// DRIVER_MOD_* bits), given to the polls to come before any later input.
void _driver_video_hold_key(bool down, int sym, int mods);
// True when the platform paces the frames itself (the browser's animation
// frames): the frame timer never sleeps, and a frame early for its step
// runs none.
bool _driver_platform_paces_frames();
// True when the platform's OpenAL starts several sources in one mixing step
// (alSourcePlayv); false where it must start them one by one.
bool _driver_platform_play_together();
// True when the platform runs worker threads (the picture prefetch).
bool _driver_platform_threads();
// The calling thread makes way for the rest of the program: a worker whose
// results are wanted later (the picture decoder) runs at a lower priority.
void _driver_platform_background_thread();
// Memory the program freed goes back to the system (the allocator keeps it
// otherwise): called when a burst of large, short-lived buffers is over.
void _driver_platform_release_memory();
// The document at path was just replaced (the web copies it to lasting storage).
void _driver_platform_doc_saved(const char *path);
// True while the data file at path (full path) is still on its way (the
// web's data fetched after the first frame); false once it arrived or failed.
bool _driver_platform_data_pending(const char *path);
// Bytes of the data fetched after start that have arrived, and in all.
void _driver_platform_data_progress(int *done, int *total);
// True where driver_init is to leave the audio device closed, to be opened
// by _driver_audio_start (the web: after the first frame).
bool _driver_platform_audio_later();
// The folder under which each program keeps its documents (in a folder of
// its game name) into buf; false when there is none.
bool _driver_platform_user_data(char *buf, size_t size);
// The running executable's full path into buf; false when unknown or too long.
bool _driver_exe_path(char *buf, size_t size);

// The full-screen switch on the platform: the browser asks the page for it
// (or out of it); the desktop needs nothing beyond a new window.
void _driver_platform_fullscreen(int on);
// True when the GL context outlives a video mode (the page has one for its
// whole life); false when every mode makes a new one (the desktop).
bool _driver_platform_keeps_context();
// The platform's own full-screen state (the page's), or -1 when the window
// got tells it (the desktop).
int _driver_platform_fullscreen_state();
// driver_set_app_keys on the platform (the page's shortcut rules).
void _driver_platform_app_keys(int flags);
// Opens (1) or closes (0) the soft keyboard and its text input where the
// platform has one; and whether it is asked for now (0 where there is none).
void _driver_platform_keyboard(int on);
int _driver_platform_keyboard_state();
// True when the characters of key presses are the text typed (the
// desktop); false where the platform gives its text as its own events (the
// page: its key events carry key numbers where no character was typed).
bool _driver_platform_keys_type();
// True when gamepads come as SDL joysticks (the desktop); the browser reads
// the page's Gamepad API instead and gives its pads as platform events.
bool _driver_platform_sdl_pads();
// The desktop's pads: the platform's identity of SDL joystick index i,
// stable while the device stays connected, or -1 when unknown; and whether
// the pads plugged in differ from the n SDL was started with (SDL 1.2 is
// never told of a pad connected or disconnected).
int _driver_platform_pad_id(int index);
bool _driver_platform_pads_changed(int n);

// ---------------------------------------------------------------------------
// [SECTION] Between the driver's files

// tuv_driver-joystick.cpp: the gamepads as SDL joysticks, where the
// platform has them so. Started with the driver (the pads there at start
// are told at the first poll) and stopped before SDL; the poll asks for
// pads plugged in or out once SDL's queue is drained (true when their
// events were queued) and hands every SDL event over first (true when it
// was a joystick's: its changes are queued).
void _driver_joysticks_start();
void _driver_joysticks_stop();
bool _driver_joysticks_check();
bool _driver_joystick_translate(const SDL_Event &s);

// tuv_driver-input.cpp: the driver's own events, after the one being
// handled and before SDL's next (text after its key, a pad's changes).
void _driver_queue_push(const Event &e);
bool _driver_queue_take(Event *e);
// The character a key press typed, queued as a text event (if it is text).
void _driver_text_from_key(const Event &key);
// Pads as their platform reports them; each change is queued as its event.
// The pad number of the device id (-1: not followed); a new device's
// number (the lowest free; -1 when all are taken); a device gone.
int _driver_pad_slot(int id);
int _driver_pad_open(int id);
void _driver_pad_close(int slot);
void _driver_pad_button_set(int slot, int button, bool down);
void _driver_pad_axis_set(int slot, int axis, float value);
// The queries' state follows each pad event polled.
void _driver_pads_follow(const Event &e);

// ---------------------------------------------------------------------------
// [SECTION] Seams and services
// What the driver's files, the other modules and the tests
// share (not part of the public headers).

// Sets the video-mode seam (DriverModeHook above).
void _driver_video_set_mode_hook(DriverModeHook hook);

// Clock seam: the timer reads the time and sleeps through these (SDL's by
// default; null restores them). Setting a clock restarts the timer's time
// base and step count, as at process start (driver_init does the same).
void _driver_timer_set_clock(DriverTicksFn ticks, DriverDelayFn delay);
// Length in ms of logic step number step at fps steps per second: the whole
// ms of 1000 / fps, plus one on the steps where the fraction's 37-step
// spread falls (exact for every step count).
int _driver_timer_step_len(int fps, unsigned long long step);

// tuv_driver-pictures.cpp: image file (full path) as a premultiplied,
// mipmapped RGBA texture; the GL texture name, 0 on failure. Needs a
// current GL context.
unsigned _driver_tex_load_sdl(const char *path);
// driver_tex_prefetch with the full path.
void _driver_tex_prefetch_path(const char *path);
// Decodes the oldest picture asked for ahead and not yet begun, on this
// thread: the platforms without threads do so between frames. False when
// there was none (or a worker runs them).
bool _driver_tex_prefetch_one();
// Waits for every prefetch and drops those never loaded (driver_deinit).
void _driver_tex_prefetch_clear();

char *_driver_dirname(char *path);    // cuts path in place at its last '/' or '\\'
const char *_driver_get_datadir();    // read-only game data
const char *_driver_get_docdir();     // per-user documents; created when missing (driver_doc_dir)
int _driver_fsize(const char *path);  // size in bytes (at most INT_MAX), 0 if it cannot be examined

// Audio device (tuv_audio.h) lifetime: driver_init / driver_deinit call these.
// Starts opening the default output device on the audio worker and returns;
// every other call waits for the open. Where _driver_platform_audio_later,
// only makes the record: _driver_audio_start opens it. A second call while
// started does nothing.
void _driver_audio_init();
// Joins the worker, then releases every playback, source and the device; ids
// start from 1 again after.
void _driver_audio_deinit();
// Opens the device that _driver_audio_init left for later
// (_driver_platform_audio_later); does nothing otherwise.
void _driver_audio_start();
// True when the device is started and holds an engine.
bool _driver_audio_is_init();
// Milliseconds of the driver's frame timer.
int _driver_audio_get_ticks();
// Refills the streams' queues where no worker thread does it (the page);
// the driver's event poll calls it. Does nothing while the worker runs.
void _driver_audio_pump();

// Audio test seam, quiet device: waits until the worker has finished a whole
// refill pass begun after the call (at once without a worker or an engine),
// then runs fn(arg) with the device's lock held: meanwhile no other thread
// of the device decodes, queues or allocates.
void _driver_audio_quiet(void (*fn)(void *), void *arg);

// Audio test seam, offline rendering: starts the device on OpenAL Soft's
// loopback device (stereo, 32-bit float at `rate` Hz, no HRTF) instead of the
// default output; the mix is then rendered only by _driver_audio_render. Does
// nothing while started; false when the loopback extension is missing (the
// device is then started without engine).
bool _driver_audio_init_loopback(int rate);
// Renders the next `frames` stereo frames of the mix into out (interleaved
// left, right); false (and nothing written) unless started on loopback.
bool _driver_audio_render(float *out, int frames);
