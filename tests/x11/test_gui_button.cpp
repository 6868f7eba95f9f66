// Buttons under real pointer input: xdotool moves and presses the pointer
// over a window under Xvfb, the events go through gfx_event_correct to the
// widget tree as a screen hands them on, and the looks are read back from
// the frames painted in between.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_gui_frame.h"
#include "test_white_assets.h"
#include "tuv_font.h"
#include "tuv_gfx.h"
#include "tuv_gui.h"

namespace {

const int W = 480, H = 320;
const char *const CAPTION = "GLORPS button test";
const int TABLE_X = 40, TABLE_Y = 40;

class GuiButton : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("ALSOFT_DRIVERS", "null", 1);
        testsupport::capture_stdout([] { driver_init(); });
        driver_set_caption(CAPTION);
        testsupport::capture_stderr([] { driver_video_init(W, H, W, H, W, H, 0); });
        white_assets(dir);
        testsupport::capture_stderr([&] {
            gfx_init();
            gfx_set_size(W, H);
            gfx_set_scale(1);
            font_init();
            font = font_load("f");
            dot = gfx_img_load("dot");
        });
        xdo(std::string("search --sync --name '^") + CAPTION + "$' windowfocus --sync");
        point(W - 1, H - 1);
    }
    void TearDown() override {
        root.clear();
        font_deinit();
        gfx_deinit();
        driver_deinit();
    }

    static void xdo(const std::string &args) { ASSERT_EQ(system(("xdotool " + args).c_str()), 0) << args; }
    // Moves the pointer to a window pixel (the canvas is the window here).
    static void point(int x, int y) {
        xdo(std::string("search --name '^") + CAPTION + "$' mousemove --sync --window %1 " + std::to_string(x) +
            " " + std::to_string(y));
    }
    // Frames for about 200 ms, every event handed to the tree as a screen
    // does; the answers that were not 0, then one more frame left unswapped
    // for reading.
    std::vector<int> frames() {
        std::vector<int> answers;
        for (int i = 0; i < 20; i++) {
            Event e;
            while (driver_event_poll(&e)) {
                gfx_event_correct(&e);
                if (int a = root.event(&e)) answers.push_back(a);
            }
            gui_frame(root);
            driver_video_flip();
            usleep(10000);
        }
        gui_frame(root);
        return answers;
    }
    static int pixel(int x, int y) { return gui_pixel(x, y, H); }
    // Window position of a widget in the table.
    static int wx(const Widget *w, int dx) { return TABLE_X + w->x + dx; }
    static int wy(const Widget *w, int dy) { return TABLE_Y + w->y + dy; }

    GfxDataDir dir;
    Container root;
    int font = 0, dot = 0;
};

TEST_F(GuiButton, LooksFollowThePointerAndAClickAnswersTheValue) {
    const StyleSheet look = button_style();
    const int normal = look.base.background, hover = look.hover.background, pressed = look.pressed.background;
    Table *table = new Table();
    table->tr();
    Widget *wide = new Widget();  // makes the column 200 wide
    wide->sheet.base.width = 200;
    wide->sheet.base.height = 4;
    table->td(wide);
    table->tr();
    Button *text = new Button(font, "a", 7);
    text->sheet.base.width = 96;
    table->td(text);
    table->tr();
    Button *picture = new Button(dot, 8);
    table->td(picture);
    root.add(table, TABLE_X, TABLE_Y);
    frames();

    EXPECT_EQ(text->w, 96) << "keeps its width in the 200-wide column";
    EXPECT_EQ(text->h, 1 + 4 + 10 + 4 + 1);
    EXPECT_EQ(picture->w, 1 + 8 + 8 + 8 + 1) << "the image at its natural size in the padding";
    // the face, left of the label, and the label itself
    const int face_x = wx(text, 4), face_y = wy(text, 3);
    const int label_x = wx(text, 48), label_y = wy(text, 10);
    EXPECT_EQ(pixel(face_x, face_y), normal);
    EXPECT_EQ(pixel(label_x, label_y), look.base.color);
    EXPECT_EQ(pixel(wx(text, 98), face_y), 0) << "nothing right of its 96";

    point(wx(text, 10), wy(text, 10));
    EXPECT_TRUE(frames().empty());
    EXPECT_EQ(pixel(face_x, face_y), hover);

    xdo("mousedown 1");
    EXPECT_TRUE(frames().empty()) << "no answer until released";
    EXPECT_EQ(pixel(face_x, face_y), pressed);
    EXPECT_EQ(pixel(label_x, label_y), look.pressed.color);

    xdo("mouseup 1");
    EXPECT_EQ(frames(), std::vector<int>{7});
    EXPECT_EQ(pixel(face_x, face_y), hover) << "still under the pointer";

    // pressed, then dragged off and released elsewhere: no click
    xdo("mousedown 1");
    frames();
    point(W - 1, H - 1);
    EXPECT_TRUE(frames().empty());
    EXPECT_EQ(pixel(face_x, face_y), normal) << "held off the button";
    xdo("mouseup 1");
    EXPECT_TRUE(frames().empty());

    // the image button: dimmed, full white under the pointer, answers its own value
    const int img_x = wx(picture, 12), img_y = wy(picture, 8);
    EXPECT_EQ(pixel(img_x, img_y), look.base.image_color);
    point(img_x, img_y);
    frames();
    EXPECT_EQ(pixel(img_x, img_y), 0xFFFFFF);
    xdo("click 1");
    EXPECT_EQ(frames(), std::vector<int>{8});
}

} // namespace
