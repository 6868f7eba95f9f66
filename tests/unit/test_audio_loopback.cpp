// The audio device's mix, rendered offline through the loopback device:
// samples, the two-playback pan, streams (paused start, play, stop, restart,
// positions, looping), volumes and the decoders.
#include "test_audio_fixture.h"
#include "test_support.h"

#include <AL/al.h>

#include <algorithm>

using namespace audiotest;
using testsupport::capture_stderr;
using testsupport::TempDir;

namespace {

NoDefaultDevice no_default_device;

class AudioLoopback : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override { ASSERT_TRUE(_driver_audio_init_loopback(RATE)); }
    void TearDown() override { _driver_audio_deinit(); }
    // Loads a sample quietly (the load logs its path).
    int sample(const std::string &path) {
        int id = 0;
        capture_stderr([&] { id = driver_audio_sample_load(path.c_str()); });
        return id;
    }
    int stream(const std::string &path, bool from_memory = false) {
        int id = 0;
        capture_stderr([&] { id = driver_audio_stream_load(path.c_str(), from_memory); });
        return id;
    }
    void play(int id, float volume, float seconds) {
        capture_stderr([&] { driver_audio_stream_play(id, volume, seconds); });
    }
};

TEST_F(AudioLoopback, SamplePlaysOnceThenFallsSilent) {
    ASSERT_TRUE(write_tone(dir.file("tone.wav"), 0.3));
    int id = sample(dir.file("tone.wav"));
    ASSERT_EQ(id, 1);
    EXPECT_LT(render(0.1).both(), SILENT) << "loading alone plays nothing";
    driver_audio_sample_play(id, 1.0f, 0.0f);
    EXPECT_GT(render(0.2).both(), AUDIBLE);
    render(0.15);  // past the end
    EXPECT_LT(render(0.2).both(), SILENT);
}

// The first playback sits at the far left with the volume's cos(r·90°)
// share, the second at the far right with its sin(r·90°) share, r = (pan + 1)
// / 2: pan 0 is the centre, at the same power as a hard pan.
TEST_F(AudioLoopback, PanSharesTheVolumeBetweenLeftAndRight) {
    ASSERT_TRUE(write_tone(dir.file("tone.wav"), 1.0));
    int id = sample(dir.file("tone.wav"));

    driver_audio_sample_play(id, 1.0f, -1.0f);  // first only: left
    Level left = render(0.2);
    EXPECT_GT(left.left, AUDIBLE);
    EXPECT_LT(left.right, left.left * 0.01);

    driver_audio_sample_play(id, 1.0f, 1.0f);  // second only: right
    render(0.02);  // the cut play fades out over a few milliseconds
    Level right = render(0.2);
    EXPECT_GT(right.right, AUDIBLE);
    EXPECT_LT(right.left, right.right * 0.01);
    EXPECT_NEAR(right.right, left.left, left.left * 0.01);

    driver_audio_sample_play(id, 1.0f, 0.0f);  // both: centred
    render(0.02);
    Level centre = render(0.2);
    EXPECT_NEAR(centre.left, centre.right, centre.right * 0.01);
    EXPECT_NEAR(centre.left, left.left * std::sqrt(0.5), left.left * 0.01);
}

TEST_F(AudioLoopback, VolumeZeroIsSilent) {
    ASSERT_TRUE(write_tone(dir.file("tone.wav"), 1.0));
    int id = sample(dir.file("tone.wav"));
    driver_audio_sample_play(id, 0.0f, 0.0f);
    EXPECT_LT(render(0.2).both(), SILENT);

    int s = stream(dir.file("tone.wav"));
    play(s, 0.0f, 0.0f);
    EXPECT_LT(render(0.2).both(), SILENT);
    driver_audio_stream_volume(s, 1.0f);
    EXPECT_GT(render(0.2).both(), AUDIBLE);
    driver_audio_stream_volume(s, 0.0f);
    render(0.05);  // the gain change ramps over a few milliseconds
    EXPECT_LT(render(0.1).both(), SILENT);
}

// The gains the device has given the engine's live playbacks (OpenAL
// sources of the current context, numbered from 1), loudest first.
std::vector<float> gains() {
    std::vector<float> out;
    for (ALuint source = 1; source <= 64; source++) {
        if (!alIsSource(source)) continue;
        float g = -1;
        alGetSourcef(source, AL_GAIN, &g);
        out.push_back(g);
    }
    std::sort(out.rbegin(), out.rend());
    return out;
}

