// hello: registration of the four screens, and the Menu, Pause and GameOver
// screens around play.
//
// Each screen owns one GUI container and rebuilds its widget tree at every
// entry (fonts and images are looked up again, so a video reset is harmless).
// The screens turn the container's answers into state switches through the
// Game; they keep no other state and have no logic steps. Drawing goes
// through the graphics layer and the GUI; sound through the Game.
#include "hello.h"

#include <cstdio>

#include "hello_play.h"
#include "tuv_font.h"
#include "tuv_gfx.h"
#include "tuv_gui.h"

#ifndef GLORPS_MORE_GAMES_HOST
#define GLORPS_MORE_GAMES_HOST "games.tuvcode.org"
#endif

// Layout of the title menu, in canvas units.
enum {
    HELLO_SCREENS = 4,
    HELLO_TITLE_Y = -80,      // the 480 x 480 title: its middle 320 rows on the canvas, the rest in any bars
    HELLO_TITLE_SIZE = 480,
    HELLO_COLUMN_Y = 40,      // the column of best score, spacer and link
    HELLO_COLUMN_W = 307,
    HELLO_SPACER_H = 10,
    HELLO_TEXT_MAX = 32,      // "Best: " and any int
    HELLO_NOTICE_PAD = 3,     // around the save notice's text, above and below
    HELLO_NOTICE_BG = 0x000000,
    HELLO_COMING_H = 28,      // the strip saying a game asked for is coming
};
static const double HELLO_LINK_SCALE = 0.65;  // of the link image's natural size

// The screens made by the last hello_init; they live for the process.
static State *_hello_states[HELLO_SCREENS];

// ---- helpers -------------------------------------------------------------

// A plain widget of a fixed content size answering value to a click.
static Widget *_hello_area(int w, int h, int value) {
    Widget *area = new Widget();
    area->sheet.base.width = w;
    area->sheet.base.height = h;
    area->value = value;
    return area;
}

// A key press that means "go on": any key, but not Control, Alt or Meta nor
// a key held with them. Those start the game's commands (full screen, save
// and quit), which must leave a notice screen where it is.
static bool _hello_any_key(const Event &e) {
    return e.type == DRIVER_EVENT_KEY_DOWN &&
           !(e.mods & (DRIVER_MOD_CTRL | DRIVER_MOD_ALT | DRIVER_MOD_META));
}

// The next cell of a one-column table, on a row of its own.
static void _hello_row(Table *table, Widget *w) {
    table->tr();
    table->td(w, 1, 1, -1, -1);
}

// Why this copy cannot save, along the bottom of the canvas on a dark strip,
// so that a player never plays a game that will be lost unawares. Drawn
// outside the widget tree: it takes no clicks from the screen under it.
static void _hello_notice_paint() {
    const char *text = game_notice();
    if (!text[0]) return;
    int font = font_load("font1");
    int h = (int)font_get_height(font, text, PLAY_CANVAS_W) + 2 * HELLO_NOTICE_PAD;
    gfx_fill(HELLO_NOTICE_BG, 0, PLAY_CANVAS_H - h, PLAY_CANVAS_W, h);
    font_draw(font, text, 0, (float)(PLAY_CANVAS_H - h + HELLO_NOTICE_PAD), PLAY_CANVAS_W, FONT_ALIGN_CENTER);
}

// ---- registration --------------------------------------------------------

void hello_init(Game &game) {
    for (State *&s : _hello_states) {
        delete s;
        s = nullptr;
    }
    _hello_states[0] = new Play(&game);
    _hello_states[1] = new Menu(&game);
    _hello_states[2] = new GameOver(&game);
    _hello_states[3] = new Pause(&game);
    game.register_state(GAME_STATE_PLAY, _hello_states[0]);
    game.register_state(GAME_STATE_MENU, _hello_states[1]);
    game.register_state(GAME_STATE_GAMEOVER, _hello_states[2]);
    game.register_state(GAME_STATE_PAUSE, _hello_states[3]);
}

static const char *const _hello_menu_pictures[] = {"title", "moregames", "font1"};
// Everything play draws (the ground, and the sprites' picture by its images).
static const char *const _hello_play_pictures[] = {"bg", "cabin", "alphap", "spray", "weapon", "white", "font1"};

// A click on PLAY before the play pictures have arrived (the web fetches
// them after the first frame): the game starts as soon as they are there.
static bool _hello_play_asked = false;

static bool _hello_play_ready() {
    for (const char *name : _hello_play_pictures)
        if (gfx_pending(name)) return false;
    return true;
}
static const char *const _hello_field_pictures[] = {"bg", "cabin", "font1"};  // Play, Pause and GameOver show the field

void hello_prefetch(int state) {
    for (const char *name : state == GAME_STATE_MENU ? _hello_menu_pictures : _hello_field_pictures)
        gfx_prefetch(name);
}

