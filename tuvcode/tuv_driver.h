/// @file
/// tuv_driver: the platform driver. Window and video modes, input events,
/// the fixed-step frame timer, image files as OpenGL textures, the data and
/// document folders, whole-file reads and writes, web links and the
/// plain-text clipboard. The audio device is its own header,
/// tuv_audio.h, started and stopped by driver_init/driver_deinit.
/// Everything here runs on the main thread.
// Sections (grep -n '\[SECTION\]'): Input event record; Lifetime; Window;
// Events; Key identities; Frame timer; Textures; On-screen keyboard and
// text input; Names and caption; Files and folders; Desktop services.
#pragma once

#include <climits>
#include <memory>
#include <string>

#include "util/tuv_log.h"

struct var;  // the dynamic value (util/tuv_var.h)

// ---------------------------------------------------------------------------
// [SECTION] Input event record

/// Input event record: 21 four-byte fields. The driver clears the whole record
/// before filling it; fields not used by an event type are 0.
struct Event {
    int type;       ///< DRIVER_EVENT_* code
    /// pointer position (window pixels from the driver; canvas units after gfx_event_correct)
    /// @{
    float x, y, z;  ///< pad axes: z the axis value
    /// @}
    /// pointer motion; wheel: dy -1 up, +1 down
    /// @{
    float dx, dy, dz;
    /// @}
    /// new window size (resize events)
    /// @{
    float w, h;
    /// @}
    /// pointer position in window pixels
    /// @{
    float hw_x, hw_y, hw_z;
    /// @}
    /// pointer motion in window pixels; wheel: hw_dy -1 / +1
    /// @{
    float hw_dx, hw_dy, hw_dz;
    /// @}
    int mods;       ///< keys: DRIVER_MOD_* bits; buttons: button number; motion: button mask; activation: DRIVER_FOCUS_* bits
    int key;        ///< keys: DRIVER_KEY_* code; activation: 1 gained, 0 lost; orientation: angle in degrees; pads: DRIVER_PAD_* or DRIVER_AXIS_*
    int unicode;    ///< keys: the typed character (16-bit), 0 if none; text: the character's code point
    int sym;        ///< keys: DRIVER_SYM_* identity of the key, the same on its press and release; else 0
    int source;     ///< activation events: 1; video reset: DRIVER_SOURCE_DRIVER when the driver sent it
    int which;      ///< pointer events: 0 the mouse, or the finger's number; pad events: the pad's number
};

