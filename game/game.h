// The game object and its screens.
//
// `Game` is the game record itself: one plain, fixed-size block that is saved
// byte for byte to "state.dat" (the whole record) and "settings.dat" (its
// settings block), little-endian, no header. The static_asserts below pin
// every offset of the file format; change none of them.
//
// Rule for every reader of the record: a loaded file is only checked for its
// first word, so any other word may hold anything. Counts and kinds read from
// a file (state, hits, wave, kind, active, phase, ...) are never used as
// indices or sizes unchecked, and texts (name, tag, stamp) are read within
// their field, never up to a NUL that may be missing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "tuv_driver.h"

class Game;

// ---- limits and ids ------------------------------------------------------

enum {
    GAME_BLOB_MAX = 256,        // blob slots in the level block
    GAME_NAME_SIZE = 128,       // settings.name field, NUL included
    GAME_TEXT_SIZE = 64,        // settings.tag and settings.stamp fields
    GAME_RECORD_SIZE = 11640,   // bytes of "state.dat"
    GAME_LEVEL_SIZE = 11332,    // bytes of the level block
    GAME_SETTINGS_SIZE = 276,   // bytes of "settings.dat"
    GAME_BLOB_SIZE = 44,        // bytes of one blob slot
};

// State ids as saved in the record; 0 means no saved state.
enum {
    GAME_STATE_NONE = 0,
    GAME_STATE_PLAY = 1,
    GAME_STATE_MENU = 2,
    GAME_STATE_PAUSE = 3,
    GAME_STATE_GAMEOVER = 4,
};

#define GAME_STATE_FILE "state.dat"
#define GAME_SETTINGS_FILE "settings.dat"
#define GAME_CATALOGUE_FILE "data.json"

// ---- the record ----------------------------------------------------------

// One blob slot. Its behaviour (init, loop) lives with the Play state.
struct Blob {
    int32_t active;  // 1 in use, 0 free
    float x, y;      // centre on the canvas
    float size;      // base radius
    float radius;    // current radius: size plus the wobble
    float rot;       // rotation, degrees
    float spin;      // degrees per tick: -1, 0 or 1
    float speed;     // creep speed factor
    int32_t phase;   // wobble counter
    int32_t dying;   // 1 once hit or arrived
    int32_t kind;    // 0 to 3 when written by the game; check before indexing

    void init(float x, float y, float size, float speed, int kind);
    void loop(Game &game, int spraying, int px, int py);
};

// The game in progress.
struct Level {
    int32_t reserved0;    // never used
    int32_t score;        // points of the game in progress
    int32_t best;         // highest score so far, kept across games
    int32_t hits;         // counted cabin hits, 0 to 3
    int32_t hit_timer;    // ticks left of the hit cooldown
    float spray;          // spray charge, 0 to 100
    int32_t alarm;        // ticks left of the alarm phase
    int32_t ticks;        // ticks since the new game
    int32_t reserved1;    // never used
    Blob blobs[GAME_BLOB_MAX];
    int32_t spray_timer;  // ticks left of the spray burst
    int32_t down;         // 1 while the pointer button is held
    int32_t mx, my;       // spray point, canvas units
    float wave_angle;     // degrees
    int32_t wave;         // wave pattern 0 to 4 when written by the game
    int32_t wave_timer;   // ticks left of the wave
    int32_t age;          // second tick counter, never read
};

// The player's settings; also saved alone as "settings.dat".
struct Settings {
    int32_t valid;                // > 0 when saved by the game
    char name[GAME_NAME_SIZE];    // only used to form tag; may lack a NUL
    int32_t music_volume;         // 0 to 100
    int32_t sound_volume;         // 0 to 100
    char tag[GAME_TEXT_SIZE];     // "g:" + name, rewritten at every start
    char stamp[GAME_TEXT_SIZE];   // "time|<seconds>" of the first start, then kept
    int32_t spare;                // set to -1 at start when 0
    int32_t fullscreen;           // preference: 1 full screen, -1 windowed
};

// Screen base class. Each screen lives for the process and is entered with
// init and left with deinit; the base operations do nothing.
class State {
public:
    explicit State(Game *game) : game(game) {}
    virtual void init();
    virtual void deinit();
    virtual void paint();
    virtual void event(Event e);
    virtual void loop();  // one logic step
    virtual ~State();
protected:
    Game *game;
};

// Opaque to the game: the action registry only stores pointers by name.
struct Action;

