// Control+F through the real game under Xvfb, pressed as a player presses
// it: many switches in a row while every core is busy (stress-ng), each one
// followed by a screenshot that must show the slime.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <memory>

#include "game.h"
#include "game_session.h"

using namespace e2e;

namespace {

// A paused game with two large blobs: nothing moves, and the slime stays
// where the blobs are for as long as the test looks.
std::string paused_record() {
    auto g = std::make_unique<Game>();
    g->clear();
    g->valid = 1;
    g->state = GAME_STATE_PAUSE;
    g->level.spray = 100;
    g->level.ticks = 1;
    g->level.wave_timer = 3600;
    const float spots[][2] = {{110, 90}, {370, 235}};
    for (int i = 0; i < 2; i++) {
        Blob &b = g->level.blobs[i];
        b.active = 1;
        b.x = spots[i][0];
        b.y = spots[i][1];
        b.size = b.radius = 40;
    }
    return std::string((const char *)g.get(), sizeof *g);
}

// The ground picture as drawn on the canvas (480 x 480 units from y = -80).
struct Ground {
    int w = 0, h = 0;
    unsigned char *px = nullptr;
    Ground() {
        int n = 0;
        px = stbi_load(data_path("bg.png").c_str(), &w, &h, &n, 3);
    }
    ~Ground() { stbi_image_free(px); }
    Rgb mean(double cx, double cy, double size) const {
        long sum[3] = {0, 0, 0}, n = 0;
        for (double y = cy; y < cy + size; y += 1)
            for (double x = cx; x < cx + size; x += 1) {
                int px_x = (int)(x * w / kCanvasW), px_y = (int)((y + 80) * h / 480.0);
                const unsigned char *p = &px[((size_t)px_y * w + px_x) * 3];
                for (int c = 0; c < 3; c++) sum[c] += p[c];
                n++;
            }
        Rgb m;
        m.r = (int)(sum[0] / n);
        m.g = (int)(sum[1] / n);
        m.b = (int)(sum[2] / n);
        return m;
    }
};

// How far the blobs' centres stand out of the ground; the smaller of the two.
int slime_contrast(const Shot &s) {
    static const Ground ground;
    int least = 255;
    for (const auto &c : {std::make_pair(100.0, 80.0), std::make_pair(360.0, 225.0)})
        least = std::min(least, s.canvas_mean(c.first, c.second, 20).diff(ground.mean(c.first, c.second, 20)));
    return least;
}

int count_of(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) n++;
    return n;
}

// Waits until the game has opened its window `opens` times in all (start-up
// counts one) and stored the last window's size.
bool wait_opened(Session &game, int opens, int timeout_ms = 20000) {
    for (int t = 0; t < timeout_ms; t += 50) {
        std::string log = game.log();
        size_t last = std::string::npos;
        int n = 0;
        for (size_t p = log.find("init_video:"); p != std::string::npos; p = log.find("init_video:", p + 1)) {
            n++;
            last = p;
        }
        if (n >= opens && log.find("vinfo: ", last) != std::string::npos) return true;
        if (!game.alive()) return false;
        sleep_ms(50);
    }
    return false;
}

// Every core busy for as long as the object lives.
class Load {
public:
    Load() {
        // a little below the game's priority, as other programs' builds run:
        // the cores stay busy, and a switch takes seconds rather than tens
        const char *argv[] = {"nice", "-n", "5", "stress-ng", "--cpu", "0", "--timeout", "180s", "--quiet", nullptr};
        if (posix_spawnp(&pid_, "nice", nullptr, nullptr, (char **)argv, environ) != 0) pid_ = 0;
    }
    ~Load() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    bool running() const { return pid_ > 0; }
private:
    pid_t pid_ = 0;
};

class VideoFaults : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under scripts/xvfb-run";
        ASSERT_EQ(run({"mkdir", "-p", home.file(GLORPS_APP_ID)}), 0);
        ASSERT_TRUE(write_file(game.doc("state.dat"), paused_record()));
    }
    TempDir home;
    Session game{home};
};