/// Event type codes. What each carries, when each platform sends it and
/// what a game usually does with it; docs/events.md has the same as a table.
enum {
    /// A platform event with no translation: ignore it.
    DRIVER_EVENT_NONE = 0,
    /// The window was closed (desktop: its close button, or SIGTERM; never in
    /// the browser, where a tab cannot quit). Save and end the main loop.
    DRIVER_EVENT_QUIT = 1,
    /// The program is about to stop being run: the browser's page hidden or
    /// left (sent before the tab stops drawing); never on the desktop. Pause
    /// play and save now: there may be no later frame.
    DRIVER_EVENT_SUSPEND = 2,
    /// The drawable changed size: w, h in pixels (desktop: the user resized
    /// the window; browser: the page or its full screen changed). Set the
    /// view again (driver_set_size, gfx_set_size and the scale).
    DRIVER_EVENT_RESIZE = 4,
    /// The window was re-made (driver_fullscreen_set, on both platforms);
    /// source is DRIVER_SOURCE_DRIVER; key 1 when the GL context went with
    /// it (the desktop: every GL object the program made itself is gone, and
    /// its names may be reused), 0 when it lived on (the page's: they are
    /// all still there). Graphics and fonts are back already, every image,
    /// texture and font under its index. Programs may also make one of
    /// their own (source 0).
    DRIVER_EVENT_VIDEO_RESET = 5,
    /// A key went down (again for each auto-repeat): key, sym, mods, and the
    /// character it types in unicode (16 bits). Both platforms. Typed text
    /// comes as DRIVER_EVENT_TEXT as well: use that for text, this for keys.
    DRIVER_EVENT_KEY_DOWN = 6,
    DRIVER_EVENT_KEY_UP = 7,  ///< a key was let go: key, sym, mods as on its press
    /// A mouse button or a finger went down: x, y (and hw_x, hw_y) in window
    /// pixels, mods the button (1 left, 2 middle, 3 right), which the pointer:
    /// 0 the mouse, or in the browser the finger's number (0 for the first
    /// finger down, which also moves the mouse, 1, 2, ... for the others while
    /// it is down). The desktop has the mouse only (which 0).
    DRIVER_EVENT_POINTER_DOWN = 8,
    /// The pointer or a finger moved: x, y, dx, dy, mods the buttons held
    /// (bit 0 left), which as for DRIVER_EVENT_POINTER_DOWN.
    DRIVER_EVENT_POINTER_MOVE = 9,
    DRIVER_EVENT_POINTER_UP = 10,  ///< the button or finger was lifted: as DRIVER_EVENT_POINTER_DOWN
    /// The wheel turned one step: dy (and hw_dy) -1 up, +1 down, x, y where
    /// the pointer is. Both platforms.
    DRIVER_EVENT_WHEEL = 11,
    /// The screen turned: key the angle in degrees. Sent by platforms with a
    /// rotating screen (neither the desktop nor the browser today).
    DRIVER_EVENT_ORIENTATION = 13,
    /// 16 to 20: the GUI's own notifications to its widgets (tuv_gui), never
    /// from the driver. A widget gains (FOCUS) or loses (BLUR) the keyboard,
    /// the pointer enters (ENTER) or leaves (LEAVE) it, or it was clicked
    /// (CLICK: pressed and released over it).
    DRIVER_EVENT_FOCUS = 16,
    DRIVER_EVENT_BLUR = 17,    ///< see DRIVER_EVENT_FOCUS
    DRIVER_EVENT_ENTER = 18,   ///< see DRIVER_EVENT_FOCUS
    DRIVER_EVENT_LEAVE = 19,   ///< see DRIVER_EVENT_FOCUS
    DRIVER_EVENT_CLICK = 20,   ///< see DRIVER_EVENT_FOCUS
    /// The window gained or lost the keyboard, the mouse or its visibility:
    /// key 1 gained, 0 lost; mods the DRIVER_FOCUS_* bits concerned; source
    /// 1. Desktop: focus changes, iconified and restored; browser: the page
    /// blurred or focused. Pause play when key is 0 and mods has
    /// DRIVER_FOCUS_INPUT or DRIVER_FOCUS_VISIBLE.
    DRIVER_EVENT_ACTIVE = 21,
    /// One character of text typed, pasted into the soft keyboard or composed
    /// by an input method: unicode its code point (any plane, beyond Latin-1
    /// and the 16 bits of key events). One event per character, on both
    /// platforms, after the key press that typed it (if any). Control
    /// characters are not text: Backspace, Return and the arrows come as
    /// keys only.
    DRIVER_EVENT_TEXT = 22,
    /// A gamepad button went down: which the pad (0 to DRIVER_PAD_MAX - 1),
    /// key the DRIVER_PAD_* button. Both platforms.
    DRIVER_EVENT_PAD_DOWN = 23,
    DRIVER_EVENT_PAD_UP = 24,  ///< a gamepad button was let go: which, key as on its press
    /// A gamepad axis moved: which the pad, key the DRIVER_AXIS_* axis, z (and
    /// hw_z) its new value, -1 to 1 (sticks: left/up negative; triggers 0 at
    /// rest to 1). Both platforms.
    DRIVER_EVENT_PAD_AXIS = 25,
    /// A gamepad was connected (also each pad there at start, at the first
    /// poll): which the pad number it keeps until it is disconnected.
    DRIVER_EVENT_PAD_ADDED = 26,
    /// A gamepad was disconnected: which its number, free again. Its buttons
    /// held have been let go (their DRIVER_EVENT_PAD_UP come first). Pause
    /// play.
    DRIVER_EVENT_PAD_REMOVED = 27,
};

