// The one-line text field: characters in UTF-8 at the caret, the editing
// keys, the length limit in characters, Return's answer, and the keyboard
// reaching it through its container once pressed. No drawing: no display.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tuv_gui.h"

namespace {

Event ev(int type, int key = 0, int unicode = 0) {
    Event e;
    memset(&e, 0, sizeof e);
    e.type = type;
    e.key = key;
    e.unicode = unicode;
    return e;
}

void type(Widget *w, const std::u32string &chars) {
    for (char32_t c : chars) {
        Event e = ev(DRIVER_EVENT_TEXT, 0, (int)c);
        w->event(&e);
    }
}

int key(Widget *w, int k) {
    Event e = ev(DRIVER_EVENT_KEY_DOWN, k);
    return w->event(&e);
}

} // namespace

TEST(TextField, TypesUtf8AtTheCaretAndEditsWholeCharacters) {
    TextField f(0, 20, 7);
    // ASCII, Latin-1, a BMP sign and one beyond it (four bytes)
    type(&f, U"a\u00e9\u20ac\U0001F600");
    EXPECT_EQ(f.text, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(f.chars(), 4);
    EXPECT_EQ(f.caret, f.text.size());

    key(&f, DRIVER_KEY_BACKSPACE);  // the whole four-byte character
    EXPECT_EQ(f.text, "a\xC3\xA9\xE2\x82\xAC");
    key(&f, DRIVER_KEY_LEFT);
    key(&f, DRIVER_KEY_LEFT);  // before the é
    EXPECT_EQ(f.caret, 1u);
    type(&f, U"b");
    EXPECT_EQ(f.text, "ab\xC3\xA9\xE2\x82\xAC");
    key(&f, DRIVER_KEY_DELETE);  // the é after the caret
    EXPECT_EQ(f.text, "ab\xE2\x82\xAC");
    key(&f, DRIVER_KEY_HOME);
    key(&f, DRIVER_KEY_BACKSPACE);  // nothing before the start
    key(&f, DRIVER_KEY_LEFT);
    EXPECT_EQ(f.caret, 0u);
    type(&f, U"<");
    key(&f, DRIVER_KEY_END);
    key(&f, DRIVER_KEY_DELETE);  // nothing after the end
    key(&f, DRIVER_KEY_RIGHT);
    type(&f, U">");
    EXPECT_STREQ(f.get_value_s(), "<ab\xE2\x82\xAC>");

    // control characters and what is no character are not text
    type(&f, U"\b\r\t\x7f");
    Event bad = ev(DRIVER_EVENT_TEXT, 0, 0xD800);
    f.event(&bad);
    bad.unicode = 0x110000;
    f.event(&bad);
    EXPECT_STREQ(f.get_value_s(), "<ab\xE2\x82\xAC>");

    EXPECT_EQ(key(&f, DRIVER_KEY_RETURN), 7);
}

TEST(TextField, KeepsToItsLengthInCharacters) {
    TextField f(0, 3);
    type(&f, U"\u20ac\u20acxyz");
    EXPECT_EQ(f.text, "\xE2\x82\xAC\xE2\x82\xAC" "x");
    key(&f, DRIVER_KEY_BACKSPACE);
    type(&f, U"\u00e9");
    EXPECT_EQ(f.chars(), 3);
    EXPECT_EQ(f.text, "\xE2\x82\xAC\xE2\x82\xAC\xC3\xA9");

    // a text set from outside is cut at a character's end
    f.set_value_s("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    EXPECT_EQ(f.text, "\xC3\xA9\xC3\xA9\xC3\xA9");
    EXPECT_EQ(f.caret, f.text.size());
    f.set_value_s(nullptr);
    EXPECT_EQ(f.text, "");
    EXPECT_EQ(TextField(0, 0).max_chars, 1);
}

TEST(TextField, TakesTheKeyboardOncePressedInItsContainer) {
    Container root;
    auto *f = new TextField(0, 8, 3);
    f->sheet.base.width = 100;
    f->sheet.base.height = 20;
    root.add(f, 10, 10);
    root.resize();
    type(&root, U"no");  // not focused yet
    EXPECT_EQ(f->text, "");

    Event down = ev(DRIVER_EVENT_POINTER_DOWN);
    down.x = down.y = 15;
    root.event(&down);
    EXPECT_EQ(f->sheet.focused, 1);
    type(&root, U"Zo\u00eb");
    EXPECT_EQ(f->text, "Zo\xC3\xAB");
    EXPECT_EQ(key(&root, DRIVER_KEY_RETURN), 3);
    f->loop();
    EXPECT_EQ(f->blink, 1);

    // a press elsewhere takes the keyboard away
    down.x = down.y = 500;
    root.event(&down);
    EXPECT_EQ(f->sheet.focused, 0);
    type(&root, U"!");
    EXPECT_EQ(f->text, "Zo\xC3\xAB");
}
