// tuv_driver-sdl: the driver's SDL 1.2 half. Starts and stops SDL, opens the
// OpenGL window through a fixed sequence of fallbacks, turns SDL events into
// Event records (keeping the keys held across a window replacement) and
// paces the game with the fixed-step frame timer; pictures become textures
// in tuv_driver-pictures.cpp. It creates and frees the driver record and
// starts the audio device; it never draws. What differs between platforms
// it asks of the platform file (tuv_driver-private.h).
//
// Sections (grep -n '\[SECTION\]'): Constants; Helpers: timer; Helpers:
// video; Helpers: events; Lifetime; Window; Events; Timer; On-screen
// keyboard: touch platforms only.
#include "tuv_driver-private.h"
#include "tuv_audio.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] Constants

static unsigned _driver_sdl_ticks() { return SDL_GetTicks(); }
static void _driver_sdl_delay(unsigned ms) { SDL_Delay(ms); }

enum {
    DRIVER_KEY_REPEAT_DELAY = 500,    // ms before a held key repeats
    DRIVER_KEY_REPEAT_INTERVAL = 30,  // ms between repeats
    DRIVER_DEPTH_BITS = 16,
    DRIVER_STENCIL_BITS = 8,
    DRIVER_TIMER_PATTERN = 37,        // steps over which the fractional ms are spread
    DRIVER_TIMER_FLOAT_STEPS = (1 << 24) / 37,  // steps whose step * 37 a float holds exactly
    DRIVER_VIDEO_STARTS = 5,          // starts of the video subsystem tried per mode at most
    DRIVER_VIDEO_RETRY_MS = 100,      // pause before the next start, times the starts so far
    DRIVER_HELD_EVENTS = 256,         // input kept across a restart of the video subsystem
};

// ---------------------------------------------------------------------------
// [SECTION] Helpers: timer

// Restarts the time base and the step count.
static void _driver_timer_restart() {
    if (_driver) _driver->timer = _DriverTimer();
}

// ---------------------------------------------------------------------------
// [SECTION] Helpers: video

static void _driver_store_surface(const SDL_Surface *s) {
    driver_set_size(s->w, s->h);
    driver_set_aspect((float)s->w / (float)s->h);
    driver_log(DRIVER_LOG_INFO, "res: %d x %d\n", s->w, s->h);
    int dw = 0, dh = 0, bpp = 0;
    if (_driver_platform_display(&dw, &dh, &bpp)) driver_log(DRIVER_LOG_DEBUG, "vinfo: %d x %d\n", dw, dh);
}

// Keeps the input still in SDL's queue (keys pressed while the window is
// being replaced) for the polls after the restart: every press counts.
static void _driver_video_hold_input() {
    SDL_PumpEvents();
    SDL_Event s;
    while (SDL_PollEvent(&s)) {
        bool input = s.type == SDL_KEYDOWN || s.type == SDL_KEYUP || s.type == SDL_MOUSEBUTTONDOWN ||
                     s.type == SDL_MOUSEBUTTONUP || s.type == SDL_QUIT;
        if (input && _driver->video.held.size() < DRIVER_HELD_EVENTS) _driver->video.held.push_back(s);
    }
}

static bool _driver_key_in(const std::vector<int> &keys, int sym) {
    return std::find(keys.begin(), keys.end(), sym) != keys.end();
}

static void _driver_key_forget(std::vector<int> *keys, int sym) {
    keys->erase(std::remove(keys->begin(), keys->end(), sym), keys->end());
}

static void _driver_key_track(std::vector<int> *keys, const SDL_Event &s) {
    int sym = (int)s.key.keysym.sym;
    if (s.type == SDL_KEYUP) _driver_key_forget(keys, sym);
    else if (s.type == SDL_KEYDOWN && !_driver_key_in(*keys, sym)) keys->push_back(sym);
}

// The keys down once the held input has been polled: a new window reports
// them pressed again (the first key-down of each is not a press).
static void _driver_video_mark_stale() {
    _driver->video.stale = _driver->video.pressed;
    for (const SDL_Event &s : _driver->video.held) _driver_key_track(&_driver->video.stale, s);
}

