// The audio device's ids and diagnostic lines: failed loads, empty slots,
// restarts, and a device without engine.
#include "test_audio_fixture.h"
#include "test_support.h"

#include <regex>

using namespace audiotest;
using testsupport::capture_stderr;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

NoDefaultDevice no_default_device;

class AudioMessages : public ::testing::Test {
protected:
    TempDir dir;
    std::string good, missing;
    void SetUp() override {
        good = dir.file("tone.wav");
        missing = dir.file("missing.wav");
        ASSERT_TRUE(write_tone(good, 0.2));
        ASSERT_TRUE(_driver_audio_init_loopback(RATE));
    }
    void TearDown() override { _driver_audio_deinit(); }
};

TEST_F(AudioMessages, SampleIdsCountOnlySuccessfulLoads) {
    std::string log;
    int ids[3];
    write_file(dir.file("text.wav"), "not a sound at all");
    log = capture_stderr([&] { ids[0] = driver_audio_sample_load(good.c_str()); });
    EXPECT_EQ(log, "loading: " + good + "\n");
    log = capture_stderr([&] { ids[1] = driver_audio_sample_load(missing.c_str()); });
    // the device's line, then libsndfile's reason
    EXPECT_EQ(log, "loading: " + missing + "\nerror loading: " + missing + "\n" + missing +
                       ": System error : No such file or directory.\n");
    log = capture_stderr([&] { EXPECT_EQ(driver_audio_sample_load(dir.file("text.wav").c_str()), 0); });
    EXPECT_EQ(log, "loading: " + dir.file("text.wav") + "\nerror loading: " + dir.file("text.wav") + "\n" +
                       dir.file("text.wav") + ": Format not recognised.\n");
    capture_stderr([&] { ids[2] = driver_audio_sample_load(good.c_str()); });
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], 0);
    EXPECT_EQ(ids[2], 2) << "a failed load leaves its id to the next one";

    EXPECT_EQ(capture_stderr([] {
                  driver_audio_sample_play(0, 1.0f, 0.0f);
                  driver_audio_sample_play(-4, 1.0f, 0.0f);
              }),
              "");
    EXPECT_LT(render(0.1).both(), SILENT);
    EXPECT_EQ(capture_stderr([] { driver_audio_sample_play(7, 1.0f, 0.0f); }),
              "sound_play error: 7 - missing sample\n");
    EXPECT_EQ(capture_stderr([] { driver_audio_sample_play(100000, 1.0f, 0.0f); }),
              "sound_play error: 100000 - missing sample\n");
}

// Every stream load with an engine takes an id, even when nothing loads.
TEST_F(AudioMessages, FailedStreamLoadsStillTakeIds) {
    std::string empty = dir.file("empty.ogg");
    write_file(empty, "");
    std::string log;
    int id = 0;

    log = capture_stderr([&] { id = driver_audio_stream_load(missing.c_str(), true); });
    EXPECT_EQ(id, 1);
    EXPECT_EQ(log, "stream_load fopen error: " + missing + "\n" + missing + ": No such file or directory\n");

    log = capture_stderr([&] { id = driver_audio_stream_load(missing.c_str(), false); });
    EXPECT_EQ(id, 2);
    EXPECT_TRUE(std::regex_match(log, std::regex("stream_load \\(soundSource\\) error: " + missing + "\n" + missing +
                                                 ": System error : No such file or directory\\.\n"
                                                 "stream_load in ticks: [0-9]+\n")))
        << log;

    log = capture_stderr([&] { id = driver_audio_stream_load(empty.c_str(), true); });
    EXPECT_EQ(id, 3);
    EXPECT_EQ(log, "stream_load, fsize=0: " + empty + "\n" + empty + ": empty file\n");

    log = capture_stderr([&] { id = driver_audio_stream_load(good.c_str(), true); });
    EXPECT_EQ(id, 4);
    EXPECT_TRUE(std::regex_match(log, std::regex("stream_load in ticks: [0-9]+\n"))) << log;

    float len = 0;
    log = capture_stderr([&] {
        driver_audio_stream_play(1, 1.0f, 0.0f);
        driver_audio_stream_stop(2);
        driver_audio_stream_volume(3, 0.5f);
        len = driver_audio_stream_len(1);
        driver_audio_stream_play(5, 1.0f, 0.0f);  // not loaded yet
        driver_audio_stream_play(1000, 1.0f, 0.0f);
    });
    EXPECT_EQ(log, "stream_play error: 1 - missing stream\n"
                   "stream_stop error: 2 - missing stream\n"
                   "stream_volume error: 3 - missing stream\n"
                   "stream_len error: 1 - missing stream\n"
                   "stream_play error: 5 - missing stream\n"
                   "stream_play error: 1000 - missing stream\n");
    EXPECT_FLOAT_EQ(len, 1.0f);

    // ids never handed out, and id 0, are silent
    log = capture_stderr([&] {
        for (int bad : {0, -1}) {
            driver_audio_stream_play(bad, 1.0f, 0.0f);
            driver_audio_stream_stop(bad);
            driver_audio_stream_volume(bad, 1.0f);
            EXPECT_FLOAT_EQ(driver_audio_stream_len(bad), 1.0f);
        }
    });
    EXPECT_EQ(log, "");

    log = capture_stderr([&] { driver_audio_stream_play(4, 1.0f, 0.0f); });
    EXPECT_TRUE(std::regex_match(log, std::regex("setvol: [0-9]+\nsetplayposition: [0-9]+\nsetispaused: [0-9]+\n"
                                                  "Pos: set: 0 get: 0\n")))
        << log;
}

