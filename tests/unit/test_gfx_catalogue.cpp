// Catalogue look-ups of tuv_gfx: lazy texture and image loading by name, the
// log lines, remembered misses, rect objects, and full tables. The image
// files named here do not exist, so no GL context is needed: the driver
// reports them and the entries stay registered with GL name 0.
#include <string>
#include <vector>

#include "test_gfx_fixture.h"
#include "tuv_gfx-private.h"
#include "util/tuv_json.h"

using testsupport::capture_stderr;

namespace {

// Loads textures and images by name from a small JSON catalogue written to a scratch folder, and
// compares the returned indices and the stderr text. The fixture writes data.json and restarts the
// layer for each test, so indices count from 1 again and no earlier miss is remembered, while the
// driver stays up for the whole suite. An image entry names a texture entry, so loading an image
// can pull in its texture and add that texture's log lines. The last test stands outside the
// fixture because it generates a far larger catalogue and runs the driver itself.
const char *const CATALOGUE = R"({
  "sheet": {"fname": "sheet.png", "rect": {"x": 0, "y": 0, "w": 256, "h": 128}},
  "other": {"fname": "other.png", "rect": {"w": 64, "h": 64}},
  "ball": {"texture": "sheet", "rect": {"x": 32, "y": 16, "w": 64, "h": 32}, "shape": {"x": 0, "y": 0, "w": 40, "h": 20}},
  "ball2": {"texture": "sheet", "rect": {"x": 0, "y": 0, "w": 8, "h": 8}, "shape": {"w": 8.9, "h": 8}},
  "orphan": {"texture": "nosuchtex", "rect": {"x": 0, "y": 0, "w": 8, "h": 8}, "shape": {"w": 8, "h": 8}},
  "thin": {"texture": "other", "rect": {"x": 1, "y": 2, "h": 4}, "shape": {"x": 0, "y": 0, "h": 4}},
  "font1": {"height": 19, "texture": "sheet"}
})";

class GfxCatalogue : public ::testing::Test {
protected:
    // The driver must be up before any SetUp calls gfx_init; googletest runs this once, ahead of
    // the first test.
    static void SetUpTestSuite() { gfx_test_driver_headless(); }
    static void TearDownTestSuite() { driver_deinit(); }
    void SetUp() override {
        // The catalogue has to be on disk before the layer starts.
        dir.catalogue(CATALOGUE);
        gfx_init();
    }
    void TearDown() override { gfx_deinit(); }
    // Its constructor moves the process into the scratch bin folder, so "../data" points at the
    // catalogue. As a member it outlives TearDown, and the layer goes down before the old working
    // directory returns.
    GfxDataDir dir;
};

TEST_F(GfxCatalogue, FirstImageLoadLogsInOrderThenIsSilent) {
    int img = -1;
    std::string log = capture_stderr([&] { img = gfx_img_load("ball"); });
    EXPECT_EQ(img, 1);
    const std::string path = "../data/sheet.png";
    EXPECT_EQ(log, "trying load img ball\n"
                   "doing load img ball (1)\n"
                   "tex: sheet\n"
                   "trying load tex sheet\n"
                   "doing load tex sheet (1)\n"
                   "driver_tex_load " + path + "\n"
                   "stbi_load failed " + path + "\n" +
                   path + ": missing: there is no such file\n");
    EXPECT_EQ(gfx_img_get_width(img), 40);
    EXPECT_EQ(gfx_img_get_height(img), 20);
    EXPECT_EQ(gfx_img_get_tex(img), 0u) << "the file failed: GL name 0, still registered";

    // same name again: same index, nothing logged; the texture is shared
    log = capture_stderr([&] {
        EXPECT_EQ(gfx_img_load("ball"), 1);
        EXPECT_EQ(gfx_img_load("ball2"), 2);
        EXPECT_EQ(gfx_tex_load("sheet"), 1);
    });
    EXPECT_EQ(log, "trying load img ball2\ndoing load img ball2 (2)\ntex: sheet\n");
    EXPECT_EQ(gfx_img_get_width(2), 8) << "natural size is truncated";
}

TEST_F(GfxCatalogue, MissingNamesAreReportedOnceAndRemembered) {
    // Each name is asked for twice but expected once in the log, so the second call must be
    // answered from the remembered miss.
    std::string log = capture_stderr([] {
        EXPECT_EQ(gfx_img_load("nothing"), 0);
        EXPECT_EQ(gfx_img_load("nothing"), 0);
        EXPECT_EQ(gfx_tex_load("notex"), 0);
        EXPECT_EQ(gfx_tex_load("notex"), 0);
    });
    EXPECT_EQ(log, "trying load img nothing\nunable to find img nothing\n"
                   "trying load tex notex\nunable to find tex notex\n");
    // a miss does not use up an index
    capture_stderr([] { EXPECT_EQ(gfx_tex_load("other"), 1); });
    // and is forgotten at the next init
    gfx_deinit();
    // Restarting the layer drops the remembered misses, so the same name is looked up and reported
    // afresh.
    gfx_init();
    log = capture_stderr([] { gfx_img_load("nothing"); });
    EXPECT_EQ(log, "trying load img nothing\nunable to find img nothing\n");
}

