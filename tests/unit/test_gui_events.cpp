// Hover, focus and click dispatch of containers; the value accessors; find;
// ownership. Layout and events need no drawing, so no display is used.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"
#include "tuv_gui.h"

namespace {

// Sends hand-made events to a root container and checks which children receive them, how hover and
// focus change, and which value comes back. Scene adds sized children and lays the tree out again
// after each one; its send passes an event to the root and returns the answer, 0 when no widget
// gives one. Probe children record what reaches them, which separates delivered, skipped and
// repeated events. Hover and focus persist from one send to the next, so the order of sends within
// a test matters. Children are made with new and belong to the container they are added to.
Event ev(int type, float x = 0, float y = 0, int key = 0) {
    Event e;
    memset(&e, 0, sizeof e);
    e.type = type;
    e.x = x;
    e.y = y;
    e.key = key;
    return e;
}

// A plain widget that records the events reaching its event().
struct Probe : Widget {
    // Copies, since send passes an event that lives only for that call.
    std::vector<Event> got;
    // Optional counter for the ownership test; it must outlive the probe, as the destructor writes
    // to it.
    int *deleted = nullptr;
    int count(int type) const {
        int n = 0;
        for (const Event &e : got) n += e.type == type;
        return n;
    }
    // Records first, then lets Widget handle the event, so a probe answers and changes state like
    // a plain widget.
    int event(Event *e) override {
        got.push_back(*e);
        return Widget::event(e);
    }
    ~Probe() override {
        if (deleted) ++*deleted;
    }
};

// A sized widget, measured as a real layout pass would.
template <class W> W *sized(W *w, int width, int height) {
    // The size is given through the style sheet and takes effect at the next resize.
    w->sheet.base.width = width;
    w->sheet.base.height = height;
    return w;
}

// A root container holding sized children, laid out once.
struct Scene {
    Container root;
    // A null "to" means the root. The result is a plain Widget pointer, so callers that passed a
    // subclass cast it back to the type they created.
    Widget *add(Widget *w, int x, int y, int width, int height, Container *to = nullptr) {
        (to ? to : &root)->add(sized(w, width, height), x, y);
        // Laid out from the root even for a nested child, so that the containers around it are
        // measured again as well.
        root.resize();
        return w;
    }
    int send(int type, float x = 0, float y = 0, int key = 0) {
        Event e = ev(type, x, y, key);
        return root.event(&e);
    }
};

} // namespace

TEST(GuiEvents, ClickAnswersOnPointerUp) {
    Scene s;
    Widget *b = s.add(new Widget, 10, 10, 20, 20);
    b->value = 5;
    EXPECT_EQ(s.send(DRIVER_EVENT_POINTER_DOWN, 15, 15), 0);
    // The release is one unit away from the press; what counts is that it is over the pressed
    // widget, not on the same point.
    EXPECT_EQ(s.send(DRIVER_EVENT_POINTER_UP, 16, 16), 5);
    // a pressed widget with a down_value answers the press itself
    b->down_value = 7;
    EXPECT_EQ(s.send(DRIVER_EVENT_POINTER_DOWN, 15, 15), 7);
    // No release was sent since the last press, so this move happens with the widget still
    // pressed.
    b->move_value = 9;
    EXPECT_EQ(s.send(DRIVER_EVENT_POINTER_MOVE, 12, 12), 9);
}

TEST(GuiEvents, PressMoveAwayReleaseGivesNoClickAndKeepsFocus) {
    Scene s;
    Widget *b = s.add(new Widget, 10, 10, 20, 20);
    Widget *other = s.add(new Widget, 100, 100, 20, 20);
    b->value = 5;
    s.send(DRIVER_EVENT_POINTER_DOWN, 15, 15);
    EXPECT_EQ(b->sheet.state, STYLE_FOCUS_HOVER);
    // (60, 60) lies on neither child: the hover ends, while the press keeps its focus.
    s.send(DRIVER_EVENT_POINTER_MOVE, 60, 60);
    EXPECT_EQ(b->sheet.state, STYLE_FOCUS);
    // A release elsewhere gives no value, but it does not clear the focus either; only another
    // press does that.
    EXPECT_EQ(s.send(DRIVER_EVENT_POINTER_UP, 60, 60), 0);
    EXPECT_EQ(s.root.focus_child, b);
    EXPECT_EQ(b->sheet.state, STYLE_FOCUS);
    // coming back and releasing over it is a click again
    s.send(DRIVER_EVENT_POINTER_MOVE, 15, 15);
    // No new press is sent. The focus kept since the first press is enough for this release to
    // count as a click, even after the release outside.
    EXPECT_EQ(s.send(DRIVER_EVENT_POINTER_UP, 15, 15), 5);
    // a press elsewhere in the container takes the focus away
    s.send(DRIVER_EVENT_POINTER_DOWN, 105, 105);
    EXPECT_EQ(b->sheet.focused, 0);
    EXPECT_EQ(b->sheet.state, STYLE_NORMAL);
    EXPECT_EQ(other->sheet.state, STYLE_FOCUS_HOVER);
}

