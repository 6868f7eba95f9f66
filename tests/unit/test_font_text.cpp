// Text handling of tuv_font without drawing: loading by name, the word
// filter, line splitting and wrap, measuring, caret rectangle and nearest
// caret. The fixture font is 20 high; controls are 0 wide, 'i' 4, 'W' 16,
// every other byte 10.
#include <climits>
#include <cmath>
#include <string>

#include "../unit/test_gfx_fixture.h"
#include "tuv_font-private.h"
#include "tuv_gfx.h"

using testsupport::capture_stderr;

namespace {

int glyph_width(int byte) {
    if (byte < 32) return 0;
    if (byte == 'i') return 4;
    if (byte == 'W') return 16;
    return 10;
}

// Builds the JSON of one font entry with a glyph for each of the 256 byte values, laid out sixteen
// to a row at 16-pixel steps: 'W' (87) sits at x 112, y 80. The comma goes before each glyph but
// the first, so the list stays valid JSON.
std::string font_entry(const std::string &texture) {
    std::string chars;
    for (int b = 0; b < 256; b++)
        chars += (b ? "," : "") + std::string("{\"x\":") + std::to_string(b % 16 * 16) +
                 ",\"y\":" + std::to_string(b / 16 * 16) + ",\"w\":" + std::to_string(glyph_width(b)) + ",\"h\":20}";
    return "{\"height\": 20, \"texture\": \"" + texture + "\", \"rect\": {\"x\":0,\"y\":0,\"w\":256,\"h\":256}, \"chars\": [" +
           chars + "]}";
}

class FontText : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gfx_test_driver_headless(); }
    static void TearDownTestSuite() { driver_deinit(); }
    void SetUp() override {
        dir.catalogue("{\"f\": " + font_entry("ftex") + ", \"g\": " + font_entry("ftex") +
                      ", \"short\": {\"height\": 12, \"chars\": [{\"w\": 7}]}"
                      ", \"nolist\": {\"height\": 12, \"chars\": 5}}");
        gfx_init();
        font_init();
        capture_stderr([&] { f = font_load("f"); });
        ASSERT_EQ(f, 1);
    }
    void TearDown() override {
        font_filter_set(1);  // the default, whatever a test left
        font_deinit();
        gfx_deinit();
    }
    FontWrap wrap(const char *text, float w) {
        FontWrap out{};
        _font_wrap_calc(f, text, w, &out);
        return out;
    }
    GfxDataDir dir;
    int f = 0;
};

// The lines hold byte offsets into text, with end exclusive, and the width of what lies between. A
// newline or a dropped space belongs to neither line: "ab\ncd" gives 0 to 2 and 3 to 5.
struct WrapCase {
    const char *what;
    const char *text;
    float w;
    std::vector<FontLine> lines;
};

TEST_F(FontText, SplitsAtNewlinesSpacesAndInsideLongWords) {
    // A space is a break point only if it fits itself. In "ab cd ef" at 55, "ab cd" takes 50 but
    // the space after it would reach 60, so the break falls back to the space at offset 2 and the
    // next line starts at 3. A break inside a word drops nothing, so the next line starts where
    // the last one ended.
    const WrapCase cases[] = {
        {"empty text: one empty line", "", 100, {{0, 0, 0}}},
        {"trailing newline: extra empty line", "ab\n", 100, {{0, 2, 20}, {3, 3, 0}}},
        {"newlines split without wrapping too", "ab\ncd", 0, {{0, 2, 20}, {3, 5, 20}}},
        {"word longer than w breaks after what fits", "abcdef", 35, {{0, 3, 30}, {3, 6, 30}}},
        {"break at the last space that fit; it is dropped", "ab cd ef", 55, {{0, 2, 20}, {3, 8, 50}}},
        {"space that fits exactly", "ab cd", 30, {{0, 2, 20}, {3, 5, 20}}},
        {"leading space is no break point", " abc", 25, {{0, 2, 20}, {2, 4, 20}}},
        {"narrow and wide glyphs", "iiiW", 27, {{0, 3, 12}, {3, 4, 16}}},
        {"controls take no room", "a\tb", 20, {{0, 3, 20}}},
    };
    for (const WrapCase &c : cases) {
        SCOPED_TRACE(c.what);
        FontWrap got = wrap(c.text, c.w);
        ASSERT_EQ(got.count, (int)c.lines.size());
        for (int i = 0; i < got.count; i++) {
            EXPECT_EQ(got.lines[i].start, c.lines[i].start) << "line " << i;
            EXPECT_EQ(got.lines[i].end, c.lines[i].end) << "line " << i;
            EXPECT_EQ(got.lines[i].width, c.lines[i].width) << "line " << i;
        }
    }
}