void hello_prefetch_rest(int state) {
    for (const char *name : state == GAME_STATE_MENU ? _hello_field_pictures : _hello_menu_pictures)
        gfx_prefetch(name);
}

const char *hello_more_games_url() { return "http://" GLORPS_MORE_GAMES_HOST "/glorps/more.php"; }

// ---- Screen --------------------------------------------------------------

Screen::Screen(Game *game) : State(game), container(new Container()) {}

Screen::~Screen() { delete container; }

// ---- Menu ----------------------------------------------------------------

void Menu::init() {
    container->clear();
    _hello_play_asked = false;
    game->play_music("intro");
    int font = font_load("font1");

    // Everything outside the column starts a game: the whole title picture,
    // also where it shows above and below the canvas.
    container->add(_hello_area(HELLO_TITLE_SIZE, HELLO_TITLE_SIZE, HELLO_ANSWER_CLICK), 0, HELLO_TITLE_Y);

    char best[HELLO_TEXT_MAX];
    snprintf(best, sizeof best, "Best: %d", (int)game->level.best);
    int img = gfx_img_load("moregames");
    Widget *link = new Widget();
    link->sheet.base.image = img;
    link->sheet.base.width = (int)(gfx_img_get_width(img) * HELLO_LINK_SCALE);
    link->sheet.base.height = (int)(gfx_img_get_height(img) * HELLO_LINK_SCALE);
    link->value = HELLO_ANSWER_LINK;

    Table *table = new Table();
    _hello_row(table, new Box(new Label(font, best)));
    _hello_row(table, _hello_area(UNSET, HELLO_SPACER_H, 0));
    _hello_row(table, new Box(link));

    // The column takes every click inside it; only the link answers there.
    Box *column = new Box(table);
    column->sheet.base.width = HELLO_COLUMN_W;
    column->sheet.base.height = PLAY_CANVAS_H;
    container->add(column, 0, HELLO_COLUMN_Y);
    container->resize();  // events may come before the first paint lays it out
}

void Menu::paint() {
    gfx_ortho();
    gfx_img_blit(gfx_img_load("title"), 0, HELLO_TITLE_Y, HELLO_TITLE_SIZE, HELLO_TITLE_SIZE);
    container->resize();
    container->paint();
    if (_hello_play_asked) {
        int font = font_load("font1");
        gfx_fill(HELLO_NOTICE_BG, 0, PLAY_CANVAS_H / 2 - HELLO_COMING_H / 2, PLAY_CANVAS_W, HELLO_COMING_H);
        font_draw(font, "Starting...", 0, (float)(PLAY_CANVAS_H / 2 - HELLO_COMING_H / 2 + HELLO_NOTICE_PAD),
                  PLAY_CANVAS_W, FONT_ALIGN_CENTER);
    }
    _hello_notice_paint();
}

void Menu::loop() {
    if (!_hello_play_asked || !_hello_play_ready()) return;
    _hello_play_asked = false;
    my_game_init(*game);
    game->next(GAME_STATE_PLAY);
}

void Menu::event(Event e) {
    if (e.type == DRIVER_EVENT_KEY_DOWN && e.key == DRIVER_KEY_ESCAPE) {
        game->quit = 1;
        return;
    }
    int answer = container->event(&e);
    if (answer == HELLO_ANSWER_LINK) {
        game->open_url(hello_more_games_url());
    } else if (answer == HELLO_ANSWER_CLICK && !_hello_play_asked) {
        game->play_sound("click");
        if (!_hello_play_ready()) {
            _hello_play_asked = true;  // Menu::loop starts it; the click is never lost
            return;
        }
        my_game_init(*game);
        game->next(GAME_STATE_PLAY);
    }
}

// ---- Pause and GameOver --------------------------------------------------

void Notice::init() {
    container->clear();
    Box *box = new Box(new Label(font_load("font1"), text));
    box->sheet.base.width = PLAY_CANVAS_W;
    box->sheet.base.height = PLAY_CANVAS_H;
    box->value = HELLO_ANSWER_CLICK;
    container->add(box, 0, 0);
    container->resize();  // events may come before the first paint lays it out
}

void Notice::paint() {
    if (State *play = game->get_state(GAME_STATE_PLAY)) play->paint();
    gfx_ortho();
    container->resize();
    container->paint();
}

void Pause::paint() {
    Notice::paint();
    _hello_notice_paint();
}

void Pause::event(Event e) {
    if (_hello_any_key(e)) game->next(GAME_STATE_PLAY);
    if (container->event(&e) == HELLO_ANSWER_CLICK) {
        game->play_sound("click");
        game->next(GAME_STATE_PLAY);
    }
}

void GameOver::event(Event e) {
    if (_hello_any_key(e)) {
        game->next(GAME_STATE_MENU);
        return;
    }
    if (container->event(&e) == HELLO_ANSWER_CLICK) {
        game->play_sound("click");
        game->next(GAME_STATE_MENU);
    }
}
