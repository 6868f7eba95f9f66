// Table layout: cursor placement, column/row sizing, span sharing, the
// requested size spread by the filler, and the list order a pass leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tuv_gui.h"

namespace {

Widget *sized(int width, int height) {
    Widget *w = new Widget;
    w->sheet.base.width = width;
    w->sheet.base.height = height;
    return w;
}

// A table inside a root container, so its own style animates like any child.
struct Grid {
    Container root;
    Table *t = new Table;
    Grid(int width = UNSET, int height = UNSET) {
        t->sheet.base.width = width;
        t->sheet.base.height = height;
        root.add(t, 0, 0);
    }
    Widget *cell(int width, int height, int colspan = 1, int rowspan = 1, int col = -1, int row = -1) {
        Widget *w = sized(width, height);
        t->td(w, colspan, rowspan, col, row);
        return w;
    }
    void layout() { root.resize(); }
};

} // namespace

TEST(TableLayout, OneRowOfThreeCells) {
    Grid g;
    g.t->tr();
    Widget *a = g.cell(30, 10), *b = g.cell(50, 40), *c = g.cell(20, 20);
    g.layout();
    EXPECT_EQ(a->x, 0);
    EXPECT_EQ(b->x, 30);
    EXPECT_EQ(c->x, 80);
    for (Widget *w : {a, b, c}) EXPECT_EQ(w->y, 0);
    EXPECT_EQ(g.t->cw, 100);
    EXPECT_EQ(g.t->ch, 40);
    EXPECT_EQ(b->col, 1);
    EXPECT_EQ(c->row, 0);
}

TEST(TableLayout, ThreeRowsOfOneCell) {
    Grid g;
    Widget *r[3];
    const int ws[] = {100, 60, 80}, hs[] = {20, 10, 30};
    for (int i = 0; i < 3; i++) {
        g.t->tr();
        r[i] = g.cell(ws[i], hs[i]);
    }
    Box *box = new Box(sized(20, 10));
    g.t->tr();
    g.t->td(box);
    g.layout();
    EXPECT_EQ(r[0]->y, 0);
    EXPECT_EQ(r[1]->y, 20);
    EXPECT_EQ(r[2]->y, 30);
    EXPECT_EQ(box->y, 60);
    EXPECT_EQ(g.t->cw, 100);
    EXPECT_EQ(g.t->ch, 70);
    // plain widgets keep their natural width; a box takes the cell and centres
    EXPECT_EQ(r[1]->w, 60);
    EXPECT_EQ(r[2]->w, 80);
    EXPECT_EQ(box->w, 100);
    EXPECT_EQ(box->items[0]->x, 40);
}

TEST(TableLayout, SpanningCellsShareTheirExtraSize) {
    struct Case {
        const char *what;
        int col, width;
        int expect[3];  // resulting widths of columns 0..2
    } cases[] = {
        {"columns 0-1", 0, 101, {51, 50, 0}},
        {"columns 1-2", 1, 101, {0, 50, 51}},
        {"even split", 0, 100, {50, 50, 0}},
    };
    for (const Case &c : cases) {
        Grid g;
        g.t->tr();
        g.cell(c.width, 5, 2, 1, c.col, -1);
        g.t->tr();
        Widget *m[3];
        for (int i = 0; i < 3; i++) m[i] = g.cell(0, 0);
        g.layout();
        int x[4] = {m[0]->x, m[1]->x, m[2]->x, g.t->cw};
        for (int i = 0; i < 3; i++) EXPECT_EQ(x[i + 1] - x[i], c.expect[i]) << c.what << " col " << i;
    }
    // rows share the same way
    Grid g;
    g.t->tr();
    g.cell(5, 101, 1, 2);
    Widget *right = g.cell(0, 0);
    g.t->tr();
    Widget *below = g.cell(0, 0, 1, 1, 1, -1);
    g.layout();
    EXPECT_EQ(right->y, 0);
    EXPECT_EQ(below->y, 51);
    EXPECT_EQ(g.t->ch, 101);
}

