// Style sheet: state derivation, per-field animation kinds and colour steps.
#include <gtest/gtest.h>

#include <vector>

#include "tuv_gui.h"

// Drives a StyleSheet one animation pass at a time and compares the stepped values with exact
// numbers. A test fills fields of the base and per-state records, sets the hovered, focused or
// held flags, calls restate() to turn those flags into a state, then calls loop() to move current
// one step towards the target. Changing a flag without restate() is not enough, since each test
// pairs the two. Tests of gradual movement run one loop() first, because a field still UNSET in
// current takes its target at once.
static int rgb(int r, int g, int b) { return r << 16 | g << 8 | b; }

// Runs n animation steps, collecting one field of current after each.
static std::vector<int> steps(StyleSheet &s, int StyleData::*f, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; i++) {
        s.loop();
        out.push_back(s.current.*f);
    }
    return out;
}

TEST(StyleSheet, FreshSheetIsUnsetAndNormal) {
    StyleSheet s;
    EXPECT_EQ(UNSET, (int)0xFF000001u);
    // Reads six consecutive StyleData records as one flat run of ints, so it relies on width being
    // the first field, the records lying side by side and the fields all being ints.
    const int *p = &s.base.width;
    for (size_t i = 0; i < 6 * sizeof(StyleData) / sizeof(int); i++) EXPECT_EQ(p[i], UNSET) << i;
    EXPECT_EQ(s.hovered, 0);
    EXPECT_EQ(s.focused, 0);
    EXPECT_EQ(s.state, 0);
    // nothing defined: stepping leaves everything unset
    s.loop();
    EXPECT_EQ(s.current.background, UNSET);
    EXPECT_EQ(s.current.width, UNSET);
}

TEST(StyleSheet, UnsetCurrentTakesTargetAtOnce) {
    StyleSheet s;
    s.base.background = rgb(255, 0, 0);
    s.base.margin_left = 9;
    // Zero is a real value here, distinct from UNSET, so it must reach current like any other.
    s.base.image_alpha = 0;
    s.loop();
    EXPECT_EQ(s.current.background, rgb(255, 0, 0));
    EXPECT_EQ(s.current.margin_left, 9);
    EXPECT_EQ(s.current.image_alpha, 0);
}

TEST(StyleSheet, HoverColourFadesInAndOut) {
    StyleSheet s;
    s.base.background = rgb(255, 0, 0);
    s.hover.background = rgb(0, 0, 255);
    // Settles current on red. Without this pass the background would still be UNSET and would jump
    // straight to blue.
    s.loop();
    s.hovered = 1;
    s.restate();
    // Each channel moves at most 36 per pass: 255 becomes 219, 183, 147. Seven passes cover 252,
    // leaving rgb(3, 0, 252), so only the eighth arrives.
    std::vector<int> in = steps(s, &StyleData::background, 8);
    EXPECT_EQ(in[0], rgb(219, 0, 36));
    EXPECT_EQ(in[1], rgb(183, 0, 72));
    EXPECT_EQ(in[2], rgb(147, 0, 108));
    EXPECT_NE(in[6], rgb(0, 0, 255));
    EXPECT_EQ(in[7], rgb(0, 0, 255));

    s.hovered = 0;
    s.restate();
    std::vector<int> out = steps(s, &StyleData::background, 8);
    EXPECT_EQ(out[0], rgb(36, 0, 219));
    EXPECT_EQ(out[7], rgb(255, 0, 0));
}

TEST(StyleSheet, FieldSetOnlyInStateStaysAfterLeaving) {
    StyleSheet s;
    s.hover.border_color = rgb(0, 255, 0);
    s.hovered = 1;
    s.restate();
    s.loop();
    EXPECT_EQ(s.current.border_color, rgb(0, 255, 0));
    s.hovered = 0;
    s.restate();
    // With hover left, no record defines border_color, so there is no target and current keeps its
    // value. Ten passes outlast the eight a full colour fade takes.
    for (int i = 0; i < 10; i++) s.loop();
    EXPECT_EQ(s.current.border_color, rgb(0, 255, 0));
}