// A key-down of a key held across the restart, which SDL reports pressed
// again: not a new press. The first event of each such key settles it.
static bool _driver_key_again(const SDL_Event &s) {
    if (s.type != SDL_KEYDOWN && s.type != SDL_KEYUP) return false;
    int sym = (int)s.key.keysym.sym;
    bool again = s.type == SDL_KEYDOWN && _driver_key_in(_driver->video.stale, sym);
    _driver_key_forget(&_driver->video.stale, sym);
    return again;
}

// The new window's first events, taken in at once: SDL sets its keyboard
// state (the modifiers held) when the window gains the focus, from the keys
// down at that moment; later, keys already queued would get modifiers that
// were let go after they were pressed.
static void _driver_video_take_first_events() {
    SDL_PumpEvents();
    SDL_Event s;
    while (SDL_PollEvent(&s)) {
        if (_driver_key_again(s) || _driver->video.held.size() >= DRIVER_HELD_EVENTS) continue;
        _driver->video.held.push_back(s);
    }
}

void _driver_video_hold_key(bool down, int sym, int mods) {
    if (_driver->video.held.size() >= DRIVER_HELD_EVENTS) return;
    SDL_Event s;
    memset(&s, 0, sizeof s);
    s.type = s.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    s.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    s.key.keysym.sym = (SDLKey)sym;
    int mod = 0;
    if (mods & DRIVER_MOD_SHIFT) mod |= KMOD_LSHIFT;
    if (mods & DRIVER_MOD_CTRL) mod |= KMOD_LCTRL;
    if (mods & DRIVER_MOD_ALT) mod |= KMOD_LALT;
    if (mods & DRIVER_MOD_META) mod |= KMOD_LMETA;
    s.key.keysym.mod = (SDLMod)mod;
    if (down && !(mods & DRIVER_MOD_CTRL) && sym >= ' ' && sym < 127) s.key.keysym.unicode = (Uint16)sym;
    _driver->video.held.push_back(s);
}

// The textures the loader made die with the context, or (where the context
// outlives a mode, as in the browser) would stay allocated unnamed: deleted
// while their context is still current, before a restart.
static void _driver_video_drop_textures() {
    auto &t = _driver->video.textures;
    if (!t.empty()) glDeleteTextures((GLsizei)t.size(), t.data());
    t.clear();
}

// The pause before the next of several starts; none where the thread must
// never sleep (the browser's).
static void _driver_video_pause(int starts) {
    if (!_driver_platform_paces_frames()) SDL_Delay((unsigned)(DRIVER_VIDEO_RETRY_MS * starts));
}

// Stops (unless freshly started) and starts the video subsystem. A start
// that fails (the display busy under load) is tried again after a pause.
static void _driver_video_restart() {
    if (_driver->video.fresh) {
        _driver->video.fresh = false;
        return;
    }
    _driver_platform_window_gap(true);
    _driver_video_hold_input();
    _driver_video_drop_textures();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    for (int i = 1; i <= DRIVER_VIDEO_STARTS; i++) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return;
        driver_log(DRIVER_LOG_ERRORS, "SDL video start failed: %s\n", SDL_GetError());
        if (i < DRIVER_VIDEO_STARTS) _driver_video_pause(i);
    }
}

static int _driver_gl_attr(SDL_GLattr attr) {
    int value = 0;
    SDL_GL_GetAttribute(attr, &value);
    return value;
}