TEST_F(FontText, StopsAtThirtyTwoLines) {
    // a glyph wider than w: every line is empty and the text never advances
    FontWrap got = wrap("Wab", 12);
    EXPECT_EQ(got.count, FONT_LINES_MAX);
    for (int i = 0; i < got.count; i++) {
        EXPECT_EQ(got.lines[i].start, 0);
        EXPECT_EQ(got.lines[i].end, 0);
        EXPECT_EQ(got.lines[i].width, 0);
    }
    // more than 32 short lines: the rest is neither kept nor measured
    std::string many;
    // Forty newlines would make 41 lines, counting the empty one after the last newline.
    for (int i = 0; i < 40; i++) many += "a\n";
    EXPECT_EQ(wrap(many.c_str(), 100).count, FONT_LINES_MAX);
    EXPECT_EQ(font_get_height(f, many.c_str(), 100), 32 * 20);
}

TEST_F(FontText, MeasuresWidthAndHeight) {
    EXPECT_EQ(font_get_width(f, "abc"), 30);
    // 4 for 'i', 16 for 'W' and 0 for the newline, which is a control byte.
    EXPECT_EQ(font_get_width(f, "iW\n"), 20) << "no wrapping; newline counts its own width";
    EXPECT_EQ(font_get_width(f, ""), 0);

    EXPECT_EQ(font_get_height(f, nullptr, 100), 20);
    EXPECT_EQ(font_get_height(f, "", 100), 20);
    EXPECT_EQ(font_get_height(f, "ab\ncd", 0), 20) << "w = 0: one line whatever the text";
    EXPECT_EQ(font_get_height(f, "ab\ncd", 1000), 40);
    EXPECT_EQ(font_get_height(f, "ab\n", 1000), 40);
    EXPECT_EQ(font_get_height(f, "ab cd ef", 55), 40);

    // index 0 and unknown indices measure as nothing
    EXPECT_EQ(font_get_width(0, "abc"), 0);
    EXPECT_EQ(font_get_height(0, "abc", 100), 0);
    EXPECT_EQ(font_get_width(77, "abc"), 0);
}

// Matches are found inside longer words too, and only the matched letters are replaced, one star
// for each. The length stays the same, so byte offsets into the masked text still fit the
// original.
TEST_F(FontText, FilterMasksListedWordsInAnyCase) {
    struct {
        const char *in, *out;
    } cases[] = {
        {"Shit happens", "**** happens"},
        {"what the FUCK", "what the ****"},
        {"sHiTtY Day", "****tY Day"},
        {"Scunthorpe", "S****horpe"},
        {"bitchbitch", "**********"},
        {"an @sshole", "an *******"},
        {"Play again", "Play again"},
        {"Best: 42", "Best: 42"},
        {"", ""},
    };
    for (auto &c : cases) EXPECT_STREQ(_font_filter(c.in), c.out) << c.in;
    EXPECT_STREQ(_font_filter(nullptr), "");
    // measuring and wrapping see the masked text
    EXPECT_EQ(font_get_width(f, "fuck"), font_get_width(f, "****"));
}

