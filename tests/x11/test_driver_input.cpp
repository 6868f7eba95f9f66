// Real input injected into the driver's window with xdotool (XTEST) under
// Xvfb, read back through driver_event_poll and driver_key_held.
#include "tuv_driver-private.h"
#include "tuv_driver.h"
#include "tuv_gui.h"
#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

using testsupport::capture_stderr;
using testsupport::capture_stdout;

namespace {

// The fixture opens a fresh driver and a focused window for each test. A test then goes through
// the same round: xdo runs the xdotool program to send input to the X server, drain polls the
// driver for a fixed time, and only or syms picks out the events to compare. driver_key_held is
// asked after a drain, so that the driver has had time to take in what was sent. Key state and
// layout belong to the X server and outlive the window, so a test that holds a key, locks Num Lock
// or changes the layout also undoes it.
class DriverInput : public ::testing::Test {
protected:
    void SetUp() override {
        // OpenAL Soft chooses its output from this variable, and null needs no sound device. It
        // has to be in the environment before the library opens its device.
        setenv("ALSOFT_DRIVERS", "null", 1);
        capture_stdout([] { driver_init(); });
        // xdotool finds the window by this title, matched whole between ^ and $, so a change here
        // must be made in every search pattern below.
        driver_set_caption("GLORPS input test");
        capture_stderr([] { driver_video_init(640, 480, 640, 480, 16, 16, 0); });
        // Keys sent without a window go to whichever window has the focus, so the focus must have
        // arrived before a test types. The pointer is parked at a known place inside the window.
        xdo("search --sync --name '^GLORPS input test$' windowfocus --sync mousemove --window %1 10 10");
        // Events from opening, focusing and the pointer move are thrown away here, so a test's
        // first drain starts with its own input.
        drain(300000);
    }
    void TearDown() override { driver_deinit(); }

    // The arguments pass through a shell, hence the quotes around titles. A failed ASSERT returns
    // from this function alone: the failure is recorded and the test goes on.
    static void xdo(const std::string &args) {
        ASSERT_EQ(system(("xdotool " + args).c_str()), 0) << args;
    }
    // Every event that arrives within the given time, without type 0 ones.
    static std::vector<Event> drain(int usec) {
        std::vector<Event> out;
        Event e;
        // The time is counted in sleeps, not read from a clock, and the bound is inclusive:
        // drain(100000) polls in 11 rounds and takes at least 110 ms, even when the events come at
        // once.
        for (int waited = 0; waited <= usec; waited += 10000) {
            while (driver_event_poll(&e))
                if (e.type != 0) out.push_back(e);
            usleep(10000);
        }
        return out;
    }
    static std::vector<Event> only(const std::vector<Event> &events, int type) {
        std::vector<Event> out;
        for (const Event &e : events)
            if (e.type == type) out.push_back(e);
        return out;
    }
    // The key identities of the key events among events, in order, a
    // release marked by a minus sign.
    static std::vector<int> syms(const std::vector<Event> &events) {
        std::vector<int> out;
        for (const Event &e : events)
            if (e.type == 6 || e.type == 7) out.push_back(e.type == 6 ? e.sym : -e.sym);
        return out;
    }
    // The new window must be given the focus again. Events of the change stay queued for the
    // caller to drain or inspect.
    static void reopen() {
        capture_stderr([] { driver_video_init(640, 480, 640, 480, 16, 16, 0); });
        xdo("search --sync --name '^GLORPS input test$' windowfocus --sync");
    }
};

TEST_F(DriverInput, Keys) {
    // A unicode of 0 means the character is not compared. The 7 and space rows expect key 0, so
    // only the character tells them apart.
    struct { const char *keys; int key, unicode, mods; } table[] = {
        {"a", 37, 'a', 0},
        {"shift+a", 37, 'A', 1},
        {"ctrl+f", 42, 0, 2},
        {"alt+q", 53, 0, 4},
        {"7", 0, '7', 0},
        {"space", 0, ' ', 0},
        {"KP_Enter", 8, 0, 0},
        {"Return", 8, 0, 0},
        {"Escape", 5, 0, 0},
        {"F5", 18, 0, 0},
        {"Left", 4, 0, 0},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.keys);
        xdo(std::string("key ") + row.keys);
        std::vector<Event> ev = drain(200000);
        std::vector<Event> downs = only(ev, 6), ups = only(ev, 7);
        std::vector<Event> main_downs;
        // For shift+a the press of Shift itself is dropped and the press of a stays. Rows without
        // a plus keep every press, so one that wrongly arrives empty still reaches the checks.
        for (const Event &e : downs)
            if (e.key != 0 || e.unicode != 0 || std::string(row.keys).find('+') == std::string::npos)
                main_downs.push_back(e);  // modifiers alone arrive with key 0 and no character
        ASSERT_FALSE(main_downs.empty());
        const Event &d = main_downs.back();
        EXPECT_EQ(d.key, row.key);
        if (row.unicode) {
            EXPECT_EQ(d.unicode, row.unicode);
        }
        EXPECT_EQ(d.mods, row.mods);
        EXPECT_FALSE(ups.empty());
    }
}

