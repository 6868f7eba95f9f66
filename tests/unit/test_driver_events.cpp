// Event translation of tuv_driver: SDL events pushed into SDL's real queue
// come back out of driver_event_poll as Event records.
#include "tuv_driver.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace {

class DriverEvents : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        driver_init();
        ASSERT_NE(SDL_SetVideoMode(64, 64, 0, 0), nullptr) << SDL_GetError();
        Event e;
        while (driver_event_poll(&e)) {}  // whatever the mode change queued
    }
    void TearDown() override { driver_deinit(); }

    // Pushes one SDL event and polls it back.
    Event roundtrip(SDL_Event s) {
        EXPECT_EQ(SDL_PushEvent(&s), 0) << SDL_GetError();
        Event e;
        memset(&e, 0x5a, sizeof e);  // every field must be written
        EXPECT_EQ(driver_event_poll(&e), 1);
        return e;
    }
};

SDL_Event key(Uint8 type, SDLKey sym, SDLMod mod = KMOD_NONE, Uint16 unicode = 0) {
    SDL_Event s;
    memset(&s, 0, sizeof s);
    s.type = type;
    s.key.type = type;
    s.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    s.key.keysym.sym = sym;
    s.key.keysym.mod = mod;
    s.key.keysym.unicode = unicode;
    return s;
}

SDL_Event button(Uint8 type, Uint8 b, Uint16 x, Uint16 y) {
    SDL_Event s;
    memset(&s, 0, sizeof s);
    s.type = type;
    s.button.type = type;
    s.button.button = b;
    s.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    s.button.x = x;
    s.button.y = y;
    return s;
}

// Every field of the record, for whole-record comparisons.
void expect_only(const Event &e, Event want) {
    EXPECT_EQ(memcmp(&e, &want, sizeof e), 0)
        << "type " << e.type << " key " << e.key << " mods " << e.mods << " unicode " << e.unicode
        << " x " << e.x << " y " << e.y << " dx " << e.dx << " dy " << e.dy << " which " << e.which;
}

TEST_F(DriverEvents, EmptyQueueClearsTheRecordAndReturnsZero) {
    Event e;
    memset(&e, 0x5a, sizeof e);
    EXPECT_EQ(driver_event_poll(&e), 0);
    expect_only(e, Event{});
}

TEST_F(DriverEvents, KeyCodes) {
    struct { SDLKey sym; int code; } table[] = {
        {SDLK_UP, 1}, {SDLK_RIGHT, 2}, {SDLK_DOWN, 3}, {SDLK_LEFT, 4},
        {SDLK_ESCAPE, 5}, {SDLK_BACKSPACE, 6}, {SDLK_DELETE, 7},
        {SDLK_RETURN, 8}, {SDLK_KP_ENTER, 8}, {SDLK_HOME, 9}, {SDLK_END, 10},
        {SDLK_F1, 14}, {SDLK_F2, 15}, {SDLK_F11, 24}, {SDLK_F12, 25}, {SDLK_TAB, 26},
        {SDLK_KP0, 27}, {SDLK_KP7, 34}, {SDLK_KP9, 36},
        {SDLK_a, 37}, {SDLK_f, 42}, {SDLK_q, 53}, {SDLK_z, 62},
        // everything else is 0
        {SDLK_7, 0}, {SDLK_0, 0}, {SDLK_SPACE, 0}, {SDLK_COMMA, 0}, {SDLK_LSHIFT, 0},
        {SDLK_INSERT, 0}, {SDLK_PAGEUP, 0}, {SDLK_PAGEDOWN, 0}, {SDLK_F13, 0},
        {SDLK_KP_PLUS, 0}, {SDLK_CAPSLOCK, 0},
    };
    for (const auto &row : table) {
        Event e = roundtrip(key(SDL_KEYDOWN, row.sym));
        EXPECT_EQ(e.type, 6);
        EXPECT_EQ(e.key, row.code) << "SDL key " << row.sym;
    }
}

