// The driver's input in a page: every event polled is logged to
// window.evLog; a text field (the GUI's TextField) covers the top of the
// canvas, and a click on its lower half switches full screen from the
// frame that handles it, as a game's button would. The test asks the
// driver's state through the functions below.
#include <emscripten.h>

#include "tuv_driver.h"
#include "tuv_gui.h"

static Container root;
static TextField *field;

enum { FIELD_H = 40, SWITCH_Y = 120, FIELD_ANSWER = 7 };

static void frame() {
    Event e;
    while (driver_event_poll(&e)) {
        EM_ASM({ window.evLog.push({type: $0, which: $1, key: $2, unicode: $3, x: $4, y: $5, z: $6, mods: $7}); },
               e.type, e.which, e.key, e.unicode, e.x, e.y, e.z, e.mods);
        if (e.type == DRIVER_EVENT_POINTER_UP && e.which == 0 && e.y >= SWITCH_Y)
            driver_fullscreen_set(!driver_fullscreen());
        if (root.event(&e) == FIELD_ANSWER) EM_ASM({ window.evLog.push({answer: 1}); });
    }
}

extern "C" {
EMSCRIPTEN_KEEPALIVE void fullscreen_set(int on) { driver_fullscreen_set(on); }
EMSCRIPTEN_KEEPALIVE int fullscreen() { return driver_fullscreen(); }
EMSCRIPTEN_KEEPALIVE void app_keys(int flags) { driver_set_app_keys(flags); }
EMSCRIPTEN_KEEPALIVE int pad_count() { return driver_pad_count(); }
EMSCRIPTEN_KEEPALIVE int pad_button(int pad, int button) { return driver_pad_button(pad, button); }
EMSCRIPTEN_KEEPALIVE float pad_axis(int pad, int axis) { return driver_pad_axis(pad, axis); }
EMSCRIPTEN_KEEPALIVE const char *field_text() { return field->get_value_s(); }
EMSCRIPTEN_KEEPALIVE int keyboard_state() { return driver_keyboard_state(); }
}

int main() {
    driver_init();
    driver_video_init(320, 240, 320, 240, 16, 16, 0);
    field = new TextField(0, 12, FIELD_ANSWER);
    field->sheet.base.width = 320;
    field->sheet.base.height = FIELD_H;
    root.add(field, 0, 0);
    root.resize();
    driver_main_loop([] {
        frame();
        return true;
    });
    return 0;
}
