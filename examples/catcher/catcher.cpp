// Example 4: Catcher, a small complete game. Stars fall; catch them in the
// basket. Move it with the Left and Right arrow keys, with the mouse or a
// finger, or with a gamepad's stick or d-pad (A or Start begins a round).
// Three stars missed and the round is over; the best score is kept in the
// player's document folder and shown on the title screen.
//
// What it shows: a game in one frame function (events, logic steps, paint),
// held keys, the pointer, a gamepad, a GUI button, full screen (F switches),
// a sound effect, looping music, and a document saved with driver_doc_save.
// Escape ends a round, and quits from the title screen (a browser tab stays
// open).
//
// The pictures and sounds come from data/, made by make_data.py; data.json
// names them.
#include <tuv_driver.h>
#include <tuv_font.h>
#include <tuv_gfx.h>
#include <tuv_gui.h>
#include <tuv_mixer.h>

#include <cstdio>
#include <cstdlib>

// ---- sizes and rules -----------------------------------------------------------

static const int CANVAS_W = 320, CANVAS_H = 240;  // drawing units, scaled to the window
static const int STARS_MAX = 16;         // stars falling at once, at most
static const int STAR_SIZE = 24;         // a star's drawn size
static const int BASKET_W = 64, BASKET_H = 32;
static const int BASKET_Y = CANVAS_H - BASKET_H - 4;  // the basket's top edge
static const float BASKET_SPEED = 4;     // units per step while an arrow key is held
static const float STICK_DEAD_ZONE = 0.2f;  // a gamepad stick's slack around its centre
static const int SPAWN_STEPS = 50;       // a new star every 50 steps (60 steps a second)
static const int LIVES = 3;              // stars that may be missed
static const char *BEST_FILE = "best.txt";  // in the player's document folder

enum { ANSWER_PLAY = 1 };                // what the Play button answers when clicked
enum Screen { TITLE, PLAYING };

// ---- the game's state ------------------------------------------------------------

struct Star {
    bool falling;   // false: a free slot
    float x, y;     // centre
    float speed;    // units per step
    unsigned color; // 0xRRGGBB tint
};

static Screen screen = TITLE;
static Star stars[STARS_MAX];
static float basket_x = CANVAS_W / 2;  // the basket's centre
static int score = 0, best = 0, lives = LIVES;
static int steps = 0;                  // logic steps since the round began
static bool played = false;            // a round has ended: the title shows its score

// Assets, by their names in data.json.
static int font, star_img, basket_img;
static bool music_started;  // the music loops from the first frame its file is there

// The title screen's widgets; root owns them.
static Container root;

// ---- small helpers ---------------------------------------------------------------

// The canvas as large as the window allows, centred: twice its size in the
// 640 x 480 desktop window, whatever fits the page in a browser.
static void fit_canvas() {
    int w, h;
    driver_get_size(&w, &h);
    float sx = (float)w / CANVAS_W, sy = (float)h / CANVAS_H;
    gfx_set_scale(sx < sy ? sx : sy);
}

