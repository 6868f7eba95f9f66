// Image files as OpenGL textures (tuv_driver) under Xvfb with a real GL
// context: premultiplied RGBA with mipmaps, and the files that are refused.
#include "tuv_driver-private.h"
#include "test_support.h"

#include <GL/gl.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using testsupport::capture_stderr;
using testsupport::capture_stdout;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

class DriverTexture : public ::testing::Test {
protected:
    TempDir tmp;
    void SetUp() override {
        setenv("ALSOFT_DRIVERS", "null", 1);
        capture_stdout([] { driver_init(); });
        capture_stderr([] { driver_video_init(320, 240, 320, 240, 16, 16, 0); });
    }
    void TearDown() override { driver_deinit(); }

    std::string png(const std::string &name, int w, int h, int comp, const std::vector<unsigned char> &px) {
        std::string path = tmp.file(name);
        EXPECT_TRUE(stbi_write_png(path.c_str(), w, h, comp, px.data(), w * comp));
        return path;
    }
    unsigned load(const std::string &path, std::string *log) {
        unsigned name = 0;
        *log = capture_stderr([&] { name = _driver_tex_load_sdl(path.c_str()); });
        return name;
    }
};

TEST_F(DriverTexture, RgbaIsPremultipliedAndMipmapped) {
    // 4 x 2: the first file row holds half-transparent white, then colours
    std::vector<unsigned char> px = {
        255, 255, 255, 127,  200, 100, 50, 255,  10, 20, 30, 0,     255, 0, 0, 128,
        0, 0, 255, 255,      90, 90, 90, 64,     1, 2, 3, 4,        255, 255, 255, 255,
    };
    std::string path = png("rgba.png", 4, 2, 4, px);
    std::string log;
    unsigned name = load(path, &log);
    ASSERT_NE(name, 0u);
    EXPECT_EQ(log, "loaded " + path + " as " + std::to_string(name) + "\n");
    EXPECT_TRUE(glIsTexture(name));

    glBindTexture(GL_TEXTURE_2D, name);
    std::vector<unsigned char> got(4 * 2 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, got.data());
    std::vector<unsigned char> want = px;
    for (size_t i = 0; i < want.size(); i += 4)
        for (int c = 0; c < 3; c++) want[i + c] = (unsigned char)(want[i + c] * want[i + 3] / 255);
    EXPECT_EQ(got, want);
    EXPECT_EQ(got[0], 127);  // half-transparent white
    EXPECT_EQ(got[3], 127);

    GLint w1 = 0, w2 = 0, min = 0, mag = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &w1);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH, &w2);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    EXPECT_EQ(w1, 2);
    EXPECT_EQ(w2, 1);
    EXPECT_EQ(min, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(mag, GL_LINEAR);
    // the last level is the mean of the whole picture
    unsigned char last[4] = {};
    glGetTexImage(GL_TEXTURE_2D, 2, GL_RGBA, GL_UNSIGNED_BYTE, last);
    for (int c = 0; c < 4; c++) {
        double mean = 0;
        for (size_t i = c; i < want.size(); i += 4) mean += want[i] / 8.0;
        EXPECT_NEAR(last[c], mean, 2.0) << "channel " << c;
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// A prefetched file loads as the same texture (its mipmaps as the GL would
// build them, give or take rounding), with the same line, and a
// prefetch of a file that fails changes nothing either.
TEST_F(DriverTexture, PrefetchedFilesLoadTheSame) {
    std::vector<unsigned char> px(16 * 8 * 4);
    for (size_t i = 0; i < px.size(); i++) px[i] = (unsigned char)(i * 37 + i / 5);
    std::string path = png("ahead.png", 16, 8, 4, px), missing = tmp.file("missing.png");
    auto levels = [](unsigned name) {
        std::vector<std::vector<unsigned char>> out;
        glBindTexture(GL_TEXTURE_2D, name);
        for (int level = 0, w = 16, h = 8; level < 5; level++, w = std::max(w / 2, 1), h = std::max(h / 2, 1)) {
            std::vector<unsigned char> got((size_t)w * h * 4);
            glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, got.data());
            out.push_back(got);
        }
        return out;
    };
    std::string plain_log, ahead_log;
    unsigned plain = load(path, &plain_log);
    _driver_tex_prefetch_path(path.c_str());
    _driver_tex_prefetch_path(path.c_str());  // a second ask is the same prefetch
    _driver_tex_prefetch_path(missing.c_str());
    unsigned ahead = load(path, &ahead_log);
    ASSERT_NE(plain, 0u);
    ASSERT_NE(ahead, 0u);
    EXPECT_EQ(ahead_log, "loaded " + path + " as " + std::to_string(ahead) + "\n");
    auto a = levels(plain), b = levels(ahead);
    EXPECT_EQ(a[0], b[0]);
    for (size_t level = 1; level < a.size(); level++)
        for (size_t i = 0; i < a[level].size(); i++)
            EXPECT_NEAR(a[level][i], b[level][i], 3) << "level " << level << " byte " << i;
    std::string log;
    EXPECT_EQ(load(missing, &log), 0u);
    EXPECT_EQ(log, "stbi_load failed " + missing + "\n" + missing + ": missing: there is no such file\n");
    _driver_tex_prefetch_path(path.c_str());  // never loaded: dropped at driver_deinit
}

// Loads in any order against the one decoding worker: those it has done,
// the one it is on (waited for) and those it has not begun (decoded by the
// load itself) all come out as plain loads do, each once.
TEST_F(DriverTexture, PrefetchesLoadInAnyOrder) {
    const int files = 6;
    std::vector<std::string> paths;
    std::vector<std::vector<unsigned char>> want;
    for (int f = 0; f < files; f++) {
        std::vector<unsigned char> px(128 * 128 * 4);
        for (size_t i = 0; i < px.size(); i++) px[i] = (unsigned char)(i * (f + 3) + i / 7);
        for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;  // opaque: stored as given
        paths.push_back(png("order" + std::to_string(f) + ".png", 128, 128, 4, px));
        want.push_back(px);
    }
    for (const std::string &p : paths) _driver_tex_prefetch_path(p.c_str());
    for (int f = files - 1; f >= 0; f--) {
        std::string log;
        unsigned name = load(paths[f], &log);
        ASSERT_NE(name, 0u) << paths[f];
        EXPECT_EQ(log, "loaded " + paths[f] + " as " + std::to_string(name) + "\n");
        std::vector<unsigned char> got(want[f].size());
        glBindTexture(GL_TEXTURE_2D, name);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, got.data());
        EXPECT_EQ(got, want[f]) << paths[f];
    }
}