// One start of the video subsystem and one mode set on it; the surface or
// null.
static SDL_Surface *_driver_video_start(int w, int h, int fs) {
    _driver_video_restart();
    SDL_EnableUNICODE(1);
    SDL_EnableKeyRepeat(DRIVER_KEY_REPEAT_DELAY, DRIVER_KEY_REPEAT_INTERVAL);
    const char *caption = driver_get_caption();
    if (caption[0]) SDL_WM_SetCaption(caption, caption);

    int dw = 0, dh = 0, bpp = 0;
    bool display = _driver_platform_display(&dw, &dh, &bpp);
    driver_log(DRIVER_LOG_DEBUG, "VideoInfo->vfmt->BitsPerPixel:%d\n", bpp);
    // A 0 x 0 full-screen request means the desktop: SDL's compat layer
    // would otherwise make a 1 x 1 window without a window manager.
    if (_driver && _driver->desktop_w == 0 && display) {
        _driver->desktop_w = dw;
        _driver->desktop_h = dh;
    }
    int mode_w = w, mode_h = h;
    if (w == 0 && h == 0 && fs && _driver) {
        mode_w = _driver->desktop_w;
        mode_h = _driver->desktop_h;
    }

    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, DRIVER_DEPTH_BITS);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, DRIVER_STENCIL_BITS);
    _driver_platform_video_mode(&mode_w, &mode_h, &fs);
    SDL_Surface *s = nullptr;
    // A window the user may resize: the picture follows (resize events).
    if (!_driver_process.mode_hook || _driver_process.mode_hook(&mode_w, &mode_h, fs))
        s = SDL_SetVideoMode(mode_w, mode_h, bpp, SDL_OPENGL | (fs ? SDL_FULLSCREEN : SDL_RESIZABLE));
    driver_log(DRIVER_LOG_DEBUG, "res: %d\n", s ? 1 : 0);
    _driver_platform_window_gap(false);
    _driver_video_mark_stale();
    _driver_video_take_first_events();
    if (!s) return nullptr;
    // A context that outlives the mode (the browser has one per page) keeps
    // the old viewport.
    glViewport(0, 0, s->w, s->h);

    static const struct { SDL_GLattr attr; const char *name; } attrs[] = {
        {SDL_GL_RED_SIZE, "GL_RED_SIZE"},     {SDL_GL_GREEN_SIZE, "GL_GREEN_SIZE"},
        {SDL_GL_BLUE_SIZE, "GL_BLUE_SIZE"},   {SDL_GL_ALPHA_SIZE, "GL_ALPHA_SIZE"},
        {SDL_GL_DEPTH_SIZE, "GL_DEPTH_SIZE"}, {SDL_GL_BUFFER_SIZE, "GL_BUFFER_SIZE"},
        {SDL_GL_DOUBLEBUFFER, "GL_DOUBLEBUFFER"}, {SDL_GL_STENCIL_SIZE, "GL_STENCIL_SIZE"},
    };
    for (const auto &a : attrs) driver_log(DRIVER_LOG_DEBUG, "%s:%d\n", a.name, _driver_gl_attr(a.attr));
    return s;
}

// One try: a mode with the stencil the slime needs. A start that came back
// without one (another video driver than the one asked for, when the
// display was busy) is made again, a few times, before it is taken as all
// this display has.
static SDL_Surface *_try_init_video(int w, int h, int fs) {
    driver_log(DRIVER_LOG_DEBUG, "_try_init_video(%d,%d,%d)\n", w, h, fs);
    SDL_Surface *s = nullptr;
    for (int i = 1; i <= DRIVER_VIDEO_STARTS; i++) {
        s = _driver_video_start(w, h, fs);
        if (!s || _driver_gl_attr(SDL_GL_STENCIL_SIZE) >= DRIVER_STENCIL_BITS) return s;
        driver_log(DRIVER_LOG_INFO, "no stencil buffer: starting the video again\n");
        if (i < DRIVER_VIDEO_STARTS) _driver_video_pause(i);
    }
    return s;
}

// ---------------------------------------------------------------------------
// [SECTION] Helpers: events

