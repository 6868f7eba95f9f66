// game: the game object and its screen registry.
//
// Owns the start-up and shut-down order of every layer (driver, graphics,
// fonts, mixer, HTTP client), the current screen, the application keys
// (Ctrl/Alt/Meta + F and + Q), and loading and saving the game record: a
// save it cannot read (or not of its exact size) is moved aside, never
// written over; a second copy of the game on the same folder runs without
// saving and says so in the window, as does a copy whose saves would fail;
// the best score is merged with the stored one, so it never goes down; every
// quit during play saves the game paused. Without its asset catalogue the
// game does not start, and reads and writes no save.
// Calls the driver for files and the window; never draws or plays itself
// beyond clearing the frame and forwarding to the current screen.
//
// Sections (grep -n '\[SECTION\]'): Module state; Helpers; State; Game; Free
// functions.
#include "game.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <utility>

#include "hello_play.h"
#include "tuv_driver.h"
#include "tuv_font.h"
#include "tuv_gfx.h"
#include "tuv_mixer.h"
#include "util/tuv_json.h"
#include "util/tuv_var.h"
#include "tuv_web.h"

#ifndef GLORPS_APP_ID
#define GLORPS_APP_ID "org.tuvcode.glorpsdesktop"
#endif

// Canvas and window sizes handed to the graphics layer and the driver.
enum {
    GAME_CANVAS_W = 480,
    GAME_CANVAS_H = 320,
    GAME_WINDOW_W = 1024,  // windowed mode, and the full-screen fallback
    GAME_WINDOW_H = 768,
    GAME_STEPS_PER_SECOND = 60,
    GAME_DEFAULT_VOLUME = 50,
    GAME_MAX_VOLUME = 100,  // settings' volumes run from 0 (silent) to this
    GAME_REASON_SIZE = 96,  // why a loaded document cannot be used
    GAME_NOTICE_SIZE = 128, // the line the screens show when this copy cannot save
    GAME_ASIDE_SIZE = 384,  // the lines saying which documents were set aside
    GAME_NOTICES_SIZE = GAME_NOTICE_SIZE + GAME_ASIDE_SIZE + 2,
};

// Documents this run must not write: bits of GAME_DOC_*.
enum {
    GAME_DOC_STATE = 1,
    GAME_DOC_SETTINGS = 2,
    GAME_DOC_ALL = GAME_DOC_STATE | GAME_DOC_SETTINGS,
};


// ---------------------------------------------------------------------------
// [SECTION] Module state
// The screens and actions are registered once at start and only read after.

static std::map<int, State *> _game_states;          // state id -> screen (not owned)
static std::map<std::string, Action *> _game_actions; // name -> action (not owned)
static int _game_music_id;                           // stream id of the music last started
static const char *_game_music_wanted;               // music asked for while its file is on its way, or null
static unsigned _game_nosave;                        // GAME_DOC_* bits not to be written this run
static Game *_game_running;                          // the game between init and deinit, for the last save
static char _game_notice[GAME_NOTICE_SIZE];          // why this copy cannot save; empty when it can
static char _game_aside[GAME_ASIDE_SIZE];            // what became of the documents this start could not read, a
                                                     // line each; shown until a round is played
static bool _game_shown;                             // the first frame has been shown
static bool _game_window_open;                       // the first window was asked for: resets switch it

// ---------------------------------------------------------------------------
// [SECTION] Helpers

// Control, Alt or Meta held right now, or when the key went down: a quick
// chord (press and release within one frame) is already released in the
// live state by the time its key event is handled.
static bool _game_command_held(const Event &e) {
    return (driver_mod_state() & (DRIVER_MOD_CTRL | DRIVER_MOD_ALT | DRIVER_MOD_META)) != 0 ||
           (e.mods & (DRIVER_MOD_CTRL | DRIVER_MOD_ALT | DRIVER_MOD_META)) != 0;
}

// Full screen once the one-off swap for a web page is applied.
static bool _game_fullscreen(const Game &g) {
    return (g.settings.fullscreen != -1) != (g.mode_swap != 0);
}

// The state a suspend or a quit leaves: play is paused, a finished game
// goes back to the Menu. So does a game whose last life is lost while the
// cabin's cooldown still runs: it is over, and resuming it would show Pause
// over a game that ends at the first key.
static int _game_suspended(const Game &g) {
    bool lost = play_lost(g.level);
    if (g.state == GAME_STATE_PLAY || g.state == GAME_STATE_PAUSE) return lost ? GAME_STATE_MENU : GAME_STATE_PAUSE;
    if (g.state == GAME_STATE_GAMEOVER) return GAME_STATE_MENU;
    return g.state;
}

