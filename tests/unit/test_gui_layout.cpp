// Box model, container extent, box sizing and alignment, and the style
// animation pace of a layout pass. No drawing involved.
#include <gtest/gtest.h>

#include "tuv_gui.h"

// Builds small widget trees, requests sizes and insets in sheet.base, runs a layout pass and
// compares the resulting positions and sizes. Layout works from sheet.current, so a request counts
// after a style step has carried it over. Adding to a container and resizing that container step
// the children, while a widget resized on its own needs sheet.loop() first. Some tests skip the
// step by writing sheet.current directly. Widgets handed to a container or box are not deleted
// here.
static Widget *sized(int width, int height) {
    Widget *w = new Widget;
    w->sheet.base.width = width;
    w->sheet.base.height = height;
    return w;
}

TEST(GuiLayout, BordersAndMarginsAddToTheContent) {
    Widget *w = sized(10, 10);
    StyleData &b = w->sheet.base;
    // Border 2 plus margin 4 puts 6 on each side, so the content starts at 6,6 and the outer size
    // is 10 + 12 = 22. The root's extent reaches the far edges: 3 + 22 = 25 and 4 + 22 = 26.
    b.border_top = b.border_right = b.border_bottom = b.border_left = 2;
    b.margin_top = b.margin_right = b.margin_bottom = b.margin_left = 4;
    Container root;
    root.add(w, 3, 4);
    root.resize();
    EXPECT_EQ(w->w, 22);
    EXPECT_EQ(w->h, 22);
    EXPECT_EQ(w->cx, 6);
    EXPECT_EQ(w->cy, 6);
    EXPECT_EQ(w->cw, 10);
    EXPECT_EQ(root.cw, 25);
    EXPECT_EQ(root.ch, 26);

    // asymmetric sides: left/top go to the offset, all four to the size
    Widget v;
    // These go straight into sheet.current because no style step runs before Theme::resize. With
    // no content, the width is 1 + 2 and the height 3 + 5.
    v.sheet.current.padding_left = 1;
    v.sheet.current.margin_right = 2;
    v.sheet.current.border_top = 3;
    v.sheet.current.padding_bottom = 5;
    Theme::resize(&v);
    EXPECT_EQ(v.cx, 1);
    EXPECT_EQ(v.cy, 3);
    EXPECT_EQ(v.w, 3);
    EXPECT_EQ(v.h, 8);
    // an offered outer size is reduced by the insets before the widget sees it
    Box box(sized(4, 4));
    // The offer of 100 by 100 loses 10 in width and 20 in height, and the box fills what is left.
    box.sheet.current.margin_left = 10;
    box.sheet.current.padding_top = 20;
    Theme::resize(&box, 100, 100);
    EXPECT_EQ(box.cw, 90);
    EXPECT_EQ(box.ch, 80);
    EXPECT_EQ(box.w, 100);
    EXPECT_EQ(box.h, 100);
}

TEST(GuiLayout, AddMeasuresAtOnceAndEmptyContainerIsZero) {
    Container root;
    root.resize();
    EXPECT_EQ(root.cw, 0);
    EXPECT_EQ(root.ch, 0);
    Widget *w = sized(30, 40);
    root.add(w, 0, 0);
    // A style that was UNSET takes its base value whole, here 30, instead of approaching it by one
    // per step.
    EXPECT_EQ(w->sheet.current.width, 30) << "one style step on add";
    EXPECT_EQ(w->cw, 30);
    EXPECT_EQ(w->ch, 40);
    EXPECT_EQ(w->parent, &root);
    // children at negative positions do not make the extent negative
    Container neg;
    // The child's right and bottom edges lie at -20 + 5 = -15, and the extent does not go below 0.
    neg.add(sized(5, 5), -20, -20);
    neg.resize();
    EXPECT_EQ(neg.cw, 0);
    EXPECT_EQ(neg.ch, 0);
}

TEST(GuiLayout, BoxAlignsItsChild) {
    // The free space is 480 - 40 = 440 across and 320 - 20 = 300 down. Alignment -1 uses none of
    // it, 0 or UNSET half, and 1 all of it.
    struct Case {
        int align_x, align_y, x, y;
    } cases[] = {
        {UNSET, UNSET, 220, 150}, {-1, UNSET, 0, 150}, {UNSET, 1, 220, 300},
        {1, -1, 440, 0}, {0, 0, 220, 150},
    };
    for (const Case &c : cases) {
        Widget *child = sized(40, 20);
        Box *box = new Box(child);
        box->sheet.base.width = 480;
        box->sheet.base.height = 320;
        box->sheet.base.align_x = c.align_x;
        box->sheet.base.align_y = c.align_y;
        Container root;
        root.add(box, 0, 0);
        root.resize();
        EXPECT_EQ(box->cw, 480);
        EXPECT_EQ(box->ch, 320);
        EXPECT_EQ(child->x, c.x) << c.align_x << "," << c.align_y;
        EXPECT_EQ(child->y, c.y) << c.align_x << "," << c.align_y;
    }
}

