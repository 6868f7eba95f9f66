// hello: registration of the four screens, and the Menu, Pause and GameOver
// screens. Their own look is a plain colour for now (the frozen play picture
// under the Pause and GameOver notices); their transitions are complete.
#include "hello.h"

#include "hello_play.h"
#include "tuv_gfx.h"

// Colours of the screens and the notice band over the play picture.
enum : unsigned {
    HELLO_MENU_COLOR = 0x2f4f1f,
    HELLO_PAUSE_COLOR = 0x204060,
    HELLO_GAMEOVER_COLOR = 0x602020,
};
enum { HELLO_BAND_Y = 120, HELLO_BAND_H = 80, HELLO_SCREENS = 4 };

// The screens made by the last hello_init; they live for the process.
static State *_hello_states[HELLO_SCREENS];

// The play picture as it stands, with a notice band across it.
static void _hello_notice(Game *game, unsigned color) {
    if (State *play = game->get_state(GAME_STATE_PLAY)) play->paint();
    gfx_ortho();
    gfx_fill(color, 0, HELLO_BAND_Y, PLAY_CANVAS_W, HELLO_BAND_H);
}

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

// ---- Screen --------------------------------------------------------------

void Screen::init() { pressed = false; }

bool Screen::clicked(const Event &e) {
    if (e.type == DRIVER_EVENT_POINTER_DOWN) pressed = true;
    if (e.type != DRIVER_EVENT_POINTER_UP || !pressed) return false;
    pressed = false;
    return true;
}

// ---- Menu ----------------------------------------------------------------

void Menu::init() {
    Screen::init();
    game->play_music("intro");
}

void Menu::paint() {
    gfx_ortho();
    gfx_fill(HELLO_MENU_COLOR, 0, 0, PLAY_CANVAS_W, PLAY_CANVAS_H);
}

void Menu::event(Event e) {
    if (e.type == DRIVER_EVENT_KEY_DOWN && e.key == DRIVER_KEY_ESCAPE) {
        game->quit = 1;
        return;
    }
    if (clicked(e)) {
        game->play_sound("click");
        my_game_init(*game);
        game->next(GAME_STATE_PLAY);
    }
}

// ---- Pause ---------------------------------------------------------------

void Pause::paint() { _hello_notice(game, HELLO_PAUSE_COLOR); }

void Pause::event(Event e) {
    if (e.type == DRIVER_EVENT_KEY_DOWN) game->next(GAME_STATE_PLAY);
    if (clicked(e)) {
        game->play_sound("click");
        game->next(GAME_STATE_PLAY);
    }
}

// ---- GameOver ------------------------------------------------------------

void GameOver::paint() { _hello_notice(game, HELLO_GAMEOVER_COLOR); }

void GameOver::event(Event e) {
    if (e.type == DRIVER_EVENT_KEY_DOWN) {
        game->next(GAME_STATE_MENU);
        return;
    }
    if (clicked(e)) {
        game->play_sound("click");
        game->next(GAME_STATE_MENU);
    }
}