/// DRIVER_EVENT_VIDEO_RESET's source when the driver sent it.
enum { DRIVER_SOURCE_DRIVER = 1 };

/// Modifier bits in mods of key events (left and right keys alike).
enum {
    DRIVER_MOD_SHIFT = 1,
    DRIVER_MOD_CTRL = 2,
    DRIVER_MOD_ALT = 4,
    DRIVER_MOD_META = 8,  ///< Command
};

/// Focus bits in mods of activation events.
enum {
    DRIVER_FOCUS_MOUSE = 1,
    DRIVER_FOCUS_INPUT = 2,
    DRIVER_FOCUS_VISIBLE = 4,
};

/// Framework key codes; every other key is 0 (its character still arrives in unicode).
enum {
    DRIVER_KEY_NONE = 0,
    DRIVER_KEY_UP = 1,
    DRIVER_KEY_RIGHT = 2,
    DRIVER_KEY_DOWN = 3,
    DRIVER_KEY_LEFT = 4,
    DRIVER_KEY_ESCAPE = 5,
    DRIVER_KEY_BACKSPACE = 6,
    DRIVER_KEY_DELETE = 7,
    DRIVER_KEY_RETURN = 8,  ///< also Enter on the keypad
    DRIVER_KEY_HOME = 9,
    DRIVER_KEY_END = 10,
    DRIVER_KEY_BACK = 11,   ///< platform back/exit key; never on the desktop
    DRIVER_KEY_F1 = 14,     ///< F1 to F12: 14 to 25
    DRIVER_KEY_F12 = 25,
    DRIVER_KEY_TAB = 26,
    DRIVER_KEY_KP0 = 27,    ///< keypad 0 to 9: 27 to 36
    DRIVER_KEY_KP9 = 36,
    DRIVER_KEY_A = 37,      ///< letters a to z: 37 to 62
    DRIVER_KEY_F = 42,
    DRIVER_KEY_Q = 53,
    DRIVER_KEY_Z = 62,
};

/// Named limits.
enum {
    DRIVER_CAPTION_SIZE = 256,   ///< caption field, terminator included
    DRIVER_PATH_SIZE = PATH_MAX, ///< each static path buffer, terminator included: the platform's limit
    DRIVER_TIMER_MAX_STEPS = 8,  ///< most logic steps one driver_timer_tick returns
    DRIVER_TEX_MAX_SIDE = 8192,  ///< image files larger on a side are refused before decoding
};

// ---------------------------------------------------------------------------
// [SECTION] Lifetime

void driver_init();    ///< driver record, SDL video and timer, then the audio device
void driver_deinit();  ///< audio device, SDL, then the driver record
void driver_app_exit();  ///< platform back/exit key; nothing on the desktop

/// Called when the platform is about to end the program without returning to
/// the main loop (the display connection was lost): the last chance to save.
/// Null (the default) does nothing. The window and GL are gone by then.
void driver_set_exit_hook(void (*hook)());

/// Runs frame (drain events, step, paint) once per display frame while it
/// returns true. The desktop loops here and returns when frame says stop. In
/// the browser, frame runs on the page's animation frames, this never
/// returns (a tab cannot quit), and the page also runs frame right away when
/// it is hidden or left, so the suspend event queued then is handled (and
/// saved) before the tab stops drawing.
void driver_main_loop(bool (*frame)());

// ---------------------------------------------------------------------------
// [SECTION] Window

