// Event translation of tuv_driver: SDL events pushed into SDL's real queue
// come back out of driver_event_poll as Event records.
#include "tuv_driver.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <gtest/gtest.h>

namespace {

// Fixture that brings the driver up and down around each test, so events queued by one test are
// not left for the next. The tests build SDL events by hand, push them and compare the records
// that come back.
class DriverEvents : public ::testing::Test {
protected:
    void SetUp() override {
        // Both variables must be in place before driver_init, because SDL and OpenAL Soft choose
        // their backends as they start. The last argument replaces values already in the
        // environment, so the tests need neither a display nor a sound card.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        driver_init();
        ASSERT_NE(SDL_SetVideoMode(64, 64, 0, 0), nullptr) << SDL_GetError();
        Event e;
        // The poll returns 0 only when nothing is left. Without this drain, the first roundtrip of
        // a test would get a leftover event instead of its own.
        while (driver_event_poll(&e)) {}  // whatever the mode change queued
    }
    // GoogleTest calls this even when an assertion in SetUp has failed, so the init is still
    // paired with a deinit.
    void TearDown() override { driver_deinit(); }

    // Pushes one SDL event and polls it back.
    Event roundtrip(SDL_Event s) {
        // The queue must be empty on entry, since the poll hands out the oldest event. A key press
        // with a printable character also leaves a text record behind, which the caller has to
        // poll before the next round trip.
        EXPECT_EQ(SDL_PushEvent(&s), 0) << SDL_GetError();
        Event e;
        memset(&e, 0x5a, sizeof e);  // every field must be written
        EXPECT_EQ(driver_event_poll(&e), 1);
        return e;
    }
};

// With unicode left at 0 a press types no text, so one push gives exactly one record.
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
    // Comparing bytes also catches fields the message does not print, such as sym, source and the
    // hw_ ones.
    EXPECT_EQ(memcmp(&e, &want, sizeof e), 0)
        << "type " << e.type << " key " << e.key << " mods " << e.mods << " unicode " << e.unicode
        << " x " << e.x << " y " << e.y << " dx " << e.dx << " dy " << e.dy << " which " << e.which;
}

TEST_F(DriverEvents, EmptyQueueClearsTheRecordAndReturnsZero) {
    Event e;
    // The filler makes sure the zeros come from the poll itself and were not there before.
    memset(&e, 0x5a, sizeof e);
    EXPECT_EQ(driver_event_poll(&e), 0);
    expect_only(e, Event{});
}

