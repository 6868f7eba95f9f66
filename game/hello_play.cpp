// hello_play: the Play screen — blob simulation and slime paint.
//
// Owns no state of its own beyond the screen object: every word of a game in
// progress lives in the record's level block, so a game saves and resumes raw.
// The logic is one fixed step per tick drawing rand() values in a fixed order
// (a replay of the same seed gives the same game). The paint adds every blob's
// soft alpha spot into an offscreen mask, thresholds the mask into the stencil
// and draws slime and ground through it, then the cabin and the HUD.
// A loaded record is trusted for nothing: out-of-range kinds, counters and
// coordinates may come from a damaged file and must neither index out of
// bounds nor overflow.
//
// Sections (grep -n '\[SECTION\]'): Limits; Sound sink; Helpers; Blob; Play;
// New game; Mask; Paint.
#include "hello_play.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tuv_driver.h"
#include "tuv_font.h"
#include "tuv_gfx.h"
#include "tuv_gui.h"

// ---------------------------------------------------------------------------
// [SECTION] Limits

enum {
    PLAY_NEW_BLOBS = 20,       // blobs of a new game
    PLAY_KINDS = 4,            // blob kinds, one slime image each
    PLAY_BURST_TICKS = 15,     // burst length after a click
    PLAY_SPRAY_MAX = 100,      // full charge
    PLAY_REFILL = 10,          // charge added once a second
    PLAY_TICKS_PER_SECOND = 60,
    PLAY_ALARM_PERIOD = 3600,  // an alarm may start once a minute
    PLAY_HIT_COOLDOWN = 60,    // ticks the cabin ignores arrivals after a counted hit
    PLAY_SPRAY_DEAD_ZONE = 10, // no spray within this distance of the cabin
    PLAY_DYING_SHRINK = 3,     // size lost per tick while dying
    PLAY_SPAWN_MIN = 290,      // random spawn distance: 290 to 389, beyond the canvas
    PLAY_SPAWN_RANGE = 100,
    PLAY_TEXT_MAX = 64,        // HUD text buffer
};

static const double PLAY_DRAIN = 25.0 / 60.0;  // charge used per burst tick
static const float PLAY_MASK_SLACK = 0.01f;    // of a unit: float error, not a view
static const char *const PLAY_SLIME[PLAY_KINDS] = {"slimea1", "slimea2", "slimea3", "slimea4"};

// ---------------------------------------------------------------------------
// [SECTION] Sound sink

static void _play_sound_game(Game &game, const char *name) { game.play_sound(name); }

void (*play_sound_sink)(Game &game, const char *name) = _play_sound_game;

// ---------------------------------------------------------------------------
// [SECTION] Helpers

// A fresh random value below n.
static int _play_rand(int n) { return rand() % n; }

// Counts a timer down by one unless it is 0 (or cannot go lower).
static void _play_count_down(int32_t &t) {
    if (t != 0 && t != INT_MIN) t--;
}

// Adds to a counter without signed overflow (a loaded record may hold anything).
static void _play_add(int32_t &n, int d) {
    n = (n > INT_MAX - d) ? INT_MAX : n + d;
}

// The tick counters wrap instead of overflowing.
static void _play_tick(int32_t &n) { n = (int32_t)((uint32_t)n + 1u); }

// Truncates toward zero; NaN gives 0 and values beyond int are clamped.
static int32_t _play_trunc(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return INT_MAX;
    if (v <= -2147483648.0f) return INT_MIN;
    return (int32_t)v;
}

static void _play_sound(Game &game, const char *name) { play_sound_sink(game, name); }

// ---------------------------------------------------------------------------
// [SECTION] Blob

void Blob::init(float x, float y, float size, float speed, int kind) {
    active = 1;
    this->x = x;
    this->y = y;
    radius = this->size = size;
    phase = _play_rand(1000);
    rot = (float)_play_rand(360);
    spin = (float)((_play_rand(101) - 50) / 30);
    dying = 0;
    this->speed = speed / 2;
    this->kind = kind;
}