// Volumes outside 0..1 reach the engine within it. Above 1 the engine would
// keep the gain as given (today it caps only while mixing); below 0 it
// refuses the call and keeps the gain before, so a sample would start at
// full volume and a stream stay as loud as it was.
TEST_F(AudioLoopback, VolumesReachTheEngineWithinZeroToOne) {
    ASSERT_TRUE(write_tone(dir.file("tone.wav"), 2.0));
    int id = sample(dir.file("tone.wav"));
    int s = stream(dir.file("tone.wav"));
    struct { float volume, gain; } cases[] = {{5.0f, 1.0f}, {1.0f, 1.0f}, {0.25f, 0.25f}, {-1.0f, 0.0f}, {NAN, 0.0f}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.volume);
        // pan -1: the first playback takes the whole volume, the second none
        driver_audio_sample_play(id, c.volume, -1.0f);
        play(s, c.volume, 0.0f);
        EXPECT_EQ(gains(), (std::vector<float>{c.gain, c.gain, 0.0f}));
        driver_audio_stream_volume(s, 0.5f);
        driver_audio_stream_volume(s, c.volume);
        EXPECT_EQ(gains(), (std::vector<float>{c.gain, c.gain, 0.0f}));
        if (c.gain == 0.0f) EXPECT_LT(render(0.2).both(), SILENT);
        driver_audio_stream_stop(s);
    }
}

// A replay stops both playbacks of the previous play. The replay comes a whole
// number of periods later, so playbacks left running would add up in phase and
// double the level.
TEST_F(AudioLoopback, ReplayCutsThePreviousPlayShort) {
    ASSERT_TRUE(write_tone(dir.file("tone.wav"), 2.0));
    int id = sample(dir.file("tone.wav"));
    driver_audio_sample_play(id, 1.0f, 0.0f);
    Level single = render(0.5);
    driver_audio_sample_play(id, 1.0f, 0.0f);
    render(0.1);
    Level after = render(0.3);
    EXPECT_NEAR(after.left, single.left, single.left * 0.05);
    EXPECT_NEAR(after.right, single.right, single.right * 0.05);
}

// Seconds the mix sounds from now on, in 10 ms slices, up to `most`.
static double heard_for(double most) {
    double t = 0;
    while (t < most && render(0.01).both() > SILENT) t += 0.01;
    return t;
}

// A pitch is a speed: a 0.4 s tone at pitch 2 sounds for 0.2 s. Out of
// range values are taken as the nearest end of the range, NaN as 1.
TEST_F(AudioLoopback, PitchSetsHowLongASampleAndAStreamSound) {
    ASSERT_TRUE(write_tone(dir.file("tone.wav"), 0.4));
    int id = sample(dir.file("tone.wav"));
    const struct { float pitch; double seconds; } cases[] = {
        {1.0f, 0.4}, {2.0f, 0.2}, {0.5f, 0.8}, {100.0f, 0.4 / DRIVER_AUDIO_PITCH_MAX},
        {0.0f, 0.4 / DRIVER_AUDIO_PITCH_MIN}, {NAN, 0.4},
    };
    for (const auto &c : cases) {
        driver_audio_sample_play_pitch(id, 1.0f, 0.0f, c.pitch);
        EXPECT_NEAR(heard_for(3), c.seconds, 0.02) << "pitch " << c.pitch;
    }
    driver_audio_sample_voice(id, 1.0f, 0.0f, 2.0f);
    EXPECT_NEAR(heard_for(3), 0.2, 0.02) << "a voice at pitch 2";
    driver_audio_sample_play(id, 1.0f, 0.0f);
    EXPECT_NEAR(heard_for(3), 0.4, 0.02) << "a plain play is at pitch 1";

    // the stream: one second of tone, then one of silence; a pitch set while
    // paused holds for the next play
    ASSERT_TRUE(write_tone(dir.file("music.wav"), 1.0, 440, 0.5, 1.0));
    int s = stream(dir.file("music.wav"));
    driver_audio_stream_pitch(s, 2.0f);
    play(s, 1.0f, 0.0f);
    EXPECT_NEAR(heard_for(3), 0.5, 0.02);
    EXPECT_LT(render(0.4).both(), SILENT) << "the silence, at pitch 2 too";
    EXPECT_GT(render(0.2).both(), AUDIBLE) << "the loop starts over after 1 s";
}