TEST(GuiEvents, LaterOverlappingChildTakesThePress) {
    Scene s;
    Widget *a = s.add(new Widget, 0, 0, 50, 50);
    Widget *b = s.add(new Widget, 25, 25, 50, 50);
    a->value = 1;
    b->value = 2;
    // (30, 30) lies in both children, and b wins because it was added later. (10, 10) lies only in
    // a.
    s.send(DRIVER_EVENT_POINTER_DOWN, 30, 30);
    EXPECT_EQ(s.send(DRIVER_EVENT_POINTER_UP, 30, 30), 2);
    s.send(DRIVER_EVENT_POINTER_DOWN, 10, 10);
    EXPECT_EQ(s.send(DRIVER_EVENT_POINTER_UP, 10, 10), 1);
    // edges: left/top inclusive, right/bottom exclusive
    s.send(DRIVER_EVENT_POINTER_DOWN, 74.9f, 74.9f);
    EXPECT_EQ(s.root.focus_child, b);
    s.send(DRIVER_EVENT_POINTER_DOWN, 75, 75);
    EXPECT_EQ(s.root.focus_child, nullptr);
}

TEST(GuiEvents, InertChildIsNeverHoveredOrFocused) {
    Scene s;
    Widget *below = s.add(new Widget, 0, 0, 50, 50);
    Probe *top = static_cast<Probe *>(s.add(new Probe, 0, 0, 50, 50));
    // top covers the other child exactly and was added later, so it would take the press if it
    // were not inert.
    top->inert = 1;
    top->value = 9;
    below->value = 3;
    s.send(DRIVER_EVENT_POINTER_MOVE, 10, 10);
    s.send(DRIVER_EVENT_POINTER_DOWN, 10, 10);
    EXPECT_EQ(s.send(DRIVER_EVENT_POINTER_UP, 10, 10), 3);
    EXPECT_TRUE(top->got.empty());
    EXPECT_EQ(top->sheet.state, STYLE_NORMAL);
    EXPECT_EQ(s.root.hover_child, below);
    // inert children are skipped by broadcasts too
    EXPECT_EQ(s.send(DRIVER_EVENT_ORIENTATION, 0, 0, 90), 0);
    EXPECT_TRUE(top->got.empty());
}

TEST(GuiEvents, MoveReachesHoveredChildOnce) {
    Scene s;
    Probe *a = static_cast<Probe *>(s.add(new Probe, 0, 0, 50, 50));
    Probe *b = static_cast<Probe *>(s.add(new Probe, 100, 0, 50, 50));
    // pressed a, pointer now over b: both get the move, each once
    s.send(DRIVER_EVENT_POINTER_DOWN, 10, 10);
    // a gets the move because it holds the focus, b because the pointer is over it.
    s.send(DRIVER_EVENT_POINTER_MOVE, 110, 10);
    EXPECT_EQ(a->count(DRIVER_EVENT_POINTER_MOVE), 1);
    EXPECT_EQ(b->count(DRIVER_EVENT_POINTER_MOVE), 1);
    EXPECT_EQ(b->count(DRIVER_EVENT_ENTER), 1);
    EXPECT_EQ(a->count(DRIVER_EVENT_LEAVE), 1);
    // hovered and focused: once
    s.send(DRIVER_EVENT_POINTER_DOWN, 110, 10);
    // b is now both hovered and focused, yet its count may only go from 1 to 2.
    s.send(DRIVER_EVENT_POINTER_MOVE, 111, 11);
    EXPECT_EQ(b->count(DRIVER_EVENT_POINTER_MOVE), 2);
    // the child sees its own coordinates, motion untouched
    const Event &last = b->got.back();
    EXPECT_FLOAT_EQ(last.x, 11);
    EXPECT_FLOAT_EQ(last.y, 11);
}