TEST(GuiLayout, BoxSizing) {
    // An unclipped box takes the larger of the child and the request less its insets; a clipping
    // box takes the reduced request even below the child's size. A margin of 5 costs 10 per axis,
    // so 400 by 80 becomes 390 by 70. UNSET margins add nothing, and the clipping row with height
    // 0 shows 0 counting as no request.
    struct Case {
        const char *what;
        int width, height, clip, margin;
        int cw, ch;
    } cases[] = {
        {"unclipped grows to the child", 100, 10, UNSET, UNSET, 300, 50},
        {"unclipped keeps a larger request", 400, 80, 0, UNSET, 400, 80},
        {"request counts the insets", 400, 80, 0, 5, 390, 70},
        {"unsized takes the child", UNSET, UNSET, UNSET, UNSET, 300, 50},
        {"clipping box may be smaller", 100, 10, 1, UNSET, 100, 10},
        {"clipping box without request takes the child", UNSET, 0, 1, UNSET, 300, 50},
        {"clipping request counts the insets", 100, 30, 1, 5, 90, 20},
    };
    for (const Case &c : cases) {
        Box *box = new Box(sized(300, 50));
        StyleData &b = box->sheet.base;
        b.width = c.width;
        b.height = c.height;
        b.clip = c.clip;
        b.margin_left = b.margin_right = b.margin_top = b.margin_bottom = c.margin;
        Container root;
        root.add(box, 0, 0);
        root.resize();
        EXPECT_EQ(box->cw, c.cw) << c.what;
        EXPECT_EQ(box->ch, c.ch) << c.what;
    }
    // a clipping box left-aligned keeps the child at its left edge, overhanging right
    Widget *child = sized(300, 50);
    Box box(child);
    box.sheet.base.width = 100;
    box.sheet.base.clip = 1;
    box.sheet.base.align_x = 1;
    // The box has no container to step its style, so base must be carried into current before
    // resize reads it.
    box.sheet.loop();
    box.resize();
    // The free space is 100 - 300 = -200, and alignment 1 applies all of it to x.
    EXPECT_EQ(child->x, -200);
}

TEST(GuiLayout, BoxTakesTheOfferedSize) {
    Widget *child = sized(40, 20);
    Box box(child);
    box.sheet.loop();
    // Without a size request the box fills the offer and centres the child: (200 - 40) / 2 = 80
    // and (100 - 20) / 2 = 40.
    box.resize(200, 100);
    EXPECT_EQ(box.cw, 200);
    EXPECT_EQ(box.ch, 100);
    EXPECT_EQ(child->x, 80);
    EXPECT_EQ(child->y, 40);
    // a plain widget ignores the offer
    Widget *plain = sized(7, 8);
    plain->sheet.loop();
    plain->resize(200, 100);
    EXPECT_EQ(plain->cw, 7);
    EXPECT_EQ(plain->ch, 8);
    // This widget was never handed to a container or box, so the test frees it.
    delete plain;
}

TEST(GuiLayout, StylesStepOncePerPassExceptTheRoot) {
    Container root;
    root.sheet.base.margin_left = 0;
    Widget *w = sized(10, 10);
    // Starting from 0 rather than UNSET makes the later change move by one per pass, so passes can
    // be counted.
    w->sheet.base.margin_left = 0;
    root.add(w, 0, 0);
    root.resize();
    w->sheet.base.margin_left = 3;
    root.sheet.base.margin_left = 3;
    root.resize();
    EXPECT_EQ(w->sheet.current.margin_left, 1);
    EXPECT_EQ(w->w, 11);
    EXPECT_EQ(w->cx, 1);
    root.resize();
    EXPECT_EQ(w->sheet.current.margin_left, 2);
    EXPECT_EQ(root.sheet.current.margin_left, UNSET) << "the root is not styled";
    // a nested child steps once per pass as well
    Container *g = new Container;
    Widget *inner = sized(1, 1);
    inner->sheet.base.padding_top = 0;
    g->add(inner, 0, 0);
    root.add(g, 0, 0);
    // The target is raised after both adds, so steps taken while adding leave the padding at 0.
    // Two passes then bring it to 2, and the container is 1 + 2 = 3 high.
    inner->sheet.base.padding_top = 4;
    root.resize();
    root.resize();
    EXPECT_EQ(inner->sheet.current.padding_top, 2);
    EXPECT_EQ(g->ch, 3);
}