/// Opens the window: (w, h, fs), else (dw, dh, fs), else (dw, dh) windowed;
/// a result below mw x mh is replaced by (mw, mh) windowed. 0 x 0 asks for
/// the desktop's size. Every try re-creates the GL context.
void driver_video_init(int w, int h, int dw, int dh, int mw, int mh, int fs);
void driver_video_flip();       ///< swap the GL buffers
bool driver_video_minimize();   ///< true when the window could be iconified

/// Room for a window's contents on the desktop: the screen less panels and
/// the window frame where the desktop says so, else the whole screen; false
/// (and 0 x 0) when unknown. Needs the driver up.
bool driver_get_desktop_size(int *w, int *h);

/// The GL entry point of that name (an extension's, such as
/// "glGenFramebuffersEXT"), or null when the GL has none. Needs a window;
/// a pointer found is good for every later context of the same run.
void *driver_gl_proc(const char *name);
/// Switches between full screen (on non-zero) and a window. The window is
/// made again (full screen at the size driver_video_init asked for it, 0 x 0
/// the desktop's; or a window of the size last asked for one, made smaller
/// in its shape to fit the desktop); graphics and fonts that are up are
/// torn down and brought back around it (view, tint, and every image,
/// texture and font under its index; pictures are loaded again from their
/// files when next drawn) and DRIVER_EVENT_VIDEO_RESET is sent. In the
/// browser the page is asked for full screen (or out of it) as well:
/// entering needs a player's gesture, so a call from the frame that handles
/// a click or a key is carried out at once, and one at another time at the
/// next click, key or touch. Quick calls each count: the last one wins.
/// Nothing before the first driver_video_init.
void driver_fullscreen_set(int on);
/// 1 in full screen, else 0: on the desktop the mode the window has; in the
/// browser the page's state, or the one a pending driver_fullscreen_set is
/// heading for. It follows the page: Escape leaving full screen makes it 0.
int driver_fullscreen();
/// What the page keeps from the browser for the program (driver_set_app_keys).
enum {
    /// The browser's own shortcuts keep off the program's keys: every key
    /// with Control, Alt or Meta (but Control/Meta+V, so that pasting
    /// reaches the page), F1, F3, '/' and '\''.
    DRIVER_APP_KEYS = 1,
    /// The page's Control/Alt/Meta+F switches full screen itself, from the
    /// key's own handler, as driver_fullscreen_set would (for a program with
    /// no key of its own for it; one that calls driver_fullscreen_set on
    /// that key leaves this off, or each press would switch twice).
    DRIVER_APP_KEYS_FULLSCREEN = 2,
};
/// Browser: the DRIVER_APP_KEYS* bits the page keeps for the program. 0 at
/// start: the browser keeps its keys (F5, Control+L, ...) as on any page.
/// Nothing on the desktop, where the program gets every key anyway.
void driver_set_app_keys(int flags);

void driver_get_size(int *w, int *h);  ///< window size in pixels
void driver_set_size(int w, int h);    ///< records the window size (resize events); opens nothing
float driver_get_aspect();             ///< width / height
void driver_set_aspect(float aspect);  ///< records width / height

// ---------------------------------------------------------------------------
// [SECTION] Events

/// Fills e with the next pending event: 1 when one was taken (its type may be
/// 0), 0 when none is pending. Also serves other programs' clipboard requests.
int driver_event_poll(Event *e);

// ---------------------------------------------------------------------------
// [SECTION] Key identities

