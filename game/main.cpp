// Entry point and main loop: drain the input, run the due logic steps, paint
// one frame, until the record's quit flag is set.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "game.h"

// The one argument the game answers: "--version" prints the version and
// exits. Every other argument is ignored.
extern "C" int SDL_main(int argc, char **argv) {
    if (argc > 1 && strcmp(argv[1], "--version") == 0) {
        printf("glorps %s\n", GLORPS_VERSION);
        return 0;
    }
    Game game;
    game.clear();  // no game, every blob slot free
    game.init();
    while (!game.quit) {
        Event e = {};
        while (driver_event_poll(&e)) {
            if (e.type == DRIVER_EVENT_QUIT) game.quit = 1;
            game.event(e);
        }
        game.loop();
        game.paint();
    }
    game.deinit();
    return 0;
}

#if !defined(__WIN32__) && !defined(__MACOSX__)
// SDL's start-up wrapper only exists on those platforms; elsewhere the
// program starts here.
int main(int argc, char **argv) { return SDL_main(argc, argv); }
#endif
