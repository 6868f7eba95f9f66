// Theme painting on a real GL window under Xvfb: backgrounds from the first
// frame, borders and margins, clipping boxes, box images, overlays, content
// images and label colours, read back from the back buffer.
#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "test_gui_frame.h"
#include "test_white_assets.h"
#include "tuv_font.h"
#include "tuv_gfx.h"
#include "tuv_gui.h"

namespace {

const int W = 480, H = 320;

// The driver and its window live for the whole suite, while the graphics and font layers are
// brought up and taken down around each test. GL state a test changes can therefore reach the next
// one. Every test gets its own fixture object, so root starts empty.
class GuiPaint : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("ALSOFT_DRIVERS", "null", 1);
        testsupport::capture_stderr([] {
            testsupport::capture_stdout([] {
                driver_init();
                driver_video_init(W, H, W, H, W, H, 0);
            });
        });
    }
    static void TearDownTestSuite() { driver_deinit(); }
    void SetUp() override {
        // The data folder has to be filled before the layers come up and images or fonts are
        // looked up in it.
        white_assets(dir);
        gfx_init();
        gfx_set_size(W, H);
        gfx_set_scale(1);
        font_init();
    }
    void TearDown() override {
        font_deinit();
        gfx_deinit();
        // Swapping waits until the test body is over: the probes read the back buffer, whose
        // content is undefined after a swap.
        driver_video_flip();
    }
    // One frame as a screen paints it: projection, then the root's layout and paint.
    void frame() { gui_frame(root); }
    // 0xRRGGBB of a canvas pixel in the back buffer.
    static int pixel(int x, int y) { return gui_pixel(x, y, H); }
    static int image(const char *name) {
        int i = 0;
        // The id leaves through the captured reference because capture_stderr itself returns the
        // printed text.
        testsupport::capture_stderr([&] { i = gfx_img_load(name); });
        return i;
    }
    // Sets the content size only; padding, borders and margins come on top of it.
    static Widget *sized(int width, int height) {
        Widget *w = new Widget;
        w->sheet.base.width = width;
        w->sheet.base.height = height;
        return w;
    }
    GfxDataDir dir;
    Container root;
};

} // namespace

TEST_F(GuiPaint, BackgroundShowsFromTheFirstFrame) {
    Widget *w = sized(50, 50);
    // Colour changes fade over frames, so this checks that a new widget starts at its full
    // background instead of fading in.
    w->sheet.base.background = 0xFF0000;
    root.add(w, 10, 10);
    frame();
    EXPECT_EQ(pixel(30, 30), 0xFF0000);
    EXPECT_EQ(pixel(5, 5), 0);
    EXPECT_EQ(pixel(60, 30), 0) << "outer box ends at x 60";
}

TEST_F(GuiPaint, BordersMarginsAndBackground) {
    Widget *w = sized(10, 10);
    StyleData &b = w->sheet.base;
    b.border_top = b.border_right = b.border_bottom = b.border_left = 2;
    // Across x from 100: margin 100-103, border 104-105, content 106-115, border 116-117, margin
    // 118-121. The rows divide the same way, and the probes sit on both sides of these limits.
    b.margin_top = b.margin_right = b.margin_bottom = b.margin_left = 4;
    b.background = 0xFF0000;
    b.border_color = 0x00FF00;
    Container *holder = new Container;  // two children: each gets its own matrix bracket
    holder->add(w, 100, 100);
    root.add(holder, 0, 0);
    root.add(sized(1, 1), 0, 0);
    frame();
    struct Probe { int x, y, rgb; const char *what; } probes[] = {
        {106, 106, 0xFF0000, "background's top-left"},
        {115, 115, 0xFF0000, "background's bottom-right"},
        {116, 110, 0x00FF00, "right border"},
        {105, 110, 0x00FF00, "left border"},
        {110, 104, 0x00FF00, "top border"},
        {104, 117, 0x00FF00, "bottom border owns the corner"},
        {103, 110, 0, "margin"},
        {118, 118, 0, "margin"},
    };
    for (const Probe &p : probes) EXPECT_EQ(pixel(p.x, p.y), p.rgb) << p.what;
}

TEST_F(GuiPaint, ClippingBoxDrawsOnlyInsideItsContent) {
    for (int clip : {1, 0}) {
        root.clear();
        Widget *wide = sized(300, 40);
        wide->sheet.base.background = 0x00FF00;
        Box *box = new Box(wide);
        box->sheet.base.width = 100;
        box->sheet.base.clip = clip;
        // Left alignment starts the 300 wide child at x 20, so all the overflow is on the right.
        // The box's content ends at x 119, the child at 319; 121 and 300 are lit only without
        // clipping.
        box->sheet.base.align_x = -1;
        root.add(box, 20, 20);
        root.add(sized(1, 1), 400, 300);
        frame();
        EXPECT_EQ(pixel(25, 30), 0x00FF00) << clip;
        EXPECT_EQ(pixel(119, 30), 0x00FF00) << clip;
        EXPECT_EQ(pixel(121, 30), clip ? 0 : 0x00FF00) << clip;
        EXPECT_EQ(pixel(300, 30), clip ? 0 : 0x00FF00) << clip;
    }
}

