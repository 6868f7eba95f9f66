// tuv_driver-web: the driver's browser platform (Emscripten). The main loop
// on the browser's animation frames, the page-sized canvas that follows
// window resizes and the device pixel ratio, the suspend event when the page
// is hidden or left, documents copied to IndexedDB after every save, links
// opened in a new tab from the player's gesture, mipmaps built by WebGL, and
// the page's keyboard rules (full screen on Control/Alt/Meta+F, no browser
// shortcuts over the game, the numbers of the keys SDL misreads).
// tuv_driver-sdl.cpp calls these through the hooks in tuv_driver-private.h;
// the document folder's IndexedDB mount happens before main, in
// tuv_driver-web-pre.js, and stb_image is compiled in
// tuv_driver-web-image.cpp. No threads; never blocks the browser's thread.
//
// Sections (grep -n '\[SECTION\]'): State; Helpers: queue; Helpers: page;
// Hooks for the SDL half; Main loop; Executable path and folders; Desktop
// services.
#include "tuv_driver-private.h"

#define GL_GLEXT_PROTOTYPES  // glGenerateMipmap
#include <GL/gl.h>
#include <GL/glext.h>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] State

enum {
    DRIVER_WEB_QUEUE = 8,  // platform events waiting for the game's next poll
    DRIVER_WEB_SHOWN_FRAMES = 2,  // frames run before pictures asked for ahead are decoded between them
};

#define DRIVER_WEB_CANVAS "#canvas"
#define DRIVER_WEB_DOCUMENTS "/documents"  // mounted on IndexedDB by tuv_driver-web-pre.js
#define DRIVER_WEB_BITS_PER_PIXEL 32       // a canvas is RGBA

// What the web half keeps while the driver is up (_driver->platform).
struct _DriverPlatform {
    Event queue[DRIVER_WEB_QUEUE];  // pending events, oldest at head
    int head;                       // index of the oldest pending event
    int count;                      // pending events
    bool drained;                   // the last poll found nothing: the next one reads the gamepads first
};

// The browser's main loop. Apart from the platform record: the browser runs
// it for the page's whole life, the driver up or down.
struct _DriverWebLoop {
    bool (*frame)();  // the game's frame; null until driver_main_loop
    unsigned frames;  // frames run so far, counted up to DRIVER_WEB_SHOWN_FRAMES
};
static _DriverWebLoop _driver_web_loop = {nullptr, 0};

static _DriverPlatform *_driver_platform() {
    if (!_driver) return nullptr;
    if (!_driver->platform) _driver->platform = new _DriverPlatform();
    return _driver->platform;
}

// ---------------------------------------------------------------------------
// [SECTION] Helpers: queue

// Queues e unless an event of its type already waits (one suspend or one
// resize is as good as two; a resize carries the latest size).
static void _driver_web_push(const Event &e) {
    _DriverPlatform *pf = _driver_platform();
    if (!pf) return;
    for (int i = 0; i < pf->count; i++) {
        Event &q = pf->queue[(pf->head + i) % DRIVER_WEB_QUEUE];
        if (q.type == e.type) {
            q = e;
            return;
        }
    }
    if (pf->count == DRIVER_WEB_QUEUE) return;
    pf->queue[(pf->head + pf->count) % DRIVER_WEB_QUEUE] = e;
    pf->count++;
}

// ---------------------------------------------------------------------------
// [SECTION] Helpers: page

// The canvas's size on the page in device pixels: its CSS size (the page's
// stylesheet makes it fill the window) times the device pixel ratio, so the
// picture stays sharp on HiDPI screens.
static void _driver_web_page_size(int *w, int *h) {
    double cw = 0, ch = 0;
    emscripten_get_element_css_size(DRIVER_WEB_CANVAS, &cw, &ch);
    double ratio = emscripten_get_device_pixel_ratio();
    *w = (int)std::lround(cw * ratio);
    *h = (int)std::lround(ch * ratio);
}

// Queues a resize when the page's size or pixel ratio changed since the
// last mode or resize; the canvas and the viewport follow at once.
static void _driver_web_follow_page() {
    if (!_driver || _driver->width <= 0) return;  // no video mode yet
    int w = 0, h = 0;
    _driver_web_page_size(&w, &h);
    if (w <= 0 || h <= 0) return;
    int cw = 0, ch = 0;
    emscripten_get_canvas_element_size(DRIVER_WEB_CANVAS, &cw, &ch);
    if (w == cw && h == ch) return;
    emscripten_set_canvas_element_size(DRIVER_WEB_CANVAS, w, h);
    glViewport(0, 0, w, h);
    Event e = {};
    e.type = DRIVER_EVENT_RESIZE;
    e.w = (float)w;
    e.h = (float)h;
    _driver_web_push(e);
}