// A WAV file cut short names itself and the reason whether it is loaded as a
// sample or a stream; what it holds still plays, and one cut before its
// first frame loads nothing. A whole file, and one whose data length is the
// "unknown" value streaming writers leave, say nothing.
TEST_F(AudioMessages, CutWavFilesSayWhy) {
    std::string whole = testsupport::read_file(good);
    size_t data = whole.find("data");
    ASSERT_NE(data, std::string::npos);
    const size_t start = data + 8, frames = (whole.size() - start) / 2;  // 16-bit mono
    std::string unknown = whole;
    for (int k = 0; k < 4; k++) unknown[data + 4 + k] = '\xff';
    const struct {
        const char *name;
        std::string bytes;
        size_t holds;  // frames left; the header gives `frames`
        bool cut;
    } cases[] = {
        {"half.wav", whole.substr(0, start + frames), frames / 2, true},
        {"header.wav", whole.substr(0, start), 0, true},
        {"whole.wav", whole, frames, false},
        {"unknown.wav", unknown, frames, false},
    };
    int samples = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file(c.name);
        ASSERT_TRUE(write_file(path, c.bytes));
        std::string why = c.cut ? path + " is cut short: it holds " + std::to_string(c.holds) + " of the " +
                                      std::to_string(frames) + " frames its header gives\n"
                                : "";
        int id = 0;
        std::string log = capture_stderr([&] { id = driver_audio_sample_load(path.c_str()); });
        EXPECT_EQ(log, "loading: " + path + "\n" + why +
                           (c.holds ? "" : "error loading: " + path + "\n" + path + ": it holds no sound\n"));
        EXPECT_EQ(id, c.holds ? ++samples : 0);
        for (bool from_memory : {false, true}) {
            log = capture_stderr([&] { driver_audio_stream_load(path.c_str(), from_memory); });
            EXPECT_EQ(log.substr(0, why.size()), why) << log;
        }
        if (!c.holds) continue;
        capture_stderr([&] { driver_audio_sample_play(id, 1.0f, 0.0f); });
        EXPECT_GT(render(0.05).both(), AUDIBLE);
        render(0.3);
    }
}