TEST(GuiEvents, EventsArriveInContentCoordinates) {
    Scene s;
    // Size 0 lets the container take its size from its contents.
    Container *mid = static_cast<Container *>(s.add(new Container, 40, 30, 0, 0));
    mid->sheet.base.margin_left = 4;
    mid->sheet.base.padding_top = 6;
    Probe *p = static_cast<Probe *>(s.add(new Probe, 5, 5, 20, 20, mid));
    p->sheet.base.border_left = 2;
    p->sheet.base.border_top = 3;
    // The borders were set after add had laid the tree out, so the layout has to run again before
    // positions are used.
    s.root.resize();
    s.root.resize();
    // Left margin 4, child offset 5, and child width 20 plus its left border of 2, which gives 31.
    ASSERT_EQ(mid->w, 4 + 5 + 22);
    // The sums are 52 and 46. Taking off the container position, its margin or padding, the child
    // position and the child border leaves (1, 2), the point inside the content of p.
    Event e = ev(DRIVER_EVENT_POINTER_DOWN, 40 + 4 + 5 + 2 + 1, 30 + 6 + 5 + 3 + 2);
    e.dx = 7;
    s.root.event(&e);
    ASSERT_FALSE(p->got.empty());
    const Event &g = p->got.back();
    EXPECT_EQ(g.type, DRIVER_EVENT_POINTER_DOWN);
    EXPECT_FLOAT_EQ(g.x, 1);
    EXPECT_FLOAT_EQ(g.y, 2);
    EXPECT_FLOAT_EQ(g.dx, 7);
    EXPECT_FLOAT_EQ(e.x, 40 + 4 + 5 + 2 + 1) << "the caller's event is not changed";
}

TEST(GuiEvents, PressOnEmptySpaceClearsTheFocusChain) {
    Scene s;
    Container *group = static_cast<Container *>(s.add(new Container, 0, 0, 0, 0));
    Widget *leaf = s.add(new Widget, 10, 10, 20, 20, group);
    // One press builds the whole chain: the root points to group, and group points to leaf.
    s.send(DRIVER_EVENT_POINTER_DOWN, 15, 15);
    ASSERT_EQ(s.root.focus_child, group);
    ASSERT_EQ(group->focus_child, leaf);
    ASSERT_EQ(leaf->sheet.focused, 1);
    // Clearing must run down the whole chain. If only the root let go, group and leaf would still
    // count themselves as focused.
    s.send(DRIVER_EVENT_POINTER_DOWN, 300, 300);
    EXPECT_EQ(s.root.focus_child, nullptr);
    EXPECT_EQ(group->focus_child, nullptr);
    EXPECT_EQ(group->sheet.focused, 0);
    EXPECT_EQ(leaf->sheet.focused, 0);
}

TEST(GuiEvents, TabMovesFocusAlongTheChain) {
    Scene s;
    Container *left = static_cast<Container *>(s.add(new Container, 0, 0, 0, 0));
    Container *right = static_cast<Container *>(s.add(new Container, 200, 0, 0, 0));
    Probe *a = static_cast<Probe *>(s.add(new Probe, 0, 0, 20, 20, left));
    Probe *b = static_cast<Probe *>(s.add(new Probe, 0, 0, 20, 20, right));
    // The target sits in another container, so both branches change: left must let go and right
    // must take over, although only a names a successor.
    a->tab_next = b;
    s.send(DRIVER_EVENT_POINTER_DOWN, 5, 5);
    s.send(DRIVER_EVENT_POINTER_UP, 5, 5);
    ASSERT_EQ(a->sheet.focused, 1);

    EXPECT_EQ(s.send(DRIVER_EVENT_KEY_DOWN, 0, 0, DRIVER_KEY_TAB), 0);
    EXPECT_EQ(a->sheet.focused, 0);
    EXPECT_EQ(left->sheet.focused, 0);
    EXPECT_EQ(left->focus_child, nullptr);
    EXPECT_EQ(b->sheet.focused, 1);
    EXPECT_EQ(right->sheet.focused, 1);
    EXPECT_EQ(s.root.focus_child, right);
    EXPECT_EQ(right->focus_child, b);
    // Moving the focus by key also tells the new widget, exactly once.
    EXPECT_EQ(b->count(DRIVER_EVENT_FOCUS), 1);

    // keys now travel down the new chain
    s.send(DRIVER_EVENT_KEY_DOWN, 0, 0, DRIVER_KEY_A);
    EXPECT_EQ(b->got.back().type, DRIVER_EVENT_KEY_DOWN);
    // The one key press that a saw is the Tab itself; the next key went to b.
    EXPECT_EQ(a->count(DRIVER_EVENT_KEY_DOWN), 1);
}

