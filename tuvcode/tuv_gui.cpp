// tuv_gui: widgets, containers, boxes, labels and the theme.
// Owns nothing global: every widget tree belongs to whoever built its root,
// and a container deletes its children. Draws through tuv_gfx (fills, images,
// nine-slice boxes, clip stack, translation) and tuv_font (labels); sets the
// current GL colour for tints and always puts back the colour of gfx_color
// (opaque white unless the application set another).
// Never loads assets itself: image and font indices come in through styles
// and constructors.
//
// Sections (grep -n '\[SECTION\]'): Widget; Container; Box; Button; Label;
// Theme.
#include "tuv_gui.h"

#include <GL/gl.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

// An event record of the GUI's own kind: only the type (and for focus the key) set.
static Event _gui_event(int type, int key = 0) {
    Event e;
    memset(&e, 0, sizeof e);
    e.type = type;
    e.key = key;
    return e;
}

// Sets the current GL colour from 0xRRGGBB and an alpha of 0-255.
static void _gui_color(int rgb, int alpha) {
    glColor4ub((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, alpha & 0xFF);
}

// Back to the colour of gfx_color (opaque white unless the application set one).
static void _gui_color_reset() {
    float r, g, b, a;
    gfx_get_color(&r, &g, &b, &a);
    glColor4f(r, g, b, a);
}

// Moves a container's focus or hover slot to cand: the old holder gets the
// off event, the new one the on event.
static void _gui_switch(Widget **slot, Widget *cand, int off, int on, int on_key) {
    if (cand == *slot) return;
    Widget *old = *slot;
    *slot = cand;
    if (old) {
        Event e = _gui_event(off);
        old->event(&e);
    }
    if (cand) {
        Event e = _gui_event(on, on_key);
        cand->event(&e);
    }
}

// ---------------------------------------------------------------------------
// [SECTION] Widget

Widget *Widget::find(const char *n) {
    return n && name == n ? this : nullptr;
}

const char *Widget::get_value_s() {
    driver_log(DRIVER_LOG_ERRORS, "const char *get_value_s(): n/a\n");
    return nullptr;
}

void Widget::set_value_s(const char *) {
    driver_log(DRIVER_LOG_ERRORS, "set_value_s(const char *): n/a\n");
}

int Widget::get_value_i() {
    driver_log(DRIVER_LOG_ERRORS, "int get_value_i(): n/a\n");
    return 0;
}

void Widget::set_value_i(int) {
    driver_log(DRIVER_LOG_ERRORS, "set_value_i(int): n/a\n");
}

void Widget::_focus() {
    // clear the whole focus chain from the root down, then rebuild it up to here
    Event blur = _gui_event(DRIVER_EVENT_BLUR);
    for (Widget *p = this; p; p = p->parent) {
        Event e = blur;
        p->event(&e);
    }
    Event focus = _gui_event(DRIVER_EVENT_FOCUS, DRIVER_KEY_RETURN);
    for (Widget *p = this; p; p = p->parent) {
        Event e = focus;
        p->event(&e);
        if (p->parent) static_cast<Container *>(p->parent)->focus_child = p;
    }
}

int Widget::event(Event *e) {
    switch (e->type) {
    case DRIVER_EVENT_KEY_DOWN:
        if (e->key == DRIVER_KEY_TAB && tab_next) tab_next->_focus();
        return 0;
    case DRIVER_EVENT_POINTER_DOWN: return down_value;
    case DRIVER_EVENT_POINTER_MOVE: return move_value;
    case DRIVER_EVENT_CLICK: return value;
    case DRIVER_EVENT_FOCUS: sheet.focused = 1; break;
    case DRIVER_EVENT_BLUR: sheet.focused = 0; break;
    case DRIVER_EVENT_ENTER: sheet.hovered = 1; break;
    case DRIVER_EVENT_LEAVE: sheet.hovered = 0; break;
    default: return 0;
    }
    sheet.restate();
    return 0;
}

void Widget::loop() {}

void Widget::paint() {}

void Widget::resize() {
    cw = style_get(sheet.current.width);
    ch = style_get(sheet.current.height);
}

void Widget::resize(int, int) { resize(); }

int Widget::_event(Event *e) { return Theme::event(this, e); }

void Widget::_paint() { Theme::paint(this); }

void Widget::_resize() { Theme::resize(this); }

void Widget::_resize(int W, int H) { Theme::resize(this, W, H); }

Widget::~Widget() {}

// ---------------------------------------------------------------------------
// [SECTION] Container

void Container::add(Widget *w, int x0, int y0) {
    if (!w) return;
    w->x = x0;
    w->y = y0;
    items.push_back(w);
    w->parent = this;
    w->sheet.loop();
    w->resize();
}

void Container::clear() {
    // detach first: a child's destructor must not find itself still listed
    std::vector<Widget *> old;
    old.swap(items);
    hover_child = focus_child = nullptr;
    for (Widget *w : old) delete w;
}

Widget *Container::hit(float px, float py) {
    for (size_t i = items.size(); i-- > 0;) {
        Widget *c = items[i];
        if (!c || c->inert) continue;
        if ((float)c->x <= px && px < (float)(c->x + c->w) &&
            (float)c->y <= py && py < (float)(c->y + c->h))
            return c;
    }
    return nullptr;
}

int Container::_pass(Widget *child, const Event *e) {
    Event copy = *e;
    copy.x -= child->x;
    copy.y -= child->y;
    return child->_event(&copy);
}

Widget *Container::find(const char *n) {
    for (Widget *c : items) {
        if (!c) continue;
        if (Widget *r = c->find(n)) return r;
    }
    return Widget::find(n);
}

int Container::event(Event *e) {
    int r = Widget::event(e);
    if (r) return r;
    int type = e->type;
    if (type == DRIVER_EVENT_CLICK) return 0;

    if (type == DRIVER_EVENT_ORIENTATION) {
        // broadcast back to front; the frontmost non-zero answer wins
        int answer = 0;
        for (size_t i = items.size(); i-- > 0;) {
            Widget *c = items[i];
            if (!c || c->inert) continue;
            int a = c->event(e);
            if (a) answer = a;
        }
        return answer;
    }

    // focus follows presses, hover follows the pointer; blur and leave clear
    // the chains below
    bool pointer = type == DRIVER_EVENT_POINTER_DOWN || type == DRIVER_EVENT_POINTER_MOVE;
    Widget *hit_child = pointer ? hit(e->x, e->y) : nullptr;
    Widget *cand = type == DRIVER_EVENT_POINTER_DOWN ? hit_child : focus_child;
    if (type == DRIVER_EVENT_BLUR) cand = nullptr;
    _gui_switch(&focus_child, cand, DRIVER_EVENT_BLUR, DRIVER_EVENT_FOCUS, DRIVER_KEY_RETURN);
    cand = pointer ? hit_child : hover_child;
    if (type == DRIVER_EVENT_LEAVE) cand = nullptr;
    _gui_switch(&hover_child, cand, DRIVER_EVENT_LEAVE, DRIVER_EVENT_ENTER, 0);

    if (type >= DRIVER_EVENT_FOCUS && type <= DRIVER_EVENT_LEAVE) return 0;

    if (hover_child && hover_child != focus_child &&
        (type == DRIVER_EVENT_POINTER_MOVE || type == DRIVER_EVENT_WHEEL)) {
        if ((r = _pass(hover_child, e))) return r;
    }
    if (!focus_child) return 0;
    if ((r = _pass(focus_child, e))) return r;
    if (focus_child && hover_child == focus_child && type == DRIVER_EVENT_POINTER_UP) {
        Event click = *e;
        click.type = DRIVER_EVENT_CLICK;
        return _pass(focus_child, &click);
    }
    return 0;
}

void Container::loop() {
    for (size_t i = 0; i < items.size(); i++)
        if (items[i]) items[i]->loop();
}

void Container::paint() {
    if (items.empty()) return;
    bool bracket = items.size() > 1 || !parent;
    for (Widget *c : items) {
        if (!c) continue;
        if (bracket) glPushMatrix();
        gfx_translate(c->x, c->y);
        c->_paint();
        gfx_translate(-c->x, -c->y);
        if (bracket) glPopMatrix();
    }
}

void Container::resize() {
    int mw = 0, mh = 0;
    for (Widget *c : items) {
        if (!c) continue;
        c->sheet.loop();
        c->_resize();
        mw = std::max(mw, c->x + c->w);
        mh = std::max(mh, c->y + c->h);
    }
    cw = mw;
    ch = mh;
}

Container::~Container() {
    clear();
}

// ---------------------------------------------------------------------------
// [SECTION] Box

Box::Box(Widget *child) {
    add(child, 0, 0);
}

void Box::paint() {
    int clip = style_get(sheet.current.clip);
    if (clip) gfx_clip(0, 0, cw, ch);
    Container::paint();
    if (clip) gfx_unclip();
}

void Box::resize() {
    Container::resize();
    const StyleData &s = sheet.current;
    int lr = style_inset_left(s) + style_inset_right(s);
    int tb = style_inset_top(s) + style_inset_bottom(s);
    int width = style_get(s.width), height = style_get(s.height);
    Widget *c = items.empty() ? nullptr : items[0];
    int chw = c ? c->w : 0, chh = c ? c->h : 0;
    if (!style_get(s.clip)) {
        // an unclipped box is never smaller than its child
        cw = std::max(width - lr, chw);
        ch = std::max(height - tb, chh);
    } else {
        cw = width ? width - lr : chw;
        ch = height ? height - tb : chh;
    }
    _align();
}

void Box::resize(int W, int H) {
    resize();
    if (fill || !style_get(sheet.current.width)) cw = W;
    if (fill || !style_get(sheet.current.height)) ch = H;
    _align();
}

void Box::_align() {
    if (items.empty() || !items[0]) return;
    Widget *c = items[0];
    int ax = style_get(sheet.current.align_x), ay = style_get(sheet.current.align_y);
    c->x = ((cw - c->w) * (ax + 1)) / 2;
    c->y = ((ch - c->h) * (ay + 1)) / 2;
}

// ---------------------------------------------------------------------------
// [SECTION] Button

StyleSheet button_style() {
    StyleSheet s;
    StyleData &b = s.base;
    b.align_x = b.align_y = 0;
    b.padding_top = b.padding_bottom = 4;
    b.padding_left = b.padding_right = 8;
    b.border_top = b.border_right = b.border_bottom = b.border_left = 1;
    b.border_color = 0x9090C0;
    b.background = 0x384078;
    b.color = 0xFFFFFF;
    b.image_color = 0xD0D0D0;
    s.hover.background = 0x5868B8;
    s.hover.border_color = 0xE0E8FF;
    s.hover.image_color = 0xFFFFFF;
    s.pressed.background = 0x1C2040;
    s.pressed.border_color = 0xE0E8FF;
    s.pressed.color = 0xC0C8E0;
    s.pressed.image_color = 0xA0A0A0;
    s.focus_hover = s.hover;  // still under the pointer after a click
    return s;
}

// The look's records onto a new button; its flags and current values stay fresh.
static void _button_look(StyleSheet &sheet, const StyleSheet &look) {
    sheet.base = look.base;
    sheet.normal = look.normal;
    sheet.hover = look.hover;
    sheet.focus = look.focus;
    sheet.focus_hover = look.focus_hover;
    sheet.pressed = look.pressed;
}

// A plain widget showing an image at its natural size.
static Widget *_button_image(int img) {
    Widget *w = new Widget();
    w->sheet.base.image = img;
    w->sheet.base.width = gfx_img_get_width(img);
    w->sheet.base.height = gfx_img_get_height(img);
    return w;
}

Button::Button(Font font, const char *text, int v, const StyleSheet &look) : Box(new Label(font, text)) {
    value = v;
    _button_look(sheet, look);
}

Button::Button(int img, int v, const StyleSheet &look) : Box(_button_image(img)) {
    value = v;
    _button_look(sheet, look);
}

int Button::event(Event *e) {
    if (e->type == DRIVER_EVENT_POINTER_DOWN || e->type == DRIVER_EVENT_POINTER_UP ||
        e->type == DRIVER_EVENT_BLUR) {
        sheet.held = e->type == DRIVER_EVENT_POINTER_DOWN;
        sheet.restate();
    }
    return Box::event(e);
}

void Button::resize(int W, int H) {
    if (fill) Box::resize(W, H);
    else resize();
}

void Button::paint() {
    if (!items.empty() && items[0]) {
        const StyleData &s = sheet.current;
        StyleData &c = items[0]->sheet.current;
        c.color = style_get(s.color, STYLE_DEFAULT_COLOR);
        c.image_color = style_get(s.image_color, STYLE_DEFAULT_COLOR);
        c.image_alpha = style_get(s.image_alpha, STYLE_DEFAULT_ALPHA);
    }
    Box::paint();
}

// ---------------------------------------------------------------------------
// [SECTION] Label

Label::Label(Font f, const char *t) : font(f), text(t ? t : "") {}

int Label::event(Event *e) { return Widget::event(e); }

void Label::paint() {
    _gui_color(style_get(sheet.current.color, STYLE_DEFAULT_COLOR), 255);
    font_draw(font, text.c_str(), 0, 0, (float)cw, style_get(sheet.current.align_x, FONT_ALIGN_LEFT));
    _gui_color_reset();
}

void Label::resize() {
    int width = sheet.current.width;
    cw = width != UNSET ? width : (int)font_get_width(font, text.c_str());
    ch = (int)font_get_height(font, text.c_str(), (float)cw);
}

// ---------------------------------------------------------------------------
// [SECTION] Theme

// Sets the content offset and outer size from the content size and the insets.
static void _theme_box(Widget *w) {
    const StyleData &s = w->sheet.current;
    int l = style_inset_left(s), t = style_inset_top(s);
    w->cx = l;
    w->cy = t;
    w->w = w->cw + l + style_inset_right(s);
    w->h = w->ch + t + style_inset_bottom(s);
}

void Theme::resize(Widget *w) {
    w->resize();
    _theme_box(w);
}

void Theme::resize(Widget *w, int W, int H) {
    const StyleData &s = w->sheet.current;
    w->resize(W - style_inset_left(s) - style_inset_right(s),
              H - style_inset_top(s) - style_inset_bottom(s));
    _theme_box(w);
}

int Theme::event(Widget *w, Event *e) {
    Event copy = *e;
    copy.x -= w->cx;
    copy.y -= w->cy;
    return w->event(&copy);
}

void Theme::paint(Widget *w) {
    const StyleData &s = w->sheet.current;
    int W = w->w, H = w->h;
    int ml = style_get(s.margin_left), mr = style_get(s.margin_right);
    int mt = style_get(s.margin_top), mb = style_get(s.margin_bottom);
    int bl = style_get(s.border_left), br = style_get(s.border_right);
    int bt = style_get(s.border_top), bb = style_get(s.border_bottom);
    int inner_h = H - mt - mb - bt - bb;  // height between the top and bottom borders

    if (s.background != UNSET)
        gfx_fill(s.background, ml + bl, mt + bt, W - ml - mr - bl - br, inner_h);

    if (s.border_color != UNSET) {
        // top and bottom own the corners
        if (bt) gfx_fill(s.border_color, ml, mt, W - ml - mr, bt);
        if (bb) gfx_fill(s.border_color, ml, H - mb - bb, W - ml - mr, bb);
        if (br) gfx_fill(s.border_color, W - mr - br, mt + bt, br, inner_h);
        if (bl) gfx_fill(s.border_color, ml, mt + bt, bl, inner_h);
    }

    if (s.box_image != UNSET && s.box_color != UNSET) {
        int o = style_get(s.box_outset), sl = style_get(s.box_slice, STYLE_DEFAULT_SLICE);
        _gui_color(s.box_color, 255);
        gfx_tex_box(gfx_img_get_tex(s.box_image), ml - o, mt - o,
                    W - ml - mr + 2 * o, H - mt - mb + 2 * o, sl);
        _gui_color_reset();
    }

    if (s.image != UNSET) {
        _gui_color(style_get(s.image_color, STYLE_DEFAULT_COLOR),
                   style_get(s.image_alpha, STYLE_DEFAULT_ALPHA));
        gfx_img_blit(s.image, (float)w->cx, (float)w->cy, (float)w->cw, (float)w->ch);
        _gui_color_reset();
    }

    if (s.overlay_image != UNSET) {
        int sl = style_get(s.overlay_slice, STYLE_DEFAULT_SLICE);
        _gui_color(style_get(s.overlay_color, STYLE_DEFAULT_COLOR),
                   style_get(s.overlay_alpha, STYLE_DEFAULT_ALPHA));
        gfx_tex_box(gfx_img_get_tex(s.overlay_image), ml, mt, W - ml - mr, H - mt - mb, sl);
        _gui_color_reset();
    }

    gfx_translate(w->cx, w->cy);
    w->paint();
    gfx_translate(-w->cx, -w->cy);
}