TEST_F(GfxCatalogue, ImageOfMissingTextureLoadsWithTextureZero) {
    int img = 0;
    std::string log = capture_stderr([&] { img = gfx_img_load("orphan"); });
    EXPECT_EQ(img, 1);
    // Only this line is searched for, as the log also holds the lines of the image itself.
    EXPECT_NE(log.find("unable to find tex nosuchtex\n"), std::string::npos);
    EXPECT_EQ(gfx_img_get_tex(img), 0u);
    EXPECT_EQ(gfx_img_get_width(img), 8);
    // drawing it is harmless
    gfx_img_blit(img, 0, 0, 0, 0);
    gfx_img_quad(img, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0);
}

TEST_F(GfxCatalogue, RectObjectsReadMissingMembersAsZero) {
    capture_stderr([] { EXPECT_EQ(gfx_img_load("thin"), 1); });
    EXPECT_EQ(gfx_img_get_width(1), 0) << "shape without w";
    EXPECT_EQ(gfx_img_get_height(1), 4);

    var v;
    // One member of each kind: a number, a text, a missing "w" and a negative number, which passes
    // through unchanged.
    const std::string text = R"({"x": 1.5, "y": "2", "h": -3})";
    ASSERT_EQ(json_decode(v, text.c_str(), (int)text.size()), 0);
    GfxRect r = _gfx_json_rect(v);
    EXPECT_EQ(r.x, 1.5f);
    EXPECT_EQ(r.y, 0) << "a text is not a number";
    EXPECT_EQ(r.w, 0) << "missing";
    EXPECT_EQ(r.h, -3);
    EXPECT_FALSE(v.has(var("w"))) << "reading never inserts";
    // a value that is no object at all gives zeros, silently
    var n(5);
    // r still holds x 1.5 and h -3 from the previous call, a sum of -1.5, so a zero sum shows that
    // the members were overwritten.
    std::string log = capture_stderr([&] { r = _gfx_json_rect(n); });
    EXPECT_EQ(r.x + r.y + r.w + r.h, 0);
    EXPECT_EQ(log, "");
}

TEST_F(GfxCatalogue, IndicesOutOfRangeAreTheMissingEntry) {
    // Below the range, the index returned for a miss, the first real index while nothing is loaded
    // yet, and one beyond the table.
    for (int i : {-1, 0, 1, 5000}) {
        EXPECT_EQ(gfx_img_get_width(i), 0);
        EXPECT_EQ(gfx_img_get_height(i), 0);
        EXPECT_EQ(gfx_img_get_tex(i), 0u);
        EXPECT_EQ(gfx_tex_get_id(i), 0u);
    }
}

TEST_F(GfxCatalogue, NoCatalogueMeansEveryNameIsMissing) {
    gfx_deinit();
    // SetUp already started the layer with a catalogue, so it is taken down, the file removed and
    // the layer started again. If the file stayed, "ball" would be found, hence the ASSERT.
    ASSERT_EQ(remove(dir.data("data.json").c_str()), 0);
    gfx_init();
    std::string log = capture_stderr([] { EXPECT_EQ(gfx_img_load("ball"), 0); });
    EXPECT_EQ(log, "trying load img ball\nunable to find img ball\n");
}

