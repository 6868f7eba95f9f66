/// @file
/// tuv_gui: a small retained-mode widget toolkit for menus and overlay screens.
/// Style sheets that animate toward a widget's hover/focus state, widgets and
/// containers with hover, focus and click dispatch, boxes that size and align
/// one child, text labels, the theme (box model and decoration painter) and
/// the table layout. Coordinates are ints in canvas units; a widget's x, y are
/// relative to its parent's content area.
///
/// Per frame the owner of a root widget calls gfx_ortho(), draws its own
/// background, then root->resize() and root->paint(); every input event (in
/// canvas units, after gfx_event_correct) goes to root->event(&e), whose
/// answer is 0 or the value of the widget clicked, pressed or moved over.
/// The root itself is never themed. A container owns (deletes) its children.
// Sections (grep -n '\[SECTION\]'): Style sheet; Widgets; Button; Table
// layout.
#pragma once
#include <string>
#include <vector>

#include "tuv_driver.h"
#include "tuv_font.h"

typedef int Font;  ///< a font index of tuv_font (0: missing font)

// ---------------------------------------------------------------------------
// [SECTION] Style sheet

// Marks a style value as not set; outside every colour and plausible size.
constexpr int UNSET = -0x00FFFFFF;  ///< 0xFF000001 as a 32-bit int

// Animation steps per layout pass, by field kind.
constexpr int STYLE_STEP_JUMP = 1000;  ///< sizes: at once below this change
constexpr int STYLE_STEP_SPACE = 1;    ///< borders, padding, margins, slices
constexpr int STYLE_STEP_ALPHA = 36;   ///< opacities
constexpr int STYLE_STEP_COLOR = 36;   ///< per colour channel

// Defaults where a field is unset (an unset size reads as 0).
constexpr int STYLE_DEFAULT_SLICE = 16;       ///< box_slice, overlay_slice
constexpr int STYLE_DEFAULT_COLOR = 0xFFFFFF; ///< color, image_color, overlay_color
constexpr int STYLE_DEFAULT_ALPHA = 255;      ///< image_alpha, overlay_alpha

/// Style states (StyleSheet::state).
enum {
    STYLE_NORMAL = 0,
    STYLE_HOVER = 2,
    STYLE_FOCUS = 3,
    STYLE_FOCUS_HOVER = 4,
    STYLE_PRESSED = 5,  ///< held down with the pointer over it (Button)
};

/// One style record; every field is UNSET after construction. Sides are in
/// the order top, right, bottom, left.
struct StyleData {
    int width = UNSET;          ///< requested content width
    int height = UNSET;         ///< requested content height
    int clip = UNSET;           ///< non-zero: a Box clips its child to its content
    int align_x = UNSET;        ///< -1 left, 0 centre, 1 right
    int align_y = UNSET;        ///< -1 top, 0 centre, 1 bottom
    int color = UNSET;          ///< Label text colour 0xRRGGBB (unset: white)
    int background = UNSET;     ///< fill of the padding box (unset: none)
    /// border widths
    /// @{
    int border_top = UNSET;
    int border_right = UNSET;
    int border_bottom = UNSET;
    int border_left = UNSET;
    /// @}
    int border_color = UNSET;   ///< unset: no border drawn
    /// space between the border and the content
    /// @{
    int padding_top = UNSET;
    int padding_right = UNSET;
    int padding_bottom = UNSET;
    int padding_left = UNSET;
    /// @}
    /// space outside the border
    /// @{
    int margin_top = UNSET;
    int margin_right = UNSET;
    int margin_bottom = UNSET;
    int margin_left = UNSET;
    /// @}
    int box_color = UNSET;      ///< tint of box_image; required for it to be drawn
    int box_outset = UNSET;     ///< box image reach beyond the border box (unset: 0)
    int box_slice = UNSET;      ///< nine-slice cell size of box_image (unset: 16)
    int box_image = UNSET;      ///< image index, drawn behind the content image
    int image = UNSET;          ///< image index drawn over the content area
    int image_color = UNSET;    ///< tint of image (unset: white)
    int image_alpha = UNSET;    ///< 0-255 (unset: 255)
    int overlay_image = UNSET;  ///< image index of a nine-slice frame over the image
    int overlay_color = UNSET;  ///< unset: white
    int overlay_alpha = UNSET;  ///< 0-255 (unset: 255)
    int overlay_slice = UNSET;  ///< unset: 16
};