// Text typed on the keyboard, also beyond ASCII and Latin-1 (a Russian
// layout's letters), comes as one text event per character after its key,
// and fills a text field; a command chord types nothing, Backspace takes
// the last character back.
TEST_F(DriverInput, TypedTextFillsATextField) {
    // The layout is set for the whole X server. The window is reopened after each change, and us
    // is put back before the results are checked, so a wrong result does not leave later tests
    // typing Russian.
    ASSERT_EQ(system("setxkbmap ru"), 0);
    reopen();
    drain(100000);
    xdo("type --delay 30 '\u0436\u0451\u0434'");
    xdo("key ctrl+b BackSpace");
    std::vector<Event> got = drain(400000);
    ASSERT_EQ(system("setxkbmap us"), 0);
    reopen();
    std::vector<int> text;
    for (const Event &e : got)
        if (e.type == DRIVER_EVENT_TEXT) text.push_back(e.unicode);
    EXPECT_EQ(text, (std::vector<int>{0x436, 0x451, 0x434}));

    TextField field(0, 10);
    Event focus = {};
    focus.type = DRIVER_EVENT_FOCUS;
    field.event(&focus);
    // Key events are replayed along with the text events, because BackSpace comes only as a key.
    // It removes U+0434, the last of the three letters.
    for (Event &e : got) field.event(&e);
    EXPECT_EQ(field.text, "\u0436\u0451");
}

TEST_F(DriverInput, KeypadDigitsWithNumLock) {
    // One press switches the lock on and it stays on after the release, so the press at the end is
    // needed to switch it off again. The drain keeps Num Lock's own events out of the list below.
    xdo("key Num_Lock");
    drain(100000);
    xdo("key KP_7");
    std::vector<Event> downs = only(drain(200000), 6);
    ASSERT_FALSE(downs.empty());
    // The keypad 7 has a key code of its own, while the 7 of the top row gives key 0 in the Keys
    // test.
    EXPECT_EQ(downs.back().key, 34);
    EXPECT_EQ(downs.back().mods, 0) << "Num Lock is not reported";
    xdo("key Num_Lock");
}

TEST_F(DriverInput, PointerAndWheel) {
    xdo("search --name '^GLORPS input test$' mousemove --window %1 100 50");
    drain(100000);
    xdo("click 1");
    std::vector<Event> ev = drain(200000);
    std::vector<Event> downs = only(ev, 8), ups = only(ev, 10);
    ASSERT_EQ(downs.size(), 1u);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(downs[0].x, 100.0f);
    EXPECT_EQ(downs[0].y, 50.0f);
    EXPECT_EQ(downs[0].hw_x, 100.0f);
    EXPECT_EQ(downs[0].mods, 1);

    // The two dashes end the options, so that -5 is read as a number. The pointer goes from 100,
    // 50 to 110, 45.
    xdo("mousemove_relative -- 10 -5");
    std::vector<Event> moves = only(drain(200000), 9);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().x, 110.0f);
    EXPECT_EQ(moves.back().y, 45.0f);
    // The server may report the move in several steps, so the deltas are summed, while the last
    // event alone gives the final position.
    float dx = 0, dy = 0;
    for (const Event &m : moves) dx += m.dx, dy += m.dy;
    EXPECT_EQ(dx, 10.0f);
    EXPECT_EQ(dy, -5.0f);

    // X reports the wheel as buttons 4 (up) and 5 (down). Each click must come out as one wheel
    // event, with dy -1 or 1, and not as a button press.
    xdo("click 4");
    ev = drain(200000);
    std::vector<Event> wheel = only(ev, 11);
    ASSERT_EQ(wheel.size(), 1u);
    EXPECT_EQ(wheel[0].dy, -1.0f);
    EXPECT_TRUE(only(ev, 8).empty());
    EXPECT_TRUE(only(ev, 10).empty()) << "wheel releases are dropped";
    xdo("click 5");
    wheel = only(drain(200000), 11);
    ASSERT_EQ(wheel.size(), 1u);
    EXPECT_EQ(wheel[0].dy, 1.0f);
}