/// Key identities (Event::sym of every key press and release, the same on
/// both, on the desktop and in the browser). Beside DRIVER_KEY_*, which
/// names a few keys only, every key has one: a key that types a printable
/// ASCII character unshifted is that character (letters lower case, whatever
/// Shift or Caps Lock say; digits of the main keyboard '0' to '9'); a key
/// whose symbol is a Latin-1 letter of another layout is that letter's code
/// (160 to 255); Backspace, Tab, Return, Escape and Delete are their ASCII
/// control codes; the keys below from 0x100 on have codes of their own.
/// Left and right modifier keys differ here, unlike in DRIVER_MOD_*.
enum {
    DRIVER_SYM_NONE = 0,  ///< not a key event
    DRIVER_SYM_BACKSPACE = 8,
    DRIVER_SYM_TAB = 9,
    DRIVER_SYM_RETURN = 13,  ///< the main keyboard's; the keypad's is DRIVER_SYM_KP_ENTER
    DRIVER_SYM_ESCAPE = 27,
    DRIVER_SYM_SPACE = ' ',
    DRIVER_SYM_QUOTE = '\'',
    DRIVER_SYM_COMMA = ',',
    DRIVER_SYM_MINUS = '-',
    DRIVER_SYM_PERIOD = '.',
    DRIVER_SYM_SLASH = '/',
    DRIVER_SYM_0 = '0',  ///< digits of the main keyboard: '0' to '9'
    DRIVER_SYM_1, DRIVER_SYM_2, DRIVER_SYM_3, DRIVER_SYM_4,
    DRIVER_SYM_5, DRIVER_SYM_6, DRIVER_SYM_7, DRIVER_SYM_8, DRIVER_SYM_9,
    DRIVER_SYM_SEMICOLON = ';',
    DRIVER_SYM_EQUALS = '=',
    DRIVER_SYM_LEFTBRACKET = '[',
    DRIVER_SYM_BACKSLASH = '\\',
    DRIVER_SYM_RIGHTBRACKET = ']',
    DRIVER_SYM_BACKQUOTE = '`',
    DRIVER_SYM_A = 'a',  ///< letters: 'a' to 'z'
    DRIVER_SYM_B, DRIVER_SYM_C, DRIVER_SYM_D, DRIVER_SYM_E, DRIVER_SYM_F, DRIVER_SYM_G,
    DRIVER_SYM_H, DRIVER_SYM_I, DRIVER_SYM_J, DRIVER_SYM_K, DRIVER_SYM_L, DRIVER_SYM_M,
    DRIVER_SYM_N, DRIVER_SYM_O, DRIVER_SYM_P, DRIVER_SYM_Q, DRIVER_SYM_R, DRIVER_SYM_S,
    DRIVER_SYM_T, DRIVER_SYM_U, DRIVER_SYM_V, DRIVER_SYM_W, DRIVER_SYM_X, DRIVER_SYM_Y,
    DRIVER_SYM_Z,
    DRIVER_SYM_DELETE = 127,

    DRIVER_SYM_UP = 0x100,  ///< arrows and the editing block: 0x100 to 0x108
    DRIVER_SYM_DOWN,
    DRIVER_SYM_RIGHT,
    DRIVER_SYM_LEFT,
    DRIVER_SYM_INSERT,
    DRIVER_SYM_HOME,
    DRIVER_SYM_END,
    DRIVER_SYM_PAGEUP,
    DRIVER_SYM_PAGEDOWN,

    DRIVER_SYM_F1 = 0x110,  ///< F1 to F15: 0x110 to 0x11E
    DRIVER_SYM_F2, DRIVER_SYM_F3, DRIVER_SYM_F4, DRIVER_SYM_F5, DRIVER_SYM_F6, DRIVER_SYM_F7,
    DRIVER_SYM_F8, DRIVER_SYM_F9, DRIVER_SYM_F10, DRIVER_SYM_F11, DRIVER_SYM_F12,
    DRIVER_SYM_F13, DRIVER_SYM_F14, DRIVER_SYM_F15,

    DRIVER_SYM_KP0 = 0x120,  ///< keypad 0 to 9: 0x120 to 0x129
    DRIVER_SYM_KP1, DRIVER_SYM_KP2, DRIVER_SYM_KP3, DRIVER_SYM_KP4,
    DRIVER_SYM_KP5, DRIVER_SYM_KP6, DRIVER_SYM_KP7, DRIVER_SYM_KP8, DRIVER_SYM_KP9,
    DRIVER_SYM_KP_PERIOD,
    DRIVER_SYM_KP_DIVIDE,
    DRIVER_SYM_KP_MULTIPLY,
    DRIVER_SYM_KP_MINUS,
    DRIVER_SYM_KP_PLUS,
    DRIVER_SYM_KP_ENTER,
    DRIVER_SYM_KP_EQUALS,