// The keys with no ASCII or Latin-1 symbol, by SDL key symbol: the same
// names in the desktop's SDL 1.2 headers and in Emscripten's (whose numbers
// differ, and where some names are one key: LSUPER is LMETA there).
static const struct {
    int sdl;  // SDL key symbol
    int sym;  // DRIVER_SYM_*
} _driver_sym_table[] = {
    {SDLK_UP, DRIVER_SYM_UP},           {SDLK_DOWN, DRIVER_SYM_DOWN},
    {SDLK_RIGHT, DRIVER_SYM_RIGHT},     {SDLK_LEFT, DRIVER_SYM_LEFT},
    {SDLK_INSERT, DRIVER_SYM_INSERT},   {SDLK_HOME, DRIVER_SYM_HOME},
    {SDLK_END, DRIVER_SYM_END},         {SDLK_PAGEUP, DRIVER_SYM_PAGEUP},
    {SDLK_PAGEDOWN, DRIVER_SYM_PAGEDOWN},
    {SDLK_F1, DRIVER_SYM_F1},   {SDLK_F2, DRIVER_SYM_F2},   {SDLK_F3, DRIVER_SYM_F3},
    {SDLK_F4, DRIVER_SYM_F4},   {SDLK_F5, DRIVER_SYM_F5},   {SDLK_F6, DRIVER_SYM_F6},
    {SDLK_F7, DRIVER_SYM_F7},   {SDLK_F8, DRIVER_SYM_F8},   {SDLK_F9, DRIVER_SYM_F9},
    {SDLK_F10, DRIVER_SYM_F10}, {SDLK_F11, DRIVER_SYM_F11}, {SDLK_F12, DRIVER_SYM_F12},
    {SDLK_F13, DRIVER_SYM_F13}, {SDLK_F14, DRIVER_SYM_F14}, {SDLK_F15, DRIVER_SYM_F15},
    // keypad digits: not in order in Emscripten's numbers (1 to 9, then 0)
    {SDLK_KP0, DRIVER_SYM_KP0}, {SDLK_KP1, DRIVER_SYM_KP1}, {SDLK_KP2, DRIVER_SYM_KP2},
    {SDLK_KP3, DRIVER_SYM_KP3}, {SDLK_KP4, DRIVER_SYM_KP4}, {SDLK_KP5, DRIVER_SYM_KP5},
    {SDLK_KP6, DRIVER_SYM_KP6}, {SDLK_KP7, DRIVER_SYM_KP7}, {SDLK_KP8, DRIVER_SYM_KP8},
    {SDLK_KP9, DRIVER_SYM_KP9},
    {SDLK_KP_PERIOD, DRIVER_SYM_KP_PERIOD},     {SDLK_KP_DIVIDE, DRIVER_SYM_KP_DIVIDE},
    {SDLK_KP_MULTIPLY, DRIVER_SYM_KP_MULTIPLY}, {SDLK_KP_MINUS, DRIVER_SYM_KP_MINUS},
    {SDLK_KP_PLUS, DRIVER_SYM_KP_PLUS},         {SDLK_KP_ENTER, DRIVER_SYM_KP_ENTER},
    {SDLK_KP_EQUALS, DRIVER_SYM_KP_EQUALS},
    {SDLK_LSHIFT, DRIVER_SYM_LSHIFT}, {SDLK_RSHIFT, DRIVER_SYM_RSHIFT},
    {SDLK_LCTRL, DRIVER_SYM_LCTRL},   {SDLK_RCTRL, DRIVER_SYM_RCTRL},
    {SDLK_LALT, DRIVER_SYM_LALT},     {SDLK_RALT, DRIVER_SYM_RALT},
    {SDLK_LMETA, DRIVER_SYM_LMETA},   {SDLK_RMETA, DRIVER_SYM_RMETA},
    {SDLK_LSUPER, DRIVER_SYM_LMETA},  {SDLK_RSUPER, DRIVER_SYM_RMETA},
    {SDLK_MODE, DRIVER_SYM_ALTGR},
    {SDLK_CAPSLOCK, DRIVER_SYM_CAPSLOCK}, {SDLK_NUMLOCK, DRIVER_SYM_NUMLOCK},
    {SDLK_SCROLLOCK, DRIVER_SYM_SCROLLLOCK},
    {SDLK_PRINT, DRIVER_SYM_PRINT}, {SDLK_SYSREQ, DRIVER_SYM_SYSREQ},
    {SDLK_PAUSE, DRIVER_SYM_PAUSE}, {SDLK_BREAK, DRIVER_SYM_BREAK},
    {SDLK_MENU, DRIVER_SYM_MENU},   {SDLK_COMPOSE, DRIVER_SYM_MENU},
    {SDLK_HELP, DRIVER_SYM_HELP},   {SDLK_POWER, DRIVER_SYM_POWER},
    {SDLK_UNDO, DRIVER_SYM_UNDO},   {SDLK_CLEAR, DRIVER_SYM_CLEAR},
};

