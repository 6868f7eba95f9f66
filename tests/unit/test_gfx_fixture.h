// Shared by the graphics and font tests: a scratch data folder and the driver
// record the layers read the window size from.
//
// The tests run from <tmp>/bin, so the driver's data folder for an unset game
// name, "../data", is <tmp>/data: each test writes its own catalogue and
// images there (or links the game's real data folder).
#pragma once
#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"
#include "tuv_driver.h"

class GfxDataDir {
public:
    GfxDataDir() {
        mkdir(tmp_.file("bin").c_str(), 0755);
        char cwd[PATH_MAX];
        old_cwd_ = getcwd(cwd, sizeof cwd) ? cwd : ".";
        EXPECT_EQ(chdir(tmp_.file("bin").c_str()), 0);
    }
    ~GfxDataDir() { (void)!chdir(old_cwd_.c_str()); }

    std::string data(const std::string &name = "") const { return tmp_.file("data") + (name.empty() ? "" : "/" + name); }

    // A private data folder holding this catalogue text.
    void catalogue(const std::string &json) {
        mkdir(data().c_str(), 0755);
        ASSERT_TRUE(testsupport::write_file(data("data.json"), json));
    }
    // The game's own data folder.
    void link_game_data() { ASSERT_EQ(symlink(GLORPS_SOURCE_DIR "/data", data().c_str()), 0); }

    // An RGBA PNG in the data folder; colour(x, y) gives 0xAARRGGBB.
    void png(const std::string &name, int w, int h, const std::function<uint32_t(int, int)> &colour) {
        std::vector<unsigned char> px((size_t)w * h * 4);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                uint32_t c = colour(x, y);
                unsigned char *p = &px[((size_t)y * w + x) * 4];
                p[0] = (unsigned char)(c >> 16), p[1] = (unsigned char)(c >> 8), p[2] = (unsigned char)c;
                p[3] = (unsigned char)(c >> 24);
            }
        ASSERT_TRUE(stbi_write_png(data(name).c_str(), w, h, 4, px.data(), w * 4));
    }

private:
    testsupport::TempDir tmp_;
    std::string old_cwd_;
};

// Brings the driver record up without a display or sound (unit tests), so
// driver_set_size / driver_get_size work.
inline void gfx_test_driver_headless() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    driver_init();
}
