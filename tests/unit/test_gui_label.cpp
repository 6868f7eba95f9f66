// Label measuring and wrapping through the real font layer (a catalogue font
// whose glyph widths are known; no display needed for measuring), and a
// screen's tree rebuilt many times (LeakSanitizer checks it under make asan).
#include <cstdio>
#include <cstring>
#include <string>

#include "test_gfx_fixture.h"
#include "tuv_gfx.h"
#include "tuv_gui.h"

namespace {

// Font "f": 10 high; letters 6 wide, space 4 wide, everything else 0.
std::string font_catalogue() {
    std::string chars;
    for (int i = 0; i < 256; i++) {
        int w = (i >= 'a' && i <= 'z') || (i >= 'A' && i <= 'Z') ? 6 : i == ' ' ? 4 : 0;
        char buf[64];
        snprintf(buf, sizeof buf, "%s{\"x\":0,\"y\":0,\"w\":%d,\"h\":10}", i ? "," : "", w);
        chars += buf;
    }
    return "{\"f\":{\"height\":10,\"texture\":\"nothing\",\"rect\":{\"x\":0,\"y\":0,\"w\":64,\"h\":64},"
           "\"chars\":[" + chars + "]}}";
}

class GuiLabel : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gfx_test_driver_headless(); }
    static void TearDownTestSuite() { driver_deinit(); }
    void SetUp() override {
        dir.catalogue(font_catalogue());
        gfx_init();
        font_init();
        testsupport::capture_stderr([&] { font = font_load("f"); });
        ASSERT_NE(font, 0);
    }
    void TearDown() override {
        font_deinit();
        gfx_deinit();
    }
    // A label laid out as a child of a root container.
    Label *laid_out(Container &root, const char *text, int width = UNSET) {
        Label *l = new Label(font, text);
        l->sheet.base.width = width;
        root.add(l, 0, 0);
        root.resize();
        return l;
    }
    GfxDataDir dir;
    Font font = 0;
};

} // namespace

TEST_F(GuiLabel, MeasuresItsText) {
    Container root;
    Label *l = laid_out(root, "abc de");
    EXPECT_EQ(l->cw, 5 * 6 + 4);
    EXPECT_EQ(l->ch, 10);
    Label *empty = laid_out(root, "");
    EXPECT_EQ(empty->cw, 0);
    EXPECT_EQ(empty->ch, 10);
    Label *none = laid_out(root, nullptr);
    EXPECT_EQ(none->text, "");
}

TEST_F(GuiLabel, WrapsAtItsStyleWidth) {
    Container root;
    // "abcd efgh" is 52 wide: at 50 it breaks at the space
    Label *l = laid_out(root, "abcd efgh", 50);
    EXPECT_EQ(l->cw, 50);
    EXPECT_EQ(l->ch, 20);
    Label *wide = laid_out(root, "abcd efgh", 52);
    EXPECT_EQ(wide->ch, 10);
    // insets come on top of the wrapped content
    l->sheet.base.padding_bottom = 3;
    root.resize();
    EXPECT_EQ(l->h, 23);
}

TEST_F(GuiLabel, KeepsItsOwnCopyOfTheText) {
    char text[] = "abc";
    Label l(font, text);
    text[0] = 'x';
    EXPECT_EQ(l.text, "abc");
}

TEST_F(GuiLabel, RebuildingAScreenTreeManyTimes) {
    Container root;
    for (int i = 0; i < 10000; i++) {
        root.clear();
        Widget *bg = new Widget;
        bg->sheet.base.width = 480;
        bg->sheet.base.height = 320;
        bg->value = 1;
        root.add(bg, 0, 0);
        Table *t = new Table;
        char best[32];
        snprintf(best, sizeof best, "Best: %d", i);
        t->tr();
        t->td(new Box(new Label(font, best)));
        t->tr();
        Widget *spacer = new Widget;
        spacer->sheet.base.height = 10;
        t->td(spacer);
        t->tr();
        Widget *link = new Widget;
        link->sheet.base.width = 50;
        link->sheet.base.height = 20;
        link->value = 2;
        t->td(new Box(link));
        Box *column = new Box(t);
        column->sheet.base.width = 307;
        column->sheet.base.height = 320;
        root.add(column, 0, 40);
        root.resize();
    }
    // the last tree is whole and answers: the link sits centred in the column
    ASSERT_EQ(root.items.size(), 2u);
    Table *t = static_cast<Table *>(static_cast<Box *>(root.items[1])->items[0]);
    EXPECT_EQ(t->cw, 50);
    EXPECT_EQ(t->ch, 10 + 10 + 20);
    Event e;
    memset(&e, 0, sizeof e);
    e.type = DRIVER_EVENT_POINTER_DOWN;
    e.x = 307 / 2;
    e.y = 40 + (320 - 40) / 2 + 20 + 5;
    root.event(&e);
    e.type = DRIVER_EVENT_POINTER_UP;
    EXPECT_EQ(root.event(&e), 2);
}