// The page was hidden or is being left: the game gets the suspend event
// now, in this event handler, since a hidden tab gets no more animation
// frames and a left one none at all.
extern "C" EMSCRIPTEN_KEEPALIVE void _driver_web_hidden() {
    if (!_driver) return;
    Event e = {};
    e.type = DRIVER_EVENT_SUSPEND;
    _driver_web_push(e);
    if (_driver_web_loop.frame) _driver_web_loop.frame();
}

// The page's own listeners (hiding and leaving, browser shortcuts, full
// screen, links waiting for a gesture): driverListen in tuv_driver-web-pre.js.
static void _driver_web_listen() {
    EM_ASM({ Module['driverListen'](); });
}

// ---------------------------------------------------------------------------
// [SECTION] Hooks for the SDL half

// Emscripten's SDL numbers a key by the DOM's keyCode, which in Chromium
// gives some keys no number or another key's: Semicolon, Equal and Minus
// (186, 187, 189, where other browsers give the characters), the right
// Meta key (Backslash's 92), AltGr (an accented letter's; it is the right
// Alt key, as on the desktop), the keypad's Enter and equals sign (the main
// keyboard's), Print, Scroll Lock and Pause. The DOM's physical key code
// tells these apart; every other key keeps SDL's number.
EM_JS(void, _driver_web_key_numbers_js,
      (int rmeta, int kp_enter, int kp_equals, int print, int scroll_lock, int pause, int ralt), {
    if (typeof SDL == 'undefined' || SDL.driverKeyNumbers) return;  // no page, or done
    var byKeyCode = {186: 59, 187: 61, 189: 45};
    var byCode = {MetaRight: rmeta, NumpadEnter: kp_enter, NumpadEqual: kp_equals, PrintScreen: print,
                  ScrollLock: scroll_lock, Pause: pause};
    var lookup = SDL.lookupKeyCodeForEvent;
    SDL.lookupKeyCodeForEvent = function(event) {
        if (event.key == 'AltGraph') return ralt;
        return byCode[event.code] || byKeyCode[event.keyCode] || lookup(event);
    };
    SDL.driverKeyNumbers = true;
});

static void _driver_web_key_numbers() {
    _driver_web_key_numbers_js(SDLK_RMETA, SDLK_KP_ENTER, SDLK_KP_EQUALS, SDLK_PRINT, SDLK_SCROLLOCK, SDLK_PAUSE,
                               SDLK_RALT);
}

// SDL needs no settings here, and a page has no signals: only its key numbers.
void _driver_platform_init() { _driver_web_key_numbers(); }

void _driver_platform_deinit() {
    if (_driver) {
        delete _driver->platform;
        _driver->platform = nullptr;
    }
}

// The oldest input the page script took itself (fingers, text, gamepads:
// driverInputTake in tuv_driver-web-pre.js) into ints (type, which, key,
// unicode, mods) and floats (x, y, dx, dy, z); 0 when there is none.
EM_JS(int, _driver_web_input_take, (int *ints, float *floats), {
    var item = Module['driverInputTake'] ? Module['driverInputTake']() : null;
    if (!item) return 0;
    for (var i = 0; i < 4; i++) HEAP32[(ints >> 2) + i] = item[i];
    HEAP32[(ints >> 2) + 4] = item[9];
    for (var i = 0; i < 5; i++) HEAPF32[(floats >> 2) + i] = item[4 + i];
    return 1;
});

enum { DRIVER_WEB_INPUT_INTS = 5, DRIVER_WEB_INPUT_FLOATS = 5 };

static bool _driver_web_input(Event *e) {
    int n[DRIVER_WEB_INPUT_INTS] = {};
    float f[DRIVER_WEB_INPUT_FLOATS] = {};
    if (!_driver_web_input_take(n, f)) return false;
    memset(e, 0, sizeof *e);
    e->type = n[0];
    e->which = n[1];
    e->key = n[2];
    e->unicode = n[3];
    e->mods = n[4];
    e->x = e->hw_x = f[0];
    e->y = e->hw_y = f[1];
    e->dx = e->hw_dx = f[2];
    e->dy = e->hw_dy = f[3];
    e->z = e->hw_z = f[4];
    return true;
}

bool _driver_platform_event(Event *e) {
    _driver_web_follow_page();
    _DriverPlatform *pf = _driver_platform();
    if (!pf) return false;
    if (pf->count > 0) {
        *e = pf->queue[pf->head];
        pf->head = (pf->head + 1) % DRIVER_WEB_QUEUE;
        pf->count--;
        return true;
    }
    // the gamepads once per drain of the queue: a frame's worth of changes
    if (pf->drained) {
        pf->drained = false;
        EM_ASM({ if (Module['driverPadsPoll']) Module['driverPadsPoll'](); });
    }
    if (_driver_web_input(e)) return true;
    pf->drained = true;
    return false;
}

