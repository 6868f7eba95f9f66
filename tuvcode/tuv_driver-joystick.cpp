// tuv_driver-joystick: gamepads as SDL's joysticks, where the platform has
// them so (the desktop). Opens every joystick SDL knows, maps its buttons,
// axes and first hat to the standard layout (DRIVER_PAD_*, DRIVER_AXIS_*)
// and hands each change to the driver's pads (tuv_driver-input.cpp), which
// queue it as an event. SDL 1.2 is never told of a pad plugged in or out:
// the platform says when the pads differ, and the joysticks are started
// again and told apart by the platform's identities of them.
//
// Sections: mapping, helpers, lifetime, events.
#include "tuv_driver-private.h"

#include <SDL.h>

#include <cstring>

// ---------------------------------------------------------------------------
// Mapping: the order the Linux kernel gives the common pads (SDL numbers a
// device's buttons and axes in the order of their codes).

static const int _driver_joy_buttons[] = {
    DRIVER_PAD_A,      DRIVER_PAD_B,     DRIVER_PAD_X,     DRIVER_PAD_Y,      DRIVER_PAD_LB,     DRIVER_PAD_RB,
    DRIVER_PAD_BACK,   DRIVER_PAD_START, DRIVER_PAD_GUIDE, DRIVER_PAD_LSTICK, DRIVER_PAD_RSTICK,
};
enum { DRIVER_JOY_BUTTONS = (int)(sizeof _driver_joy_buttons / sizeof _driver_joy_buttons[0]) };

// Axes by SDL number: sticks, and the triggers (which rest at one end).
static const struct {
    int axis;      // DRIVER_AXIS_*
    int button;    // DRIVER_PAD_* of a trigger pressed past half; -1 for a stick
} _driver_joy_axes[] = {
    {DRIVER_AXIS_LX, -1}, {DRIVER_AXIS_LY, -1}, {DRIVER_AXIS_LT, DRIVER_PAD_LT},
    {DRIVER_AXIS_RX, -1}, {DRIVER_AXIS_RY, -1}, {DRIVER_AXIS_RT, DRIVER_PAD_RT},
};
enum { DRIVER_JOY_AXES = (int)(sizeof _driver_joy_axes / sizeof _driver_joy_axes[0]) };

static const float DRIVER_JOY_AXIS_MAX = 32767.0f;   // SDL's axis values: -32768 to 32767
static const float DRIVER_JOY_TRIGGER_DOWN = 0.5f;   // a trigger's travel that counts as its button

// ---------------------------------------------------------------------------
// Helpers

// The pad number of SDL joystick index, or -1. A device unplugged is
// "re-centred" by SDL before the driver learns it is gone (its triggers
// would read half pressed): the events of an index that no longer names
// its device are not its own.
static int _driver_joy_pad(int index) {
    if (index < 0 || index >= DRIVER_JOYSTICKS_MAX) return -1;
    int pad = _driver->joysticks.pad[index];
    if (pad < 0) return -1;
    int id = _driver_platform_pad_id(index);
    if (id >= 0 && id != _driver->input.pads.seen[pad].id) return -1;
    if (id < 0 && _driver->input.pads.seen[pad].id != index) return -1;  // gone (or never known by id)
    return pad;
}

static void _driver_joy_button(int pad, int raw, bool down) {
    if (raw >= 0 && raw < DRIVER_JOY_BUTTONS) _driver_pad_button_set(pad, _driver_joy_buttons[raw], down);
}

static void _driver_joy_axis(int pad, int raw, int value) {
    if (raw < 0 || raw >= DRIVER_JOY_AXES) return;
    float v = value / DRIVER_JOY_AXIS_MAX;
    int button = _driver_joy_axes[raw].button;
    if (button >= 0) {
        v = (value + DRIVER_JOY_AXIS_MAX + 1) / (2 * DRIVER_JOY_AXIS_MAX + 1);  // 0 at rest to 1
        _driver_pad_button_set(pad, button, v > DRIVER_JOY_TRIGGER_DOWN);
    }
    _driver_pad_axis_set(pad, _driver_joy_axes[raw].axis, v);
}

static void _driver_joy_hat(int pad, int hat) {
    _driver_pad_button_set(pad, DRIVER_PAD_UP, (hat & SDL_HAT_UP) != 0);
    _driver_pad_button_set(pad, DRIVER_PAD_DOWN, (hat & SDL_HAT_DOWN) != 0);
    _driver_pad_button_set(pad, DRIVER_PAD_LEFT, (hat & SDL_HAT_LEFT) != 0);
    _driver_pad_button_set(pad, DRIVER_PAD_RIGHT, (hat & SDL_HAT_RIGHT) != 0);
}