TEST(TableLayout, NarrowSpanningCellAddsNothing) {
    Grid g;
    g.t->tr();
    g.cell(40, 10);
    Widget *b = g.cell(40, 10);
    g.t->tr();
    Widget *span = g.cell(50, 10, 2, 1);
    g.layout();
    EXPECT_EQ(b->x, 40);
    EXPECT_EQ(g.t->cw, 80);
    EXPECT_EQ(span->w, 50);
    EXPECT_EQ(span->y, 10);
}

TEST(TableLayout, RequestedSizeIsSpreadOverColumnsAndRows) {
    {
        Grid g(300);
        g.t->tr();
        Box *box = new Box(sized(100, 10));
        g.t->td(box);
        g.layout();
        EXPECT_EQ(g.t->cw, 300);
        EXPECT_EQ(box->w, 300);
        EXPECT_EQ(box->items[0]->x, 100);
    }
    {
        Grid g(300, 100);
        g.t->tr();
        g.cell(100, 10);
        Widget *b = g.cell(100, 10);
        g.t->tr();
        Widget *c = g.cell(10, 10);
        g.layout();
        EXPECT_EQ(b->x, 150);
        EXPECT_EQ(c->y, 50);
        EXPECT_EQ(g.t->cw, 300);
        EXPECT_EQ(g.t->ch, 100);
    }
    {
        Grid g(50, 5);  // smaller than the grid: no effect
        g.t->tr();
        g.cell(100, 10);
        g.layout();
        EXPECT_EQ(g.t->cw, 100);
        EXPECT_EQ(g.t->ch, 10);
    }
}

TEST(TableLayout, ExplicitColumnLeavesEarlierColumnsEmpty) {
    Grid g;
    g.t->tr();
    Widget *w = g.cell(30, 10, 1, 1, 2, -1);
    Widget *next = g.cell(5, 5);
    g.layout();
    EXPECT_EQ(w->col, 2);
    EXPECT_EQ(w->x, 0);
    EXPECT_EQ(next->col, 3);
    EXPECT_EQ(next->x, 30);
    EXPECT_EQ(g.t->cw, 35);

    // the filler's share widens the empty columns too
    Grid r(95);
    r.t->tr();
    Widget *v = r.cell(30, 10, 1, 1, 2, -1);
    r.layout();
    EXPECT_EQ(v->x, 44);  // (95 - 30) = 65 over 3 columns: 22, 22, 21 + 30
    EXPECT_EQ(r.t->cw, 95);
}

TEST(TableLayout, CellBeforeAnyRowGoesToRowZero) {
    Grid g;
    Widget *w = g.cell(10, 10);
    EXPECT_EQ(w->row, 0);
    EXPECT_EQ(w->col, 0);
    EXPECT_EQ(g.t->row, 0);
    g.t->tr();
    Widget *v = g.cell(10, 10);
    EXPECT_EQ(v->row, 1);
    g.layout();
    EXPECT_EQ(v->y, 10);
}

TEST(TableLayout, OutOfRangeCellsAndSpansAreHarmless) {
    Grid g;
    g.t->tr();
    Widget *low = g.cell(10, 10, 1, 1, -7, -3);  // below -1 counts as 0
    EXPECT_EQ(low->col, 0);
    EXPECT_EQ(low->row, 0);
    Widget *none = g.cell(40, 40, 0, 0);  // covers no column or row
    Widget *neg = g.cell(5, 5);
    neg->col = -4;  // set by hand, outside the grid
    g.layout();
    EXPECT_EQ(g.t->cw, 10);
    EXPECT_EQ(g.t->ch, 10);
    EXPECT_EQ(none->x, 10);
    EXPECT_EQ(neg->x, 0);
}