    DRIVER_SYM_LSHIFT = 0x140,  ///< modifier and lock keys: 0x140 to 0x14B
    DRIVER_SYM_RSHIFT,
    DRIVER_SYM_LCTRL,
    DRIVER_SYM_RCTRL,
    DRIVER_SYM_LALT,
    DRIVER_SYM_RALT,
    DRIVER_SYM_LMETA,  ///< Command, Windows or Super
    DRIVER_SYM_RMETA,
    DRIVER_SYM_ALTGR,  ///< the mode switch key (an AltGr key reads as DRIVER_SYM_RALT)
    DRIVER_SYM_CAPSLOCK,
    DRIVER_SYM_NUMLOCK,
    DRIVER_SYM_SCROLLLOCK,

    DRIVER_SYM_PRINT = 0x150,  ///< system keys: 0x150 to 0x158
    DRIVER_SYM_SYSREQ,
    DRIVER_SYM_PAUSE,
    DRIVER_SYM_BREAK,
    DRIVER_SYM_MENU,  ///< the context-menu key
    DRIVER_SYM_HELP,
    DRIVER_SYM_POWER,
    DRIVER_SYM_UNDO,
    DRIVER_SYM_CLEAR,

    /// Any other key: this plus the platform's own number for it, the same
    /// on its press and release, but not the same on every platform; this
    /// alone for a key the platform gives no number at all (the desktop's
    /// SDL has none for the context-menu key).
    DRIVER_SYM_OTHER = 0x10000,
};

/// The modifier keys held now (DRIVER_MOD_* bits, left and right alike), as
/// the platform last heard; 0 while the driver is down. A chord pressed and
/// released within one frame shows only in its key event's mods.
int driver_mod_state();

/// True while the key (DRIVER_SYM_*) is down, as the events polled so far
/// tell: from its press until its release. Every key counts as released
/// once the window loses the keyboard focus (or the page is left or
/// hidden), since a key let go elsewhere sends no release here; a key held
/// while the window is replaced (full screen switched) stays held.
bool driver_key_held(int sym);

// ---------------------------------------------------------------------------
// [SECTION] Frame timer

void driver_timer_set(int fps);    ///< logic steps per second; 0 switches the timer off
int driver_timer_tick();           ///< logic steps to run now: 0 when off, else 1 to 8; sleeps until the next is due
unsigned driver_timer_get_ticks(); ///< milliseconds since SDL was started
void driver_timer_delay(unsigned ms);  ///< sleeps ms milliseconds

// ---------------------------------------------------------------------------
// [SECTION] Textures

/// Image file from the data folder; "driver_tex_load <path>" on standard error (a debug line).
unsigned driver_tex_load(const char *fname);
/// Starts decoding the data folder's image file (and its mipmaps) on a
/// background thread, so that the next driver_tex_load of it only uploads:
/// for the first screen's images while the window opens. Files are decoded
/// in the order asked; a load that comes before its file's turn decodes it
/// at once. Needs no window; silent.
void driver_tex_prefetch(const char *fname);

// ---------------------------------------------------------------------------
// [SECTION] On-screen keyboard and text input

/// Nothing (kept for programs written for touch platforms).
void driver_keyboard_init(void *opaque);
/// Browser: opens the soft keyboard of a phone or tablet (a hidden input of
/// the page takes the focus; call it from a click or touch, or it opens at
/// the next one) and takes text from input methods there. Text arrives as
/// DRIVER_EVENT_TEXT either way. Nothing on the desktop, whose keys and
/// input methods type text at any time.
void driver_keyboard_show();
void driver_keyboard_hide();  ///< browser: closes the soft keyboard; nothing on the desktop
void driver_keyboard_set_height(int height);  ///< nothing
int driver_keyboard_state();       ///< browser: 1 while shown (asked for); 0 on the desktop
int driver_keyboard_get_height();  ///< 0: the page cannot tell the keyboard's height

