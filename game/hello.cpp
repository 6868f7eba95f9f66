// hello: registration of the four screens, and the Menu, Pause and GameOver
// screens around play.
//
// Each screen owns one GUI container and rebuilds its widget tree at every
// entry (fonts and images are looked up again, so a video reset is harmless).
// The screens turn the container's answers into state switches through the
// Game; they keep no other state and have no logic steps. Drawing goes
// through the graphics layer and the GUI; sound through the Game.
//
// Sections (grep -n '\[SECTION\]'): Helpers; Registration; Screen; Menu;
// Pause and GameOver.
#include "hello.h"

#include <algorithm>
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
    HELLO_TITLE_X = -240,     // the 960 x 960 title: the canvas in its middle, the rest
    HELLO_TITLE_Y = -320,     // beside, above and below it on windows not shaped 3:2
    HELLO_TITLE_SIZE = 960,
    HELLO_COLUMN_Y = 40,      // the column of best score, spacer and link
    HELLO_COLUMN_W = 307,
    HELLO_SPACER_H = 10,
    HELLO_TEXT_MAX = 32,      // "Best: " and any int
    HELLO_NOTICE_PAD = 3,     // around the save notice's text, above and below
    HELLO_NOTICE_BG = 0x000000,
    HELLO_COMING_H = 28,      // the strip saying a game asked for is coming
};
static const double HELLO_LINK_SCALE = 0.65;  // of the link image's natural size

// The lettering of the broken-install message: 5 x 7 cells a glyph, drawn
// as filled squares, so that it shows without any picture of the install.
enum {
    HELLO_GLYPH_W = 5,
    HELLO_GLYPH_H = 7,
    HELLO_GLYPH_ADVANCE = 6,   // cells from one glyph to the next
    HELLO_GLYPH_CELL = 2,      // canvas units a cell
    HELLO_BROKEN_PAD = 8,      // around the message, canvas units
    HELLO_BROKEN_LINE = 10,    // cells from one line to the next
    HELLO_BROKEN_TEXT = 0xf0f0f0,
    HELLO_BROKEN_BG = 0x301010,
};

// One glyph: its character and its rows, top first, bit 4 the left cell.
struct _HelloGlyph {
    char c;
    unsigned char rows[HELLO_GLYPH_H];
};
static const _HelloGlyph _hello_glyphs[] = {
    {'A', {0x0e, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11}},
    {'B', {0x1e, 0x11, 0x11, 0x1e, 0x11, 0x11, 0x1e}},
    {'C', {0x0f, 0x10, 0x10, 0x10, 0x10, 0x10, 0x0f}},
    {'D', {0x1e, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1e}},
    {'E', {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x1f}},
    {'F', {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x10}},
    {'G', {0x0f, 0x10, 0x10, 0x13, 0x11, 0x11, 0x0e}},
    {'H', {0x11, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11}},
    {'I', {0x0e, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0e}},
    {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0c}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1f}},
    {'M', {0x11, 0x1b, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'O', {0x0e, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e}},
    {'P', {0x1e, 0x11, 0x11, 0x1e, 0x10, 0x10, 0x10}},
    {'Q', {0x0e, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0d}},
    {'R', {0x1e, 0x11, 0x11, 0x1e, 0x14, 0x12, 0x11}},
    {'S', {0x0f, 0x10, 0x10, 0x0e, 0x01, 0x01, 0x1e}},
    {'T', {0x1f, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0a, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x1b, 0x11}},
    {'X', {0x11, 0x11, 0x0a, 0x04, 0x0a, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0a, 0x04, 0x04, 0x04, 0x04}},
    {'Z', {0x1f, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1f}},
    {'0', {0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e}},
    {'1', {0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e}},
    {'2', {0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f}},
    {'3', {0x1e, 0x01, 0x01, 0x0e, 0x01, 0x01, 0x1e}},
    {'4', {0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02}},
    {'5', {0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e}},
    {'6', {0x0e, 0x10, 0x10, 0x1e, 0x11, 0x11, 0x0e}},
    {'7', {0x1f, 0x01, 0x02, 0x04, 0x04, 0x04, 0x04}},
    {'8', {0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e}},
    {'9', {0x0e, 0x11, 0x11, 0x0f, 0x01, 0x01, 0x0e}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x0c}},
    {':', {0x00, 0x0c, 0x0c, 0x00, 0x0c, 0x0c, 0x00}},
    {'-', {0x00, 0x00, 0x00, 0x1f, 0x00, 0x00, 0x00}},
    {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1f}},
    {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0c, 0x04, 0x08}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}},
    {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {'\'', {0x04, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}},

};

