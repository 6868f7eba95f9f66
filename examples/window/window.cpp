// Example 1: a window with a font, images from the catalogue, the clip stack
// and a nine-slice panel. Escape or closing the window quits (a browser tab
// stays open).
//
// The framework finds its data in <folder of bin>/../Resources/data.json once
// the program has a name (driver_set_gamename); the build copies data/ there
// (in a browser, the page's files hold it at /Resources).
#include <tuv_driver.h>
#include <tuv_font.h>
#include <tuv_gfx.h>

#include <cmath>

// The canvas: everything below is drawn in these units, scaled to the window.
static const int CANVAS_W = 320, CANVAS_H = 240;

// What the frames share: asset indices and the step count.
static int font, panel, ball;
static int steps = 0;

// The canvas as large as the window allows, centred: twice its size in the
// 640 x 480 desktop window, whatever fits the page in a browser.
static void fit_canvas() {
    int w, h;
    driver_get_size(&w, &h);
    float sx = (float)w / CANVAS_W, sy = (float)h / CANVAS_H;
    gfx_set_scale(sx < sy ? sx : sy);
}

// One frame: the pending input, the logic steps due, one picture. The
// driver calls it until it returns false.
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
    }
    steps += driver_timer_tick();  // 60 a second; 0 when none is due yet

    gfx_clear();
    gfx_ortho();
    gfx_fill(0x203040, 0, 0, CANVAS_W, CANVAS_H);

    // A panel of any size from one small texture: corners stay sharp,
    // edges and centre stretch.
    gfx_tex_box(gfx_tex_get_id(panel), 16, 16, 176, 144, 16);
    font_draw(font, "Hello, tuvcode!", 16, 40, 176, FONT_ALIGN_CENTER);
    font_draw(font, "A nine-slice panel, a font and clipped balls.", 32, 68, 144, FONT_ALIGN_LEFT);

    // The clip stack: the balls roll along a row, but only the part inside
    // the clip rectangle is drawn. A second, nested clip intersects it.
    gfx_fill(0x101820, 208, 40, 96, 96);
    gfx_clip(208, 40, 96, 96);
    int shift = steps % 40;
    for (int i = 0; i < 6; i++) gfx_img_blit(ball, 150 + i * 40 + shift, 48, 32, 32);
    gfx_clip(208, 96, 48, 40);  // lower-left quarter: bigger balls, cut twice
    for (int i = 0; i < 4; i++) gfx_img_blit(ball, 180 + i * 30 - shift, 100, 40, 40);
    gfx_unclip();
    gfx_unclip();

    // An image at its natural size (0 x 0), bobbing below the panel.
    gfx_img_blit(ball, 80, 184 + (float)(8 * std::sin(steps / 20.0)), 0, 0);

    driver_video_flip();
    return running;
}

int main() {
    driver_init();
    driver_set_gamename("tuvcode-example-window");
    driver_set_caption("tuvcode: window");
    driver_timer_set(60);  // logic steps per second

    // A 640 x 480 window (falling back to the same size, at least the canvas).
    driver_video_init(640, 480, 640, 480, CANVAS_W, CANVAS_H, 0);
    gfx_init();  // reads data.json
    gfx_set_size(CANVAS_W, CANVAS_H);
    fit_canvas();
    font_init();

    // Names from data.json become small indices; 0 would mean "missing".
    font = font_load("font1");
    panel = gfx_tex_load("panel");  // a 64 x 64 texture: 3 x 3 cells
    ball = gfx_img_load("ball");    // an image inside the "art" texture

    // Runs frame until it returns false. In a browser the page calls it on
    // every animation frame and this never returns.
    driver_main_loop(frame);

    font_deinit();
    gfx_deinit();
    driver_deinit();
    return 0;
}
