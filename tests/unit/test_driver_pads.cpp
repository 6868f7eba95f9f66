// Gamepads on the desktop, driven through SDL 2's virtual joysticks (the
// library SDL 1.2's compat layer runs on): connected and disconnected while
// the driver runs, buttons, sticks, triggers and the d-pad in the standard
// layout, as events and as queries. No display: SDL's dummy video, with
// joystick input taken while no window has the focus.
#include "tuv_driver.h"

#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// SDL 2's virtual joystick calls, from the library the compat layer loaded.
struct Sdl2 {
    int (*init)(Uint32) = nullptr;
    void (*quit)(Uint32) = nullptr;
    int (*attach)(int type, int axes, int buttons, int hats) = nullptr;
    int (*detach)(int index) = nullptr;
    void *(*open)(int index) = nullptr;
    void (*close)(void *joystick) = nullptr;
    int (*button)(void *joystick, int button, Uint8 value) = nullptr;
    int (*axis)(void *joystick, int axis, Sint16 value) = nullptr;
    int (*hat)(void *joystick, int hat, Uint8 value) = nullptr;
    int (*count)() = nullptr;
    void (*update)() = nullptr;
    int (*instance)(void *joystick) = nullptr;

    bool load() {
        void *lib = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
        if (!lib) return false;
        auto sym = [lib](auto *fn, const char *name) {
            *fn = reinterpret_cast<std::remove_reference_t<decltype(*fn)>>(dlsym(lib, name));
        };
        sym(&init, "SDL_InitSubSystem");
        sym(&quit, "SDL_QuitSubSystem");
        sym(&attach, "SDL_JoystickAttachVirtual");
        sym(&detach, "SDL_JoystickDetachVirtual");
        sym(&open, "SDL_JoystickOpen");
        sym(&close, "SDL_JoystickClose");
        sym(&button, "SDL_JoystickSetVirtualButton");
        sym(&axis, "SDL_JoystickSetVirtualAxis");
        sym(&hat, "SDL_JoystickSetVirtualHat");
        sym(&count, "SDL_NumJoysticks");
        sym(&update, "SDL_JoystickUpdate");
        sym(&instance, "SDL_JoystickInstanceID");
        return init && attach && detach && open && button && axis && hat && count && instance && update;
    }
};

enum { SDL2_INIT_JOYSTICK = 0x200, SDL2_JOYSTICK_TYPE_UNKNOWN = 0 };

// One virtual pad of the common layout as the kernel numbers it: 6 axes
// (sticks and triggers, the triggers at rest at one end), 11 buttons, a hat.
struct VirtualPad {
    Sdl2 *sdl = nullptr;
    void *joy = nullptr;
    int instance = -1;
    void plug(Sdl2 *s) {
        sdl = s;
        int index = s->attach(SDL2_JOYSTICK_TYPE_UNKNOWN, 6, 11, 1);
        ASSERT_GE(index, 0);
        joy = s->open(index);
        ASSERT_NE(joy, nullptr);
        instance = s->instance(joy);
        s->axis(joy, 2, -32768);
        s->axis(joy, 5, -32768);
        s->update();
    }
    void unplug() {
        if (!joy) return;
        // the device's index now: others may have gone before it
        for (int i = 0; i < sdl->count(); i++) {
            void *j = sdl->open(i);
            bool same = sdl->instance(j) == instance;
            sdl->close(j);
            if (same) {
                sdl->close(joy);
                joy = nullptr;
                sdl->detach(i);
                return;
            }
        }
    }
};

struct Seen {
    int type, which, key;
    float z;
    bool operator==(const Seen &o) const { return type == o.type && which == o.which && key == o.key && z == o.z; }
};

std::ostream &operator<<(std::ostream &os, const Seen &s) {
    return os << "{" << s.type << " pad " << s.which << " key " << s.key << " z " << s.z << "}";
}

class Pads : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        driver_init();
        ASSERT_TRUE(sdl.load()) << "SDL 2 has no virtual joysticks here";
        // held by the test, so the driver's restarts of SDL's joysticks keep the virtual ones
        ASSERT_EQ(sdl.init(SDL2_INIT_JOYSTICK), 0);
    }
    void TearDown() override {
        for (VirtualPad &p : pads) p.unplug();
        driver_deinit();
        sdl.quit(SDL2_INIT_JOYSTICK);
    }
    // The pad events of a few polls (SDL 2 hands a virtual pad's changes
    // over at its next pump), the pointer and key events left out.
    std::vector<Seen> poll() {
        std::vector<Seen> got;
        Event e;
        for (int pass = 0; pass < 3; pass++)
            while (driver_event_poll(&e))
                if (e.type >= DRIVER_EVENT_PAD_DOWN && e.type <= DRIVER_EVENT_PAD_REMOVED)
                    got.push_back({e.type, e.which, e.key, e.z});
        return got;
    }
    Sdl2 sdl;
    VirtualPad pads[3];
};

const int ADDED = DRIVER_EVENT_PAD_ADDED, REMOVED = DRIVER_EVENT_PAD_REMOVED, DOWN = DRIVER_EVENT_PAD_DOWN,
          UP = DRIVER_EVENT_PAD_UP, AXIS = DRIVER_EVENT_PAD_AXIS;

} // namespace

