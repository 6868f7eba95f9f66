// Play screen: the blob simulation (one logic step per tick, all of it kept in
// the game record's level block) and the slime paint with its heads-up display.
#pragma once
#include "game.h"
#include "tuv_gfx.h"

class Container;

// Canvas and simulation limits shared by the logic and the paint.
enum {
    PLAY_CANVAS_W = 480,
    PLAY_CANVAS_H = 320,
    PLAY_CABIN_X = 240,  // the cabin sits at the canvas centre
    PLAY_CABIN_Y = 160,
    PLAY_LIVES = 3,      // counted cabin hits that end the game
    PLAY_MASK_SIZE = 512, // side of the offscreen slime mask, in texels
    PLAY_GROUND_Y = -80,  // the ground ("bg") is a 480 x 480 tile from (0, -80),
    PLAY_GROUND_SIZE = 480 // repeated across whatever the window shows
};

// State 1: the game itself.
class Play : public State {
public:
    explicit Play(Game *game);
    ~Play() override;

    void init() override;          // stops the music, empties the container, no button held
    void deinit() override;        // lets go of the button: its release may never come
    void paint() override;         // mask pass, stencil pass, slime, HUD
    void event(Event e) override;  // pointer sprays, Escape goes to the Menu
    void loop() override;          // one tick

    // Adds one blob in the first free slot; a negative angle, speed or
    // distance (degrees, creep speed, units from the cabin) picks it at random.
    void add_blob(int kind, float angle, float speed, float distance);
    // Marks the button held and starts a burst when charge allows.
    void do_spray();

private:
    Container *container; // stays empty; rebuilt at every entry
    Level *level;         // game->level, fixed at construction
};

// Where the play screen's sound effects go: Game::play_sound unless replaced
// (tests record the names here).
extern void (*play_sound_sink)(Game &game, const char *name);

// Starts a new game in the record (keeps best) with 20 blobs.
void my_game_init(Game &game);

// Why a loaded level block cannot be one the game wrote (a word outside
// every value play ever gives it, a number that is not finite), written into
// why (len bytes) and returned; null when it could be. Only values no run
// can reach are refused, so every real save loads.
const char *play_level_fault(const Level &lv, char *why, size_t len);

// True once the last life is lost: the game ends when the cooldown runs out,
// whatever happens meanwhile.
bool play_lost(const Level &lv);

// Where a pointer at canvas point (x, y) sprays: the point itself, held to
// the playfield, so that a window showing ground beyond the canvas gives no
// reach a 3:2 window lacks.
void play_spray_point(float x, float y, int32_t *mx, int32_t *my);

// The rectangle of canvas units the window shows, widened to whole units:
// the canvas on a 3:2 window, more beside or above and below it on others.
// The ground covers it all, and so does the slime mask.
GfxRect play_view_rect();
GfxRect play_mask_rect();  // the same rectangle: slime is drawn wherever it shows

// Draws the ground tiles that cover area (canvas units).
void play_ground_paint(const GfxRect &area);

// Creates a w x h RGBA texture and a framebuffer object drawing into it;
// reports the framebuffer status on stderr. The framebuffer stays bound.
void create_fbo(unsigned w, unsigned h, unsigned *fb, unsigned *tex);
// Deletes what create_fbo made, in the current context (the browser keeps
// one context across video modes), and zeroes both names.
void release_fbo(unsigned *fb, unsigned *tex);