TEST_F(DriverEvents, KeyDownAndUpCarryCharacterAndModifiers) {
    Event want{};
    want.type = 6;
    want.key = 0;
    want.unicode = '7';
    expect_only(roundtrip(key(SDL_KEYDOWN, SDLK_7, KMOD_NONE, '7')), want);

    struct { int mod; int bits; } mods[] = {
        {KMOD_LSHIFT, 1}, {KMOD_RSHIFT, 1}, {KMOD_LCTRL, 2}, {KMOD_RCTRL, 2},
        {KMOD_LALT, 4}, {KMOD_RALT, 4}, {KMOD_LMETA, 8}, {KMOD_RMETA, 8},
        {KMOD_NUM | KMOD_CAPS | KMOD_MODE, 0},
        {KMOD_LCTRL | KMOD_RSHIFT | KMOD_NUM, 3},
    };
    for (const auto &row : mods) {
        Event e = roundtrip(key(SDL_KEYUP, SDLK_f, (SDLMod)row.mod));
        EXPECT_EQ(e.type, 7);
        EXPECT_EQ(e.key, 42);
        EXPECT_EQ(e.mods, row.bits) << "SDL mod " << row.mod;
    }
}

TEST_F(DriverEvents, PointerButtonsAndMotion) {
    Event want{};
    want.type = 8;
    want.x = want.hw_x = 100;
    want.y = want.hw_y = 50;
    want.mods = 1;
    expect_only(roundtrip(button(SDL_MOUSEBUTTONDOWN, 1, 100, 50)), want);
    want.type = 10;
    want.mods = 3;
    expect_only(roundtrip(button(SDL_MOUSEBUTTONUP, 3, 100, 50)), want);

    SDL_Event s;
    memset(&s, 0, sizeof s);
    s.type = s.motion.type = SDL_MOUSEMOTION;
    s.motion.x = 30;
    s.motion.y = 40;
    s.motion.xrel = -5;
    s.motion.yrel = 7;
    s.motion.state = SDL_BUTTON_LMASK | SDL_BUTTON_RMASK;
    want = Event{};
    want.type = 9;
    want.x = want.hw_x = 30;
    want.y = want.hw_y = 40;
    want.dx = want.hw_dx = -5;
    want.dy = want.hw_dy = 7;
    want.mods = SDL_BUTTON_LMASK | SDL_BUTTON_RMASK;
    expect_only(roundtrip(s), want);
}

TEST_F(DriverEvents, WheelTurnsAreOnePressEachAndReleasesAreDropped) {
    Event up = roundtrip(button(SDL_MOUSEBUTTONDOWN, 4, 10, 20));
    EXPECT_EQ(up.type, 11);
    EXPECT_EQ(up.dy, -1.0f);
    EXPECT_EQ(up.hw_dy, -1.0f);
    EXPECT_EQ(up.dx, 0.0f);
    EXPECT_EQ(up.x, 10.0f);
    EXPECT_EQ(up.mods, 4);
    Event down = roundtrip(button(SDL_MOUSEBUTTONDOWN, 5, 10, 20));
    EXPECT_EQ(down.type, 11);
    EXPECT_EQ(down.dy, 1.0f);
    for (Uint8 b : {4, 5}) {
        Event rel = roundtrip(button(SDL_MOUSEBUTTONUP, b, 10, 20));
        EXPECT_EQ(rel.type, 0);
        EXPECT_EQ(rel.dy, 0.0f);
    }
}

TEST_F(DriverEvents, ActivationQuitAndUnknownEvents) {
    SDL_Event s;
    memset(&s, 0, sizeof s);
    s.type = s.active.type = SDL_ACTIVEEVENT;
    s.active.gain = 0;
    s.active.state = SDL_APPINPUTFOCUS | SDL_APPACTIVE;
    Event want{};
    want.type = 21;
    want.source = 1;
    want.mods = 2 | 4;
    want.key = 0;
    expect_only(roundtrip(s), want);

    memset(&s, 0, sizeof s);
    s.type = s.quit.type = SDL_QUIT;
    want = Event{};
    want.type = 1;
    expect_only(roundtrip(s), want);

    memset(&s, 0, sizeof s);
    s.type = s.user.type = SDL_USEREVENT;
    s.user.code = 99;
    expect_only(roundtrip(s), Event{});
}

}  // namespace