// Voices of one sample sound together, up to the limit; a plain play cuts
// its previous play short and leaves the voices alone. The tone's 440 Hz
// repeats every whole 0.25 s, so voices started that far apart add up in
// phase: two are twice as loud as one.
TEST_F(AudioLoopback, VoicesOfOneSampleSoundTogetherUpToTheLimit) {
    ASSERT_TRUE(write_tone(dir.file("tone.wav"), 0.5));
    int id = sample(dir.file("tone.wav"));
    const float volume = 0.1f;
    driver_audio_sample_voice(id, volume, 0.0f, 1.0f);
    double one = render(0.25).both();
    driver_audio_sample_voice(id, volume, 0.0f, 1.0f);
    EXPECT_NEAR(render(0.25).both(), 2 * one, one * 0.1) << "both plays heard";
    EXPECT_NEAR(render(0.25).both(), one, one * 0.1) << "the first ended, the second plays on";
    render(0.1);

    // all at once: one past the limit cuts the oldest short
    for (int v = 0; v < DRIVER_AUDIO_VOICES + 1; v++) driver_audio_sample_voice(id, volume, 0.0f, 1.0f);
    EXPECT_NEAR(render(0.25).both(), DRIVER_AUDIO_VOICES * one, one * 0.3);
    render(0.35);

    // a plain play beside a voice: the voice sounds on; a second plain play
    // replaces the first
    driver_audio_sample_voice(id, volume, 0.0f, 1.0f);
    driver_audio_sample_play(id, volume, 0.0f);
    EXPECT_NEAR(render(0.25).both(), 2 * one, one * 0.1);
    driver_audio_sample_play(id, volume, 0.0f);
    render(0.02);
    EXPECT_NEAR(render(0.2).both(), 2 * one, one * 0.1) << "the voice, and the new play";
}

// The stream file: one second of tone, then one second of silence.
TEST_F(AudioLoopback, StreamStartsPausedPlaysStopsAndRestarts) {
    ASSERT_TRUE(write_tone(dir.file("music.wav"), 1.0, 440, 0.5, 1.0));
    int s = stream(dir.file("music.wav"));
    ASSERT_EQ(s, 1);
    EXPECT_FLOAT_EQ(driver_audio_stream_len(s), 2.0f);
    EXPECT_LT(render(0.3).both(), SILENT) << "a loaded stream waits paused";

    play(s, 1.0f, 0.0f);
    EXPECT_GT(render(0.3).both(), AUDIBLE);
    render(0.8);
    EXPECT_LT(render(0.3).both(), SILENT) << "1.1 s to 1.4 s is the silent half";

    driver_audio_stream_stop(s);
    render(0.05);
    EXPECT_LT(render(0.3).both(), SILENT);

    // resuming would land in the silent half: sound proves the restart from 0
    play(s, 1.0f, 0.0f);
    EXPECT_GT(render(0.3).both(), AUDIBLE);
    driver_audio_stream_stop(s);
    render(0.05);
    EXPECT_LT(render(0.3).both(), SILENT);
}

TEST_F(AudioLoopback, StreamStartsAtTheGivenPositionAndLoopsPastItsEnd) {
    ASSERT_TRUE(write_tone(dir.file("music.wav"), 1.0, 440, 0.5, 1.0));
    int s = stream(dir.file("music.wav"));
    std::string log = capture_stderr([&] { driver_audio_stream_play(s, 1.0f, 1.5f); });
    EXPECT_NE(log.find("Pos: set: 1500 get: 1500\n"), std::string::npos) << log;
    EXPECT_LT(render(0.45).both(), SILENT) << "1.5 s to 1.95 s is silent";
    render(0.1);
    EXPECT_GT(render(0.5).both(), AUDIBLE) << "past 2 s the loop starts over";
    render(0.5);
    EXPECT_LT(render(0.9).both(), SILENT);
    EXPECT_GT(render(0.5).both(), AUDIBLE) << "and keeps looping";
}

// Files are recognised by content, whatever their names say, from a file
// (samples, streams) and from memory (streams).
TEST_F(AudioLoopback, DecodesByContent) {
    struct Case {
        const char *what;
        int format;
        int channels;
    } cases[] = {
        {"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1},
        {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2},
        {"ogg vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2},
        {"float wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir.file("sound" + std::to_string(n++) + ".dat");
        ASSERT_TRUE(write_tone(path, 0.5, 440, 0.5, 0, c.format, c.channels));
        int id = sample(path);
        ASSERT_NE(id, 0);
        driver_audio_sample_play(id, 1.0f, -1.0f);
        EXPECT_GT(render(0.2).both(), AUDIBLE);
        render(0.4);
        for (bool from_memory : {false, true}) {
            int s = stream(path, from_memory);
            play(s, 1.0f, 0.0f);
            EXPECT_NEAR(driver_audio_stream_len(s), 0.5f, 0.01f);
            EXPECT_GT(render(0.2).both(), AUDIBLE) << "from memory: " << from_memory;
            driver_audio_stream_stop(s);
            render(0.05);
        }
    }
}

} // namespace