void Blob::loop(Game &game, int spraying, int px, int py) {
    Level &lv = game.level;
    if (dying) {
        size -= PLAY_DYING_SHRINK;
        if (!(size >= 0)) {  // also frees a NaN size from a damaged record
            active = 0;
            return;
        }
    }
    rot += spin;
    _play_tick(phase);
    radius = (float)(size + 4 * sin(phase / 6.0));
    if (dying) return;

    x += (_play_rand(201) - 100) * 0.5 / 100;
    y += (_play_rand(201) - 100) * 0.5 / 100;
    float tx = PLAY_CABIN_X - x, ty = PLAY_CABIN_Y - y;
    float d = sqrtf(tx * tx + ty * ty);
    if (d > 1) {
        float ux = tx / d, uy = ty / d;
        x += ux * speed * (float)_play_rand(100) / 100.0f;
        y += uy * speed * (float)_play_rand(100) / 100.0f;
    }

    if (radius > d) {  // reached the cabin: counts only outside the cooldown
        if (lv.hit_timer <= 0 && lv.hits < PLAY_LIVES) {
            _play_sound(game, "scream");
            lv.hits += 1;
            lv.hit_timer = PLAY_HIT_COOLDOWN;
        }
        dying = 1;
        return;
    }

    if (!spraying) return;
    // squared distances: the blob covers the spray point, which lies outside
    // the dead zone around the cabin
    double bx = x - (double)px, by = y - (double)py;
    double sx = px - (double)PLAY_CABIN_X, sy = py - (double)PLAY_CABIN_Y;
    if (radius > 0 && (double)radius * radius > bx * bx + by * by &&
        sx * sx + sy * sy > PLAY_SPRAY_DEAD_ZONE * PLAY_SPRAY_DEAD_ZONE) {
        _play_sound(game, "blob");
        dying = 1;
        _play_add(lv.score, lv.alarm > 0 ? 2 : 1);
    }
}

// ---------------------------------------------------------------------------
// [SECTION] Play

// Adds a blob to the first free slot; negative arguments are drawn at random
// in the order distance, angle, speed (then the size).
static void _play_add_blob(Level &lv, int kind, float angle, float speed, float distance) {
    Blob *slot = nullptr;
    for (Blob &b : lv.blobs)
        if (!b.active) {
            slot = &b;
            break;
        }
    if (!slot) return;
    if (distance < 0) distance = (float)(PLAY_SPAWN_MIN + _play_rand(PLAY_SPAWN_RANGE));
    if (angle < 0) angle = (float)_play_rand(360);
    if (speed < 0) speed = (float)((_play_rand(50) + 50) / 100.0);
    double a = angle * (M_PI / 180.0);
    float c = (float)cos(a), s = (float)sin(a);
    float x = distance * c + PLAY_CABIN_X, y = distance * s + PLAY_CABIN_Y;
    slot->init(x, y, (float)(20 + _play_rand(40)), speed, kind);
}

Play::Play(Game *game) : State(game), container(new Container()), level(&game->level) {}

Play::~Play() { delete container; }

void Play::init() {
    game->stop_music();
    delete container;
    container = new Container();
    level->down = 0;  // a press from before (a saved record's too) is not held now
}

// Left for Pause (a suspend, a quit, focus lost) or a video reset: the
// button's release would go elsewhere or be lost, and the spray would stick.
void Play::deinit() { level->down = 0; }

void Play::event(Event e) {
    Event copy = e;  // the container works on its own copy
    container->_event(&copy);
    if (e.type == DRIVER_EVENT_POINTER_DOWN) {
        level->down = 1;
        do_spray();
    }
    if (e.type == DRIVER_EVENT_KEY_DOWN && e.key == DRIVER_KEY_ESCAPE) game->next(GAME_STATE_MENU);
    if (e.type == DRIVER_EVENT_POINTER_DOWN || e.type == DRIVER_EVENT_POINTER_MOVE) {
        level->mx = _play_trunc(e.x);
        level->my = _play_trunc(e.y);
    }
    if (e.type == DRIVER_EVENT_POINTER_UP) level->down = 0;
}