// ---------------------------------------------------------------------------
// Gamepads
//
// Pads are numbered from 0 in the order connected; a pad keeps its number
// until it is disconnected, and a new one takes the lowest free number.
// Buttons and axes follow one standard layout (DRIVER_PAD_*, DRIVER_AXIS_*)
// on both platforms: in the browser the Gamepad API's "standard" mapping;
// on the desktop the order the Linux kernel gives the common pads (A, B, X,
// Y, shoulders, back, start, guide, stick presses; axes left stick, left
// trigger, right stick, right trigger; the d-pad as SDL's hat 0). A pad of
// another layout gives its first buttons and axes in its own order (on the
// desktop 11 buttons, 6 axes and the hat; the rest are not told).

/// Gamepad buttons (Event::key of pad button events).
enum {
    DRIVER_PAD_A = 0,     ///< bottom face button
    DRIVER_PAD_B = 1,     ///< right face button
    DRIVER_PAD_X = 2,     ///< left face button
    DRIVER_PAD_Y = 3,     ///< top face button
    DRIVER_PAD_LB = 4,    ///< left shoulder
    DRIVER_PAD_RB = 5,    ///< right shoulder
    DRIVER_PAD_LT = 6,    ///< left trigger pressed past half (also DRIVER_AXIS_LT)
    DRIVER_PAD_RT = 7,    ///< right trigger pressed past half (also DRIVER_AXIS_RT)
    DRIVER_PAD_BACK = 8,  ///< back, select or share
    DRIVER_PAD_START = 9,
    DRIVER_PAD_LSTICK = 10,  ///< left stick pressed
    DRIVER_PAD_RSTICK = 11,  ///< right stick pressed
    DRIVER_PAD_UP = 12,      ///< d-pad
    DRIVER_PAD_DOWN = 13,
    DRIVER_PAD_LEFT = 14,
    DRIVER_PAD_RIGHT = 15,
    DRIVER_PAD_GUIDE = 16,   ///< the pad's home or logo button
    DRIVER_PAD_BUTTONS = 17, ///< buttons of the standard layout
};

/// Gamepad axes (Event::key of pad axis events).
enum {
    DRIVER_AXIS_LX = 0,  ///< left stick, -1 left to 1 right
    DRIVER_AXIS_LY = 1,  ///< left stick, -1 up to 1 down
    DRIVER_AXIS_RX = 2,  ///< right stick
    DRIVER_AXIS_RY = 3,
    DRIVER_AXIS_LT = 4,  ///< left trigger, 0 at rest to 1
    DRIVER_AXIS_RT = 5,  ///< right trigger
    DRIVER_AXIS_COUNT = 6,
};

enum {
    DRIVER_PAD_MAX = 4,  ///< pads followed at once; more are ignored
};

/// Pads connected now (as the events polled so far tell).
int driver_pad_count();
/// 1 while the button (DRIVER_PAD_*) of the pad is down, else 0 (also for a
/// number with no pad).
int driver_pad_button(int pad, int button);
/// The axis (DRIVER_AXIS_*) of the pad, -1 to 1; 0 for a number with no pad.
float driver_pad_axis(int pad, int axis);

// ---------------------------------------------------------------------------
// [SECTION] Names and caption
// Set after driver_init, before any path or video call

void driver_set_gamename(const char *name);  ///< borrowed: must outlive the driver; names the document folder
void driver_set_caption(const char *text);   ///< window title from the next video mode on; cut to 255 bytes
const char *driver_get_caption();  ///< the caption last set; empty at start

