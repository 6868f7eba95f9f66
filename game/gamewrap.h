// Plain-function wrappers for shells that do not own a Game: one heap Game
// made by game_init and dropped by game_deinit. The desktop entry point owns
// its Game and does not use them.
#pragma once
#include "game.h"

void game_init();         // makes and starts the Game; nothing when one exists or it cannot start
void game_loop();         // these three do nothing without a Game
void game_paint();
void game_event(Event e);
void game_deinit();       // stops and deletes the Game