// Spawns by the current wave pattern (any other pattern spawns nothing).
static void _play_spawn(Level &lv) {
    switch (lv.wave) {
    case 1:  // stragglers
        if (_play_rand(5) == 0)
            _play_add_blob(lv, 0, -1, (float)((_play_rand(50) + 50) / 100.0), -1);
        break;
    case 2: {  // pairs on opposite sides, rotating around the cabin
        if (_play_rand(10) != 0) break;
        float a = lv.wave_angle;
        _play_add_blob(lv, 1, a, (float)((_play_rand(50) + 250) / 100.0), -1);
        _play_add_blob(lv, 1, a + 180, (float)((_play_rand(50) + 250) / 100.0), -1);
        lv.wave_angle += 5;
        break;
    }
    case 3:  // swarms from one side, once a second
        if (lv.wave_timer % PLAY_TICKS_PER_SECOND != 0) break;
        lv.wave_angle = (float)_play_rand(360);
        for (int i = 0; i < PLAY_NEW_BLOBS; i++) {
            float off = (float)_play_rand(30);
            float s = (float)((_play_rand(50) + 150) / 100.0);
            _play_add_blob(lv, 2, lv.wave_angle + off, s, -1);
        }
        break;
    case 4:  // a fast stream whose direction jumps now and then
        if (_play_rand(5) == 0)
            _play_add_blob(lv, 3, lv.wave_angle, (float)((_play_rand(50) + 350) / 100.0), -1);
        if (_play_rand(60) == 0) lv.wave_angle = (float)_play_rand(360);
        break;
    default:
        break;
    }
}

void Play::loop() {
    Level &lv = *level;
    _play_tick(lv.ticks);
    _play_tick(lv.age);
    _play_count_down(lv.wave_timer);
    _play_count_down(lv.hit_timer);
    if (lv.down) do_spray();

    if (lv.spray_timer != 0) {
        lv.spray = (float)(lv.spray - PLAY_DRAIN);
        if (lv.spray <= 0) {
            lv.spray = 0;
            lv.spray_timer = 0;
        }
        if (lv.spray_timer > 0) {
            lv.spray_timer--;
            if (lv.spray_timer == 0 && lv.down) lv.spray_timer = 1;
        }
    }
    if (lv.ticks % PLAY_TICKS_PER_SECOND == 0) {
        lv.spray += PLAY_REFILL;
        if (!(lv.spray <= PLAY_SPRAY_MAX)) lv.spray = PLAY_SPRAY_MAX;  // a NaN charge heals too
    }

    if (lv.score > 0 && lv.alarm <= 0 && lv.ticks % PLAY_ALARM_PERIOD == 0) {
        _play_sound(*game, "alarm");
        long long len = ((long long)lv.score * 60 + 300000) / 1000;  // 300 ticks + 6 per 100 points
        lv.alarm = len > INT_MAX ? INT_MAX : (int32_t)len;
    }

    for (Blob &b : lv.blobs) {
        if (!b.active) continue;
        b.loop(*game, lv.spray_timer, lv.mx, lv.my);
        if (lv.alarm != 0) b.loop(*game, lv.spray_timer, lv.mx, lv.my);
    }
    if (lv.score > lv.best) lv.best = lv.score;

    // Spawning: every tick during the alarm, every second tick otherwise.
    _play_count_down(lv.alarm);
    if (lv.alarm <= 0 && (lv.ticks & 1) == 0) return;

    if (lv.hit_timer <= 0 && lv.hits >= PLAY_LIVES) game->next(GAME_STATE_GAMEOVER);

    if (lv.wave_timer <= 0) {
        lv.wave_angle = (float)_play_rand(360);
        lv.wave_timer = _play_rand(8) * PLAY_TICKS_PER_SECOND + 180;
        int on = _play_rand(2);
        lv.wave = on * _play_rand(5);
        if (lv.wave == 0) lv.wave_timer = PLAY_TICKS_PER_SECOND;  // a one-second pause
    }
    _play_spawn(lv);
}

void Play::add_blob(int kind, float angle, float speed, float distance) {
    _play_add_blob(*level, kind, angle, speed, distance);
}

void Play::do_spray() {
    level->down = 1;
    if (level->spray > 0 && level->spray_timer == 0) {
        _play_sound(*game, "spray_snd");
        level->spray_timer = PLAY_BURST_TICKS;
    }
}

// ---------------------------------------------------------------------------
// [SECTION] New game

void my_game_init(Game &game) {
    Level &lv = game.level;
    lv.alarm = 0;
    lv.wave = 0;
    lv.wave_timer = PLAY_TICKS_PER_SECOND;
    lv.age = 0;
    lv.score = 0;
    lv.hits = 0;
    lv.hit_timer = 0;
    lv.spray = PLAY_SPRAY_MAX;
    lv.down = 0;
    lv.spray_timer = 0;
    lv.mx = 0;
    lv.my = 0;
    lv.wave_angle = 0;
    lv.ticks = 0;
    for (Blob &b : lv.blobs) b.active = 0;
    for (int i = 0; i < PLAY_NEW_BLOBS; i++) _play_add_blob(lv, 0, -1, -1, -1);
}

