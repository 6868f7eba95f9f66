// Any "state.dat" (and optionally "settings.dat") through the game's own
// record loader, then 600 logic steps of the screen it names, with pointer
// and key input from the input script between the steps. The simulation
// alone: no window, no GL, no sound (the layers are down and do nothing).
//
// Input: 1 flag byte, 1 byte script length n, n script bytes (two per
// step: an operation and its argument), then the bytes of "state.dat".
//   flag bit 0: keep the first word as given (else forced to 1, a "valid" record)
//   flag bit 1: also write "settings.dat" from the record bytes at its offset
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hello_play.h"

namespace {

enum { kTicks = 600 };

Game *game = nullptr;

void no_sound(Game &, const char *) {}

bool write_doc(const char *name, const uint8_t *p, size_t n) {
    FILE *f = fopen(name, "wb");
    if (!f) return false;
    bool ok = fwrite(p, 1, n, f) == n;
    return fclose(f) == 0 && ok;
}

// One scripted input before a step. Pointer input goes to the Play screen
// only: the other screens answer clicks with links and window changes.
void act(int op, int arg) {
    State *s = game->get_state(game->state);
    if (!s) abort();  // the loader must leave a registered screen
    Event e;
    memset(&e, 0, sizeof e);
    e.x = e.hw_x = (float)((arg & 0x0f) * 40 - 60);  // off the canvas on both sides
    e.y = e.hw_y = (float)((arg >> 4) * 25 - 40);
    switch (op % 8) {
    case 1: e.type = DRIVER_EVENT_POINTER_DOWN; break;
    case 2: e.type = DRIVER_EVENT_POINTER_MOVE; break;
    case 3: e.type = DRIVER_EVENT_POINTER_UP; break;
    case 4: e.type = DRIVER_EVENT_KEY_DOWN; e.key = arg % 64; break;
    case 5: e.type = DRIVER_EVENT_KEY_UP; e.key = arg % 64; break;
    case 6:  // the Menu's new game
        my_game_init(*game);
        game->next(GAME_STATE_PLAY);
        return;
    default: return;
    }
    bool pointer = e.type >= DRIVER_EVENT_POINTER_DOWN && e.type <= DRIVER_EVENT_POINTER_UP;
    if (pointer && game->state != GAME_STATE_PLAY) return;
    s->event(e);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // With no game name the documents are read from the working folder.
    char dir[] = "/tmp/fuzz_play.XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) abort();
    play_sound_sink = no_sound;
    game = new Game;
    game->clear();
    hello_init(*game);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2 || size > 4 * GAME_RECORD_SIZE) return 0;
    const uint8_t flags = data[0];
    size_t script_len = data[1];
    if (script_len > size - 2) script_len = size - 2;
    const uint8_t *script = data + 2;
    std::string record((const char *)script + script_len, size - 2 - script_len);
    if (!(flags & 1) && record.size() >= 4) memcpy(&record[0], "\1\0\0\0", 4);

    // An empty "settings.dat" loads as no settings, without a message per run.
    const size_t at = offsetof(Game, settings);
    const bool settings = (flags & 2) && record.size() > at;
    if (!write_doc(GAME_STATE_FILE, (const uint8_t *)record.data(), record.size()) ||
        !write_doc(GAME_SETTINGS_FILE, (const uint8_t *)record.data() + (settings ? at : 0),
                   settings ? record.size() - at : 0))
        abort();

    // Start-up: clear, load both documents, enter the saved screen.
    game->load();
    if (game->valid != 1 || !game->get_state(game->state)) abort();
    game->next(game->state);
    for (int t = 0; t < kTicks; t++) {
        if ((size_t)t * 2 + 1 < script_len) act(script[t * 2], script[t * 2 + 1]);
        if (State *s = game->get_state(game->state)) s->loop();
        else abort();
    }
    game->next(GAME_STATE_NONE);  // leave the screen, as a restart would
    return 0;
}