TEST_F(VideoFaults, ManySwitchesUnderLoadAlwaysShowTheSlime) {
    Load load;
    ASSERT_TRUE(load.running()) << "stress-ng is missing (scripts/deps)";
    game.start();
    Shot first;
    ASSERT_TRUE(first.grab());
    ASSERT_GT(slime_contrast(first), 40) << "the fixture shows no slime at the start";

    const int switches = 30;
    std::string unseen;
    for (int i = 1; i <= switches; i++) {
        game.chord("ctrl", "f", [&] { return count_of(game.log(), "init_video:") > i; });
        ASSERT_TRUE(wait_opened(game, i + 1)) << "switch " << i << "\n" << game.log();
        sleep_ms(300);  // a few frames in the new window
        game.settle_pointer();
        Shot s;
        ASSERT_TRUE(s.grab());
        int contrast = slime_contrast(s);
        if (contrast <= 40) unseen += " " + std::to_string(i) + " (" + std::to_string(contrast) + ")";
    }
    EXPECT_EQ(unseen, "") << "switches after which the slime was not seen";
    std::string log = game.log();
    EXPECT_EQ(log.find("GL_STENCIL_SIZE:0"), std::string::npos) << log;
    EXPECT_EQ(game.quit(), 0) << game.log();
}

// Twelve quick presses (30 ms apart, faster than a window can be replaced):
// each one switches once, and the game ends where twelve switches lead.
TEST_F(VideoFaults, QuickPressesEachSwitchOnce) {
    game.start();
    const int presses = 12;
    std::vector<std::string> keys = {"key", "--delay", "30"};
    for (int i = 0; i < presses; i++) keys.push_back("ctrl+f");
    ASSERT_TRUE(xdo(keys));
    ASSERT_TRUE(wait_opened(game, presses + 1, 60000)) << game.log();
    sleep_ms(1000);  // time for a press too many to show
    std::string log = game.log();
    EXPECT_EQ(count_of(log, "init_video:"), presses + 1) << log;
    size_t last = log.rfind("init_video:");
    EXPECT_EQ(log.substr(last, log.find('\n', last) - last).back(), '1') << "not back in full screen";
    EXPECT_EQ(game.quit(), 0) << game.log();
}

// Starts the game with a shim preloaded.
void start_with(Session &game, const char *shim) {
    setenv("LD_PRELOAD", shim, 1);
    std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
    setenv("ASAN_OPTIONS", (asan + ":verify_asan_link_order=0").c_str(), 1);  // the shim comes first
    game.start();
    unsetenv("LD_PRELOAD");
    setenv("ASAN_OPTIONS", asan.c_str(), 1);
}

// A display that offers no stencil buffer: the game still shows the slime.
TEST_F(VideoFaults, WithoutAStencilTheSlimeIsStillSeen) {
    start_with(game, NO_STENCIL_LIB);
    Shot s;
    ASSERT_TRUE(s.grab());
    std::string log = game.log();
    ASSERT_NE(log.find("GL_STENCIL_SIZE:0"), std::string::npos) << "the shim was not used\n" << log;
    EXPECT_NE(log.find("no stencil buffer: each blob is drawn alone"), std::string::npos) << log;
    EXPECT_GT(slime_contrast(s), 40);
    EXPECT_EQ(game.quit(), 0) << game.log();
}

// A display that refuses the first connections (a server busy, or in the
// middle of a reset) is waited for: the start says nothing and the window
// opens. One that refuses every connection fails the start, which says so
// and opens no window. Never both.
TEST_F(VideoFaults, ADisplayBusyAtTheStartIsWaitedForAndOneNeverThereIsTold) {
    setenv("BUSY_DISPLAY_REFUSALS", "3", 1);  // three starts of SDL's video
    start_with(game, BUSY_DISPLAY_LIB);
    std::string log = game.log();
    EXPECT_EQ(log.find("SDL_Init failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("SDL video start failed"), std::string::npos) << log;
    EXPECT_NE(log.find("res: 1\n"), std::string::npos) << log;
    EXPECT_EQ(game.quit(), 0) << game.log();

    setenv("BUSY_DISPLAY_REFUSALS", "1000000", 1);
    Session never(home);
    start_with(never, BUSY_DISPLAY_LIB);
    unsetenv("BUSY_DISPLAY_REFUSALS");
    log = never.log();
    EXPECT_NE(log.find("SDL_Init failed: x11 not available\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("res: 1\n"), std::string::npos) << log;
}

}  // namespace