enum {
    DRIVER_SYM_LATIN1_FIRST = 0xA0,  // symbols of other layouts' keys: Latin-1 letters, as SDL gives them
    DRIVER_SYM_LATIN1_LAST = 0xFF,
};

// The SDL key symbols that keep their number as identity: ASCII keys
// (printable, and Backspace, Tab, Return, Escape, Delete) and Latin-1 ones.
static bool _driver_sym_same(int sdl) {
    return sdl == DRIVER_SYM_BACKSPACE || sdl == DRIVER_SYM_TAB || sdl == DRIVER_SYM_RETURN ||
           sdl == DRIVER_SYM_ESCAPE || (sdl >= ' ' && sdl <= DRIVER_SYM_DELETE && !(sdl >= 'A' && sdl <= 'Z')) ||
           (sdl >= DRIVER_SYM_LATIN1_FIRST && sdl <= DRIVER_SYM_LATIN1_LAST);
}

// The identity (DRIVER_SYM_*) of the key with SDL key symbol sdl.
static int _driver_key_sym(int sdl) {
    for (const auto &k : _driver_sym_table)
        if (k.sdl == sdl) return k.sym;  // first: SDL 1.2 numbers Pause and Clear among ASCII's controls
    if (_driver_sym_same(sdl)) return sdl;
    if (sdl >= 'A' && sdl <= 'Z') return sdl - 'A' + 'a';
    return sdl > 0 ? DRIVER_SYM_OTHER + sdl : DRIVER_SYM_OTHER;
}

// The framework key code of a key identity; 0 for the keys it does not name.
static int _driver_key_code(int sym) {
    switch (sym) {
    case DRIVER_SYM_UP: return DRIVER_KEY_UP;
    case DRIVER_SYM_RIGHT: return DRIVER_KEY_RIGHT;
    case DRIVER_SYM_DOWN: return DRIVER_KEY_DOWN;
    case DRIVER_SYM_LEFT: return DRIVER_KEY_LEFT;
    case DRIVER_SYM_ESCAPE: return DRIVER_KEY_ESCAPE;
    case DRIVER_SYM_BACKSPACE: return DRIVER_KEY_BACKSPACE;
    case DRIVER_SYM_DELETE: return DRIVER_KEY_DELETE;
    case DRIVER_SYM_RETURN:
    case DRIVER_SYM_KP_ENTER: return DRIVER_KEY_RETURN;
    case DRIVER_SYM_HOME: return DRIVER_KEY_HOME;
    case DRIVER_SYM_END: return DRIVER_KEY_END;
    case DRIVER_SYM_TAB: return DRIVER_KEY_TAB;
    default: break;
    }
    if (sym >= DRIVER_SYM_F1 && sym <= DRIVER_SYM_F12) return DRIVER_KEY_F1 + (sym - DRIVER_SYM_F1);
    if (sym >= DRIVER_SYM_KP0 && sym <= DRIVER_SYM_KP9) return DRIVER_KEY_KP0 + (sym - DRIVER_SYM_KP0);
    if (sym >= DRIVER_SYM_A && sym <= DRIVER_SYM_Z) return DRIVER_KEY_A + (sym - DRIVER_SYM_A);
    return DRIVER_KEY_NONE;
}

// Follows the keys down for driver_key_held: presses and releases as
// polled; none once the window lost the keyboard (releases then go
// elsewhere).
static void _driver_keys_follow(const SDL_Event &s, const Event &e) {
    std::vector<int> &held = _driver->keys.held;
    bool lost = false;
    switch (s.type) {
    case SDL_KEYDOWN:
        if (std::find(held.begin(), held.end(), e.sym) == held.end()) held.push_back(e.sym);
        break;
    case SDL_KEYUP:
        held.erase(std::remove(held.begin(), held.end(), e.sym), held.end());
        break;
    case SDL_ACTIVEEVENT:
        lost = !s.active.gain && (s.active.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE));
        break;
    default:
        lost = _driver_platform_focus_lost(s);
        break;
    }
    if (lost) held.clear();
}