// Off, the filter hands every text back as written (still cut to size), and
// widths, wrapping and carets follow it; on again, it masks again. The
// setting outlives the font layer.
TEST_F(FontText, FilterOffShowsTextAsWritten) {
    font_filter_set(0);
    font_deinit();  // as a video reset does
    font_init();
    capture_stderr([&] { f = font_load("f"); });
    for (const char *text : {"Scunthorpe United", "Fukuoka", "fire retardant", "SHIT happens", ""})
        EXPECT_STREQ(_font_filter(text), text);
    EXPECT_EQ(font_get_width(f, "shit"), 34) << "s, h and t 10 wide, i 4: not four stars";
    EXPECT_EQ(font_crect(f, "shit", 3, 0, FONT_ALIGN_LEFT).x, 24);
    std::string big(5000, 'x');
    EXPECT_EQ(strlen(_font_filter(big.c_str())), (size_t)(FONT_TEXT_MAX - 1));
    font_filter_set(1);
    EXPECT_STREQ(_font_filter("Scunthorpe United"), "S****horpe United");
    EXPECT_EQ(font_get_width(f, "shit"), 40);
}

TEST_F(FontText, OverlongTextsAreCutNotOverrun) {
    std::string big(5000, 'x');
    // The word fills bytes 1019 to 1022, the last four that the cut copy keeps before its
    // terminator.
    big.replace(1019, 4, "shit");
    const char *out = _font_filter(big.c_str());
    EXPECT_EQ(strlen(out), (size_t)(FONT_TEXT_MAX - 1));
    EXPECT_EQ(std::string(out + 1019), "****") << "a word at the very end of the copy is masked";
    // The masked word counts 40 here; unmasked it would count 34, because 'i' is only 4 wide.
    EXPECT_EQ(font_get_width(f, big.c_str()), (FONT_TEXT_MAX - 1) * 10);
}

TEST_F(FontText, CaretRectangle) {
    // w = 0: second line's first character
    GfxRect r = font_crect(f, "ab\ncd", 3, 0, FONT_ALIGN_LEFT);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 20);
    EXPECT_EQ(r.w, 10);
    EXPECT_EQ(r.h, 20);
    // the position after the text: caret after the last glyph, width of byte 0
    r = font_crect(f, "aW", 2, 0, FONT_ALIGN_LEFT);
    EXPECT_EQ(r.x, 26);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.w, 0);
    // alignment: a 100-wide line in w = 180 starts at 40 centred, 80 right-aligned
    const char *ten = "aaaaaaaaaa";
    EXPECT_EQ(font_crect(f, ten, 0, 180, FONT_ALIGN_CENTER).x, 40);
    EXPECT_EQ(font_crect(f, ten, 0, 180, FONT_ALIGN_RIGHT).x, 80);
    EXPECT_EQ(font_crect(f, ten, 0, 180, FONT_ALIGN_LEFT).x, 0);
    EXPECT_EQ(font_crect(f, ten, 0, 0, FONT_ALIGN_RIGHT).x, 0) << "w = 0 ignores alignment";
    // beyond every line: after the end of the last line, one line up
    r = font_crect(f, "ab", 50, 0, FONT_ALIGN_LEFT);
    EXPECT_EQ(r.x, 20);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.w, 0);
    EXPECT_EQ(r.h, 20);
}

TEST_F(FontText, NearestCaretPrefersTheNearestLine) {
    // the point is level with line two's middle and far right of it, right
    // above the first line's seventh caret
    EXPECT_EQ(font_cnear(f, "abcdefgh\nab", 70, 30, 0, FONT_ALIGN_LEFT), 11);
    EXPECT_EQ(font_cnear(f, "abcdefgh\nab", 70, 10, 0, FONT_ALIGN_LEFT), 7);
    EXPECT_EQ(font_cnear(f, "abcdefgh\nab", -5, -50, 0, FONT_ALIGN_LEFT), 0);
    // half way between two carets: the earlier wins
    EXPECT_EQ(font_cnear(f, "abc", 15, 10, 0, FONT_ALIGN_LEFT), 1);
    // centred text shifts the carets
    EXPECT_EQ(font_cnear(f, "ab", 40, 10, 100, FONT_ALIGN_CENTER), 0);
    EXPECT_EQ(font_cnear(f, "ab", 60, 10, 100, FONT_ALIGN_CENTER), 2);

    // The distance is the rows between the point and the rectangle's middle, times 65536, plus the
    // columns from its left edge; its width plays no part. For the point 14, 33 the middle is at
    // 30, which gives 3 rows and 4 columns. Any difference in rows thus outweighs a sideways
    // distance below 65536.
    EXPECT_EQ(_font_dist(GfxRect{10, 20, 5, 20}, 13, 30), 3);
    EXPECT_EQ(_font_dist(GfxRect{10, 20, 5, 20}, 10, 28), 2 * 65536);
    EXPECT_EQ(_font_dist(GfxRect{10, 20, 5, 20}, 14, 33), 3 * 65536 + 4);
}