// Full screen is the page's, asked for from the player's gesture (the page
// script waits for the next one when there is none).
void _driver_platform_fullscreen(int on) {
    EM_ASM({ if (Module['driverFullscreenSet']) Module['driverFullscreenSet']($0); }, on);
}

bool _driver_platform_keeps_context() { return true; }

int _driver_platform_fullscreen_state() {
    return EM_ASM_INT({ return Module['driverFullscreenGet'] ? Module['driverFullscreenGet']() : 0; });
}

void _driver_platform_app_keys(int flags) {
    EM_ASM({
        Module['driverAppKeys'] = ($0 & $1) != 0;
        Module['driverAppFullscreen'] = ($0 & $2) != 0;
    }, flags, DRIVER_APP_KEYS, DRIVER_APP_KEYS_FULLSCREEN);
}

// The soft keyboard opens for the page's hidden text input.
void _driver_platform_keyboard(int on) {
    EM_ASM({ if (Module['driverKeyboardSet']) Module['driverKeyboardSet']($0); }, on);
}

int _driver_platform_keyboard_state() {
    return EM_ASM_INT({ return Module['driverKeyboardGet'] ? Module['driverKeyboardGet']() : 0; });
}

// SDL fills a key's unicode with its key number where no character was
// typed: the page gives the characters typed as its own text events.
bool _driver_platform_keys_type() { return false; }

// Gamepads come from the page's Gamepad API as platform events.
bool _driver_platform_sdl_pads() { return false; }
int _driver_platform_pad_id(int) { return -1; }
bool _driver_platform_pads_changed(int) { return false; }

void _driver_platform_video_mode(int *w, int *h, int *fs) {
    // The canvas fills the page whatever was asked; the browser's own full
    // screen needs a gesture and comes from the key handler above.
    int pw = 0, ph = 0;
    _driver_web_page_size(&pw, &ph);
    if (pw > 0 && ph > 0) {
        *w = pw;
        *h = ph;
    }
    *fs = 0;
}

// The page's size, read from the page: SDL's video information here is
// mostly uninitialised memory, and a new block every time it is asked.
bool _driver_platform_display(int *w, int *h, int *bpp) {
    _driver_web_page_size(w, h);
    *bpp = DRIVER_WEB_BITS_PER_PIXEL;
    return *w > 0 && *h > 0;
}

bool _driver_platform_minimize() { return true; }  // the tab just opened covers the game

