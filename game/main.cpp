// Entry point and main loop: each frame drains the input, runs the due logic
// steps and paints, until the record's quit flag is set. The driver runs the
// frames: a plain loop on the desktop, the browser's animation frames on the
// web.
#include <cstdio>
#include <cstring>

#include "game.h"

static Game game;  // the record lives as long as the page on the web

static bool _main_frame() {
    Event e = {};
    while (driver_event_poll(&e)) {
        if (e.type == DRIVER_EVENT_QUIT) game.quit = 1;
        game.event(e);
    }
#ifdef __EMSCRIPTEN__
    game.quit = 0;  // a tab cannot close itself: Escape on the menu does nothing
#endif
    game.loop();
    game.paint();
    return !game.quit;
}


// The one argument the game answers: "--version" prints the version and
// exits. Every other argument is ignored.
extern "C" int SDL_main(int argc, char **argv) {
    // The game's diagnostics are every line it has always printed; TUV_LOG
    // still picks fewer.
    driver_log_default(DRIVER_LOG_DEBUG);
    if (argc > 1 && strcmp(argv[1], "--version") == 0) {
        printf("glorps %s\n", GLORPS_VERSION);
        return 0;
    }
    game.clear();  // no game, every blob slot free
    if (!game.init()) return 1;  // no catalogue: said why, nothing saved
    driver_main_loop(_main_frame);
    game.deinit();
    return 0;
}

#if !defined(_WIN32) && !defined(__APPLE__)
// SDL's start-up wrapper (its main, which calls SDL_main) only exists on
// those platforms; elsewhere the program starts here.
int main(int argc, char **argv) { return SDL_main(argc, argv); }
#endif