static int _driver_key_mods(int mod) {  // SDLMod, or Uint16 in Emscripten's headers
    int bits = 0;
    if (mod & KMOD_SHIFT) bits |= DRIVER_MOD_SHIFT;
    if (mod & KMOD_CTRL) bits |= DRIVER_MOD_CTRL;
    if (mod & KMOD_ALT) bits |= DRIVER_MOD_ALT;
    if (mod & KMOD_META) bits |= DRIVER_MOD_META;
    return bits;
}

enum { DRIVER_WHEEL_UP = 4, DRIVER_WHEEL_DOWN = 5 };  // SDL 1.2 wheel buttons

static void _driver_translate(const SDL_Event &s, Event *e) {
    switch (s.type) {
    case SDL_ACTIVEEVENT:
        e->type = DRIVER_EVENT_ACTIVE;
        e->source = 1;
        e->mods = s.active.state;
        e->key = s.active.gain;
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        e->type = s.type == SDL_KEYDOWN ? DRIVER_EVENT_KEY_DOWN : DRIVER_EVENT_KEY_UP;
        e->sym = _driver_key_sym((int)s.key.keysym.sym);
        e->key = _driver_key_code(e->sym);
        e->unicode = s.key.keysym.unicode;
        e->mods = _driver_key_mods(s.key.keysym.mod);
        break;
    case SDL_MOUSEMOTION:
        e->type = DRIVER_EVENT_POINTER_MOVE;
        e->hw_x = s.motion.x;
        e->hw_y = s.motion.y;
        e->hw_dx = s.motion.xrel;
        e->hw_dy = s.motion.yrel;
        e->mods = s.motion.state;
        e->which = s.motion.which;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        bool down = s.type == SDL_MOUSEBUTTONDOWN;
        int b = s.button.button;
        e->type = down ? DRIVER_EVENT_POINTER_DOWN : DRIVER_EVENT_POINTER_UP;
        e->hw_x = s.button.x;
        e->hw_y = s.button.y;
        e->mods = b;
        e->which = s.button.which;
        if (b == DRIVER_WHEEL_UP || b == DRIVER_WHEEL_DOWN) {
            // wheel turns come as presses; their releases are dropped
            e->type = down ? DRIVER_EVENT_WHEEL : DRIVER_EVENT_NONE;
            if (down) e->hw_dy = b == DRIVER_WHEEL_UP ? -1.0f : 1.0f;
        }
        break;
    }
    case SDL_QUIT:
        e->type = DRIVER_EVENT_QUIT;
        break;
    case SDL_VIDEORESIZE:  // the user resized the window; the GL drawable follows it
        e->type = DRIVER_EVENT_RESIZE;
        e->w = (float)s.resize.w;
        e->h = (float)s.resize.h;
        glViewport(0, 0, s.resize.w, s.resize.h);  // a new context would start so
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// [SECTION] Lifetime

void driver_init() {
    if (_driver) return;
    _driver = new _DriverData();
    _driver->aspect = 1.0f;

    _driver_platform_init();
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0)
        driver_log(DRIVER_LOG_ERRORS, "SDL_Init failed: %s\n", SDL_GetError());
    _driver->video.fresh = SDL_WasInit(SDL_INIT_VIDEO) != 0;

    const SDL_version *linked = SDL_Linked_Version();
    SDL_version compiled;
    SDL_VERSION(&compiled);
    if (driver_log_on(DRIVER_LOG_DEBUG)) {  // on standard output
        printf("SDL Runtime Version: %u.%u.%u\n", linked->major, linked->minor, linked->patch);
        printf("SDL Compile Version: %u.%u.%u\n", compiled.major, compiled.minor, compiled.patch);
        printf("SDL_BYTEORDER == %s\n", SDL_BYTEORDER == SDL_LIL_ENDIAN ? "SDL_LIL_ENDIAN" : "SDL_BIG_ENDIAN");
        fflush(stdout);
    }

    _driver_audio_init();
}

static void _driver_video_deinit() {
    _driver->video = _DriverVideo();  // the context goes with SDL, and the input held for it
    SDL_Quit();
}

void driver_deinit() {
    if (!_driver) return;
    _driver_tex_prefetch_clear();
    _driver_audio_deinit();
    _driver_video_deinit();
    _driver_platform_deinit();
    delete _driver;
    _driver = nullptr;
}

void driver_app_exit() {}

// ---------------------------------------------------------------------------
// [SECTION] Window