// They draw here, rescaled, but the browser refuses them: a warning, once.
TEST_F(DriverTexture, SidesThatAreNotPowersOfTwoAreRescaled) {
    std::vector<unsigned char> px(3 * 5 * 4, 255);
    std::string log, path = png("odd.png", 3, 5, 4, px);
    unsigned name = load(path, &log);
    ASSERT_NE(name, 0u);
    glBindTexture(GL_TEXTURE_2D, name);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w & (w - 1), 0) << w;
    EXPECT_EQ(h & (h - 1), 0) << h;
    const std::string warning = path + ": warning: 3 x 5, a side not a power of two: drawn here, but the browser refuses it\n";
    EXPECT_NE(log.find(warning), std::string::npos) << log;
    ASSERT_NE(load(path, &log), 0u);
    EXPECT_EQ(log.find("warning"), std::string::npos) << "once: " << log;
}

// Each refused file gives the loader's line and, once, why.
TEST_F(DriverTexture, RefusedFiles) {
    std::vector<unsigned char> px(2 * 2 * 4, 200);
    std::string garbage = tmp.file("garbage.png");
    ASSERT_TRUE(write_file(garbage, "not an image at all"));
    // A valid small file whose header claims 20000 x 20000: stb would
    // allocate 1.6 GB for it before finding the data short.
    std::string absurd = png("absurd.png", 2, 2, 4, px);
    std::string bytes = read_file(absurd);
    ASSERT_EQ(bytes.substr(12, 4), "IHDR");
    const unsigned char side[4] = {0x00, 0x00, 0x4e, 0x20};  // 20000, big-endian
    bytes.replace(16, 4, (const char *)side, 4);
    bytes.replace(20, 4, (const char *)side, 4);
    ASSERT_TRUE(write_file(absurd, bytes));
    // one that stb would decode, but wider than the driver takes
    std::vector<unsigned char> row(8200 * 4, 255);
    std::string big = png("big.png", 8200, 1, 4, row);
    // a whole header, then the file stops before its pixels
    std::string cut = png("cut.png", 2, 2, 4, px);
    ASSERT_TRUE(write_file(cut, read_file(cut).substr(0, 33)));
    std::string folder = tmp.file("folder.png");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);

    const struct { std::string path, why; } cases[] = {
        {png("rgb.png", 2, 2, 3, px), "no alpha channel: 3 channels, not 4: save it as RGBA"},
        {png("grey.png", 2, 2, 1, px), "no alpha channel: 1 channels, not 4: save it as RGBA"},
        {png("ga.png", 2, 2, 2, px), "no colour: grey with alpha, not 4: save it as RGBA"},
        {garbage, "not a picture (or a damaged one): stb_image says \"unknown image type\""},
        {absurd, "too large: 20000 x 20000, more than 8192 pixels on a side"},
        {big, "too large: 8200 x 1, more than 8192 pixels on a side"},
        {cut, "damaged: its pixels do not decode"},
        {folder, "unreadable: a folder, not a file"},
        {tmp.file("missing.png"), "missing: there is no such file"},
    };
    for (const auto &c : cases) {
        std::string log;
        EXPECT_EQ(load(c.path, &log), 0u) << c.path;
        EXPECT_EQ(log, "stbi_load failed " + c.path + "\n" + c.path + ": " + c.why + "\n");
        EXPECT_EQ(load(c.path, &log), 0u);
        EXPECT_EQ(log, "stbi_load failed " + c.path + "\n") << "the reason once";
    }
}

TEST_F(DriverTexture, LoadFromTheDataFolder) {
    std::string data = tmp.file("data"), work = tmp.file("work");
    mkdir(data.c_str(), 0755);
    mkdir(work.c_str(), 0755);
    std::vector<unsigned char> px(2 * 2 * 4, 255);
    ASSERT_TRUE(stbi_write_png((data + "/tile.png").c_str(), 2, 2, 4, px.data(), 8));
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(work.c_str()), 0);  // no game name: the data folder is ../data
    unsigned name = 0;
    std::string log = capture_stderr([&] { name = driver_tex_load("tile.png"); });
    ASSERT_EQ(chdir(old), 0);
    EXPECT_NE(name, 0u);
    EXPECT_EQ(log, "driver_tex_load ../data/tile.png\nloaded ../data/tile.png as " + std::to_string(name) + "\n");
}

}  // namespace
