// The Menu, Pause and GameOver screens in-process on a real GL window: the
// widget trees as laid out for painting, where clicks land, and the menu
// entered a thousand times without keeping anything.
#include "hello.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "hello_play.h"
#include "test_support.h"
#include "tuv_driver-private.h"
#include "tuv_font.h"
#include "tuv_gfx.h"
#include "tuv_gui.h"

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using testsupport::capture_stderr;
using testsupport::TempDir;

namespace {

// Bytes held by the heap right now, on every thread.
size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// The heap once the other threads hold nothing in flight: the picture
// decoder has ended, and the audio worker has topped up the streams' queues
// (its own buffers made) and is kept waiting while the heap is read.
size_t settled_heap_in_use() {
    _driver_tex_prefetch_clear();
    size_t bytes = 0;
    _driver_audio_quiet([](void *out) { *static_cast<size_t *>(out) = heap_in_use(); }, &bytes);
    return bytes;
}

Event pointer(int type, float x, float y) {
    Event e = {};
    e.type = type;
    e.x = x;
    e.y = y;
    return e;
}

Event key_down(int key) {
    Event e = {};
    e.type = DRIVER_EVENT_KEY_DOWN;
    e.key = key;
    return e;
}

// A widget's outer box in root (canvas) coordinates.
struct Box2 {
    int x, y, w, h;
};
Box2 on_canvas(const Widget *w) {
    Box2 b{w->x, w->y, w->w, w->h};
    for (const Widget *p = w->parent; p && p->parent; p = p->parent) {
        b.x += p->x + p->cx;
        b.y += p->y + p->cy;
    }
    return b;
}

// Depth-first search for the first widget matching a test.
template <class Pred> Widget *find_widget(Widget *w, Pred pred) {
    if (pred(w)) return w;
    if (auto *c = dynamic_cast<Container *>(w))
        for (Widget *child : c->items)
            if (Widget *f = find_widget(child, pred)) return f;
    return nullptr;
}

Label *find_label(Widget *root) {
    return static_cast<Label *>(find_widget(root, [](Widget *w) { return dynamic_cast<Label *>(w) != nullptr; }));
}

class Screens : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under scripts/xvfb-run";
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        game->clear();
        capture_stderr([&] { game->init(); });
    }
    void TearDown() override {
        game->quit = 1;
        capture_stderr([&] { game->deinit(); });
    }
    // Sends events through the game as the main loop does, then paints a frame.
    void send(std::initializer_list<Event> events) {
        capture_stderr([&] {
            for (const Event &e : events) game->event(e);
            game->paint();
        });
    }
    void click(float x, float y) {
        send({in_window(pointer(DRIVER_EVENT_POINTER_DOWN, x, y)),
              in_window(pointer(DRIVER_EVENT_POINTER_UP, x, y))});
    }
    Container *widgets(int state) { return static_cast<Screen *>(game->get_state(state))->widgets(); }
    // Pointer events reach the screens in canvas units: convert as the
    // driver's window pixels would be.
    Event in_window(Event e) {
        GfxRect r = gfx_rect_to_hwrect(GfxRect{e.x, e.y, 0, 0});
        e.x = r.x;
        e.y = r.y;
        return e;
    }

    TempDir home;
    std::unique_ptr<Game> game = std::make_unique<Game>();
};

} // namespace

TEST_F(Screens, MenuTreeAsLaidOut) {
    game->level.best = 37;
    send({});  // a frame of the first menu
    capture_stderr([&] { game->next(GAME_STATE_MENU); });
    send({});
    Container *root = widgets(GAME_STATE_MENU);
    ASSERT_EQ(root->items.size(), 2u);

    Widget *area = root->items[0];
    EXPECT_EQ(area->value, HELLO_ANSWER_CLICK);
    // the whole title picture, also where it shows beside, above and below the canvas
    EXPECT_EQ(area->x, -240);
    EXPECT_EQ(area->y, -320);
    EXPECT_EQ(area->w, 960);
    EXPECT_EQ(area->h, 960);

    Widget *column = root->items[1];
    EXPECT_NE(dynamic_cast<Box *>(column), nullptr);
    EXPECT_EQ(column->x, 0);
    EXPECT_EQ(column->y, 40);
    EXPECT_EQ(column->w, 307);
    EXPECT_EQ(column->h, 320);
    EXPECT_EQ(column->value, 0);

    Label *best = find_label(root);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->text, "Best: 37");
    EXPECT_EQ(best->font, font_load("font1"));
    EXPECT_NE(best->font, 0);

    int img = gfx_img_load("moregames");
    ASSERT_NE(img, 0);
    Widget *link = find_widget(root, [](Widget *w) { return w->value == HELLO_ANSWER_LINK; });
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->sheet.current.image, img);
    EXPECT_EQ(link->w, (int)(gfx_img_get_width(img) * 0.65));
    EXPECT_EQ(link->h, (int)(gfx_img_get_height(img) * 0.65));

    // One column, centred in the box: the label's row, 10 units, the link.
    Box2 l = on_canvas(link), b = on_canvas(best);
    EXPECT_EQ(l.x, (307 - l.w) / 2);
    EXPECT_EQ(b.x + b.w / 2, 307 / 2) << b.x << " " << b.w;
    int table_h = b.h + 10 + l.h;
    EXPECT_EQ(b.y, 40 + (320 - table_h) / 2);
    EXPECT_EQ(l.y, b.y + b.h + 10);

    // Hits: the column takes every press inside it, the area the rest.
    EXPECT_EQ(root->hit(400, 200), area);
    EXPECT_EQ(root->hit(150, 300), column);
    EXPECT_EQ(root->hit(150, 20), area);
}

