// gamewrap: the heap Game behind the plain-function wrappers.
#include "gamewrap.h"

static Game *_game;  // the wrappers' Game; null when none exists

void game_init() {
    if (_game) return;
    _game = new Game;
    _game->clear();  // no game, every blob slot free
    if (_game->init()) return;
    delete _game;  // no catalogue: no game to forward to
    _game = nullptr;
}

void game_loop() {
    if (_game) _game->loop();
}

void game_paint() {
    if (_game) _game->paint();
}

void game_event(Event e) {
    if (_game) _game->event(e);
}

void game_deinit() {
    if (!_game) return;
    _game->deinit();
    delete _game;
    _game = nullptr;
}
