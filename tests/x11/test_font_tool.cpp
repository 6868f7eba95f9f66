// tuvcode-font on real fonts from the system (TrueType and OpenType CFF):
// what it makes, pasted into a catalogue or merged into one, loads as a
// font and draws its text in a real window: every glyph inside its own
// advance, nothing outside the measured box, characters left out of the
// range take no room. Its refusals leave the files alone.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "test_gfx_window.h"
#include "tuv_font.h"
#include "util/tuv_json.h"
#include "util/tuv_var.h"

extern char **environ;

using testsupport::capture_stderr;
using testsupport::read_file;
using testsupport::write_file;

namespace {

const std::string kTool = GLORPS_BINARY_DIR "/tools/tuvcode-font";

// Runs the tool with its output kept quiet; its exit status.
int font_tool(std::vector<std::string> args) {
    args.insert(args.begin(), kTool);
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FontTool : public GfxWindow {
protected:
    void TearDown() override {
        font_deinit();
        GfxWindow::TearDown();
    }
};

} // namespace

TEST_F(FontTool, MadeFontsDrawTheirTextGlyphByGlyph) {
    struct {
        const char *font;
        const char *size;
        const char *chars;  // null: the default range
        bool merge;         // into a catalogue holding another entry, else NAME.json pasted as the catalogue
        const char *text;   // Latin-1
        const char *left_out;  // characters outside the range
    } cases[] = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "18", nullptr, false, "Hello, W\xf6rld 42 \xe9t\xe9", ""},
        {"/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", "24", "0x41-0x5A,U+30-U+39,32", true,
         "GLORPS 2026", "abc"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.font);
        GfxDataDir data;
        mkdir(data.data().c_str(), 0755);
        const std::string other = "{\"kept\": {\"fname\": \"kept.png\"}}\n";
        std::vector<std::string> args{c.font, c.size, "--name", "made", "-o", data.data()};
        if (c.chars) args.insert(args.end(), {"--chars", c.chars});
        if (c.merge) {
            ASSERT_TRUE(write_file(data.data("data.json"), other));
            args.insert(args.end(), {"--merge", data.data("data.json")});
        }
        ASSERT_EQ(font_tool(args), 0);
        if (!c.merge) {
            ASSERT_FALSE(read_file(data.data("made.json")).empty());
            ASSERT_TRUE(write_file(data.data("data.json"), read_file(data.data("made.json"))));
        } else {
            EXPECT_FALSE(testsupport::file_exists(data.data("made.json"))) << "merged, not written beside";
            const std::string text = read_file(data.data("data.json"));
            var cat;
            json_decode(cat, text.c_str(), (int)text.size());
            EXPECT_TRUE(cat._dict_has_string("kept")) << "the other entry stays";
            EXPECT_TRUE(cat._dict_has_string("made_tex"));
        }

        open();
        font_init();
        int f = 0;
        capture_stderr([&] { f = font_load("made"); });
        ASSERT_GT(f, 0);
        const int line = (int)font_get_height(f, nullptr, 0);
        EXPECT_GT(line, atoi(c.size) / 2);
        EXPECT_LT(line, atoi(c.size) * 2);
        EXPECT_EQ(font_get_width(f, c.left_out), 0);
        EXPECT_EQ(font_get_width(f, "\n\t"), 0) << "controls take no room";

        const float x0 = 12, y0 = 40;
        font_draw(f, c.text, x0, y0, 0, FONT_ALIGN_LEFT);
        font_draw(f, c.left_out, x0, y0 + 2 * line, 0, FONT_ALIGN_LEFT);
        grab();
        const int w = (int)font_get_width(f, c.text);
        int inside = 0, outside = 0;
        count_lit((int)x0, (int)y0, (int)x0 + w + 1, (int)y0 + line, &inside, &outside);
        EXPECT_GT(inside, w * line / 12);
        EXPECT_EQ(outside, 0) << "nothing outside the measured box, nothing for left-out characters";
        // Each glyph shows inside its own advance; a space shows nothing.
        float gx = x0;
        for (const char *p = c.text; *p; p++) {
            const char one[2] = {*p, 0};
            const float adv = font_get_width(f, one);
            EXPECT_GT(adv, 0) << "'" << *p << "'";
            int in = 0, unused = 0;
            count_lit((int)gx + 1, (int)y0, (int)(gx + adv) - 1, (int)y0 + line, &in, &unused);
            if (*p == ' ') {
                EXPECT_EQ(in, 0);
            } else {
                EXPECT_GT(in, 2) << "'" << *p << "' at x " << gx;
            }
            gx += adv;
        }
        font_deinit();
        gfx_deinit();
    }
}

TEST(FontToolRefusals, BadInputsFailAndLeaveTheCatalogue) {
    testsupport::TempDir out;
    const std::string cat = out.file("data.json");
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{out.file("nofont.ttf"), "12"}, 1},
        {{cat, "12"}, 1},  // not a font
        {{dejavu, "0"}, 2},
        {{dejavu, "12px"}, 2},
        {{dejavu, "12", "--chars", "32-300"}, 2},  // one glyph per byte value
        {{dejavu, "12", "--chars", "90-65"}, 2},
        {{dejavu, "12", "--chars", "0-31,127"}, 2},  // controls only
        {{dejavu, "12", "--name", "../up"}, 2},
        {{dejavu, "12", "--bold"}, 2},
        {{dejavu}, 2},
        {{dejavu, "12", "--merge", cat}, 1},  // the catalogue holds no JSON object
    };
    const std::string broken = "{\"title\": ";
    for (auto &c : cases) {
        std::string line;
        for (auto &a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        ASSERT_TRUE(write_file(cat, broken));
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", out.path()});
        EXPECT_EQ(font_tool(args), c.status);
        EXPECT_EQ(read_file(cat), broken);
        EXPECT_FALSE(testsupport::file_exists(out.file("up.png")));
        EXPECT_FALSE(testsupport::file_exists(out.file("DejaVuSans.png"))) << "nothing written";
    }
}