// Adds a line to what the screens say of the documents set aside.
static void _game_aside_say(const char *line) {
    size_t n = strlen(_game_aside);
    snprintf(_game_aside + n, sizeof _game_aside - n, "%s%s", n ? "\n" : "", line);
}

// A loaded document that cannot be used is kept: moved aside before
// anything is written, or, when it cannot be moved, never written over.
// Either way the window says so: a player who sees a fresh "Best: 0" must
// know the old save is safe.
static void _game_keep_aside(const char *fname, const char *why, unsigned doc) {
    if (_game_nosave & doc) return;  // not ours to move (another copy runs)
    const char *what = doc == GAME_DOC_STATE ? "Your saved game" : "Your settings";
    char line[GAME_NOTICE_SIZE + GAME_REASON_SIZE];
    if (driver_doc_set_aside(fname, why)) {
        if (const char *kept = driver_doc_kept_as()) {
            snprintf(line, sizeof line, "%s could not be read (%s): %s kept as %s", what, why,
                     doc == GAME_DOC_STATE ? "it is" : "they are", kept);
            _game_aside_say(line);
        }
        return;
    }
    _game_nosave |= doc;
    driver_log(DRIVER_LOG_ERRORS, "%s will not be saved this run, so that it is kept\n", fname);
    snprintf(line, sizeof line, "%s could not be read (%s) nor moved aside: this run will not save over it",
             what, why);
    _game_aside_say(line);
}

// Why a record of which got of size bytes were read cannot be used (into
// bad), or null: a record cut short would have its missing words as zeros.
static const char *_game_cut_short(int got, int size, char *bad, size_t len) {
    if (got <= 0 || got >= size) return nullptr;
    snprintf(bad, len, "cut short: %d of %d bytes", got, size);
    return bad;
}

// Another copy holds the save folder: this one saves nothing from now on,
// and says so on standard error and in the window.
static void _game_lock_lost() {
    _game_nosave = GAME_DOC_ALL;
    driver_log(DRIVER_LOG_INFO, "another copy of the game is using %s: this one will not save\n", driver_doc_dir());
    snprintf(_game_notice, sizeof _game_notice, "Another copy is running: this one will not save");
}

// Why a save would fail now (a folder that cannot be written, a link whose
// target's folder is missing), or null.
static const char *_game_save_blocked() { return driver_doc_unwritable(GAME_STATE_FILE); }

// Shows why saving fails, unless the window already says this copy does
// not save.
static void _game_save_failed(const char *why) {
    if (_game_notice[0]) return;
    snprintf(_game_notice, sizeof _game_notice, "Cannot save: %s", why);
}

// The best score stored by another copy or an earlier run, or 0: only a
// whole saved game counts. Read without the loader's messages, as it runs
// before every save.
static int32_t _game_stored_best() {
    const char *doc = driver_doc_fname(GAME_STATE_FILE);
    FILE *f = doc[0] ? fopen(doc, "rb") : nullptr;
    if (!f) return 0;
    static Game stored;  // 11 KiB: not on the stack of a signal-time save
    size_t got = fread(&stored, 1, sizeof stored, f);
    bool whole = got == sizeof stored && fgetc(f) == EOF;
    fclose(f);
    return whole && stored.valid == 1 ? stored.level.best : 0;
}

// The catalogue is there and decodes whole. The driver keeps the first
// entries of a file cut short, but the game needs every one of them.
static bool _game_catalogue_whole() {
    if (driver_data_catalogue()->type != VAR_DICT) return false;
    std::string text = driver_data_load(GAME_CATALOGUE_FILE);
    var whole;
    return json_decode(whole, text.data(), (int)text.size()) == 0;
}

// The process ends without the main loop (the display is gone): save the
// game as a quit would, without touching the screens (no window any more).
static void _game_last_save() {
    Game *g = _game_running;
    if (!g) return;
    g->state = _game_suspended(*g);
    g->level.down = 0;
    g->save();
}

// The window: today's 1024 x 768, or that shape made as large as the
// desktop has room for when it has less.
static void _game_window_size(int *w, int *h) {
    *w = GAME_WINDOW_W;
    *h = GAME_WINDOW_H;
    int dw = 0, dh = 0;
    if (!driver_get_desktop_size(&dw, &dh)) return;
    double s = std::min({1.0, (double)dw / GAME_WINDOW_W, (double)dh / GAME_WINDOW_H});
    *w = std::max((int)(GAME_WINDOW_W * s), (int)GAME_CANVAS_W);
    *h = std::max((int)(GAME_WINDOW_H * s), (int)GAME_CANVAS_H);
}

