// The driver's clipboard in a page: the test writes and reads it from
// JavaScript (clip_set, clip_get) as a game would call it.
#include <emscripten.h>

#include <string>

#include "tuv_driver.h"

// Writes len bytes of text (a NUL among them included).
extern "C" EMSCRIPTEN_KEEPALIVE void clip_set(const char *text, int len) {
    driver_clipboard_set_text(std::string(text, (size_t)len));
}

extern "C" EMSCRIPTEN_KEEPALIVE const char *clip_get() {
    static std::string text;
    text = driver_clipboard_get_text();
    return text.c_str();
}

int main() { return 0; }