TEST_F(GuiPaint, BoxImageNeedsBoxColourOverlayDoesNot) {
    int frame_img = image("frame");
    ASSERT_NE(frame_img, 0);
    Widget *a = sized(48, 48), *b = sized(48, 48), *c = sized(48, 48);
    a->sheet.base.box_image = frame_img;  // no box_color: not drawn
    b->sheet.base.box_image = frame_img;
    b->sheet.base.box_color = 0x0000FF;
    c->sheet.base.overlay_image = frame_img;
    c->sheet.base.overlay_color = 0xFFFF00;
    root.add(a, 0, 0);
    root.add(b, 100, 0);
    root.add(c, 200, 0);
    frame();
    EXPECT_EQ(pixel(24, 24), 0);
    EXPECT_EQ(pixel(124, 24), 0x0000FF);
    EXPECT_EQ(pixel(224, 24), 0xFFFF00);
    // the box image reaches box_outset beyond the border box
    b->sheet.base.box_outset = 4;
    frame();
    // With the outset of 4 the image starts at 100 - 4 = 96, so 97 is painted and 95 is not.
    EXPECT_EQ(pixel(97, 24), 0x0000FF);
    EXPECT_EQ(pixel(95, 24), 0);
}

TEST_F(GuiPaint, ImageWithoutSizeDrawsAtNaturalSize) {
    Widget *w = new Widget;
    w->sheet.base.image = image("dot");
    w->sheet.base.image_color = 0xFF00FF;
    w->sheet.base.padding_left = 5;
    root.add(w, 50, 50);
    frame();
    // An image without a style size adds nothing to the layout, leaving just the padding of 5. It
    // is still drawn, 8 x 8 from x 50 + 5 = 55 to 62.
    EXPECT_EQ(w->w, 5);
    EXPECT_EQ(w->h, 0);
    EXPECT_EQ(pixel(56, 51), 0xFF00FF);
    EXPECT_EQ(pixel(62, 57), 0xFF00FF);
    EXPECT_EQ(pixel(64, 51), 0);
    EXPECT_EQ(pixel(54, 51), 0);
}

TEST_F(GuiPaint, LabelDrawsInItsColour) {
    Font f = 0;
    testsupport::capture_stderr([&] { f = font_load("f"); });
    ASSERT_NE(f, 0);
    Label *plain = new Label(f, "aa");
    Label *red = new Label(f, "aa");
    red->sheet.base.color = 0xFF0000;
    root.add(plain, 10, 200);
    root.add(red, 10, 250);
    frame();
    // Two letters of 8 units each, so the text covers x 10 to 25.
    EXPECT_EQ(plain->cw, 16);
    EXPECT_EQ(pixel(12, 205), 0xFFFFFF);
    EXPECT_EQ(pixel(12, 255), 0xFF0000);
    EXPECT_EQ(pixel(30, 255), 0);
    // right-aligned within a wider style width
    red->sheet.base.width = 100;
    red->sheet.base.align_x = 1;
    frame();
    // The style width ends at 10 + 100 = 110, which moves the 16 wide text to x 94-109.
    EXPECT_EQ(pixel(12, 255), 0);
    EXPECT_EQ(pixel(105, 255), 0xFF0000);
}

TEST_F(GuiPaint, HoverColourFadesOverFrames) {
    Widget *w = sized(40, 40);
    w->sheet.base.background = 0xFF0000;
    w->sheet.hover.background = 0x0000FF;
    root.add(w, 0, 0);
    // Lays the tree out so that the move can find the widget, and shows the base colour the fade
    // starts from.
    frame();
    Event e;
    memset(&e, 0, sizeof e);
    e.type = DRIVER_EVENT_POINTER_MOVE;
    e.x = e.y = 10;
    root.event(&e);
    frame();
    // One frame goes a seventh of the way: red 255 - 36 = 219 (0xDB), blue 36 (0x24). The seven
    // frames that follow must end on the exact hover colour.
    EXPECT_EQ(pixel(10, 10), 0xDB0024);
    for (int i = 0; i < 7; i++) frame();
    EXPECT_EQ(pixel(10, 10), 0x0000FF);
}

// The widgets tint with their own colours and then put back the colour the
// application chose with gfx_color, not plain white.
TEST_F(GuiPaint, ApplicationColourOutlivesThePaint) {
    Font f = 0;
    testsupport::capture_stderr([&] { f = font_load("f"); });
    Label *red = new Label(f, "a");
    red->sheet.base.color = 0xFF0000;
    root.add(red, 10, 10);
    frame();  // its projection first
    gfx_color(0, 1, 0, 1);
    // Layout and paint are called directly, not through frame(), so nothing but the widgets runs
    // between choosing green and the blit.
    root.resize();
    root.paint();
    // The white dot takes on the current colour, so it shows which one the label's paint left
    // behind.
    gfx_img_blit(image("dot"), 100, 100, 0, 0);
    EXPECT_EQ(pixel(12, 15), 0xFF0000);
    EXPECT_EQ(pixel(104, 104), 0x00FF00);
    // Back to white, as the GL context is shared with the other tests of the suite.
    gfx_color(1, 1, 1, 1);
}