// Positions in seconds become whole milliseconds, clamped before they become
// an int: NaN is the start, and 24.9 days or more is the largest position,
// which lies past the end and leaves the position where it was.
TEST_F(AudioMessages, StreamPositionsAreClampedBeforeConversion) {
    int id = 0;
    capture_stderr([&] { id = driver_audio_stream_load(good.c_str(), false); });
    struct Case {
        float seconds;
        const char *pos;
    } cases[] = {
        {0.1f, "Pos: set: 100 get: 100\n"},
        {NAN, "Pos: set: 0 get: 0\n"},
        {0.1f, "Pos: set: 100 get: 100\n"},
        {2147483.648f, "Pos: set: 2147483647 get: 100\n"},
        {1e30f, "Pos: set: 2147483647 get: 100\n"},
        {INFINITY, "Pos: set: 2147483647 get: 100\n"},
        {-INFINITY, "Pos: set: -2147483648 get: 0\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        std::string log = capture_stderr([&] {
            driver_audio_stream_play(id, 1.0f, c.seconds);
            driver_audio_stream_stop(id);
        });
        EXPECT_NE(log.find(c.pos), std::string::npos) << log;
    }
}

TEST_F(AudioMessages, RestartGivesFreshTables) {
    capture_stderr([&] {
        driver_audio_sample_load(good.c_str());
        driver_audio_stream_load(good.c_str(), false);
        _driver_audio_init();  // already started: nothing changes
        EXPECT_EQ(driver_audio_sample_load(good.c_str()), 2);
        EXPECT_EQ(driver_audio_stream_load(good.c_str(), false), 2);
    });
    _driver_audio_deinit();
    EXPECT_FALSE(_driver_audio_is_init());
    ASSERT_TRUE(_driver_audio_init_loopback(RATE));
    capture_stderr([&] {
        EXPECT_EQ(driver_audio_sample_load(good.c_str()), 1);
        EXPECT_EQ(driver_audio_stream_load(good.c_str(), false), 1);
    });
}

TEST_F(AudioMessages, TablesEndAt255) {
    capture_stderr([&] {
        for (int i = 1; i <= 255; i++) ASSERT_EQ(driver_audio_stream_load(missing.c_str(), true), i);
    });
    EXPECT_EQ(capture_stderr([&] { EXPECT_EQ(driver_audio_stream_load(good.c_str(), true), 0); }),
              "stream_load (table full) error: " + good + "\n");
    capture_stderr([&] {
        for (int i = 1; i <= 255; i++) ASSERT_EQ(driver_audio_sample_load(good.c_str()), i);
    });
    EXPECT_EQ(capture_stderr([&] { EXPECT_EQ(driver_audio_sample_load(good.c_str()), 0); }),
              "loading: " + good + "\nerror loading: " + good + "\n" + good + ": all sample slots are in use\n");
    // playing every sample at once needs more playbacks than the engine has:
    // the plays that get none stay silent, and nothing breaks
    capture_stderr([] {
        for (int i = 1; i <= 255; i++) driver_audio_sample_play(i, 0.01f, 0.0f);
    });
    EXPECT_GT(render(0.1).both(), 0.0);
}

// No sound device: the start-up line, then nothing at all.
TEST(AudioNoEngine, EveryCallIsASilentNoOp) {
    TempDir dir;
    std::string good = dir.file("tone.wav");
    ASSERT_TRUE(write_tone(good, 0.2));
    // the device opens on the worker: the line is out once is_init has waited for it
    EXPECT_EQ(capture_stderr([] {
                  _driver_audio_init();
                  EXPECT_FALSE(_driver_audio_is_init());
              }),
              "IrrKlang init error\n"
              "no sound device could be opened: the program goes on silent\n");
    std::string log = capture_stderr([&] {
        EXPECT_EQ(driver_audio_sample_load(good.c_str()), 0);
        EXPECT_EQ(driver_audio_stream_load(good.c_str(), false), 0);
        EXPECT_EQ(driver_audio_stream_load(good.c_str(), true), 0);
        for (int id : {0, 1, 2}) {
            driver_audio_sample_play(id, 1.0f, 0.0f);
            driver_audio_stream_play(id, 1.0f, 0.0f);
            driver_audio_stream_stop(id);
            driver_audio_stream_volume(id, 1.0f);
            EXPECT_FLOAT_EQ(driver_audio_stream_len(id), 1.0f);
        }
        float frame[2];
        EXPECT_FALSE(_driver_audio_render(frame, 1));
        _driver_audio_init();
    });
    EXPECT_EQ(log, "");
    _driver_audio_deinit();
    _driver_audio_deinit();  // a second stop does nothing
}

} // namespace