void driver_video_init(int w, int h, int dw, int dh, int mw, int mh, int fs) {
    if (!_driver) return;
    driver_log(DRIVER_LOG_INFO, "init_video: %d %d %d %d %d %d %d\n", w, h, dw, dh, mw, mh, fs);
    int last_w = w, last_h = h, last_fs = fs;  // the size and flag last tried
    SDL_Surface *s = _try_init_video(w, h, fs);
    if (!s) {
        driver_log(DRIVER_LOG_INFO, "trying at default res ...\n");
        last_w = dw, last_h = dh;
        s = _try_init_video(dw, dh, fs);
        if (!s) {
            driver_log(DRIVER_LOG_INFO, "trying w/o fullscreen ...\n");
            last_fs = 0;
            s = _try_init_video(dw, dh, 0);
            if (!s) return;
        }
    }
    if (s->w < mw || s->h < mh) {
        driver_log(DRIVER_LOG_INFO, "trying at minimum-sized windowed ...\n");
        last_w = mw, last_h = mh, last_fs = 0;
        s = _try_init_video(mw, mh, 0);
        if (!s) return;
    }
    _driver_store_surface(s);
    if (last_w == 0 && last_h == 0) return;
    if (s->w == last_w && s->h == last_h) return;

    // The display gave another size: ask for exactly that one.
    int got_w = s->w, got_h = s->h;
    s = _try_init_video(got_w, got_h, last_fs);
    if (!s) {
        // The retry lost the window that worked: open the last one again.
        s = _try_init_video(last_w, last_h, last_fs);
        if (!s) return;
    }
    _driver_store_surface(s);
}

void driver_video_flip() { SDL_GL_SwapBuffers(); }

bool driver_video_minimize() { return _driver_platform_minimize(); }

void _driver_video_set_mode_hook(DriverModeHook hook) { _driver_process.mode_hook = hook; }

bool driver_get_desktop_size(int *w, int *h) {
    *w = *h = 0;
    if (!_driver) return false;
    if (_driver_platform_work_area(w, h)) return true;
    if (_driver->desktop_w > 0) {  // read before the first mode was set
        *w = _driver->desktop_w;
        *h = _driver->desktop_h;
        return true;
    }
    int bpp = 0;
    if (_driver_platform_display(w, h, &bpp) && *w > 0 && *h > 0) return true;
    *w = *h = 0;
    return false;
}

void driver_get_size(int *w, int *h) {
    *w = _driver ? _driver->width : 0;
    *h = _driver ? _driver->height : 0;
}

void driver_set_size(int w, int h) {
    if (!_driver) return;
    _driver->width = w;
    _driver->height = h;
}

float driver_get_aspect() { return _driver ? _driver->aspect : 1.0f; }

void driver_set_aspect(float aspect) {
    if (_driver) _driver->aspect = aspect;
}

// ---------------------------------------------------------------------------
// [SECTION] Events

// The keys held across the last restart that SDL does not know are down
// (it would drop their release) but the platform saw let go: their release
// is held for the poll. True when there was one.
static bool _driver_video_release_stale() {
    bool any = false;
    for (size_t i = 0; i < _driver->video.stale.size();) {
        int sdl = _driver->video.stale[i];
        if (!_driver_platform_key_released(_driver_key_sym(sdl))) {
            i++;
            continue;
        }
        _driver->video.stale.erase(_driver->video.stale.begin() + (long)i);
        _driver_video_hold_key(false, sdl, _driver_key_mods(SDL_GetModState()));
        any = true;
    }
    return any;
}

int driver_event_poll(Event *e) {
    memset(e, 0, sizeof *e);
    if (!_driver) return 0;
    _driver_audio_pump();
    SDL_Event s;
    // Input held over a video restart comes first, in its order. The
    // platform's own events come after the input that came before them (a
    // click, then the page hidden: the click is handled, then the suspend).
    for (;;) {
        if (!_driver->video.held.empty()) {
            s = _driver->video.held.front();
            _driver->video.held.pop_front();
        } else if (!SDL_PollEvent(&s)) {
            if (!_driver->video.stale.empty() && _driver_video_release_stale()) continue;
            return _driver_platform_event(e) ? 1 : 0;
        } else if (_driver_key_again(s)) {
            continue;
        }
        break;
    }
    if (s.type == SDL_KEYDOWN || s.type == SDL_KEYUP) _driver_key_track(&_driver->video.pressed, s);
    _driver_translate(s, e);
    _driver_keys_follow(s, *e);
    e->x = e->hw_x;
    e->y = e->hw_y;
    e->dx = e->hw_dx;
    e->dy = e->hw_dy;
    return 1;
}