TEST_F(FontText, CaretDistanceSaturatesForAnyWidthOrPoint) {
    // out-of-range and NaN positions saturate instead of wrapping to INT_MIN
    EXPECT_EQ(_font_dist(GfxRect{1e20f, 0, 0, 0}, 0, 0), INT_MAX);
    EXPECT_EQ(_font_dist(GfxRect{-1e20f, 0, 0, 0}, 0, 0), INT_MAX);
    EXPECT_EQ(_font_dist(GfxRect{NAN, NAN, 5, 20}, 3, 4), 0);
    // A width like this gives no usable line offset, so no caret comes out nearer than another and
    // the first position is the answer.
    EXPECT_EQ(font_cnear(f, "abc", 15, 10, NAN, FONT_ALIGN_CENTER), 0);
    EXPECT_EQ(font_cnear(f, "abc", 15, 10, INFINITY, FONT_ALIGN_RIGHT), 0);
}

TEST_F(FontText, LoadingRemembersNamesAndMisses) {
    std::string log = capture_stderr([] {
        EXPECT_EQ(font_load("f"), 1);
        EXPECT_EQ(font_load("nofont"), 0);
        EXPECT_EQ(font_load("nofont"), 0);
        // The misses took no index, so the second font found gets 2.
        EXPECT_EQ(font_load("g"), 2);
    });
    EXPECT_EQ(log.find("trying load font f"), std::string::npos) << "a known name is silent";
    // Searching backwards from position 0 can match only at the very start, so this also shows
    // that nothing was logged before the first miss.
    EXPECT_EQ(log.rfind("trying load font nofont\nunable to find font nofont\n", 0), 0u);
    EXPECT_NE(log.find("trying load font g\ndoing load font g (2)\n"), std::string::npos);

    // after a restart indices start over
    font_deinit();
    font_init();
    // "g" now gets the index "f" had, so an index kept from before a restart may name another
    // font.
    capture_stderr([] { EXPECT_EQ(font_load("g"), 1); });
    EXPECT_EQ(font_get_width(1, "ab"), 20);
}

TEST_F(FontText, ShortOrMissingGlyphListsGiveZeroGlyphs) {
    int s = 0, n = 0;
    capture_stderr([&] {
        s = font_load("short");
        n = font_load("nolist");
    });
    // The caret after the end of a text takes the width of byte 0, which is how an empty text
    // shows the one glyph that "short" has.
    GfxRect r = font_crect(s, "", 0, 0, FONT_ALIGN_LEFT);
    EXPECT_EQ(r.w, 7) << "element 0 is read";
    EXPECT_EQ(font_get_width(s, "abc"), 0) << "elements past the list are zero";
    // The height comes from the font entry, not from its glyphs, so it holds even where they are
    // all zero.
    EXPECT_EQ(font_get_height(s, "abc", 0), 12);
    EXPECT_EQ(font_get_width(n, "abc"), 0);
}

// Uses no fixture, so the font module is down here; the assertion makes sure of it before the
// calls. The last two calls return nothing to compare: they pass by not crashing.
TEST(FontDown, CallsWhileDownDoNothing) {
    ASSERT_EQ(_font, nullptr);
    EXPECT_EQ(font_load("f"), 0);
    EXPECT_EQ(font_get_width(1, "abc"), 0);
    EXPECT_EQ(font_get_height(1, "abc", 10), 0);
    EXPECT_EQ(font_cnear(1, "abc", 5, 5, 0, 0), 0);
    GfxRect r = font_crect(1, "abc", 1, 0, 0);
    EXPECT_EQ(r.w, 0);
    font_draw(1, "abc", 0, 0, 0, 0);
    font_deinit();
}

} // namespace
