// Example 2: a GUI screen. A table lays out a title, three buttons, a colour
// swatch and a status line; style sheets animate the buttons toward their
// hover colours and the swatch toward the colour clicked. Escape quits (a
// browser tab stays open).
#include <tuv_driver.h>
#include <tuv_font.h>
#include <tuv_gfx.h>
#include <tuv_gui.h>

#include <cstdio>

static const int CANVAS_W = 320, CANVAS_H = 240;

// The canvas as large as the window allows, centred: twice its size in the
// 640 x 480 desktop window, whatever fits the page in a browser.
static void fit_canvas() {
    int w, h;
    driver_get_size(&w, &h);
    float sx = (float)w / CANVAS_W, sy = (float)h / CANVAS_H;
    gfx_set_scale(sx < sy ? sx : sy);
}

// What a click answers: each button's value.
enum { ANSWER_RED = 1, ANSWER_GREEN, ANSWER_BLUE };

// The three buttons' look: the stock button's, in the example's colours and
// of one size.
static StyleSheet button_look() {
    StyleSheet look = button_style();
    StyleData &base = look.base;
    base.width = 72;
    base.height = 20;
    base.padding_top = base.padding_bottom = 2;
    base.border_top = base.border_right = base.border_bottom = base.border_left = 2;
    base.border_color = 0xc0c0e0;
    base.margin_left = base.margin_right = 4;
    base.background = 0x404070;
    look.hover.background = look.focus_hover.background = 0x7070d0;  // animated, 36 per channel per frame
    return look;
}

// What the frames share. The root container owns every widget added to it.
static Container root;
static Widget *swatch;
static Label *status;

static const struct { const char *name; int color; } colours[] = {
    {"none", 0x808080}, {"red", 0xe02020}, {"green", 0x20c040}, {"blue", 0x2060f0}};

// One frame: the pending input, one picture. The driver calls it until it
// returns false.
static bool frame() {
    bool running = true;
    Event e = {};
    while (driver_event_poll(&e)) {
        if (e.type == DRIVER_EVENT_QUIT) running = false;
        if (e.type == DRIVER_EVENT_KEY_DOWN && e.key == DRIVER_KEY_ESCAPE) running = false;
        if (e.type == DRIVER_EVENT_RESIZE) {  // the browser page changed size
            driver_set_size((int)e.w, (int)e.h);
            fit_canvas();
        }
        gfx_event_correct(&e);        // window pixels -> canvas units
        int answer = root.event(&e);  // the value of the widget clicked, or 0
        if (e.type == DRIVER_EVENT_POINTER_UP && answer >= ANSWER_RED && answer <= ANSWER_BLUE) {
            swatch->sheet.base.background = colours[answer].color;  // fades there
            status->text = std::string("Clicked ") + colours[answer].name;
            printf("clicked %s\n", colours[answer].name);
            fflush(stdout);
        }
    }
    driver_timer_tick();

    gfx_clear();
    gfx_ortho();
    gfx_fill(0x202028, 0, 0, CANVAS_W, CANVAS_H);
    root.resize();  // lays out and steps every style one frame
    root.paint();
    driver_video_flip();
    return running;
}

int main() {
    driver_init();
    driver_set_gamename("tuvcode-example-gui");
    driver_set_caption("tuvcode: gui");
    driver_timer_set(60);
    driver_video_init(640, 480, 640, 480, CANVAS_W, CANVAS_H, 0);
    gfx_init();
    gfx_set_size(CANVAS_W, CANVAS_H);
    fit_canvas();
    font_init();
    Font font = font_load("font1");

    // The widget tree: a table of a title, three buttons, the swatch and a
    // status line.
    Table *table = new Table();
    table->tr();
    table->td(new Label(font, "Pick a colour"), 3);  // spans the three columns
    table->tr();
    const StyleSheet look = button_look();
    table->td(new Button(font, "Red", ANSWER_RED, look));
    table->td(new Button(font, "Green", ANSWER_GREEN, look));
    table->td(new Button(font, "Blue", ANSWER_BLUE, look));
    table->tr();
    swatch = new Widget();  // a plain widget: only its style draws
    swatch->sheet.base.width = 240;
    swatch->sheet.base.height = 60;
    swatch->sheet.base.margin_top = 8;
    swatch->sheet.base.background = colours[0].color;
    table->td(swatch, 3);
    table->tr();
    status = new Label(font, "Nothing clicked yet");
    table->td(status, 3);

    Box *centre = new Box(table);  // centres the table on the canvas
    centre->sheet.base.width = CANVAS_W;
    centre->sheet.base.height = CANVAS_H;
    root.add(centre, 0, 0);

    // Runs frame until it returns false. In a browser the page calls it on
    // every animation frame and this never returns.
    driver_main_loop(frame);

    root.clear();
    font_deinit();
    gfx_deinit();
    driver_deinit();
    return 0;
}