bool driver_key_held(int sym) {
    if (!_driver) return false;
    const std::vector<int> &held = _driver->keys.held;
    return std::find(held.begin(), held.end(), sym) != held.end();
}

// ---------------------------------------------------------------------------
// [SECTION] Timer

void driver_timer_set(int fps) {
    if (_driver) _driver->fps = fps;
}

int _driver_timer_step_len(int fps, unsigned long long step) {
    if (fps == 0) return 0;
    float ms = (float)(1000.0 / fps);
    int whole = (int)ms;
    float frac = std::fabs(ms - (float)whole);
    if (frac == 0) return whole;
    int threshold = (int)(frac * DRIVER_TIMER_PATTERN);
    // One more ms when t % 37 < threshold, t = (step * 37) * frac truncated,
    // in floats while step * 37 is exact as one (the first two hours at
    // 60 fps). Past that, exactly: frac is a whole multiple of ms's last bit,
    // 2^-bits, so 2^bits steps add a whole multiple of 37 to t; the step
    // taken modulo 2^bits gives the same t % 37 and keeps the product exact in
    // a double for every step (below 2^52 while |ms| >= 1).
    double t;
    if (step <= DRIVER_TIMER_FLOAT_STEPS) {
        float product = (float)(step * DRIVER_TIMER_PATTERN) * frac;  // rounded to a float
        t = (double)(long long)product;
    } else {
        int bits = 23 - std::ilogb(ms);
        unsigned long long f = bits < 58 ? step & ((1ull << bits) - 1) : step;
        t = std::floor((double)(f * DRIVER_TIMER_PATTERN) * (double)frac);
    }
    if (std::fmod(t, DRIVER_TIMER_PATTERN) >= threshold) return whole;
    return ms > 0 ? whole + 1 : whole - 1;
}

int driver_timer_tick() {
    if (!_driver || _driver->fps == 0) return 0;
    _DriverTimer &t = _driver->timer;
    int fps = _driver->fps;
    DriverTicksFn ticks = _driver_process.ticks ? _driver_process.ticks : _driver_sdl_ticks;
    if (!t.init) {
        t.next = ticks();
        t.init = true;
    }
    unsigned now = ticks();
    int ahead = (int)(t.next - now);  // wrap-safe: the clock is unsigned
    if (ahead > 0) {
        if (_driver_platform_paces_frames()) return 0;  // its thread never sleeps
        (_driver_process.delay ? _driver_process.delay : _driver_sdl_delay)((unsigned)ahead);
    }
    int n = 0;
    for (;;) {
        t.next += (unsigned)_driver_timer_step_len(fps, t.frame);
        t.frame++;
        n++;
        if (n == DRIVER_TIMER_MAX_STEPS) {
            // a stall is dropped, not replayed
            t.next = now + (unsigned)_driver_timer_step_len(fps, t.frame);
            t.frame++;
            break;
        }
        if ((int)(t.next - now) >= 0) break;
    }
    return n;
}

unsigned driver_timer_get_ticks() { return SDL_GetTicks(); }

void driver_timer_delay(unsigned ms) { SDL_Delay(ms); }

void _driver_timer_set_clock(DriverTicksFn ticks, DriverDelayFn delay) {
    _driver_timer_restart();
    _driver_process.ticks = ticks;
    _driver_process.delay = delay;
}

// ---------------------------------------------------------------------------
// [SECTION] On-screen keyboard: touch platforms only

void driver_keyboard_init(void *) {}
void driver_keyboard_show() {}
void driver_keyboard_hide() {}
void driver_keyboard_set_height(int) {}
int driver_keyboard_state() { return 0; }
int driver_keyboard_get_height() { return 0; }