// The game object: its storage is exactly the saved record (no virtuals, no
// other members), so it is written and read raw.
class Game {
public:
    int32_t valid;         // 1 when the record holds a game
    int32_t state;         // current state id, GAME_STATE_*
    int32_t reserved[2];   // kept as loaded
    Level level;
    Settings settings;     // in "state.dat" written but never used on load
    int32_t quit;          // 1 once the main loop is to end
    int32_t mode_swap;     // 1 while the window mode is opposite to the preference
    uint32_t fbo;          // GL framebuffer of the slime mask; 0 after a video reset
    uint32_t fbo_tex;      // GL texture of the slime mask; 0 after a video reset

    void clear();          // all zero bytes: no game, every blob slot free
    bool init();           // start-up: layers, record, window, first state; false
                           // (layers down, nothing read or written) without the catalogue
    void deinit();         // leave the state, save, stop the layers
    void loop();           // the logic steps due this frame
    void paint();          // one frame
    void event(Event e);   // application keys and events, then the state
    void next(int id);     // leave the current state and enter id
    void register_state(int id, State *s);
    State *get_state(int id);  // null when id was never registered
    void load();           // read both documents and apply the start-up rules
    void save();           // write "settings.dat", then "state.dat"
    void settings_sync();  // rewrite tag, and stamp when empty
    void video_reset();    // (re)open the window, rebuild GL-bound layers
    void open_url(const char *url);  // open a page, leave full screen
    void play_sound(const char *name);
    void play_music(const char *name);
    void stop_music();
    void volume_reset();
};

static_assert(sizeof(Blob) == GAME_BLOB_SIZE, "blob slot layout");
static_assert(offsetof(Blob, x) == 4 && offsetof(Blob, size) == 12 &&
              offsetof(Blob, radius) == 16 && offsetof(Blob, rot) == 20 &&
              offsetof(Blob, spin) == 24 && offsetof(Blob, speed) == 28 &&
              offsetof(Blob, phase) == 32 && offsetof(Blob, dying) == 36 &&
              offsetof(Blob, kind) == 40, "blob field offsets");
static_assert(sizeof(Level) == GAME_LEVEL_SIZE, "level layout");
static_assert(offsetof(Level, score) == 4 && offsetof(Level, best) == 8 &&
              offsetof(Level, hits) == 12 && offsetof(Level, hit_timer) == 16 &&
              offsetof(Level, spray) == 20 && offsetof(Level, alarm) == 24 &&
              offsetof(Level, ticks) == 28 && offsetof(Level, blobs) == 36 &&
              offsetof(Level, spray_timer) == 11300 && offsetof(Level, down) == 11304 &&
              offsetof(Level, mx) == 11308 && offsetof(Level, my) == 11312 &&
              offsetof(Level, wave_angle) == 11316 && offsetof(Level, wave) == 11320 &&
              offsetof(Level, wave_timer) == 11324 && offsetof(Level, age) == 11328,
              "level field offsets");
static_assert(sizeof(Settings) == GAME_SETTINGS_SIZE, "settings layout");
static_assert(offsetof(Settings, name) == 4 && offsetof(Settings, music_volume) == 132 &&
              offsetof(Settings, sound_volume) == 136 && offsetof(Settings, tag) == 140 &&
              offsetof(Settings, stamp) == 204 && offsetof(Settings, spare) == 268 &&
              offsetof(Settings, fullscreen) == 272, "settings field offsets");
static_assert(sizeof(Game) == GAME_RECORD_SIZE, "game record layout");
static_assert(offsetof(Game, state) == 4 && offsetof(Game, level) == 16 &&
              offsetof(Game, settings) == 11348 && offsetof(Game, quit) == 11624 &&
              offsetof(Game, mode_swap) == 11628 && offsetof(Game, fbo) == 11632 &&
              offsetof(Game, fbo_tex) == 11636, "game record offsets");
static_assert(sizeof(float) == 4 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the record is saved raw as little-endian four-byte words");

// ---- free functions ------------------------------------------------------

void hello_init(Game &game);   // creates and registers the four screens
void hello_prefetch(int state); // starts decoding the pictures the screen `state` shows first
void hello_prefetch_rest(int state); // and those of the other screens, once the first frame is shown
void game_init(Game &game);    // the game's own registration hook: hello_init
void register_action(const char *name, Action *action);  // replaces by name
void game_set_scale();         // fits the canvas into the window
// What the screens say of the saves along the bottom, "" when all is well:
// why this copy cannot save, and, until a round is played, which documents
// this start could not read and where they are kept (a line each).
const char *game_notice();