// ---------------------------------------------------------------------------
// [SECTION] State

void State::init() {}
void State::deinit() {}
void State::paint() {}
void State::event(Event) {}
void State::loop() {}
State::~State() {}

// ---------------------------------------------------------------------------
// [SECTION] Game

void Game::clear() { memset(static_cast<void *>(this), 0, sizeof *this); }

bool Game::init() {
    hello_init(*this);
    driver_init();
    driver_set_gamename(GLORPS_APP_ID);
    driver_set_caption("GLORPS");
    // in a browser: the game's keys, not the browser's shortcuts (its own
    // Control+F switches through driver_fullscreen_set)
    driver_set_app_keys(DRIVER_APP_KEYS);
    // Every picture, font and sound is named in the catalogue: without it
    // there is no game to show, and quitting would save a blank Menu over
    // the player's game. The driver has said why.
    if (!_game_catalogue_whole()) {
        driver_deinit();
        return false;
    }
    _game_nosave = 0;
    _game_notice[0] = '\0';
    _game_shown = false;
    _game_window_open = false;
    if (!driver_doc_lock()) _game_lock_lost();
    load();
    // what became of an unreadable document is said on Pause or the Menu,
    // never skipped by a start straight into play
    if (_game_aside[0] && state == GAME_STATE_PLAY) state = GAME_STATE_PAUSE;
    if (!_game_nosave)
        if (const char *why = _game_save_blocked()) _game_save_failed(why);
    driver_timer_set(GAME_STEPS_PER_SECOND);
    tuv_web_init();
    hello_prefetch(state);  // the first screen's pictures decode while the window opens
    video_reset();
    mixer_init();
    fbo_tex = 0;
    fbo = 0;
    next(state);
    _game_running = this;
    driver_set_exit_hook(_game_last_save);
    driver_log(DRIVER_LOG_DEBUG, "sizeof(level) = %dk\n", (int)(sizeof level / 1024));
    driver_log(DRIVER_LOG_DEBUG, "sizeof(game) = %dk\n", (int)(sizeof *this / 1024));
    return true;
}

void Game::deinit() {
    // Every way to quit (Control+Q, the window closed, a signal) saves the
    // game as Control+Q does: play paused.
    int resting = _game_suspended(*this);
    if (resting != state) next(resting);
    if (State *s = get_state(state)) s->deinit();
    save();
    mixer_deinit();
    font_deinit();
    gfx_deinit();
    tuv_web_deinit();
    driver_set_exit_hook(nullptr);
    _game_running = nullptr;
    driver_deinit();
}

void Game::loop() {
    if (_game_music_wanted && !mixer_pending(_game_music_wanted)) play_music(_game_music_wanted);
    int n = driver_timer_tick();
    for (int i = 0; i < n; i++)
        if (State *s = get_state(state)) s->loop();  // a step may switch state
}

void Game::paint() {
    gfx_clear();
    if (State *s = get_state(state)) s->paint();
    driver_video_flip();
    if (!_game_shown) {
        _game_shown = true;
        hello_prefetch_rest(state);  // decoded while the first screen is up
    }
}

void Game::event(Event e) {
    if (e.type == DRIVER_EVENT_KEY_DOWN) {
        if (e.key == DRIVER_KEY_BACK) driver_app_exit();
        if (e.key == DRIVER_KEY_F && _game_command_held(e)) {
            // from the mode the window is in: a page may have left full
            // screen by itself (Escape)
            if (!mode_swap) settings.fullscreen = driver_fullscreen() ? 1 : -1;
            settings.fullscreen = settings.fullscreen == -1 ? 1 : -1;
            Event reset = {};
            reset.type = DRIVER_EVENT_VIDEO_RESET;
            event(reset);
            return;
        }
        if (e.key == DRIVER_KEY_Q && _game_command_held(e)) {
            Event suspend = {};
            suspend.type = DRIVER_EVENT_SUSPEND;
            event(suspend);
            quit = 1;
            return;
        }
    }
    // The driver's notice of a switch this game made in video_reset: all
    // is rebuilt already.
    if (e.type == DRIVER_EVENT_VIDEO_RESET && e.source == DRIVER_SOURCE_DRIVER) return;
    if (e.type == DRIVER_EVENT_VIDEO_RESET) {
        video_reset();
        next(state);
    }
    if (e.type == DRIVER_EVENT_RESIZE) {
        int w = (int)e.w, h = (int)e.h;
        driver_set_size(w, h);
        driver_set_aspect((float)w / (float)h);
        gfx_set_size(GAME_CANVAS_W, GAME_CANVAS_H);
        game_set_scale();
    }
    if (e.type == DRIVER_EVENT_ORIENTATION) gfx_set_orient((float)e.key);
    if (e.type == DRIVER_EVENT_SUSPEND) {
        int resting = _game_suspended(*this);
        if (resting != state) next(resting);
        save();
    }
    // Play behind another window or minimised would go on unseen: pause.
    if (e.type == DRIVER_EVENT_ACTIVE && e.key == 0 &&
        (e.mods & (DRIVER_FOCUS_INPUT | DRIVER_FOCUS_VISIBLE)) && state == GAME_STATE_PLAY)
        next(GAME_STATE_PAUSE);
    if (e.type == DRIVER_EVENT_ACTIVE && e.source == 1 && (e.mods & DRIVER_FOCUS_VISIBLE) &&
        e.key != 0 && mode_swap) {
        mode_swap = 0;
        video_reset();
        if (State *s = get_state(state)) s->init();
    }
    gfx_event_correct(&e);
    if (State *s = get_state(state)) s->event(e);
}

