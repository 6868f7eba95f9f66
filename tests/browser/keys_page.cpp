// The driver's key events in a page: every key press and release polled is
// logged to window.keyLog, and the test asks key_held as a game would.
#include <emscripten.h>

#include "tuv_driver.h"

static void frame() {
    Event e;
    while (driver_event_poll(&e)) {
        if (e.type != DRIVER_EVENT_KEY_DOWN && e.type != DRIVER_EVENT_KEY_UP) continue;
        EM_ASM({ window.keyLog.push({down: $0, key: $1, sym: $2, unicode: $3, mods: $4}); },
               e.type == DRIVER_EVENT_KEY_DOWN, e.key, e.sym, e.unicode, e.mods);
    }
}

extern "C" EMSCRIPTEN_KEEPALIVE int key_held(int sym) { return driver_key_held(sym) ? 1 : 0; }

int main() {
    driver_init();
    driver_video_init(320, 240, 320, 240, 16, 16, 0);
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}