// Closes every joystick; the subsystem stays up.
static void _driver_joy_close_all() {
    _DriverJoysticks &j = _driver->joysticks;
    for (int i = 0; i < DRIVER_JOYSTICKS_MAX; i++) {
        if (j.open[i]) SDL_JoystickClose(j.open[i]);
        j.open[i] = nullptr;
        j.pad[i] = -1;
    }
}

// Opens every joystick SDL knows now under its pad number: the one it had
// when it was there before, else a new one; pads gone are told gone. A
// new pad's state is told as it is (a button held, a stick off centre).
static void _driver_joy_scan() {
    _DriverJoysticks &j = _driver->joysticks;
    _driver_joy_close_all();
    j.count = SDL_NumJoysticks();
    int n = j.count < DRIVER_JOYSTICKS_MAX ? j.count : DRIVER_JOYSTICKS_MAX;
    int ids[DRIVER_JOYSTICKS_MAX];
    for (int i = 0; i < n; i++) {
        ids[i] = _driver_platform_pad_id(i);
        if (ids[i] < 0) ids[i] = i;
    }
    for (int pad = 0; pad < DRIVER_PAD_MAX; pad++) {
        bool there = false;
        for (int i = 0; i < n; i++) there |= _driver_pad_slot(ids[i]) == pad;
        if (!there) _driver_pad_close(pad);
    }
    for (int i = 0; i < n; i++) {
        SDL_Joystick *joy = SDL_JoystickOpen(i);
        if (!joy) continue;
        int pad = _driver_pad_open(ids[i]);
        if (pad < 0) {
            SDL_JoystickClose(joy);
            continue;
        }
        j.open[i] = joy;
        j.pad[i] = pad;
        for (int b = 0; b < SDL_JoystickNumButtons(joy); b++) _driver_joy_button(pad, b, SDL_JoystickGetButton(joy, b));
        for (int a = 0; a < SDL_JoystickNumAxes(joy); a++) _driver_joy_axis(pad, a, SDL_JoystickGetAxis(joy, a));
        if (SDL_JoystickNumHats(joy) > 0) _driver_joy_hat(pad, SDL_JoystickGetHat(joy, 0));
    }
}

// ---------------------------------------------------------------------------
// Lifetime

void _driver_joysticks_start() {
    if (!_driver || !_driver_platform_sdl_pads()) return;
    for (int &pad : _driver->joysticks.pad) pad = -1;
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        driver_log(DRIVER_LOG_INFO, "no gamepads: %s\n", SDL_GetError());
        return;
    }
    _driver->joysticks.started = true;
    SDL_JoystickEventState(SDL_ENABLE);
    _driver_joy_scan();
}

void _driver_joysticks_stop() {
    if (!_driver || !_driver->joysticks.started) return;
    _driver_joy_close_all();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    _driver->joysticks = _DriverJoysticks();
}

// ---------------------------------------------------------------------------
// Events

bool _driver_joysticks_check() {
    if (!_driver || !_driver->joysticks.started) return false;
    if (!_driver_platform_pads_changed(_driver->joysticks.count)) return false;
    // SDL 1.2 counts its joysticks when it starts them: start them again
    _driver_joy_close_all();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        for (int pad = 0; pad < DRIVER_PAD_MAX; pad++) _driver_pad_close(pad);
        _driver->joysticks.started = false;
        return true;
    }
    SDL_JoystickEventState(SDL_ENABLE);
    _driver_joy_scan();
    return true;
}

bool _driver_joystick_translate(const SDL_Event &s) {
    switch (s.type) {
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
        int pad = _driver_joy_pad(s.jbutton.which);
        if (pad >= 0) _driver_joy_button(pad, s.jbutton.button, s.type == SDL_JOYBUTTONDOWN);
        return true;
    }
    case SDL_JOYAXISMOTION: {
        int pad = _driver_joy_pad(s.jaxis.which);
        if (pad >= 0) _driver_joy_axis(pad, s.jaxis.axis, s.jaxis.value);
        return true;
    }
    case SDL_JOYHATMOTION: {
        int pad = _driver_joy_pad(s.jhat.which);
        if (pad >= 0 && s.jhat.hat == 0) _driver_joy_hat(pad, s.jhat.value);
        return true;
    }
    case SDL_JOYBALLMOTION:
        return true;
    default:
        return false;
    }
}