// The framework key code and the key identity of each SDL key, on the
// press and on the release alike.
TEST_F(DriverEvents, KeyCodesAndIdentities) {
    // Several keys may share a code and still differ in sym: Return and keypad Enter both give 8.
    // The codes run in blocks, F1 to F12 as 14 to 25, keypad 0 to 9 as 27 to 36 and a to z as 37
    // to 62, so f is 37 + 5 = 42. The rows sample the ends of each block and some keys inside.
    struct { SDLKey sdl; int code; int sym; } table[] = {
        {SDLK_UP, 1, DRIVER_SYM_UP}, {SDLK_RIGHT, 2, DRIVER_SYM_RIGHT}, {SDLK_DOWN, 3, DRIVER_SYM_DOWN},
        {SDLK_LEFT, 4, DRIVER_SYM_LEFT}, {SDLK_ESCAPE, 5, DRIVER_SYM_ESCAPE},
        {SDLK_BACKSPACE, 6, DRIVER_SYM_BACKSPACE}, {SDLK_DELETE, 7, DRIVER_SYM_DELETE},
        {SDLK_RETURN, 8, DRIVER_SYM_RETURN}, {SDLK_KP_ENTER, 8, DRIVER_SYM_KP_ENTER},
        {SDLK_HOME, 9, DRIVER_SYM_HOME}, {SDLK_END, 10, DRIVER_SYM_END},
        {SDLK_F1, 14, DRIVER_SYM_F1}, {SDLK_F2, 15, DRIVER_SYM_F2}, {SDLK_F11, 24, DRIVER_SYM_F11},
        {SDLK_F12, 25, DRIVER_SYM_F12}, {SDLK_TAB, 26, DRIVER_SYM_TAB},
        {SDLK_KP0, 27, DRIVER_SYM_KP0}, {SDLK_KP7, 34, DRIVER_SYM_KP7}, {SDLK_KP9, 36, DRIVER_SYM_KP9},
        {SDLK_a, 37, 'a'}, {SDLK_f, 42, 'f'}, {SDLK_q, 53, 'q'}, {SDLK_z, 62, 'z'},
        // everything else has key code 0, and an identity of its own
        {SDLK_7, 0, '7'}, {SDLK_0, 0, '0'}, {SDLK_SPACE, 0, ' '}, {SDLK_COMMA, 0, ','},
        {SDLK_EXCLAIM, 0, '!'}, {SDLK_WORLD_68, 0, 0xE4},
        {SDLK_LSHIFT, 0, DRIVER_SYM_LSHIFT}, {SDLK_RSHIFT, 0, DRIVER_SYM_RSHIFT},
        {SDLK_RCTRL, 0, DRIVER_SYM_RCTRL}, {SDLK_RALT, 0, DRIVER_SYM_RALT},
        {SDLK_LMETA, 0, DRIVER_SYM_LMETA}, {SDLK_LSUPER, 0, DRIVER_SYM_LMETA},
        {SDLK_RSUPER, 0, DRIVER_SYM_RMETA}, {SDLK_MODE, 0, DRIVER_SYM_ALTGR},
        {SDLK_INSERT, 0, DRIVER_SYM_INSERT}, {SDLK_PAGEUP, 0, DRIVER_SYM_PAGEUP},
        {SDLK_PAGEDOWN, 0, DRIVER_SYM_PAGEDOWN}, {SDLK_F13, 0, DRIVER_SYM_F13}, {SDLK_F15, 0, DRIVER_SYM_F15},
        {SDLK_KP_PLUS, 0, DRIVER_SYM_KP_PLUS}, {SDLK_KP_EQUALS, 0, DRIVER_SYM_KP_EQUALS},
        {SDLK_CAPSLOCK, 0, DRIVER_SYM_CAPSLOCK}, {SDLK_SCROLLOCK, 0, DRIVER_SYM_SCROLLLOCK},
        // Pause and Clear have ASCII control codes as SDL key symbols
        {SDLK_PAUSE, 0, DRIVER_SYM_PAUSE}, {SDLK_CLEAR, 0, DRIVER_SYM_CLEAR},
        {SDLK_PRINT, 0, DRIVER_SYM_PRINT}, {SDLK_UNDO, 0, DRIVER_SYM_UNDO},
        {SDLK_EURO, 0, DRIVER_SYM_OTHER + SDLK_EURO},
    };
    for (const auto &row : table) {
        for (Uint8 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            Event e = roundtrip(key(type, row.sdl));
            EXPECT_EQ(e.type, type == SDL_KEYDOWN ? 6 : 7);
            EXPECT_EQ(e.key, row.code) << "SDL key " << row.sdl;
            EXPECT_EQ(e.sym, row.sym) << "SDL key " << row.sdl;
        }
    }
}