TEST_F(DriverInput, HeldKeyRepeats) {
    xdo("keydown b");
    std::vector<Event> held = drain(1000000);
    EXPECT_TRUE(driver_key_held(DRIVER_SYM_B));
    xdo("keyup b");
    // One second less the 500 ms delay leaves room for about 16 repeats, 17 presses with the
    // first. The lower bound of 6 allows for a slow machine.
    std::vector<Event> downs = only(held, 6);
    // a press, then one repeat every 30 ms once 500 ms have passed
    EXPECT_GE(downs.size(), 6u);
    for (const Event &e : downs) EXPECT_EQ(e.key, 38);
    for (const Event &e : downs) EXPECT_EQ(e.unicode, 'b');
    for (const Event &e : downs) EXPECT_EQ(e.sym, DRIVER_SYM_B);
    std::vector<Event> ups = only(drain(100000), 7);
    EXPECT_EQ(ups.size(), 1u);
    EXPECT_FALSE(driver_key_held(DRIVER_SYM_B));
}

TEST_F(DriverInput, SpaceHeldAndReleased) {
    xdo("keydown space");
    std::vector<Event> held = drain(200000);
    // The 200 ms hold is shorter than the repeat delay, so exactly one press is expected. The
    // ASSERT also guards the held[0] below.
    ASSERT_EQ(syms(held), std::vector<int>{DRIVER_SYM_SPACE});
    EXPECT_EQ(held[0].key, 0) << "the framework key code stays 0 for Space";
    EXPECT_EQ(held[0].unicode, ' ');
    EXPECT_TRUE(driver_key_held(DRIVER_SYM_SPACE));
    EXPECT_FALSE(driver_key_held(DRIVER_SYM_A));
    xdo("keyup space");
    EXPECT_EQ(syms(drain(200000)), std::vector<int>{-DRIVER_SYM_SPACE});
    EXPECT_FALSE(driver_key_held(DRIVER_SYM_SPACE));
}

TEST_F(DriverInput, LetterWithShift) {
    xdo("keydown Shift_L");
    EXPECT_EQ(syms(drain(150000)), std::vector<int>{DRIVER_SYM_LSHIFT});
    EXPECT_TRUE(driver_key_held(DRIVER_SYM_LSHIFT));
    EXPECT_FALSE(driver_key_held(DRIVER_SYM_RSHIFT));
    // Shift is still down from the earlier command, so this plain a arrives shifted.
    xdo("key a");
    std::vector<Event> ev = drain(150000);
    EXPECT_EQ(syms(ev), (std::vector<int>{DRIVER_SYM_A, -DRIVER_SYM_A})) << "the letter, not its capital";
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev[0].key, DRIVER_KEY_A);
    EXPECT_EQ(ev[0].unicode, 'A');
    EXPECT_EQ(ev[0].mods, DRIVER_MOD_SHIFT);
    EXPECT_FALSE(driver_key_held(DRIVER_SYM_A));
    EXPECT_TRUE(driver_key_held(DRIVER_SYM_LSHIFT));
    xdo("keyup Shift_L");
    EXPECT_EQ(syms(drain(150000)), std::vector<int>{-DRIVER_SYM_LSHIFT});
    EXPECT_FALSE(driver_key_held(DRIVER_SYM_LSHIFT));
}