TEST(GuiEvents, OrientationIsBroadcastFrontmostAnswerWins) {
    Scene s;
    Probe *a = static_cast<Probe *>(s.add(new Probe, 0, 0, 10, 10));
    Probe *b = static_cast<Probe *>(s.add(new Probe, 50, 50, 10, 10));
    Probe *c = static_cast<Probe *>(s.add(new Probe, 90, 90, 10, 10));
    // Gives a fixed answer to the orientation event and 0 to everything else.
    struct Answer : Widget {
        int a;
        explicit Answer(int v) : a(v) {}
        int event(Event *e) override { return e->type == DRIVER_EVENT_ORIENTATION ? a : 0; }
    };
    s.add(new Answer(4), 0, 0, 1, 1);
    s.add(new Answer(6), 0, 0, 1, 1);
    Event e = ev(DRIVER_EVENT_ORIENTATION, 3, 3, 90);
    // Both Answer widgets reply, and the result is 4, from the one added first.
    EXPECT_EQ(s.root.event(&e), 4);
    for (Probe *p : {a, b, c}) {
        // (3, 3) lies inside a only, but b and c get the event too: it is not routed by position,
        // and the answers do not stop it from reaching them.
        ASSERT_EQ(p->got.size(), 1u);
        EXPECT_EQ(p->got[0].key, 90);
        EXPECT_FLOAT_EQ(p->got[0].x, 3) << "broadcast unchanged";
    }
}

TEST(GuiEvents, ClickIsNotPassedFurtherDown) {
    Scene s;
    Probe *p = static_cast<Probe *>(s.add(new Probe, 0, 0, 10, 10));
    s.send(DRIVER_EVENT_POINTER_DOWN, 5, 5);
    // Drops the events of the press, so that only a passed-on click could show up.
    p->got.clear();
    EXPECT_EQ(s.send(DRIVER_EVENT_CLICK, 5, 5), 0);
    EXPECT_TRUE(p->got.empty());
    // The container answers a click with its own value, without asking the focused child.
    s.root.value = 8;
    EXPECT_EQ(s.send(DRIVER_EVENT_CLICK, 5, 5), 8);
}

TEST(GuiEvents, ValueAccessorsReportNotAvailable) {
    Widget w;
    // Both results start as something other than the expected null and 0, so the checks show that
    // the getters really returned those. The made-up pointer is never dereferenced.
    const char *s = reinterpret_cast<const char *>(1);
    int i = 1;
    std::string out = testsupport::capture_stderr([&] {
        s = w.get_value_s();
        w.set_value_s("x");
        i = w.get_value_i();
        w.set_value_i(3);
    });
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(out, "const char *get_value_s(): n/a\n"
                   "set_value_s(const char *): n/a\n"
                   "int get_value_i(): n/a\n"
                   "set_value_i(int): n/a\n");
}

TEST(GuiEvents, FindPrefersDescendantsInListOrder) {
    Container root;
    // The root carries the searched name too, so finding b shows that descendants come before the
    // container itself.
    root.name = "x";
    Container *g = new Container;
    Widget *a = new Widget, *b = new Widget, *c = new Widget;
    a->name = "y";
    b->name = "x";
    c->name = "x";
    g->add(b, 0, 0);
    root.add(a, 0, 0);
    root.add(g, 0, 0);
    root.add(c, 0, 0);
    // b is nested in g, and g stands before c in the list, so b is found first although c is a
    // direct child of the root.
    EXPECT_EQ(root.find("x"), b);
    EXPECT_EQ(root.find("y"), a);
    EXPECT_EQ(root.find("z"), nullptr);
    EXPECT_EQ(g->find("x"), b);
    EXPECT_EQ(a->find("x"), nullptr);
    Container lone;
    lone.name = "x";
    // With no match below it, a container falls back to its own name.
    EXPECT_EQ(lone.find("x"), &lone);
}

TEST(GuiEvents, ContainerOwnsItsChildren) {
    // Declared outside the inner scope, because the probes still count into it while the root is
    // being destroyed.
    int deleted = 0;
    auto probe = [&] {
        Probe *p = new Probe;
        p->deleted = &deleted;
        return p;
    };
    {
        Container root;
        Container *g = new Container;
        g->add(probe(), 0, 0);
        g->add(probe(), 0, 0);
        root.add(g, 0, 0);
        // Box takes ownership of its child as well, so deleting the box must delete this probe.
        root.add(new Box(probe()), 0, 0);
        root.add(probe(), 0, 0);
        // rebuilding: the old tree goes before the new one is added
        Event e = ev(DRIVER_EVENT_POINTER_DOWN, 0, 0);
        root.resize();
        // The press gives the root a focused and a hovered child. clear must reset both pointers,
        // or they would refer to deleted widgets.
        root.event(&e);
        root.clear();
        // Two probes in g, one in the box and one directly in the root.
        EXPECT_EQ(deleted, 4);
        EXPECT_TRUE(root.items.empty());
        EXPECT_EQ(root.focus_child, nullptr);
        EXPECT_EQ(root.hover_child, nullptr);
        // A cleared container can be filled again. This fifth probe is deleted when the root
        // leaves the scope.
        root.add(probe(), 0, 0);
    }
    EXPECT_EQ(deleted, 5);
}