/// The style of one widget: what applications write (base and the state
/// records) and what is in force (current), moved one step per layout pass.
struct StyleSheet {
    StyleData base;         ///< values for every state
    StyleData normal;       ///< state 0: neither hovered nor focused
    StyleData current;      ///< the values in force; layout and painting read this
    StyleData hover;        ///< state 2: hovered
    StyleData focus;        ///< state 3: focused
    StyleData focus_hover;  ///< state 4: focused and hovered
    int hovered = 0;        ///< pointer over the widget (enter .. leave)
    int focused = 0;        ///< widget holds its container's focus (focus .. blur)
    int state = STYLE_NORMAL;  ///< STYLE_NORMAL, STYLE_HOVER, STYLE_FOCUS, STYLE_FOCUS_HOVER or STYLE_PRESSED
    StyleData pressed;      ///< state 5: held down with the pointer over it
    int held = 0;           ///< pointer pressed on the widget and not yet released (Button)

    void loop();     ///< one animation step of current toward the state's values
    void restate();  ///< derives state from held, hovered and focused
    /// One colour step from a toward b by at most c per channel.
    static int c_prep(int a, int b, int c);
    StyleData &state_data();  ///< the record selected by state
};

/// Per-side insets of a style record: margin + border + padding, unset as 0.
/// @{
int style_inset_left(const StyleData &s);
int style_inset_right(const StyleData &s);
int style_inset_top(const StyleData &s);
int style_inset_bottom(const StyleData &s);
/// @}
/// A style value, or def when it is unset.
inline int style_get(int v, int def = 0) { return v == UNSET ? def : v; }

// ---------------------------------------------------------------------------
// [SECTION] Widgets

/// The base of every widget: a box with a style, a place in its parent and
/// the values it answers to clicks and pointer events.
class Widget {
public:
    Widget *parent = nullptr;    ///< the container holding it; null for a root
    Widget *tab_next = nullptr;  ///< where Tab moves the focus; null: nowhere
    /// content offset inside the outer box (left, top insets)
    /// @{
    int cx = 0, cy = 0;
    /// @}
    /// content size
    /// @{
    int cw = 0, ch = 0;
    /// @}
    /// outer box position in the parent's content area
    /// @{
    int x = 0, y = 0;
    /// @}
    /// outer box size
    /// @{
    int w = 0, h = 0;
    /// @}
    int value = 0;               ///< answer to a click
    int down_value = 0;          ///< answer to a pointer-down event
    int move_value = 0;          ///< answer to a pointer-move event
    std::string name;            ///< looked up by find
    StyleSheet sheet;            ///< its style: write base and the state records
    int inert = 0;               ///< non-zero: skipped by hit tests and broadcasts
    /// table cell
    /// @{
    int col = 0, row = 0;
    /// @}
    /// cells spanned
    /// @{
    int colspan = 1, rowspan = 1;
    /// @}

    Widget() = default;
    Widget(const Widget &) = delete;
    Widget &operator=(const Widget &) = delete;

    virtual Widget *find(const char *name);  ///< this widget when its name matches
    /// Value accessors: no widget here has a value; each reports "n/a".
    /// @{
    virtual const char *get_value_s();
    virtual void set_value_s(const char *v);
    virtual int get_value_i();
    virtual void set_value_i(int v);
    /// @}
    virtual void _focus();  ///< moves the keyboard focus to this widget
    /// Event in content coordinates; answer 0 or a value.
    virtual int event(Event *e);
    virtual void loop();    ///< one logic step; nothing here
    virtual void paint();   ///< content, origin at the content area
    virtual void resize();  ///< content size: the style's width x height
    virtual void resize(int w, int h);  ///< offered content size; ignored here
    /// What a parent calls: the plain operations wrapped by Theme.
    virtual int _event(Event *e);
    virtual void _paint();
    virtual void _resize();
    virtual void _resize(int w, int h);
    virtual ~Widget();
};

/// A widget with an ordered list of owned children. List order is paint
/// order; hit tests go from the last child to the first.
class Container : public Widget {
public:
    std::vector<Widget *> items;    ///< the children, owned, in paint order
    Widget *hover_child = nullptr;  ///< child under the pointer
    Widget *focus_child = nullptr;  ///< child pressed last that keeps the focus

