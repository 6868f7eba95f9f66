// tuv_driver-input: the input the driver makes itself, the same on every
// platform: its own queue of events for the poll (typed text, gamepads, its
// notice of a video reset), the characters taken from key presses, and the
// gamepads' numbers and state. The SDL half and the platform files feed it
// with what their devices report; it never talks to a device itself.
//
// Sections: helpers, queue, text, gamepads.
#include "tuv_driver-private.h"

#include <algorithm>
#include <cstring>

enum {
    DRIVER_SURROGATE_HIGH = 0xD800,  // UTF-16 halves of a character beyond U+FFFF
    DRIVER_SURROGATE_LOW = 0xDC00,
    DRIVER_SURROGATE_END = 0xE000,
    DRIVER_TEXT_FIRST = 0x20,        // below: control characters, not text
    DRIVER_TEXT_DEL = 0x7F,
};

// ---------------------------------------------------------------------------
// Helpers

static _DriverInput *_driver_input() { return _driver ? &_driver->input : nullptr; }

static Event _driver_input_event(int type, int which, int key) {
    Event e;
    memset(&e, 0, sizeof e);
    e.type = type;
    e.which = which;
    e.key = key;
    return e;
}

static bool _driver_pad_ok(int pad) { return pad >= 0 && pad < DRIVER_PAD_MAX; }

// ---------------------------------------------------------------------------
// Queue

void _driver_queue_push(const Event &e) {
    _DriverInput *in = _driver_input();
    if (!in || in->queue.count == DRIVER_QUEUE_MAX) return;
    in->queue.events[(in->queue.head + in->queue.count) % DRIVER_QUEUE_MAX] = e;
    in->queue.count++;
}

bool _driver_queue_take(Event *e) {
    _DriverInput *in = _driver_input();
    if (!in || in->queue.count == 0) return false;
    *e = in->queue.events[in->queue.head];
    in->queue.head = (in->queue.head + 1) % DRIVER_QUEUE_MAX;
    in->queue.count--;
    return true;
}

// ---------------------------------------------------------------------------
// Text

// A key press's character as text: not a control character, nor a command
// chord (Control or Meta held, or Alt with an ASCII character: AltGr, which
// types the other characters of a layout, may read as Alt). Key events
// carry UTF-16 units: the two halves of a character beyond U+FFFF come on
// two presses and make one character.
void _driver_text_from_key(const Event &key) {
    _DriverInput *in = _driver_input();
    if (!in || key.type != DRIVER_EVENT_KEY_DOWN) return;
    int c = key.unicode;
    if (c < DRIVER_TEXT_FIRST || c == DRIVER_TEXT_DEL) return;
    if (key.mods & (DRIVER_MOD_CTRL | DRIVER_MOD_META)) return;
    if ((key.mods & DRIVER_MOD_ALT) && c < DRIVER_TEXT_DEL) return;
    if (c >= DRIVER_SURROGATE_HIGH && c < DRIVER_SURROGATE_LOW) {
        in->text.high = c;
        return;
    }
    if (c >= DRIVER_SURROGATE_LOW && c < DRIVER_SURROGATE_END) {
        int high = in->text.high;
        in->text.high = 0;
        if (!high) return;  // half a character
        c = 0x10000 + ((high - DRIVER_SURROGATE_HIGH) << 10) + (c - DRIVER_SURROGATE_LOW);
    }
    in->text.high = 0;
    Event text = _driver_input_event(DRIVER_EVENT_TEXT, 0, 0);
    text.unicode = c;
    _driver_queue_push(text);
}

// ---------------------------------------------------------------------------
// Gamepads

int _driver_pad_slot(int id) {
    _DriverInput *in = _driver_input();
    if (!in) return -1;
    for (int i = 0; i < DRIVER_PAD_MAX; i++)
        if (in->pads.seen[i].id == id) return i;
    return -1;
}

