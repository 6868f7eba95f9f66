// The game's own sounds, through its real catalogue in data/: every name the
// game asks for loads and sounds, and the title music loops without a jump.
#include "test_audio_fixture.h"
#include "test_support.h"
#include "tuv_mixer.h"

#include <unistd.h>

using namespace audiotest;
using testsupport::capture_stderr;

namespace {

NoDefaultDevice no_default_device;

class GameSounds : public ::testing::Test {
protected:
    std::string old_cwd;
    void SetUp() override {
        char buf[4096];
        ASSERT_TRUE(getcwd(buf, sizeof buf));
        old_cwd = buf;
        // without a game name the data folder is "../data"
        ASSERT_EQ(chdir(GLORPS_SOURCE_DIR "/tools"), 0);
        ASSERT_TRUE(_driver_audio_init_loopback(RATE));
        mixer_init();
    }
    void TearDown() override {
        mixer_deinit();
        _driver_audio_deinit();
        ASSERT_EQ(chdir(old_cwd.c_str()), 0);
    }
};

TEST_F(GameSounds, EverySampleLoadsAndSounds) {
    for (const char *name : {"spray_snd", "scream", "blob", "alarm", "click"}) {
        SCOPED_TRACE(name);
        int id = 0;
        capture_stderr([&] { id = mixer_sample_load(name); });
        ASSERT_NE(id, 0);
        mixer_sample_play(id, 1.0f, 0.0f);
        EXPECT_GT(render(0.05).both(), AUDIBLE);
        render(2.0);
        EXPECT_LT(render(0.1).both(), SILENT) << "a sound effect is short";
    }
}

TEST_F(GameSounds, TitleMusicLoopsForever) {
    int id = 0;
    capture_stderr([&] { id = mixer_stream_load("intro"); });
    ASSERT_NE(id, 0);
    float len = driver_audio_stream_len(id);
    EXPECT_GE(len, 15.0f);
    EXPECT_LE(len, 30.0f);
    capture_stderr([&] { driver_audio_stream_play(id, 1.0f, len - 1.0f); });
    EXPECT_GT(render(1.0).both(), AUDIBLE);
    EXPECT_GT(render(1.0).both(), AUDIBLE) << "past the end the music starts over";
}

// The last frame of the loop must lead into the first as smoothly as any two
// neighbouring frames do inside the music.
TEST(GameMusic, LoopSeamHasNoJump) {
    SF_INFO info = {};
    SNDFILE *f = sf_open(GLORPS_SOURCE_DIR "/data/intro.ogg", SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    std::vector<float> pcm((size_t)(info.frames * info.channels));
    ASSERT_EQ(sf_readf_float(f, pcm.data(), info.frames), info.frames);
    sf_close(f);
    size_t frames = (size_t)info.frames, ch = (size_t)info.channels;
    for (size_t c = 0; c < ch; c++) {
        double mean_step = 0;
        for (size_t i = 1; i < frames; i++) mean_step += std::fabs(pcm[i * ch + c] - pcm[(i - 1) * ch + c]);
        mean_step /= (double)(frames - 1);
        double seam = std::fabs(pcm[c] - pcm[(frames - 1) * ch + c]);
        EXPECT_LT(seam, 2 * mean_step) << "channel " << c;
    }
}

} // namespace