void Game::next(int id) {
    if (id == GAME_STATE_PLAY) _game_aside[0] = '\0';  // said once: the player has gone on
    if (State *s = get_state(state)) s->deinit();
    state = id;
    if (State *s = get_state(id)) s->init();
}

void Game::register_state(int id, State *s) { _game_states[id] = s; }

State *Game::get_state(int id) {
    auto it = _game_states.find(id);
    return it == _game_states.end() ? nullptr : it->second;
}

// The order matters: "state.dat" carries a settings block of its own, which
// is always replaced by "settings.dat" (or by zero bytes).
void Game::load() {
    _game_aside[0] = '\0';
    clear();
    int got = driver_doc_load(GAME_STATE_FILE, this, GAME_RECORD_SIZE);
    const char *why = driver_doc_unreadable();
    char bad[GAME_REASON_SIZE];
    if (!why) why = _game_cut_short(got, GAME_RECORD_SIZE, bad, sizeof bad);
    if (!why && got > 0 && valid != 1) {
        snprintf(bad, sizeof bad, "not a saved game: its first word is %d", (int)valid);
        why = bad;
    }
    if (!why && got > 0 && (state < GAME_STATE_NONE || state > GAME_STATE_GAMEOVER)) {
        snprintf(bad, sizeof bad, "not a saved game: its screen is %d", (int)state);
        why = bad;
    }
    if (!why && got > 0) why = play_level_fault(level, bad, sizeof bad);
    if (why) _game_keep_aside(GAME_STATE_FILE, why, GAME_DOC_STATE);
    if (why || valid != 1) clear();
    memset(&settings, 0, sizeof settings);
    got = driver_doc_load(GAME_SETTINGS_FILE, &settings, GAME_SETTINGS_SIZE);
    why = driver_doc_unreadable();
    if (!why) why = _game_cut_short(got, GAME_SETTINGS_SIZE, bad, sizeof bad);
    if (why) {
        _game_keep_aside(GAME_SETTINGS_FILE, why, GAME_DOC_SETTINGS);
        memset(&settings, 0, sizeof settings);
    }
    if (settings.valid <= 0) {
        settings.music_volume = GAME_DEFAULT_VOLUME;
        settings.sound_volume = GAME_DEFAULT_VOLUME;
    }
    // a damaged file's volume is brought into range, never handed on as it is
    settings.music_volume = std::clamp<int32_t>(settings.music_volume, 0, GAME_MAX_VOLUME);
    settings.sound_volume = std::clamp<int32_t>(settings.sound_volume, 0, GAME_MAX_VOLUME);
    if (settings.spare == 0) settings.spare = -1;
    settings.fullscreen = 1;  // every start is in full screen
    settings.valid = 1;
    settings_sync();
    valid = 1;
    quit = 0;
    // Every start is in full screen: the swap for a web page ends with the
    // run that made it.
    mode_swap = 0;
    // A saved state that names no screen (none saved, or a damaged file)
    // starts in the Menu rather than in nothing.
    if (!get_state(state)) state = GAME_STATE_MENU;
    // A lost game saved paused (by an earlier build, in its last cooldown)
    // is over: it is shown so.
    if ((state == GAME_STATE_PLAY || state == GAME_STATE_PAUSE) && play_lost(level) &&
        get_state(GAME_STATE_GAMEOVER))
        state = GAME_STATE_GAMEOVER;
}