// ---------------------------------------------------------------------------
// [SECTION] Mask

// The EXT framebuffer-object entry points, fetched through SDL.
struct _PlayFbo {
    PFNGLGENFRAMEBUFFERSEXTPROC gen;
    PFNGLBINDFRAMEBUFFEREXTPROC bind;
    PFNGLFRAMEBUFFERTEXTURE2DEXTPROC texture2d;
    PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC status;
    PFNGLDELETEFRAMEBUFFERSEXTPROC del;
};

// The entry points, or null while the GL lacks the extension.
static const _PlayFbo *_play_fbo() {
    static _PlayFbo f;
    static bool ok;
    if (!ok) {
        f.gen = (PFNGLGENFRAMEBUFFERSEXTPROC)SDL_GL_GetProcAddress("glGenFramebuffersEXT");
        f.bind = (PFNGLBINDFRAMEBUFFEREXTPROC)SDL_GL_GetProcAddress("glBindFramebufferEXT");
        f.texture2d = (PFNGLFRAMEBUFFERTEXTURE2DEXTPROC)SDL_GL_GetProcAddress(
            "glFramebufferTexture2DEXT");
        f.status = (PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC)SDL_GL_GetProcAddress(
            "glCheckFramebufferStatusEXT");
        f.del = (PFNGLDELETEFRAMEBUFFERSEXTPROC)SDL_GL_GetProcAddress("glDeleteFramebuffersEXT");
        ok = f.gen && f.bind && f.texture2d && f.status && f.del;
    }
    return ok ? &f : nullptr;
}