// ---------------------------------------------------------------------------
// [SECTION] Files and folders
// Returned paths live in static buffers, valid until the
// next call that fills the same buffer.

/// The per-user document folder (its game name under the platform's folder
/// for documents), created when missing; "." without a game name, empty when
/// there is none.
const char *driver_doc_dir();
const char *driver_data_fname(const char *fname);  ///< data folder + "/" + fname
std::string driver_data_load(const char *fname);   ///< whole data file, binary-safe; empty if missing
/// True while the data file fname is still on its way: in the browser a
/// game's data comes in two parts (tuvcode_add_game's FIRST), the first
/// screen's files before main and the rest just after the first frame. A
/// file still on its way is not missing: the loaders by name (graphics,
/// fonts, mixer) load nothing for it and remember nothing, so the same name
/// loads once it is there. False once it has arrived (or could not be
/// fetched, which the page reports), and always on the desktop.
bool driver_data_pending(const char *fname);
/// How far the data fetched after the first frame has come: bytes arrived
/// and bytes in all into done and total (either may be null; 0 and 0 when
/// nothing is fetched after start). True once every file is there.
bool driver_data_progress(int *done, int *total);
/// The asset catalogue "data.json" decoded once and shared by the modules that
/// read it (graphics, fonts, mixer): decoded again only when the file differs
/// (path, size, change time). Never null. A missing file gives a value that
/// is no dictionary; a broken one (cut short, or wrong part way) gives the
/// entries that came before the fault, the one it cuts perhaps in part, and
/// none after it. Either says once (per file) "cannot read the asset
/// catalogue <path>: <reason>" on standard error. Main thread only.
std::shared_ptr<var> driver_data_catalogue();

const char *driver_doc_fname(const char *fname);   ///< document folder + "/" + fname
/// Replaces the document with exactly len bytes; the old file stays whole
/// until the new one is complete. A document that is a symbolic link is
/// written through to the link's target. False, after the line
/// "cannot save <path>: <reason>" on standard error, when it was not saved.
bool driver_doc_save(const char *fname, const void *data, int len);
/// Reads the whole document into the start of buf: the bytes read (the
/// file's size), or 0 when it is missing, unreadable, not a regular file (a
/// named pipe, a socket, a device: never waited on) or larger than len (buf
/// untouched then). Bytes of buf past the file's length keep their content.
int driver_doc_load(const char *fname, void *buf, int len);
/// Why the last driver_doc_load could not read a document that is there
/// ("too large", or the system's reason); null when it read it or there was
/// none to read.
const char *driver_doc_unreadable();
/// Moves a document the program cannot use out of the way, as
/// "<fname>.unreadable" (".unreadable.2", ... when taken: an earlier one is
/// never replaced), with one line on standard error saying why. True when
/// moved, or when there was nothing to move.
bool driver_doc_set_aside(const char *fname, const char *why);
/// The file name (no folder) the last driver_doc_set_aside moved its
/// document to, such as "state.dat.unreadable.2"; null when it moved none.
const char *driver_doc_kept_as();
/// Why a save of the document would fail now, or null when it could be
/// written: a scratch file is made (and removed) where the save's own file
/// goes, which for a symbolic link is beside the file the link leads to. A
/// full disk shows only when a save fails.
const char *driver_doc_unwritable(const char *fname);
/// Claims the document folder for this process, for as long as the driver is
/// up. False when another running program holds it (both would write the same
/// documents); true otherwise, also when there is no folder to claim. Asked
/// again (before each save), it claims anew a folder deleted and made again.
bool driver_doc_lock();

// ---------------------------------------------------------------------------
// [SECTION] Desktop services

void driver_open_url(const char *url);  ///< the desktop's opener, not waited on
std::string driver_clipboard_get_text();  ///< plain text, cut at the first NUL; empty if none
void driver_clipboard_set_text(const std::string &text);  ///< offers text on the CLIPBOARD selection