// Each key pressed alone: its identity on the press and on the release
// (xdotool presses a modifier key's companion with it: Shift_L with Shift_R).
TEST_F(DriverInput, KeyIdentities) {
    // Alt_R and ISO_Level3_Shift share one identity, while Mode_switch has its own.
    struct { const char *key; int sym; } table[] = {
        {"1", DRIVER_SYM_1}, {"0", DRIVER_SYM_0}, {"z", DRIVER_SYM_Z},
        {"minus", DRIVER_SYM_MINUS}, {"equal", DRIVER_SYM_EQUALS}, {"semicolon", DRIVER_SYM_SEMICOLON},
        {"bracketleft", DRIVER_SYM_LEFTBRACKET}, {"backslash", DRIVER_SYM_BACKSLASH},
        {"slash", DRIVER_SYM_SLASH}, {"grave", DRIVER_SYM_BACKQUOTE}, {"apostrophe", DRIVER_SYM_QUOTE},
        {"Shift_R", DRIVER_SYM_RSHIFT}, {"Control_L", DRIVER_SYM_LCTRL}, {"Control_R", DRIVER_SYM_RCTRL},
        {"Alt_L", DRIVER_SYM_LALT}, {"Super_L", DRIVER_SYM_LMETA},
        {"Return", DRIVER_SYM_RETURN}, {"KP_Enter", DRIVER_SYM_KP_ENTER}, {"Tab", DRIVER_SYM_TAB},
        {"BackSpace", DRIVER_SYM_BACKSPACE}, {"Escape", DRIVER_SYM_ESCAPE}, {"Delete", DRIVER_SYM_DELETE},
        {"Insert", DRIVER_SYM_INSERT}, {"Page_Down", DRIVER_SYM_PAGEDOWN}, {"Up", DRIVER_SYM_UP},
        {"F11", DRIVER_SYM_F11}, {"KP_Add", DRIVER_SYM_KP_PLUS}, {"KP_Divide", DRIVER_SYM_KP_DIVIDE},
        {"KP_Equal", DRIVER_SYM_KP_EQUALS}, {"KP_Decimal", DRIVER_SYM_KP_PERIOD},
        {"Alt_R", DRIVER_SYM_RALT}, {"ISO_Level3_Shift", DRIVER_SYM_RALT}, {"Mode_switch", DRIVER_SYM_ALTGR},
        {"Super_R", DRIVER_SYM_RMETA}, {"Pause", DRIVER_SYM_PAUSE}, {"Print", DRIVER_SYM_PRINT},
        {"Scroll_Lock", DRIVER_SYM_SCROLLLOCK},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.key);
        xdo(std::string("key ") + row.key);
        // A companion key's events are left out of own, which must then hold one press followed by
        // one release. The full list is printed on failure.
        std::vector<int> all = syms(drain(150000)), own;
        for (int sym : all)
            if (sym == row.sym || sym == -row.sym) own.push_back(sym);
        EXPECT_EQ(own, (std::vector<int>{row.sym, -row.sym})) << "all: " << testing::PrintToString(all);
        EXPECT_FALSE(driver_key_held(row.sym));
    }
}

TEST_F(DriverInput, NoKeyHeldAfterFocusLoss) {
    xdo("keydown space keydown Shift_R");
    drain(150000);
    // Without this the final checks would prove nothing, since keys never seen as held would pass
    // them too.
    ASSERT_TRUE(driver_key_held(DRIVER_SYM_SPACE));
    ASSERT_TRUE(driver_key_held(DRIVER_SYM_RSHIFT));
    // the window goes away; the keys are let go while it is not there
    xdo("search --name '^GLORPS input test$' windowunmap --sync");
    drain(150000);
    xdo("keyup space keyup Shift_R");
    // X refuses the focus to a window that is not viewable, so it is mapped first.
    xdo("search --name '^GLORPS input test$' windowmap --sync windowfocus --sync");
    drain(150000);
    EXPECT_FALSE(driver_key_held(DRIVER_SYM_SPACE));
    EXPECT_FALSE(driver_key_held(DRIVER_SYM_RSHIFT));
}

// A window replaced while keys are down: one held across it stays held
// (and is not pressed anew) until it is let go; one let go meanwhile (a
// release no window saw) is no longer held.
TEST_F(DriverInput, KeysHeldAcrossWindowReplacement) {
    xdo("keydown space keydown Left keydown Shift_L");
    drain(150000);
    ASSERT_TRUE(driver_key_held(DRIVER_SYM_LSHIFT));
    // The hook runs inside reopen, which lets Shift_L go in the middle of the replacement. It uses
    // EXPECT because ASSERT returns nothing and the lambda must return a bool.
    _driver_video_set_mode_hook([](int *, int *, int) {
        EXPECT_EQ(system("xdotool keyup Shift_L"), 0);
        return true;
    });
    reopen();
    // The hook would otherwise stay set for windows opened later.
    _driver_video_set_mode_hook(nullptr);
    std::vector<Event> ev = drain(300000);
    // A release would show as a negative number and pass here; the held check below catches that
    // case.
    for (int sym : syms(ev)) EXPECT_NE(sym, DRIVER_SYM_SPACE) << "Space was not pressed again";
    EXPECT_TRUE(driver_key_held(DRIVER_SYM_SPACE));
    EXPECT_TRUE(driver_key_held(DRIVER_SYM_LEFT));
    EXPECT_FALSE(driver_key_held(DRIVER_SYM_LSHIFT));
    // Their releases come, though the new window never saw them pressed.
    xdo("keyup Left");
    EXPECT_EQ(syms(drain(150000)), std::vector<int>{-DRIVER_SYM_LEFT});
    EXPECT_TRUE(driver_key_held(DRIVER_SYM_SPACE));
    // The keys are let go one at a time, which shows that the release of Left did not disturb
    // Space.
    xdo("keyup space");
    EXPECT_EQ(syms(drain(150000)), std::vector<int>{-DRIVER_SYM_SPACE});
    EXPECT_FALSE(driver_key_held(DRIVER_SYM_SPACE));
}

}  // namespace