// The screens made by the last hello_init; they live for the process.
static State *_hello_states[HELLO_SCREENS];

// ---------------------------------------------------------------------------
// [SECTION] Helpers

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

// Enter (either one) or Space, as "go on" presses: a keyboard-only player's
// click on PLAY.
static bool _hello_start_key(const Event &e) {
    return _hello_any_key(e) && (e.key == DRIVER_KEY_RETURN || e.sym == DRIVER_SYM_SPACE);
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

// The rows of c's glyph (letters in capitals), or null for a blank.
static const unsigned char *_hello_glyph(char c) {
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    for (const _HelloGlyph &g : _hello_glyphs)
        if (g.c == c) return g.rows;
    return nullptr;
}

// One line of the plain lettering, centred on the canvas at y.
static void _hello_plain_line(const char *text, int len, int y) {
    int x = (PLAY_CANVAS_W - (len * HELLO_GLYPH_ADVANCE - 1) * HELLO_GLYPH_CELL) / 2;
    for (int i = 0; i < len; i++, x += HELLO_GLYPH_ADVANCE * HELLO_GLYPH_CELL) {
        const unsigned char *rows = _hello_glyph(text[i]);
        for (int r = 0; rows && r < HELLO_GLYPH_H; r++)
            for (int c = 0; c < HELLO_GLYPH_W; c++)
                if (rows[r] & (1 << (HELLO_GLYPH_W - 1 - c)))
                    gfx_fill(HELLO_BROKEN_TEXT, x + c * HELLO_GLYPH_CELL, y + r * HELLO_GLYPH_CELL,
                             HELLO_GLYPH_CELL, HELLO_GLYPH_CELL);
    }
}

// The first picture of names that cannot be shown, or null.
template <size_t N> static const char *_hello_first_unreadable(const char *const (&names)[N]) {
    for (const char *name : names)
        if (const char *file = gfx_unreadable(name)) return file;
    return nullptr;
}

// ---------------------------------------------------------------------------
// [SECTION] Registration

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

// What each screen cannot do without: its background, the font, and for
// play the sprite atlas (slime, its mask, the cabin, the spray).
static const char *const _hello_menu_needs[] = {"title", "font1"};
static const char *const _hello_play_needs[] = {"bg", "cabin", "font1"};

const char *hello_unreadable(int state) {
    const char *file = nullptr;
    if (state == GAME_STATE_MENU) file = _hello_first_unreadable(_hello_menu_needs);
    if (!file) file = _hello_first_unreadable(_hello_play_needs);
    return file;
}

void hello_unreadable_paint(const char *file) {
    char first[HELLO_TEXT_MAX + 16];
    int n = snprintf(first, sizeof first, "Cannot read %s:", file);
    if (n < 0 || n >= (int)sizeof first) n = (int)sizeof first - 1;
    static const char second[] = "reinstall the game";
    const int line = HELLO_BROKEN_LINE * HELLO_GLYPH_CELL;
    int w = std::max(n, (int)sizeof second - 1) * HELLO_GLYPH_ADVANCE * HELLO_GLYPH_CELL;
    int h = line + HELLO_GLYPH_H * HELLO_GLYPH_CELL;
    int y = (PLAY_CANVAS_H - h) / 2;
    gfx_ortho();
    gfx_fill(HELLO_BROKEN_BG, (PLAY_CANVAS_W - w) / 2 - HELLO_BROKEN_PAD, y - HELLO_BROKEN_PAD,
             w + 2 * HELLO_BROKEN_PAD, h + 2 * HELLO_BROKEN_PAD);
    _hello_plain_line(first, n, y);
    _hello_plain_line(second, (int)sizeof second - 1, y + line);
}

// ---------------------------------------------------------------------------
// [SECTION] Screen

Screen::Screen(Game *game) : State(game), container(new Container()) {}

Screen::~Screen() { delete container; }

// ---------------------------------------------------------------------------
// [SECTION] Menu

void Menu::init() {
    container->clear();
    refused[0] = '\0';
    _hello_play_asked = false;
    game->play_music("intro");
    int font = font_load("font1");

    // Everything outside the column starts a game: the whole title picture,
    // also where it shows beside, above and below the canvas.
    container->add(_hello_area(HELLO_TITLE_SIZE, HELLO_TITLE_SIZE, HELLO_ANSWER_CLICK), HELLO_TITLE_X,
                   HELLO_TITLE_Y);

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
    // a window of a shape beyond the picture's (wider than 3:1, taller than
    // 1:2) shows the ground around it, never black
    GfxRect view = play_view_rect();
    if (view.x < HELLO_TITLE_X || view.y < HELLO_TITLE_Y || view.x + view.w > HELLO_TITLE_X + HELLO_TITLE_SIZE ||
        view.y + view.h > HELLO_TITLE_Y + HELLO_TITLE_SIZE)
        play_ground_paint(view);
    gfx_img_blit(gfx_img_load("title"), HELLO_TITLE_X, HELLO_TITLE_Y, HELLO_TITLE_SIZE, HELLO_TITLE_SIZE);
    container->resize();
    container->paint();
    if (_hello_play_asked) {
        int font = font_load("font1");
        gfx_fill(HELLO_NOTICE_BG, 0, PLAY_CANVAS_H / 2 - HELLO_COMING_H / 2, PLAY_CANVAS_W, HELLO_COMING_H);
        font_draw(font, "Starting...", 0, (float)(PLAY_CANVAS_H / 2 - HELLO_COMING_H / 2 + HELLO_NOTICE_PAD),
                  PLAY_CANVAS_W, FONT_ALIGN_CENTER);
    }
    _hello_notice_paint();
    if (const char *file = _hello_first_unreadable(_hello_menu_needs)) hello_unreadable_paint(file);
    else if (refused[0]) hello_unreadable_paint(refused);
}

void Menu::loop() {
    if (!_hello_play_asked || !_hello_play_ready()) return;
    _hello_play_asked = false;
    if (const char *file = hello_unreadable(GAME_STATE_MENU)) {  // arrived, but broken
        snprintf(refused, sizeof refused, "%s", file);
        return;
    }
    my_game_init(*game);
    game->next(GAME_STATE_PLAY);
}

void Menu::event(Event e) {
    if (e.type == DRIVER_EVENT_KEY_DOWN && e.key == DRIVER_KEY_ESCAPE) {
        game->quit = 1;
        return;
    }
    int answer = _hello_start_key(e) ? HELLO_ANSWER_CLICK : container->event(&e);
    if (answer == HELLO_ANSWER_LINK) {
        game->open_url(hello_more_games_url());
    } else if (answer == HELLO_ANSWER_CLICK && !_hello_play_asked) {
        // no round whose blobs cannot be seen: the Menu says why instead
        if (const char *file = hello_unreadable(GAME_STATE_MENU)) {
            snprintf(refused, sizeof refused, "%s", file);
            return;
        }
        game->play_sound("click");
        if (!_hello_play_ready()) {
            _hello_play_asked = true;  // Menu::loop starts it; the click is never lost
            return;
        }
        my_game_init(*game);
        game->next(GAME_STATE_PLAY);
    }
}

// ---------------------------------------------------------------------------
// [SECTION] Pause and GameOver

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