TEST(StyleSheet, StepKinds) {
    struct Case {
        const char *what;
        int StyleData::*field;
        int from, to;
        std::vector<int> expect;
    };
    // The length of expect sets how many passes run, and a repeated last value checks that the
    // field rests once it arrives. Sizes move 1000 per pass and jump when less remains: 100 to
    // 2600 gives 1100, 2100, then the last 500 at once. The final case has a difference of
    // 4000000000, more than a 32-bit int holds.
    const Case cases[] = {
        {"spacing 1 per pass", &StyleData::margin_left, 0, 5, {1, 2, 3, 4, 5, 5}},
        {"spacing shrinks too", &StyleData::padding_top, 3, 1, {2, 1, 1}},
        {"size below 1000 jumps", &StyleData::width, 100, 300, {300, 300}},
        {"size 999 apart jumps", &StyleData::height, 0, 999, {999}},
        {"size 1000 apart steps", &StyleData::width, 0, 1000, {1000}},
        {"size 2500 apart steps", &StyleData::width, 100, 2600, {1100, 2100, 2600}},
        {"size down by 1500", &StyleData::height, 1500, 0, {500, 0}},
        {"alpha fades by 36", &StyleData::image_alpha, 255, 0, {219, 183, 147, 111, 75, 39, 3, 0}},
        {"overlay alpha up", &StyleData::overlay_alpha, 0, 40, {36, 40}},
        {"copy at once", &StyleData::image, 3, 900, {900}},
        {"clip copies", &StyleData::clip, 0, 1, {1}},
        {"far-apart ints do not overflow", &StyleData::width, -2000000000, 2000000000,
         {-1999999000, -1999998000}},
    };
    for (const Case &c : cases) {
        StyleSheet s;
        s.base.*c.field = c.from;
        s.loop();
        ASSERT_EQ(s.current.*c.field, c.from) << c.what;
        s.base.*c.field = c.to;
        EXPECT_EQ(steps(s, c.field, (int)c.expect.size()), c.expect) << c.what;
    }
}

TEST(StyleSheet, StateRecordOverridesBase) {
    StyleSheet s;
    s.base.width = 10;
    s.normal.width = 20;
    s.focus.width = 30;
    s.focus_hover.width = 40;
    s.loop();
    EXPECT_EQ(s.current.width, 20);
    s.focused = 1;
    s.restate();
    s.loop();
    EXPECT_EQ(s.current.width, 30);
    s.hovered = 1;
    s.restate();
    s.loop();
    EXPECT_EQ(s.current.width, 40);
    // hover defines nothing: base applies
    s.focused = 0;
    // Only hovered is left, so the state is hover. Its unset width falls back to base, giving 10,
    // not the 20 of the normal record.
    s.restate();
    s.loop();
    EXPECT_EQ(s.current.width, 10);
}

TEST(StyleSheet, Restate) {
    // held (a button pressed and not released) shows only while hovered
    struct Case { int focused, hovered, held, state; } cases[] = {
        {0, 0, 0, 0}, {0, 1, 0, 2}, {1, 0, 0, 3}, {1, 1, 0, 4},
        {1, 1, 1, STYLE_PRESSED}, {1, 0, 1, 3}, {0, 1, 1, STYLE_PRESSED},
    };
    for (const Case &c : cases) {
        StyleSheet s;
        s.focused = c.focused;
        s.hovered = c.hovered;
        s.held = c.held;
        s.restate();
        EXPECT_EQ(s.state, c.state) << c.focused << c.hovered << c.held;
    }
    StyleSheet s;
    s.focused = s.hovered = 1;
    s.restate();
    // Compares addresses because all records here are unset and could not be told apart by their
    // contents.
    EXPECT_EQ(&s.state_data(), &s.focus_hover);
    s.hovered = 0;
    s.restate();
    EXPECT_EQ(&s.state_data(), &s.focus);
    s.hovered = s.held = 1;
    s.restate();
    EXPECT_EQ(&s.state_data(), &s.pressed);
}

TEST(StyleSheet, CPrep) {
    // The third argument caps the change per channel. From 0 towards 35, 36, 37 with a cap of 36,
    // the first two arrive and the third stops at 36.
    struct Case { int a, b, c, expect; } cases[] = {
        {rgb(0, 0, 0), rgb(255, 255, 255), 36, rgb(36, 36, 36)},
        {rgb(255, 255, 255), rgb(0, 0, 0), 36, rgb(219, 219, 219)},
        {rgb(16, 32, 48), rgb(16, 32, 49), 36, rgb(16, 32, 49)},
        {rgb(200, 10, 100), rgb(10, 200, 100), 36, rgb(164, 46, 100)},
        {rgb(0, 0, 0), rgb(35, 36, 37), 36, rgb(35, 36, 36)},
        {rgb(1, 2, 3), rgb(200, 100, 50), 255, rgb(200, 100, 50)},
    };
    for (const Case &c : cases) {
        int r = StyleSheet::c_prep(c.a, c.b, c.c);
        EXPECT_EQ(r, c.expect) << std::hex << c.a << " -> " << c.b;
        // The top byte must stay clear, otherwise a blended colour could collide with UNSET, whose
        // top byte is 0xFF.
        EXPECT_EQ(r & 0xFF000000, 0);
    }
}