// The colour the next images and text are drawn with (white: as they are).
static void set_tint(unsigned rgb) {
    gfx_color(((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, 1);
}

// The Play button: the stock button in the game's greens, of a fixed size.
static Button *make_play_button() {
    StyleSheet look = button_style();
    StyleData &base = look.base;
    base.width = 96;
    base.height = 24;
    base.border_top = base.border_right = base.border_bottom = base.border_left = 2;
    base.border_color = 0xf0e0a0;
    base.background = 0x3a6a3a;
    look.hover.background = look.focus_hover.background = 0x5aa05a;
    look.hover.border_color = look.focus_hover.border_color = 0xf0e0a0;
    look.pressed.background = 0x2a4a2a;
    return new Button(font, "Play", ANSWER_PLAY, look);
}

// A number between lo and hi, from the C library's generator.
static float random_between(float lo, float hi) { return lo + (hi - lo) * (float)rand() / (float)RAND_MAX; }

// ---- the best score --------------------------------------------------------------

static void load_best() {
    char text[16] = {};
    if (driver_doc_load(BEST_FILE, text, sizeof text - 1) > 0) best = atoi(text);
    printf("Best score so far: %d\n", best);
    fflush(stdout);
}

static void save_best() {
    char text[16];
    int len = snprintf(text, sizeof text, "%d\n", best);
    driver_doc_save(BEST_FILE, text, len);  // says on standard error when it cannot
}

// ---- the round ---------------------------------------------------------------------

static void start_round() {
    for (Star &s : stars) s.falling = false;
    basket_x = CANVAS_W / 2;
    score = 0;
    lives = LIVES;
    steps = 0;
    screen = PLAYING;
}

static void end_round() {
    played = true;
    if (score > best) {
        best = score;
        save_best();
    }
    printf("Game over: score %d, best %d\n", score, best);
    fflush(stdout);
    screen = TITLE;
}

static void spawn_star() {
    static const unsigned colors[] = {0xffe040, 0x60d0ff, 0xff7090, 0x90ff70};
    for (Star &s : stars) {
        if (s.falling) continue;
        s.falling = true;
        // The first star of a round falls straight into the basket: a gentle start.
        s.x = steps == 0 ? basket_x : random_between(STAR_SIZE / 2, CANVAS_W - STAR_SIZE / 2);
        s.y = -STAR_SIZE / 2;
        s.speed = random_between(1.2f, 1.8f) + score * 0.05f;  // faster as the score grows
        s.color = colors[rand() % 4];
        return;
    }
}

// One logic step of a round: 60 a second, whatever the display's frame rate.
static void step_round() {
    if (steps % SPAWN_STEPS == 0) spawn_star();
    steps++;

    if (driver_key_held(DRIVER_SYM_LEFT)) basket_x -= BASKET_SPEED;
    if (driver_key_held(DRIVER_SYM_RIGHT)) basket_x += BASKET_SPEED;
    // every gamepad steers: the d-pad at full speed, the stick as far as it is pushed
    for (int pad = 0; pad < DRIVER_PAD_MAX; pad++) {
        if (driver_pad_button(pad, DRIVER_PAD_LEFT)) basket_x -= BASKET_SPEED;
        if (driver_pad_button(pad, DRIVER_PAD_RIGHT)) basket_x += BASKET_SPEED;
        float stick = driver_pad_axis(pad, DRIVER_AXIS_LX);
        if (stick < -STICK_DEAD_ZONE || stick > STICK_DEAD_ZONE) basket_x += stick * BASKET_SPEED;
    }
    if (basket_x < BASKET_W / 2) basket_x = BASKET_W / 2;
    if (basket_x > CANVAS_W - BASKET_W / 2) basket_x = CANVAS_W - BASKET_W / 2;

    for (Star &s : stars) {
        if (!s.falling) continue;
        float before = s.y;
        s.y += s.speed;
        float pan = s.x / CANVAS_W * 2 - 1;  // the sound comes from where the star is
        // Caught: it passed the basket's rim this step, above the basket.
        if (before < BASKET_Y && s.y >= BASKET_Y && s.x > basket_x - BASKET_W / 2 &&
            s.x < basket_x + BASKET_W / 2) {
            s.falling = false;
            score++;
            mixer_sample_play(mixer_sample_load("catch"), 1.0f, pan);
            printf("Caught a star: score %d\n", score);
            fflush(stdout);
        } else if (s.y > CANVAS_H + STAR_SIZE / 2) {  // fell past the bottom
            s.falling = false;
            lives--;
            mixer_sample_play(mixer_sample_load("miss"), 0.8f, pan);
        }
    }
    if (lives == 0) end_round();
}

// ---- painting -------------------------------------------------------------------------

static void paint_round() {
    for (const Star &s : stars) {
        if (!s.falling) continue;
        set_tint(s.color);
        gfx_img_blit(star_img, s.x - STAR_SIZE / 2, s.y - STAR_SIZE / 2, STAR_SIZE, STAR_SIZE);
    }
    set_tint(0xffffff);
    gfx_img_blit(basket_img, basket_x - BASKET_W / 2, BASKET_Y, BASKET_W, BASKET_H);

    char text[32];
    snprintf(text, sizeof text, "Score %d", score);
    font_draw(font, text, 8, 4, 0, FONT_ALIGN_LEFT);
    for (int i = 0; i < lives; i++) gfx_img_blit(star_img, CANVAS_W - 24 - 20 * i, 6, 16, 16);
}

static void paint_title() {
    font_draw(font, "Catcher", 0, 40, CANVAS_W, FONT_ALIGN_CENTER);
    font_draw(font, "Catch the falling stars: arrow keys, mouse or gamepad. F: full screen.", 32, 64,
              CANVAS_W - 64, FONT_ALIGN_CENTER);
    char text[64];
    if (played)
        snprintf(text, sizeof text, "Score %d    Best %d", score, best);
    else
        snprintf(text, sizeof text, "Best %d", best);
    font_draw(font, text, 0, 190, CANVAS_W, FONT_ALIGN_CENTER);
    root.resize();  // lays out the button and steps its style
    root.paint();
}

// ---- the frame -------------------------------------------------------------------------

// One frame: the pending input, the logic steps due, one picture. The driver
// calls it until it returns false.
// In a browser the sounds and the music arrive after the first frame: a
// sound asked for before then is skipped (the mixer loads nothing for a
// file on its way), and the music starts once its file is there.
static void start_music() {
    if (music_started || mixer_pending("music")) return;
    music_started = true;
    mixer_stream_play(mixer_stream_load("music"), 0.5f);  // loops until stopped
}

static bool frame() {
    start_music();
    bool running = true;
    Event e = {};
    while (driver_event_poll(&e)) {
        if (e.type == DRIVER_EVENT_QUIT) running = false;
        if (e.type == DRIVER_EVENT_RESIZE) {  // the browser page changed size
            driver_set_size((int)e.w, (int)e.h);
            fit_canvas();
        }
        // F switches full screen (in a browser, from the key's own gesture).
        // The framework makes the window again and keeps the pictures, fonts
        // and their indices; the canvas is fitted to the new size.
        if (e.type == DRIVER_EVENT_KEY_DOWN && e.sym == DRIVER_SYM_F && !e.mods) {
            driver_fullscreen_set(!driver_fullscreen());
            printf("Full screen: %d\n", driver_fullscreen());
            fflush(stdout);
        }
        if (e.type == DRIVER_EVENT_VIDEO_RESET) fit_canvas();
        gfx_event_correct(&e);  // pointer positions: window pixels -> canvas units

        bool pad_start = e.type == DRIVER_EVENT_PAD_DOWN && (e.key == DRIVER_PAD_A || e.key == DRIVER_PAD_START);
        if (screen == TITLE) {
            if (e.type == DRIVER_EVENT_KEY_DOWN && e.key == DRIVER_KEY_ESCAPE) running = false;
            bool enter = e.type == DRIVER_EVENT_KEY_DOWN && e.key == DRIVER_KEY_RETURN;
            int answer = root.event(&e);  // the value of the widget clicked, or 0
            if (enter || pad_start || (e.type == DRIVER_EVENT_POINTER_UP && answer == ANSWER_PLAY)) start_round();
        } else {
            if (e.type == DRIVER_EVENT_KEY_DOWN && e.key == DRIVER_KEY_ESCAPE) end_round();
            // the first finger (which 0) moves the basket as the mouse does
            if ((e.type == DRIVER_EVENT_POINTER_MOVE || e.type == DRIVER_EVENT_POINTER_DOWN) && e.which == 0)
                basket_x = e.x;
        }
    }

    int due = driver_timer_tick();  // logic steps to run now
    for (int i = 0; i < due && screen == PLAYING; i++) step_round();

    gfx_clear();
    gfx_ortho();
    gfx_fill(0x101830, 0, 0, CANVAS_W, CANVAS_H);
    gfx_fill(0x203050, 0, CANVAS_H - 8, CANVAS_W, 8);  // the ground
    if (screen == PLAYING)
        paint_round();
    else
        paint_title();
    driver_video_flip();
    return running;
}

int main() {
    driver_init();
    driver_set_gamename("tuvcode-example-catcher");  // names the document folder
    driver_set_caption("tuvcode: catcher");
    driver_timer_set(60);
    driver_video_init(640, 480, 640, 480, CANVAS_W, CANVAS_H, 0);
    gfx_init();
    gfx_set_size(CANVAS_W, CANVAS_H);
    fit_canvas();
    font_init();
    mixer_init();

    font = font_load("font1");
    star_img = gfx_img_load("star");
    basket_img = gfx_img_load("basket");
    start_music();

    // The title screen: the Play button, centred below the text.
    Box *centre = new Box(make_play_button());
    centre->sheet.base.width = CANVAS_W;
    centre->sheet.base.height = 60;
    root.add(centre, 0, 110);

    srand(driver_timer_get_ticks());  // different stars every run
    load_best();

    // Runs frame until it returns false. In a browser the page calls it on
    // every animation frame and this never returns.
    driver_main_loop(frame);

    root.clear();
    mixer_deinit();
    font_deinit();
    gfx_deinit();
    driver_deinit();
    return 0;
}