TEST_F(Pads, ButtonsSticksTriggersAndTheDpadInTheStandardLayout) {
    EXPECT_EQ(driver_pad_count(), 0);
    pads[0].plug(&sdl);
    EXPECT_EQ(poll(), (std::vector<Seen>{{ADDED, 0, 0, 0}}));
    EXPECT_EQ(driver_pad_count(), 1);

    // raw buttons in the kernel's order: 0 A, 2 X, 7 Start, 10 right stick
    struct { int raw, button; } buttons[] = {
        {0, DRIVER_PAD_A}, {2, DRIVER_PAD_X}, {7, DRIVER_PAD_START}, {10, DRIVER_PAD_RSTICK}};
    for (auto b : buttons) {
        SCOPED_TRACE(b.raw);
        sdl.button(pads[0].joy, b.raw, 1);
        EXPECT_EQ(poll(), (std::vector<Seen>{{DOWN, 0, b.button, 0}}));
        EXPECT_EQ(driver_pad_button(0, b.button), 1);
        sdl.button(pads[0].joy, b.raw, 0);
        EXPECT_EQ(poll(), (std::vector<Seen>{{UP, 0, b.button, 0}}));
        EXPECT_EQ(driver_pad_button(0, b.button), 0);
    }

    sdl.axis(pads[0].joy, 0, 32767);   // left stick right
    sdl.axis(pads[0].joy, 4, -32768);  // right stick up
    EXPECT_EQ(poll(), (std::vector<Seen>{{AXIS, 0, DRIVER_AXIS_LX, 1.0f}, {AXIS, 0, DRIVER_AXIS_RY, -1.0f}}));
    EXPECT_FLOAT_EQ(driver_pad_axis(0, DRIVER_AXIS_LX), 1.0f);
    EXPECT_FLOAT_EQ(driver_pad_axis(0, DRIVER_AXIS_RY), -1.0f);

    // a trigger goes from 0 at rest to 1, and past half is its button
    sdl.axis(pads[0].joy, 5, 32767);
    EXPECT_EQ(poll(), (std::vector<Seen>{{DOWN, 0, DRIVER_PAD_RT, 0}, {AXIS, 0, DRIVER_AXIS_RT, 1.0f}}));
    sdl.axis(pads[0].joy, 5, -32768);
    EXPECT_EQ(poll(), (std::vector<Seen>{{UP, 0, DRIVER_PAD_RT, 0}, {AXIS, 0, DRIVER_AXIS_RT, 0.0f}}));

    sdl.hat(pads[0].joy, 0, SDL_HAT_UP | SDL_HAT_RIGHT);
    EXPECT_EQ(poll(), (std::vector<Seen>{{DOWN, 0, DRIVER_PAD_UP, 0}, {DOWN, 0, DRIVER_PAD_RIGHT, 0}}));
    sdl.hat(pads[0].joy, 0, SDL_HAT_RIGHT);
    EXPECT_EQ(poll(), (std::vector<Seen>{{UP, 0, DRIVER_PAD_UP, 0}}));
    EXPECT_EQ(driver_pad_button(0, DRIVER_PAD_RIGHT), 1);

    // nothing for a number with no pad, or a button or axis out of range
    EXPECT_EQ(driver_pad_button(1, DRIVER_PAD_A), 0);
    EXPECT_EQ(driver_pad_button(0, DRIVER_PAD_BUTTONS), 0);
    EXPECT_EQ(driver_pad_button(-1, 0), 0);
    EXPECT_EQ(driver_pad_axis(0, DRIVER_AXIS_COUNT), 0.0f);
    EXPECT_EQ(driver_pad_axis(DRIVER_PAD_MAX, 0), 0.0f);
}

TEST_F(Pads, PadsConnectAndDisconnectWhileRunningAndKeepTheirNumbers) {
    pads[0].plug(&sdl);
    pads[1].plug(&sdl);
    EXPECT_EQ(poll(), (std::vector<Seen>{{ADDED, 0, 0, 0}, {ADDED, 1, 0, 0}}));
    EXPECT_EQ(driver_pad_count(), 2);
    sdl.button(pads[1].joy, 1, 1);
    EXPECT_EQ(poll(), (std::vector<Seen>{{DOWN, 1, DRIVER_PAD_B, 0}}));

    // the first one goes with its button held: released, then gone; the
    // second keeps its number and its state
    sdl.button(pads[0].joy, 3, 1);
    EXPECT_EQ(poll(), (std::vector<Seen>{{DOWN, 0, DRIVER_PAD_Y, 0}}));
    pads[0].unplug();
    // (SDL re-centres a pad it loses: none of that is told as the pad's)
    EXPECT_EQ(poll(), (std::vector<Seen>{{UP, 0, DRIVER_PAD_Y, 0}, {REMOVED, 0, 0, 0}}));
    EXPECT_EQ(driver_pad_count(), 1);
    EXPECT_EQ(driver_pad_button(0, DRIVER_PAD_Y), 0);
    EXPECT_EQ(driver_pad_button(1, DRIVER_PAD_B), 1);
    sdl.button(pads[1].joy, 1, 0);
    EXPECT_EQ(poll(), (std::vector<Seen>{{UP, 1, DRIVER_PAD_B, 0}}));

    // a new pad takes the free number
    pads[2].plug(&sdl);
    EXPECT_EQ(poll(), (std::vector<Seen>{{ADDED, 0, 0, 0}}));
    sdl.button(pads[2].joy, 0, 1);
    EXPECT_EQ(poll(), (std::vector<Seen>{{DOWN, 0, DRIVER_PAD_A, 0}}));
    EXPECT_EQ(driver_pad_count(), 2);
}