// A catalogue cut short (or broken part way): what came before the fault is
// used, what came after it is missing, and the fault is said once.
TEST_F(GfxCatalogue, BrokenCatalogueKeepsTheEntriesBeforeTheFault) {
    gfx_deinit();
    const std::string whole = CATALOGUE;
    dir.catalogue(whole.substr(0, whole.find("\"orphan\"") + 12));  // cut inside "orphan"
    int sheet = -1, ball = -1, thin = -1;
    std::string log = capture_stderr([&] {
        gfx_init();
        sheet = gfx_tex_load("sheet");
        ball = gfx_img_load("ball");
        thin = gfx_img_load("thin");
    });
    EXPECT_GT(sheet, 0);
    EXPECT_GT(ball, 0);
    EXPECT_EQ(gfx_img_get_width(ball), 40);
    EXPECT_EQ(thin, 0) << "after the fault";
    EXPECT_NE(log.find("cannot read the asset catalogue ../data/data.json: it is not valid JSON\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("unable to find img thin\n"), std::string::npos) << log;
}

// Image entries that cannot draw say so once, at the errors level, naming
// the image and what it lacks; a complete entry says nothing there.
TEST(GfxCatalogueBroken, ImageEntriesSayWhatTheyLack) {
    gfx_test_driver_headless();
    GfxDataDir dir;
    dir.catalogue(R"({
      "sheet": {"fname": "sheet.png", "rect": {"w": 64, "h": 64}},
      "whole": {"texture": "sheet", "rect": {"w": 8, "h": 8}, "shape": {"w": 8, "h": 8}},
      "noshape": {"texture": "sheet", "rect": {"w": 8, "h": 8}},
      "norect": {"texture": "sheet", "shape": {"w": 8, "h": 8}},
      "narrow": {"texture": "sheet", "rect": {"x": 1, "h": 8}, "shape": {"w": 8, "h": "8"}},
      "notex": {"rect": {"w": 8, "h": 8}, "shape": {"w": 8, "h": 8}},
      "lost": {"texture": "sheeet", "rect": {"w": 8, "h": 8}, "shape": {"w": 8, "h": 8}}
    })");
    gfx_init();
    // [image, the lines it gives (in order), or none]
    const struct { const char *img; std::vector<std::string> lines; } cases[] = {
        {"whole", {}},
        {"noshape", {"img noshape: no \"shape\" (its natural w, h); at its natural size (w or h of 0) it draws nothing\n"}},
        {"norect", {"img norect: no \"rect\" (its x, y, w, h in the texture); it draws nothing\n"}},
        {"narrow", {"img narrow: \"rect\" has no number \"w\"; it draws nothing\n",
                    "img narrow: \"shape\" has no number \"h\"; at its natural size (w or h of 0) it draws nothing\n"}},
        {"notex", {"unable to find tex None\n", "img notex: no \"texture\" names its picture; it draws nothing\n"}},
        {"lost", {"unable to find tex sheeet\n",
                  "img lost: its texture sheeet is not in the catalogue; it draws nothing\n"}},
    };
    driver_log_level(DRIVER_LOG_ERRORS);
    for (const auto &c : cases) {
        std::string want;
        for (const std::string &line : c.lines) want += line;
        std::string log = capture_stderr([&] { gfx_img_load(c.img); });
        // the picture file itself is missing: the driver says so with the first image of it
        std::string kept;
        for (size_t at = 0, end; at < log.size(); at = end) {
            end = log.find('\n', at) + 1;
            if (log.substr(at, end - at).find("sheet.png") == std::string::npos)
                kept += log.substr(at, end - at);
        }
        log = kept;
        EXPECT_EQ(log, want) << c.img;
        EXPECT_EQ(capture_stderr([&] { gfx_img_load(c.img); }), "") << c.img << ": once";
    }
    driver_log_level(DRIVER_LOG_DEBUG);
    gfx_deinit();
    driver_deinit();
}

// A catalogue with more textures and images than the tables hold.
TEST(GfxCatalogueFull, TablesRefuseOnceFullAndReportEachName) {
    gfx_test_driver_headless();
    GfxDataDir dir;
    std::string json = "{";
    // 300 textures and 2100 images exceed the 255 and 2047 usable slots. Each entry ends in a
    // comma, and the very last comma is then overwritten by the closing brace.
    for (int i = 0; i < 300; i++) json += "\"t" + std::to_string(i) + "\": {\"fname\": \"none.png\"},";
    for (int i = 0; i < 2100; i++)
        json += "\"i" + std::to_string(i) + "\": {\"texture\": \"t0\", \"shape\": {\"w\": 3, \"h\": 3}},";
    json.back() = '}';
    dir.catalogue(json);
    gfx_init();

    capture_stderr([] {
        // Indices are handed out in load order from 1, so "t0" gets 1 and "t254" gets 255. The
        // images all share "t0", which is loaded by then, so they need no further texture slot.
        for (int i = 0; i < 255; i++) ASSERT_EQ(gfx_tex_load(("t" + std::to_string(i)).c_str()), i + 1);
        for (int i = 0; i < 2047; i++) ASSERT_EQ(gfx_img_load(("i" + std::to_string(i)).c_str()), i + 1);
    });
    // A refusal for lack of room is remembered like a miss: two calls per name, one report.
    std::string log = capture_stderr([] {
        EXPECT_EQ(gfx_tex_load("t255"), 0);
        EXPECT_EQ(gfx_tex_load("t255"), 0);
        EXPECT_EQ(gfx_img_load("i2047"), 0);
        EXPECT_EQ(gfx_img_load("i2047"), 0);
    });
    EXPECT_EQ(log, "trying load tex t255\nunable to load tex t255: all 255 slots in use\n"
                   "trying load img i2047\nunable to load img i2047: all 2047 slots in use\n");
    // what was loaded stays intact
    EXPECT_EQ(gfx_img_get_width(2047), 3);
    // A name registered earlier is still found in a full table, because no new slot is needed.
    EXPECT_EQ(gfx_tex_load("t254"), 255);
    // The layer goes down before the driver, the same order as in the fixture.
    gfx_deinit();
    driver_deinit();
}

} // namespace