// The lock is asked for again before every save: the folder may have been
// deleted and made anew, and another copy may hold the new one.
void Game::save() {
    if (_game_nosave != GAME_DOC_ALL && !driver_doc_lock()) _game_lock_lost();
    bool ok = true;
    if (!(_game_nosave & GAME_DOC_SETTINGS)) ok &= driver_doc_save(GAME_SETTINGS_FILE, &settings, GAME_SETTINGS_SIZE);
    if (!(_game_nosave & GAME_DOC_STATE)) {
        level.best = std::max(level.best, _game_stored_best());
        ok &= driver_doc_save(GAME_STATE_FILE, this, GAME_RECORD_SIZE);
    }
    if (!ok) {
        const char *why = _game_save_blocked();
        _game_save_failed(why ? why : "the last save failed");
    }
}

// Texts from a file may fill their field without a NUL: read them bounded.
// Written texts are cut to fit and the rest of the field is zero.
void Game::settings_sync() {
    int n = (int)strnlen(settings.name, sizeof settings.name);
    memset(settings.tag, 0, sizeof settings.tag);
    snprintf(settings.tag, sizeof settings.tag, "g:%.*s", n, settings.name);
    if (settings.stamp[0] == 0) {
        memset(settings.stamp, 0, sizeof settings.stamp);
        // 64 bits: past 2038, and where long is 32 bits (wasm32)
        snprintf(settings.stamp, sizeof settings.stamp, "time|%lld", (long long)time(nullptr));
    }
}

// The first window is opened here; every later reset is the framework's
// full-screen switch, which takes the fonts and graphics down and brings
// them back around the new window.
void Game::video_reset() {
    int open_w = 0, open_h = 0;
    driver_get_size(&open_w, &open_h);
    if (open_w > 0) release_fbo(&fbo, &fbo_tex);  // the old context is still current
    if (_game_window_open) {
        driver_fullscreen_set(_game_fullscreen(*this));
    } else {
        _game_window_open = true;
        font_deinit();
        gfx_deinit();
        if (_game_fullscreen(*this))
            driver_video_init(0, 0, GAME_WINDOW_W, GAME_WINDOW_H, GAME_CANVAS_W, GAME_CANVAS_H, 1);
        else {
            int w, h;
            _game_window_size(&w, &h);
            driver_video_init(w, h, w, h, GAME_CANVAS_W, GAME_CANVAS_H, 0);
        }
        gfx_init();
        font_init();
    }
    gfx_set_size(GAME_CANVAS_W, GAME_CANVAS_H);
    gfx_set_orient(0);
    game_set_scale();
    fbo_tex = 0;  // the mask texture died with the old context
    fbo = 0;
}

void Game::open_url(const char *url) {
    driver_open_url(url);
    if (driver_video_minimize()) return;
    if (!_game_fullscreen(*this)) return;
    // Cannot iconify a full-screen window here: drop to a window for the
    // browser; the next activation event restores the preferred mode.
    mode_swap = !mode_swap;
    video_reset();
    if (State *s = get_state(state)) s->init();
    driver_video_minimize();
}

void Game::play_sound(const char *name) {
    mixer_sample_play(mixer_sample_load(name), settings.sound_volume / 100.0f, 0.0f);
}

void Game::play_music(const char *name) {
    _game_music_wanted = nullptr;
    if (mixer_pending(name)) {  // the page still fetches it: Game::loop starts it once it is there
        _game_music_wanted = name;
        _game_music_id = 0;
        return;
    }
    _game_music_id = mixer_stream_load(name);
    mixer_stream_play(_game_music_id, settings.music_volume / 100.0f);
    driver_log(DRIVER_LOG_DEBUG, "_game_music_id: %d\n", _game_music_id);
}

void Game::stop_music() {
    _game_music_wanted = nullptr;
    mixer_stream_stop(_game_music_id);
}

void Game::volume_reset() { mixer_stream_volume(_game_music_id, settings.music_volume / 100.0f); }

// ---------------------------------------------------------------------------
// [SECTION] Free functions

void game_init(Game &game) { hello_init(game); }

void register_action(const char *name, Action *action) { _game_actions[name] = action; }

const char *game_notice() {
    static char all[GAME_NOTICES_SIZE];
    snprintf(all, sizeof all, "%s%s%s", _game_notice, _game_notice[0] && _game_aside[0] ? "\n" : "", _game_aside);
    return all;
}

void game_set_scale() {
    int ww = 0, wh = 0, cw = 0, ch = 0;
    driver_get_size(&ww, &wh);
    gfx_get_size(&cw, &ch);
    int orient = (int)gfx_get_orient();
    float a = (float)ww, b = (float)wh;
    if (orient % 180 != 0) std::swap(a, b);  // portrait: the canvas lies across
    float sx = a / (float)cw, sy = b / (float)ch;
    gfx_set_scale(sx < sy ? sx : sy);
}
