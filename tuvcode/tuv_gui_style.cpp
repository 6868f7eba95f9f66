// tuv_gui_style: style sheets. Derives a widget's style state from its press,
// hover and focus flags and moves the current record one bounded step per layout
// pass toward that state's values. Pure integer work: no allocation, no
// drawing, no module state.
#include "tuv_gui.h"

#include <cstdint>

// How a field moves toward its target.
enum _StyleKind {
    _STYLE_COPY,   // takes the target at once
    _STYLE_JUMP,   // STYLE_STEP_JUMP per pass
    _STYLE_SPACE,  // STYLE_STEP_SPACE per pass
    _STYLE_ALPHA,  // STYLE_STEP_ALPHA per pass
    _STYLE_COLOR,  // STYLE_STEP_COLOR per channel per pass
};

struct _StyleField {
    int StyleData::*field;
    _StyleKind kind;
};

// Every field of StyleData with its animation kind, in declaration order.
static const _StyleField _style_fields[] = {
    {&StyleData::width, _STYLE_JUMP},
    {&StyleData::height, _STYLE_JUMP},
    {&StyleData::clip, _STYLE_COPY},
    {&StyleData::align_x, _STYLE_COPY},
    {&StyleData::align_y, _STYLE_COPY},
    {&StyleData::color, _STYLE_COLOR},
    {&StyleData::background, _STYLE_COLOR},
    {&StyleData::border_top, _STYLE_SPACE},
    {&StyleData::border_right, _STYLE_SPACE},
    {&StyleData::border_bottom, _STYLE_SPACE},
    {&StyleData::border_left, _STYLE_SPACE},
    {&StyleData::border_color, _STYLE_COLOR},
    {&StyleData::padding_top, _STYLE_SPACE},
    {&StyleData::padding_right, _STYLE_SPACE},
    {&StyleData::padding_bottom, _STYLE_SPACE},
    {&StyleData::padding_left, _STYLE_SPACE},
    {&StyleData::margin_top, _STYLE_SPACE},
    {&StyleData::margin_right, _STYLE_SPACE},
    {&StyleData::margin_bottom, _STYLE_SPACE},
    {&StyleData::margin_left, _STYLE_SPACE},
    {&StyleData::box_color, _STYLE_COLOR},
    {&StyleData::box_outset, _STYLE_SPACE},
    {&StyleData::box_slice, _STYLE_SPACE},
    {&StyleData::box_image, _STYLE_COPY},
    {&StyleData::image, _STYLE_COPY},
    {&StyleData::image_color, _STYLE_COLOR},
    {&StyleData::image_alpha, _STYLE_ALPHA},
    {&StyleData::overlay_image, _STYLE_COPY},
    {&StyleData::overlay_color, _STYLE_COLOR},
    {&StyleData::overlay_alpha, _STYLE_ALPHA},
    {&StyleData::overlay_slice, _STYLE_SPACE},
};
static_assert(sizeof(_style_fields) / sizeof(_style_fields[0]) * sizeof(int) == sizeof(StyleData),
              "every StyleData field needs an animation kind");

// Moves v toward target by at most step; 64-bit so far-apart values cannot overflow.
static int _style_step(int v, int target, int step) {
    int64_t d = (int64_t)target - v;
    if (d < step && d > -step) return target;
    return d > 0 ? v + step : v - step;
}

void StyleSheet::loop() {
    const StyleData &st = state_data();
    for (const _StyleField &f : _style_fields) {
        int target = st.*f.field;
        if (target == UNSET) target = base.*f.field;
        if (target == UNSET) continue;  // nothing defines it: current stays
        int &cur = current.*f.field;
        if (cur == UNSET) {
            cur = target;
            continue;
        }
        switch (f.kind) {
        case _STYLE_COPY: cur = target; break;
        case _STYLE_JUMP: cur = _style_step(cur, target, STYLE_STEP_JUMP); break;
        case _STYLE_SPACE: cur = _style_step(cur, target, STYLE_STEP_SPACE); break;
        case _STYLE_ALPHA: cur = _style_step(cur, target, STYLE_STEP_ALPHA); break;
        case _STYLE_COLOR: cur = c_prep(cur, target, STYLE_STEP_COLOR); break;
        }
    }
}

void StyleSheet::restate() {
    if (held && hovered) state = STYLE_PRESSED;
    else if (focused && hovered) state = STYLE_FOCUS_HOVER;
    else if (focused) state = STYLE_FOCUS;
    else if (hovered) state = STYLE_HOVER;
    else state = STYLE_NORMAL;
}

int StyleSheet::c_prep(int a, int b, int c) {
    int r = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        // channels stay in place; the step is shifted to the channel instead
        int64_t mask = (int64_t)0xFF << shift;
        int64_t ca = a & mask, cb = b & mask, step = (int64_t)c << shift;
        int64_t d = cb - ca;
        if (d < step && d > -step) ca = cb;
        else ca += d > 0 ? step : -step;
        r |= (int)(ca & mask);
    }
    return r;
}

StyleData &StyleSheet::state_data() {
    switch (state) {
    case STYLE_HOVER: return hover;
    case STYLE_FOCUS: return focus;
    case STYLE_FOCUS_HOVER: return focus_hover;
    case STYLE_PRESSED: return pressed;
    default: return normal;
    }
}

int style_inset_left(const StyleData &s) {
    return style_get(s.margin_left) + style_get(s.border_left) + style_get(s.padding_left);
}
int style_inset_right(const StyleData &s) {
    return style_get(s.margin_right) + style_get(s.border_right) + style_get(s.padding_right);
}
int style_inset_top(const StyleData &s) {
    return style_get(s.margin_top) + style_get(s.border_top) + style_get(s.padding_top);
}
int style_inset_bottom(const StyleData &s) {
    return style_get(s.margin_bottom) + style_get(s.border_bottom) + style_get(s.padding_bottom);
}