int _driver_pad_open(int id) {
    _DriverInput *in = _driver_input();
    if (!in || id < 0) return -1;
    int slot = _driver_pad_slot(id);
    if (slot >= 0) return slot;
    for (int i = 0; i < DRIVER_PAD_MAX; i++) {
        if (in->pads.seen[i].id >= 0) continue;
        in->pads.seen[i] = _DriverPad();
        in->pads.seen[i].id = id;
        _driver_queue_push(_driver_input_event(DRIVER_EVENT_PAD_ADDED, i, 0));
        return i;
    }
    return -1;  // all followed already
}

void _driver_pad_close(int slot) {
    _DriverInput *in = _driver_input();
    if (!in || !_driver_pad_ok(slot) || in->pads.seen[slot].id < 0) return;
    for (int b = 0; b < DRIVER_PAD_BUTTONS; b++) _driver_pad_button_set(slot, b, false);
    in->pads.seen[slot] = _DriverPad();
    _driver_queue_push(_driver_input_event(DRIVER_EVENT_PAD_REMOVED, slot, 0));
}

void _driver_pad_button_set(int slot, int button, bool down) {
    _DriverInput *in = _driver_input();
    if (!in || !_driver_pad_ok(slot) || button < 0 || button >= DRIVER_PAD_BUTTONS) return;
    _DriverPad &p = in->pads.seen[slot];
    unsigned bit = 1u << button;
    if (p.id < 0 || ((p.buttons & bit) != 0) == down) return;
    p.buttons ^= bit;
    _driver_queue_push(_driver_input_event(down ? DRIVER_EVENT_PAD_DOWN : DRIVER_EVENT_PAD_UP, slot, button));
}

void _driver_pad_axis_set(int slot, int axis, float value) {
    _DriverInput *in = _driver_input();
    if (!in || !_driver_pad_ok(slot) || axis < 0 || axis >= DRIVER_AXIS_COUNT) return;
    _DriverPad &p = in->pads.seen[slot];
    value = std::max(-1.0f, std::min(1.0f, value));
    if (p.id < 0 || p.axes[axis] == value) return;
    p.axes[axis] = value;
    Event e = _driver_input_event(DRIVER_EVENT_PAD_AXIS, slot, axis);
    e.z = e.hw_z = value;
    _driver_queue_push(e);
}

void _driver_pads_follow(const Event &e) {
    _DriverInput *in = _driver_input();
    if (!in || !_driver_pad_ok(e.which)) return;
    _DriverPadState &p = in->pads.polled[e.which];
    switch (e.type) {
    case DRIVER_EVENT_PAD_ADDED: p = _DriverPadState(); p.connected = true; break;
    case DRIVER_EVENT_PAD_REMOVED: p = _DriverPadState(); break;
    case DRIVER_EVENT_PAD_DOWN:
    case DRIVER_EVENT_PAD_UP:
        if (e.key < 0 || e.key >= DRIVER_PAD_BUTTONS) break;
        if (e.type == DRIVER_EVENT_PAD_DOWN) p.buttons |= 1u << e.key;
        else p.buttons &= ~(1u << e.key);
        break;
    case DRIVER_EVENT_PAD_AXIS:
        if (e.key >= 0 && e.key < DRIVER_AXIS_COUNT) p.axes[e.key] = e.z;
        break;
    default: break;
    }
}

int driver_pad_count() {
    _DriverInput *in = _driver_input();
    if (!in) return 0;
    int n = 0;
    for (const _DriverPadState &p : in->pads.polled) n += p.connected;
    return n;
}

int driver_pad_button(int pad, int button) {
    _DriverInput *in = _driver_input();
    if (!in || !_driver_pad_ok(pad) || button < 0 || button >= DRIVER_PAD_BUTTONS) return 0;
    return (in->pads.polled[pad].buttons >> button) & 1u;
}

float driver_pad_axis(int pad, int axis) {
    _DriverInput *in = _driver_input();
    if (!in || !_driver_pad_ok(pad) || axis < 0 || axis >= DRIVER_AXIS_COUNT) return 0;
    return in->pads.polled[pad].axes[axis];
}
