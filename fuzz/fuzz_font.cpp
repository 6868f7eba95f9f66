// Arbitrary text through the word filter, the line splitter and the
// measuring and caret calls, with the game's real font ("font1" from the
// catalogue) and with the missing font. Wrap widths, caret positions and
// points come from the input: plausible values most of the time, raw floats
// (NaN, infinities, negatives) now and then. Nothing is drawn.
//
// Input: 1 flag byte, 4 bytes wrap width, 4 bytes position, 2 x 2 bytes
// point, then the text (not NUL-terminated; may hold NULs and be longer than
// the filter's buffers).
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tuv_font-private.h"

namespace {

int font1 = 0;

struct Input {
    const uint8_t *p;
    size_t n;
    uint32_t word(int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes && n; i++, n--) v |= (uint32_t)*p++ << (8 * i);
        return v;
    }
};

float wrap_width(uint8_t flags, uint32_t raw) {
    switch (flags & 3) {
    case 0: return 0;                            // no wrapping
    case 1: return (float)(raw % 1200);          // a widget's width
    case 2: return (float)(raw % 64) - 8;        // narrower than a glyph, or negative
    default: {                                   // any float at all
        float f;
        memcpy(&f, &raw, 4);
        return f;
    }
    }
}

// The filter keeps the length (cut to the buffer) and changes nothing but
// masked characters to '*'.
void check_filter(const char *text) {
    const size_t n = strnlen(text, FONT_TEXT_MAX - 1);
    const char *out = _font_filter(text);
    if (strlen(out) != n) abort();
    for (size_t i = 0; i < n; i++)
        if (out[i] != text[i] && out[i] != '*') abort();
}

// Lines lie inside the text, in order, one after the other.
void check_wrap(int font, const char *text, float w) {
    FontWrap wrap;
    _font_wrap_calc(font, text, w, &wrap);
    const int n = (int)strlen(text);
    if (wrap.count < 1 || wrap.count > FONT_LINES_MAX) abort();
    int prev_end = -1;
    for (int i = 0; i < wrap.count; i++) {
        const FontLine &l = wrap.lines[i];
        if (l.start < 0 || l.start > l.end || l.end > n || l.start < prev_end) abort();
        if (l.width < 0) abort();
        prev_end = l.end;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // With no game name the data folder is "../data": run beside it.
    if (chdir(GLORPS_SOURCE_DIR "/fuzz") != 0) abort();
    font_init();
    font1 = font_load("font1");
    if (!font1) abort();  // the catalogue must hold the game's font
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input in{data, size};
    const uint8_t flags = (uint8_t)in.word(1);
    const float w = wrap_width(flags, in.word(4));
    const int pos = (int)in.word(4) % 2048 - 16;
    const int px = (int)(int16_t)in.word(2), py = (int)(int16_t)in.word(2);
    const int align = (flags >> 2) % 3 - 1;
    const int font = (flags & 0x20) ? 0 : font1;  // the missing font measures 0
    std::string text((const char *)in.p, in.n);    // NUL-terminated copy

    check_filter(text.c_str());
    check_wrap(font, text.c_str(), w);
    check_wrap(font, _font_filter(text.c_str()), w);

    const float width = font_get_width(font, text.c_str());
    if (!(width >= 0)) abort();
    const float height = font_get_height(font, text.c_str(), w);
    if (!(height >= 0)) abort();
    GfxRect caret = font_crect(font, text.c_str(), pos, w, align);
    (void)caret;
    const int near = font_cnear(font, text.c_str(), px, py, w, align);
    if (near < 0 || near > (int)strnlen(text.c_str(), FONT_TEXT_MAX - 1)) abort();
    return 0;
}