TEST(TableLayout, FillerIsInertAndPassLeavesListSortedBySpan) {
    Grid g(200, 100);
    g.t->tr();
    Widget *a = g.cell(20, 20);
    a->value = 4;
    g.t->tr();
    Widget *b = g.cell(20, 20);
    ASSERT_EQ(g.t->items.front(), g.t->filler);
    EXPECT_EQ(g.t->filler->inert, 1);
    g.layout();
    // the filler spans both rows and now stands after the single-row cells
    EXPECT_EQ(g.t->filler->rowspan, 2);
    EXPECT_EQ(g.t->filler->colspan, 1);
    EXPECT_EQ(g.t->items.back(), g.t->filler);
    EXPECT_EQ(g.t->items[0], a);
    EXPECT_EQ(g.t->items[1], b);

    // a press on an empty part of the table hits nothing
    Event e;
    memset(&e, 0, sizeof e);
    e.type = DRIVER_EVENT_POINTER_DOWN;
    e.x = 190;
    e.y = 90;
    g.root.event(&e);
    EXPECT_EQ(g.root.focus_child, g.t);
    EXPECT_EQ(g.t->focus_child, nullptr);
    EXPECT_EQ(g.t->filler->sheet.state, STYLE_NORMAL);
    e.x = e.y = 5;
    g.root.event(&e);
    e.type = DRIVER_EVENT_POINTER_UP;
    EXPECT_EQ(g.root.event(&e), 4);
}

TEST(TableLayout, NestedTablesKeepTheirOwnCells) {
    Grid g;
    g.t->tr();
    g.cell(10, 10);
    Table *inner = new Table;
    inner->tr();
    inner->td(sized(7, 3));
    inner->td(sized(8, 3));
    g.t->td(inner);
    g.layout();
    EXPECT_EQ(inner->Widget::col, 1);
    EXPECT_EQ(inner->x, 10);
    EXPECT_EQ(inner->cw, 15);
    EXPECT_EQ(g.t->cw, 25);
}

// Emptied and filled again (as a screen rebuilds its widgets): the layout
// pass still has its filler and the requested size still counts. The filler
// used to be deleted with the cells and then used by the next pass.
TEST(TableLayout, ClearedTableLaysOutAgain) {
    Grid g(300);
    g.t->tr();
    g.cell(100, 10);
    g.layout();
    for (Container *c : {(Container *)g.t, (Container *)g.t}) c->clear();  // through the base too
    EXPECT_EQ(g.t->items.size(), 1u);
    EXPECT_EQ(g.t->items[0], g.t->filler);
    EXPECT_TRUE(g.t->filler->inert);
    g.layout();  // an empty grid
    g.t->tr();
    Widget *a = g.cell(100, 10);
    g.layout();
    EXPECT_EQ(a->x, 0);
    EXPECT_EQ(g.t->cw, 300);
    EXPECT_EQ(g.t->ch, 10);
}

// A box keeps the size its style asks for in a larger cell and centres its
// child there, on each axis; fill (or asking for no size, as the game's menu
// column does) takes the whole cell.
TEST(TableLayout, BoxKeepsItsRequestedSizeUnlessItFills) {
    struct Case {
        const char *what;
        int width, height, fill;
        int w, h, child_x, child_y;  // expected outer size and child position
    } cases[] = {
        {"requested 96 x 30", 96, 30, 0, 96, 30, 38, 10},
        {"requested, fill", 96, 30, 1, 200, 50, 90, 20},
        {"nothing requested", UNSET, UNSET, 0, 200, 50, 90, 20},
        {"width only", 96, UNSET, 0, 96, 50, 38, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Grid g;
        g.t->tr();
        g.cell(200, 10);
        g.t->tr();
        Box *box = new Box(sized(20, 10));
        box->sheet.base.width = c.width;
        box->sheet.base.height = c.height;
        box->fill = c.fill;
        g.t->td(box);
        g.cell(10, 50);  // makes the row 50 high
        for (int pass = 0; pass < 2; pass++) g.layout();  // stays put on later passes
        EXPECT_EQ(box->w, c.w);
        EXPECT_EQ(box->h, c.h);
        EXPECT_EQ(box->items[0]->x, c.child_x);
        EXPECT_EQ(box->items[0]->y, c.child_y);
        EXPECT_EQ(g.t->cw, 210);
    }
}