// No GLU in the browser: WebGL builds the mipmaps. WebGL 1 refuses them
// for a side that is not a power of two, which is told here: asking the GL
// (glGetError) would wait for the upload and the mipmaps to be made.
bool _driver_platform_mipmaps(const char *path, int w, int h, const unsigned char *px) {
    if (!_driver_pow2(w) || !_driver_pow2(h)) {
        driver_log(DRIVER_LOG_ERRORS, "glGenerateMipmap failed %s: %d x %d, a side not a power of two\n", path, w, h);
        return false;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glGenerateMipmap(GL_TEXTURE_2D);
    return true;
}

void _driver_platform_window_gap(bool) {}  // the page's canvas is never replaced

bool _driver_platform_paces_frames() { return true; }

bool _driver_platform_threads() { return false; }

bool _driver_platform_play_together() { return false; }  // the page's OpenAL throws from alSourcePlayv

// The AudioContext is made after the first frame (_driver_web_run_frame).
bool _driver_platform_audio_later() { return true; }

// Pages of one site share one store: the documents are the tab's that holds
// them (driverDocumentsLock in tuv_driver-web-pre.js). 1 while this tab holds
// them, 0 once another tab took them over, -1 when tabs cannot be told apart.
int _driver_platform_lock(const char *) {
    return EM_ASM_INT({ return Module['driverDocumentsLock'] ? Module['driverDocumentsLock']() : -1; });
}

void _driver_platform_background_thread() {}  // never called: no threads in the page

void _driver_platform_release_memory() {}  // the page's memory only grows

bool _driver_platform_work_area(int *w, int *h) {
    *w = *h = 0;
    return false;  // the canvas follows the page instead
}

void _driver_platform_doc_saved(const char *path) {
    EM_ASM({ Module['driverSyncDocuments'](UTF8ToString($0)); }, path);
}

// The page's key releases reach SDL whatever it knew before a mode change.
bool _driver_platform_key_released(int) { return false; }

// The page's blur and hiding come as window events.
bool _driver_platform_focus_lost(const SDL_Event &s) {
    if (s.type != SDL_WINDOWEVENT) return false;
    return s.window.event == SDL_WINDOWEVENT_FOCUS_LOST || s.window.event == SDL_WINDOWEVENT_HIDDEN;
}

// ---------------------------------------------------------------------------
// [SECTION] Main loop

// After each frame, once the first ones are on the page, one picture asked
// for ahead is decoded (the page has no thread to do it meanwhile). The
// data's second part is asked for after the first frame, and the audio
// device opened as a later one begins (the first is then on the page; a
// driver started again opens its device the same way).
void _driver_web_data_rest();  // tuv_driver-web-data.cpp

static void _driver_web_run_frame() {
    if (_driver_web_loop.frames > 0) _driver_audio_start();
    _driver_web_loop.frame();
    if (_driver_web_loop.frames == 0) _driver_web_data_rest();  // the first screen is up: now the rest of the data
    if (_driver_web_loop.frames < DRIVER_WEB_SHOWN_FRAMES) _driver_web_loop.frames++;
    else _driver_tex_prefetch_one();
}

void driver_main_loop(bool (*frame)()) {
    _driver_web_loop.frame = frame;
    _driver_web_listen();
    // A tab cannot quit: frame's answer is not asked for. This call does not
    // return (the browser owns the loop), so what main keeps stays alive.
    emscripten_set_main_loop(_driver_web_run_frame, 0, 1);
}

// ---------------------------------------------------------------------------
// [SECTION] Executable path and folders

// The page's file system mirrors the desktop layout: data is preloaded as
// /Resources, so the program is /bin/<its game name>.
bool _driver_exe_path(char *buf, size_t size) {
    const char *name = _driver && _driver->gamename && _driver->gamename[0] ? _driver->gamename : "program";
    int n = snprintf(buf, size, "/bin/%s", name);
    return n > 0 && (size_t)n < size;
}

bool _driver_platform_user_data(char *buf, size_t size) {
    int n = snprintf(buf, size, "%s", DRIVER_WEB_DOCUMENTS);
    return n > 0 && (size_t)n < size;
}

// ---------------------------------------------------------------------------
// [SECTION] Desktop services

void driver_open_url(const char *url) {
    if (driver_log_on(DRIVER_LOG_INFO)) printf("Driver::weblink: %s\n", url);  // on standard output
    fflush(stdout);
    // a new tab, from the player's gesture (driverOpenUrl in tuv_driver-web-pre.js)
    EM_ASM({ Module['driverOpenUrl'](UTF8ToString($0)); }, url);
}

// Clipboard. Browsers read the clipboard only asynchronously and with the
// player's permission, so a read returns what the page knows the clipboard
// holds: the text of the last paste event on the page, or the last text
// written here, or nothing. A write goes to navigator.clipboard; when the
// browser refuses it (no permission, page not focused, insecure page) the
// first refusal prints one line and the previous text is kept.
EM_JS(void, _driver_web_clip_listen, (), {
    if (typeof document == 'undefined') return;  // no page (unit tests under Node)
    Module['driverClipText'] = "";
    document.addEventListener('paste', function(e) {
        if (e.clipboardData) Module['driverClipText'] = e.clipboardData.getData('text/plain');
    });
});

EM_JS(void, _driver_web_clip_write, (const char *text), {
    var before = Module['driverClipText'] || "";
    var now = UTF8ToString(text);
    Module['driverClipText'] = now;
    function refused(e) {
        if (Module['driverClipText'] === now) Module['driverClipText'] = before;
        if (Module['driverClipRefused']) return;
        Module['driverClipRefused'] = true;
        err('driver_clipboard_set_text: the browser refused the clipboard (' +
            (e && e.message ? e.message : e) + ')');
    }
    try {
        navigator.clipboard.writeText(now).catch(refused);
    } catch (e) {
        refused(e);  // no navigator.clipboard outside secure pages
    }
});

// Bytes of the page's clipboard text in UTF-8, and the text itself into buf.
EM_JS(int, _driver_web_clip_size, (), { return lengthBytesUTF8(Module['driverClipText'] || ""); });
EM_JS(void, _driver_web_clip_read, (char *buf, int size), {
    stringToUTF8(Module['driverClipText'] || "", buf, size);
});

// The paste listener is in place before main, so no paste is missed: a
// static object's constructor, apart from the record, which main makes.
static struct _DriverWebClip {
    _DriverWebClip() { _driver_web_clip_listen(); }
} _driver_web_clip;

std::string driver_clipboard_get_text() {
    std::vector<char> buf((size_t)_driver_web_clip_size() + 1);
    _driver_web_clip_read(buf.data(), (int)buf.size());
    return buf.data();  // cut at the first NUL, as on the desktop
}

void driver_clipboard_set_text(const std::string &text) { _driver_web_clip_write(text.c_str()); }