void create_fbo(unsigned w, unsigned h, unsigned *fb, unsigned *tex) {
    const _PlayFbo *f = _play_fbo();
    if (!f) {  // no framebuffer objects in this GL: nothing to make
        driver_log(DRIVER_LOG_ERRORS, "create_fbo failed\n");
        return;
    }
    GLuint t = 0, b = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, (GLsizei)w, (GLsizei)h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    f->gen(1, &b);
    f->bind(GL_FRAMEBUFFER_EXT, b);
    f->texture2d(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, t, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (f->status(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT)
        driver_log(DRIVER_LOG_DEBUG, "create_fbo success\n");
    else
        driver_log(DRIVER_LOG_ERRORS, "create_fbo failed\n");
    *fb = b;
    *tex = t;
}

void release_fbo(unsigned *fb, unsigned *tex) {
    const _PlayFbo *f = _play_fbo();
    if (f && *fb) {
        GLuint b = *fb;
        f->bind(GL_FRAMEBUFFER_EXT, 0);
        f->del(1, &b);
    }
    if (*tex) {
        GLuint t = *tex;
        glDeleteTextures(1, &t);
    }
    *fb = *tex = 0;
}

// ---------------------------------------------------------------------------
// [SECTION] Paint

// A radius that can be drawn: a size of 0 would mean the image's own size.
static bool _play_drawable(const Blob &b) { return b.active && b.radius != 0 && b.radius == b.radius; }

// The slime kind of a blob; unknown kinds use the first.
static int _play_kind(const Blob &b) { return (b.kind >= 0 && b.kind < PLAY_KINDS) ? b.kind : 0; }

// The slime mask covers the part of the ground that the window shows, not
// just the canvas: where the ground shows beyond the canvas (a window not
// shaped 3:2), slime creeping in from there is drawn whole, with no cut at
// the canvas edge. Whole units, so the mask and the stencil quad agree.
GfxRect play_mask_rect() {
    int ww = 0, wh = 0;
    driver_get_size(&ww, &wh);
    const float corners[4][2] = {{0, 0}, {(float)ww, 0}, {0, (float)wh}, {(float)ww, (float)wh}};
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const auto &c : corners) {  // any orientation: the bounds of all four
        GfxRect p = gfx_hwpos_to_pos(GfxRect{c[0], c[1], 0, 0});
        x0 = fminf(x0, p.x), y0 = fminf(y0, p.y);
        x1 = fmaxf(x1, p.x), y1 = fmaxf(y1, p.y);
    }
    // a rounding error must not add a unit: 1280 x 720 shows exactly the canvas
    x0 = fmaxf(floorf(x0 + PLAY_MASK_SLACK), 0);
    y0 = fmaxf(floorf(y0 + PLAY_MASK_SLACK), PLAY_GROUND_Y);
    x1 = fminf(ceilf(x1 - PLAY_MASK_SLACK), PLAY_GROUND_SIZE);
    y1 = fminf(ceilf(y1 - PLAY_MASK_SLACK), PLAY_GROUND_Y + PLAY_GROUND_SIZE);
    if (!(x1 > x0 && y1 > y0)) return GfxRect{0, 0, PLAY_CANVAS_W, PLAY_CANVAS_H};  // no view yet
    return GfxRect{x0, y0, x1 - x0, y1 - y0};
}

// Adds every blob's alpha spot into the mask texture, which is stretched
// over the rectangle area; area's top row lands in the texture's first row.
static void _play_mask(const Game &game, const _PlayFbo &f, const GfxRect &area) {
    const Level &lv = game.level;
    f.bind(GL_FRAMEBUFFER_EXT, game.fbo);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    glViewport(0, 0, PLAY_MASK_SIZE, PLAY_MASK_SIZE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(area.x, area.x + area.w, area.y, area.y + area.h, -1, 1);  // area.y at row 0
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glBlendFunc(GL_ONE, GL_ONE);
    int spot = gfx_img_load("alphap");
    for (const Blob &b : lv.blobs)
        if (_play_drawable(b))
            gfx_img_blit(spot, b.x - b.radius, b.y - b.radius, 2 * b.radius, 2 * b.radius);

    f.bind(GL_FRAMEBUFFER_EXT, 0);
    glViewport(vp[0], vp[1], vp[2], vp[3]);
    gfx_ortho();
}

// Stencil 1 wherever the mask's summed alpha exceeds one half; without a
// mask the stencil stays 0 and only the ground shows.
static void _play_stencil(const Game &game, bool masked, const GfxRect &area) {
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glEnable(GL_STENCIL_TEST);
    if (!masked) return;
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glEnable(GL_ALPHA_TEST);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_ALWAYS, 1, 0xff);
    glAlphaFunc(GL_GREATER, 0.5f);
    gfx_tex_blit(game.fbo_tex, (int)area.x, (int)area.y, (int)area.w, (int)area.h);
    glDisable(GL_ALPHA_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

// Every blob's slime, then its highlight over it.
static void _play_slime(const Level &lv) {
    int slime[PLAY_KINDS];  // looked up once per frame, not per blob
    for (int k = 0; k < PLAY_KINDS; k++) slime[k] = gfx_img_load(PLAY_SLIME[k]);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (const Blob &b : lv.blobs) {
        if (!_play_drawable(b)) continue;
        // push/pop rather than undoing the rotation: a damaged rot cannot
        // poison the matrix for the blobs after it
        glPushMatrix();
        glTranslatef(b.x, b.y, 0);
        glRotatef(b.rot, 0, 0, 1);
        gfx_img_blit(slime[_play_kind(b)], -b.radius, -b.radius, 2 * b.radius, 2 * b.radius);
        glPopMatrix();
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    for (const Blob &b : lv.blobs)
        if (_play_drawable(b))
            gfx_img_blit(slime[_play_kind(b)], b.x - b.radius, b.y - b.radius, 2 * b.radius,
                         2 * b.radius);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

static void _play_ground() {
    gfx_img_blit(gfx_img_load("bg"), 0, PLAY_GROUND_Y, PLAY_GROUND_SIZE, PLAY_GROUND_SIZE);
}

// Slime and its highlight inside the stencil, the ground outside it.
static void _play_slime_and_ground(const Level &lv) {
    glStencilFunc(GL_EQUAL, 1, 0xff);
    _play_slime(lv);
    glStencilFunc(GL_NOTEQUAL, 1, 0xff);
    _play_ground();
    glDisable(GL_STENCIL_TEST);
}

// Without a stencil buffer (a display that offers none) the blobs cannot
// merge: each one's slime is drawn on the ground by itself, cut at the
// mask's threshold, so the game stays playable.
static void _play_slime_on_ground(const Level &lv) {
    _play_ground();
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);
    _play_slime(lv);
    glDisable(GL_ALPHA_TEST);
}

static bool _play_has_stencil() {
    static bool reported;
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    if (bits > 0) return true;
    if (!reported) driver_log(DRIVER_LOG_ERRORS, "no stencil buffer: each blob is drawn alone\n");
    reported = true;
    return false;
}

// Score, lives, alarm countdown, spray with nozzle, charge bar.
static void _play_hud(const Level &lv) {
    if ((lv.hit_timer / 4) % 2 == 0)  // blinks during the hit cooldown
        gfx_img_blit(gfx_img_load("cabin"), PLAY_CABIN_X - 24, PLAY_CABIN_Y - 24, 48, 48);

    int font = font_load("font1");
    char text[PLAY_TEXT_MAX];
    snprintf(text, sizeof text, "%d", lv.score);
    font_draw(font, text, 0, 0, 0, FONT_ALIGN_LEFT);

    static const char lives[] = "XXX";
    float lx = PLAY_CANVAS_W - font_get_width(font, lives);
    int lost = lv.hits < 0 ? 0 : lv.hits > PLAY_LIVES ? PLAY_LIVES : lv.hits;
    glColor4f(0.25f, 0.25f, 0.25f, 1);
    font_draw(font, lives, lx, 0, 0, FONT_ALIGN_LEFT);
    glColor4f(1, 0.25f, 0.25f, 1);
    font_draw(font, lives + (PLAY_LIVES - lost), lx, 0, 0, FONT_ALIGN_LEFT);
    glColor4f(1, 1, 1, 1);

    if (lv.alarm != 0) {
        long long secs = ((long long)lv.alarm + 30) / 60;  // to the nearest second
        snprintf(text, sizeof text, "> %d:%02lld <", 0, secs);
        if ((lv.ticks / 4) % 2 == 0)
            glColor4f(1, 1, 0.25f, 1);
        else
            glColor4f(1, 0.25f, 0.25f, 1);
        font_draw(font, text, (PLAY_CANVAS_W - font_get_width(font, text)) / 2, 0, 0,
                  FONT_ALIGN_LEFT);
        glColor4f(1, 1, 1, 1);
    }

    if (lv.down || lv.spray_timer) {
        float mx = (float)lv.mx, my = (float)lv.my;
        if (lv.spray > 0) gfx_img_blit(gfx_img_load("spray"), mx - 64, my - 64, 128, 128);
        if (lv.spray <= 0) glColor4f(1, 0.25f, 0.25f, 0.5f);  // the empty can
        gfx_img_blit(gfx_img_load("weapon"), mx - 32.5f, my - 15, 128, 128);
        glColor4f(1, 1, 1, 1);
    }

    int white = gfx_img_load("white");
    glColor4f(1, 1, 1, 0.25f);
    gfx_img_blit(white, 10, 308, 460, 4);
    if (lv.spray < 20)
        glColor4f(1, 0, 0, 1);
    else if (lv.spray < 50)
        glColor4f(1, 1, 0, 1);
    else
        glColor4f(0, 1, 0, 1);
    float bar = lv.spray * 460 / 100;
    if (bar > 0) gfx_img_blit(white, 10, 308, bar, 4);  // a width of 0 would mean full size
    glColor4f(1, 1, 1, 1);
}

void Play::paint() {
    static bool reported;  // a GL without framebuffer objects is reported once
    bool stencil = _play_has_stencil();  // of the window's framebuffer: asked before the mask's is bound
    const _PlayFbo *fbo = _play_fbo();
    if (!game->fbo && fbo) create_fbo(PLAY_MASK_SIZE, PLAY_MASK_SIZE, &game->fbo, &game->fbo_tex);
    if (!fbo && !reported) {
        driver_log(DRIVER_LOG_ERRORS, "create_fbo failed\n");
        reported = true;
    }
    gfx_set_size(PLAY_CANVAS_W, PLAY_CANVAS_H);
    gfx_clear();
    gfx_ortho();
    container->_resize(PLAY_CANVAS_W, PLAY_CANVAS_H);
    container->_paint();

    if (stencil) {
        GfxRect area = play_mask_rect();
        if (fbo) _play_mask(*game, *fbo, area);
        _play_stencil(*game, fbo != nullptr, area);
        _play_slime_and_ground(*level);
    } else {
        _play_slime_on_ground(*level);
    }
    _play_hud(*level);
}