    Container() = default;
    /// Appends w (owned from now on) at (x, y), steps its style once and
    /// measures its content. A null w is ignored.
    void add(Widget *w, int x, int y);
    /// Deletes every child; hover and focus are forgotten.
    virtual void clear();
    /// The topmost non-inert child at (px, py) in content coordinates, or null.
    Widget *hit(float px, float py);

    Widget *find(const char *name) override;  ///< children first, then itself
    int event(Event *e) override;             ///< hover, focus and click dispatch
    void loop() override;   ///< steps every child
    void paint() override;  ///< every child, first to last
    using Widget::resize;
    void resize() override;  ///< lays out the children; content = their extent
    ~Container() override;

protected:
    int _pass(Widget *child, const Event *e);  ///< event shifted to the child
};

/// A container with exactly one child, sized by its style and aligning the
/// child by align_x, align_y; clips the child when the style's clip is set.
class Box : public Container {
public:
    explicit Box(Widget *child);  ///< takes ownership of child
    void paint() override;
    void resize() override;
    /// Takes the offered content size on each axis the style requests no
    /// size for (width or height unset or 0); keeps its own size on the others
    /// unless fill is set.
    void resize(int w, int h) override;
    virtual void _align();               ///< places the child in the content area

    int fill = 0;  ///< non-zero: takes the whole size offered (a table cell), requested or not
};

/// A text in a font: measured by the font, wrapped at the style's width.
class Label : public Widget {
public:
    Font font;         ///< font index
    std::string text;  ///< the label's own copy

    Label(Font font, const char *text);  ///< copies text
    int event(Event *e) override;
    void paint() override;
    using Widget::resize;
    void resize() override;  ///< content = text size, wrapped at the style's width
};

/// The box model and decoration painter of every non-root widget.
class Theme {
public:
    static void resize(Widget *w);              ///< measures, then applies the insets
    static void resize(Widget *w, int W, int H);  ///< lays out in an offered outer size
    static int event(Widget *w, Event *e);      ///< shifts into the content area
    static void paint(Widget *w);               ///< decoration, then the content
};

// ---------------------------------------------------------------------------
// [SECTION] Button

/// The stock look of a Button: a dark blue face with a light border and
/// white text, lighter while hovered, darker while pressed; images are
/// dimmed a little until hovered. Change the copy a button holds, or pass
/// your own look to its constructor.
StyleSheet button_style();

/// A push button: a Box around a label or an image, answering its value to
/// a click (pointer pressed and released over it). Its look comes from its
/// style sheet's normal (base), hover and pressed records, animated like
/// every style; the sheet's color and image_color, image_alpha are handed to
/// the label or the image each frame. In a table cell it keeps its own size,
/// requested or natural, unless fill is set.
class Button : public Box {
public:
    /// A label button in the font; text is copied.
    Button(Font font, const char *text, int value, const StyleSheet &look = button_style());
    /// An image button at the image's natural size (image index of tuv_gfx).
    Button(int img, int value, const StyleSheet &look = button_style());
    int event(Event *e) override;  ///< tracks the press for the pressed look
    void paint() override;         ///< hands the look's colours to the content
    using Box::resize;
    void resize(int w, int h) override;  ///< the offer is taken only with fill
};

// ---------------------------------------------------------------------------
// [SECTION] Table layout

/// A grid of cells added row by row: columns as wide as their widest cell,
/// rows as high as their highest, spanning cells share their extra size
/// evenly, and a requested width/height larger than the grid is spread over
/// every column/row. Children are placed at their cell's top-left corner.
class Table : public Container {
public:
    int row = -1;              ///< row cursor: the row of the next cell
    int col = 0;               ///< column cursor
    Widget *filler = nullptr;  ///< inert first child spanning the grid, carries the requested size

    Table();
    void clear() override;  ///< every child goes; a new filler takes the old one's place
    void tr() { row++; col = 0; }  ///< starts a row (the first one too)
    /// Places w in the next cell; col/row -1 take the cursor, other values
    /// move it there (values below -1 count as 0).
    void td(Widget *w, int colspan = 1, int rowspan = 1, int col = -1, int row = -1);
    using Container::resize;
    void resize() override;  ///< the layout pass
};