TEST_F(Screens, MenuClicksBesideTheLinkDoNothingAndBesideTheColumnPlay) {
    send({});
    Widget *link = find_widget(widgets(GAME_STATE_MENU), [](Widget *w) { return w->value == HELLO_ANSWER_LINK; });
    ASSERT_NE(link, nullptr);
    Box2 l = on_canvas(link);
    // in the column: left and right of the link, above and below it
    for (auto p : {std::make_pair(l.x - 5, l.y + 5), std::make_pair(l.x + l.w + 5, l.y + 5),
                   std::make_pair(l.x + 5, l.y + l.h + 5), std::make_pair(20, 300)}) {
        SCOPED_TRACE(std::to_string(p.first) + "," + std::to_string(p.second));
        click(p.first, p.second);
        EXPECT_EQ(game->state, GAME_STATE_MENU);
    }
    // a press on the link released beside it is no click either
    send({in_window(pointer(DRIVER_EVENT_POINTER_DOWN, l.x + 5, l.y + 5)),
          in_window(pointer(DRIVER_EVENT_POINTER_MOVE, 400, 200)),
          in_window(pointer(DRIVER_EVENT_POINTER_UP, 400, 200))});
    EXPECT_EQ(game->state, GAME_STATE_MENU);
    for (const Blob &b : game->level.blobs) ASSERT_EQ(b.active, 0);

    click(400, 200);
    EXPECT_EQ(game->state, GAME_STATE_PLAY);
    int active = 0;
    for (const Blob &b : game->level.blobs) active += b.active;
    EXPECT_EQ(active, 20);
}

// The title picture shows in the bars above and below the canvas (a 4:3
// window, or a tall screen): a click there starts a game as well.
TEST_F(Screens, MenuClicksOnTheTitleInTheBarsPlay) {
    for (auto p : {std::make_pair(100, -10), std::make_pair(400, 330)}) {
        SCOPED_TRACE(std::to_string(p.first) + "," + std::to_string(p.second));
        capture_stderr([&] { game->next(GAME_STATE_MENU); });
        send({});
        click(p.first, p.second);
        EXPECT_EQ(game->state, GAME_STATE_PLAY);
    }
}

TEST_F(Screens, NoticesCoverTheCanvasWithTheirTextCentred) {
    struct { int state; const char *text; int after_click; } cases[] = {
        {GAME_STATE_PAUSE, "Pause", GAME_STATE_PLAY},
        {GAME_STATE_GAMEOVER, "Game Over", GAME_STATE_MENU},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        capture_stderr([&] { game->next(c.state); });
        send({});
        Container *root = widgets(c.state);
        ASSERT_EQ(root->items.size(), 1u);
        Widget *box = root->items[0];
        EXPECT_EQ(box->value, HELLO_ANSWER_CLICK);
        EXPECT_EQ(box->w, 480);
        EXPECT_EQ(box->h, 320);
        Label *label = find_label(root);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text, c.text);
        EXPECT_GT(label->w, 0);
        EXPECT_EQ(label->x, (480 - label->w) / 2);
        EXPECT_EQ(label->y, (320 - label->h) / 2);

        // Control alone (the start of a command) leaves the notice up.
        Event ctrl = key_down(DRIVER_KEY_NONE);
        ctrl.mods = DRIVER_MOD_CTRL;
        send({ctrl});
        EXPECT_EQ(game->state, c.state);
        click(10, 10);
        EXPECT_EQ(game->state, c.after_click);
    }
}

TEST_F(Screens, EnteringTheMenuAThousandTimesKeepsNothing) {
    // Escape in play, then a click on the menu: each round enters the menu
    // (new tree, music restarted) and starts a new game; every tenth menu is
    // also painted (layout, text, images).
    int n = 0;
    auto round = [&] {
        game->event(key_down(DRIVER_KEY_ESCAPE));
        if (n++ % 10 == 0) game->paint();
        game->event(in_window(pointer(DRIVER_EVENT_POINTER_DOWN, 400, 200)));
        game->event(in_window(pointer(DRIVER_EVENT_POINTER_UP, 400, 200)));
    };
    size_t warm = 0, after = 0;
    capture_stderr([&] {
        game->event(in_window(pointer(DRIVER_EVENT_POINTER_DOWN, 400, 200)));
        game->event(in_window(pointer(DRIVER_EVENT_POINTER_UP, 400, 200)));
        for (int i = 0; i < 50; i++) round();
        // the field's pictures, decoded ahead once the first menu was shown,
        // are taken in as Play would (the decoded pixels are let go)
        gfx_img_load("bg");
        gfx_img_load("cabin");
        warm = settled_heap_in_use();
        for (int i = 0; i < 1000; i++) round();
        after = settled_heap_in_use();
    });
    EXPECT_EQ(game->state, GAME_STATE_PLAY);
    EXPECT_EQ(game->quit, 0);
    EXPECT_LT((long)after - (long)warm, 16 * 1024) << (long)after - (long)warm << ": " << warm << " -> " << after;
    capture_stderr([&] { game->next(GAME_STATE_MENU); });
    EXPECT_EQ(widgets(GAME_STATE_MENU)->items.size(), 2u);
}