TEST_F(DriverEvents, KeyDownAndUpCarryCharacterAndModifiers) {
    Event want{};
    want.type = 6;
    want.key = 0;
    want.unicode = '7';
    want.sym = '7';
    expect_only(roundtrip(key(SDL_KEYDOWN, SDLK_7, KMOD_NONE, '7')), want);
    Event text{};  // the character typed follows its key
    text.type = DRIVER_EVENT_TEXT;
    text.unicode = '7';
    Event e;
    // This poll also empties the queue for the round trips below.
    ASSERT_EQ(driver_event_poll(&e), 1);
    expect_only(e, text);

    // Left and right keys fold into one bit: shift 1, control 2, alt 4, meta 8. Lock and mode keys
    // add nothing, so left control with right shift and Num Lock gives 2 + 1 = 3.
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

// Text comes from the characters of key presses, one event each after its
// key: not control characters nor command chords, and a character beyond
// U+FFFF from its two UTF-16 halves.
TEST_F(DriverEvents, KeyPressesTypeTextAfterTheirKey) {
    // The order of the rows matters, as the two halves must arrive one after the other: 0xD83D
    // gives 0x3D * 0x400 = 0xF400, 0xDE00 gives 0x200, and with 0x10000 added the sum is 0x1F600.
    // Left alt suppresses text while right alt lets it through.
    struct { SDLKey sym; SDLMod mod; Uint16 unicode; } presses[] = {
        {SDLK_a, KMOD_LSHIFT, 'A'},
        {SDLK_WORLD_68, KMOD_NONE, 0xE4},        // a Latin-1 letter
        {SDLK_UNKNOWN, KMOD_NONE, 0x20AC},       // the euro sign from the input method
        {SDLK_UNKNOWN, KMOD_NONE, 0xD83D},       // U+1F600 in two halves
        {SDLK_UNKNOWN, KMOD_NONE, 0xDE00},
        {SDLK_UNKNOWN, KMOD_NONE, 0xDE01},       // a second half alone: nothing
        {SDLK_BACKSPACE, KMOD_NONE, 8},          // control characters
        {SDLK_RETURN, KMOD_NONE, 13},
        {SDLK_DELETE, KMOD_NONE, 127},
        {SDLK_c, KMOD_LCTRL, 'c'},               // command chords
        {SDLK_v, KMOD_LMETA, 'v'},
        {SDLK_f, KMOD_LALT, 'f'},
        {SDLK_UNKNOWN, KMOD_RALT, 0x20AC},       // AltGr's character of a layout
        {SDLK_z, KMOD_NONE, 'z'},
    };
    // All presses are queued before the first poll, so the driver has to join the halves across
    // separate events and fit each text record in between keys already waiting.
    for (const auto &p : presses) {
        SDL_Event s = key(SDL_KEYDOWN, p.sym, p.mod, p.unicode);
        ASSERT_EQ(SDL_PushEvent(&s), 0);
    }
    std::vector<int> keys, text;
    Event e;
    while (driver_event_poll(&e)) {
        if (e.type == DRIVER_EVENT_KEY_DOWN) keys.push_back(e.unicode);
        if (e.type != DRIVER_EVENT_TEXT) continue;
        text.push_back(e.unicode);
        EXPECT_FALSE(keys.empty());
    }
    // A press that types nothing still delivers its key record; only the text is held back.
    EXPECT_EQ(keys.size(), sizeof presses / sizeof presses[0]);
    EXPECT_EQ(text, (std::vector<int>{'A', 0xE4, 0x20AC, 0x1F600, 0x20AC, 'z'}));
}

// For buttons, mods holds the button number, 1 or 3. The position 100 lies outside the 64 pixel
// wide mode and is passed on unclamped.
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
    // For motion, mods is SDL's mask of held buttons instead of a number: left 1 and right 4 make
    // 5.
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

// Button 4 becomes dy -1 and button 5 dy +1, with the button number kept in mods.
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
        // A dropped release still makes the poll return 1, with type 0, so a loop that polls until
        // 0 does not stop early at it.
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
    // These are SDL's own state bits passed through, SDL_APPINPUTFOCUS as 2 and SDL_APPACTIVE as
    // 4.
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
    // An unknown event gives the same cleared record as an empty queue; only the return value, 1
    // here, tells them apart. The code 99 must not show up in any field.
    expect_only(roundtrip(s), Event{});
}

}  // namespace
