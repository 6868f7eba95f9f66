// The mixer over a real catalogue and the loopback device: name look-ups,
// the caches (misses included), messages, and the pass-through plays.
// Without a game name the data folder is "../data", so each test works in
// <tmp>/bin with its catalogue and sounds in <tmp>/data.
#include "test_audio_fixture.h"
#include "test_support.h"
#include "tuv_mixer.h"

#include <regex>
#include <sys/stat.h>
#include <unistd.h>

using namespace audiotest;
using testsupport::capture_stderr;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

NoDefaultDevice no_default_device;

// One entry for each outcome of a look-up: "click" and "intro" get files in SetUp, "gone" names a
// file that is not written, and "nameless" has no "fname". The tests also ask for "nope", which is
// deliberately not listed.
const char *CATALOGUE = R"({
  "click": {"fname": "click.wav"},
  "intro": {"fname": "intro.wav"},
  "gone": {"fname": "gone.wav"},
  "nameless": {"rect": {"x": 0, "y": 0, "w": 1, "h": 1}}
})";

// Each test gets its own folder, a fresh device and a fresh mixer, which is why the tests can
// expect exact ids starting at 1. The device comes up before the mixer and goes down after it.
class Mixer : public ::testing::Test {
protected:
    TempDir dir;
    // The working directory belongs to the whole process, so TearDown has to put it back for the
    // next test, and does so before dir is destroyed.
    std::string old_cwd;
    void SetUp() override {
        char buf[4096];
        ASSERT_TRUE(getcwd(buf, sizeof buf));
        old_cwd = buf;
        ASSERT_EQ(mkdir(dir.file("bin").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(dir.file("data").c_str(), 0755), 0);
        // The "../data" path is relative, so this has to come before mixer_init.
        ASSERT_EQ(chdir(dir.file("bin").c_str()), 0);
        ASSERT_TRUE(write_file(dir.file("data/data.json"), CATALOGUE));
        ASSERT_TRUE(write_tone(dir.file("data/click.wav"), 0.2));
        // one second of tone, one of silence
        ASSERT_TRUE(write_tone(dir.file("data/intro.wav"), 1.0, 440, 0.5, 1.0));
        ASSERT_TRUE(_driver_audio_init_loopback(RATE));
        mixer_init();
    }
    void TearDown() override {
        mixer_deinit();
        _driver_audio_deinit();
        ASSERT_EQ(chdir(old_cwd.c_str()), 0);
    }
};

// The first load logs its steps; the second returns the same id with an empty log, so the answer
// came from the cache.
TEST_F(Mixer, SampleLoadsOnceAndIsCached) {
    int id = 0;
    std::string log = capture_stderr([&] { id = mixer_sample_load("click"); });
    EXPECT_EQ(id, 1);
    EXPECT_EQ(log, ":: trying load sample click\ndoing load sample click\nloading: ../data/click.wav\n");
    log = capture_stderr([&] { EXPECT_EQ(mixer_sample_load("click"), 1); });
    EXPECT_EQ(log, "");
    mixer_sample_play(id, 1.0f, 0.0f);
    EXPECT_GT(render(0.1).both(), AUDIBLE);
}

// A miss answers 0, and that 0 is cached like a real id: the same name asked again logs nothing.
TEST_F(Mixer, MissesAreReportedOnceAndCached) {
    struct Case {
        const char *name;
        std::string first_log;
    } cases[] = {
        {"nope", ":: trying load sample nope\nunable to find sample nope\n"},
        // the entry names a file that is not there: the device's lines
        {"gone", ":: trying load sample gone\ndoing load sample gone\nloading: ../data/gone.wav\n"
                 "error loading: ../data/gone.wav\n../data/gone.wav: System error : No such file or directory.\n"},
        // no "fname": the device is asked for "None"
        {"nameless", ":: trying load sample nameless\ndoing load sample nameless\nloading: ../data/None\n"
                     "error loading: ../data/None\n../data/None: System error : No such file or directory.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(capture_stderr([&] { EXPECT_EQ(mixer_sample_load(c.name), 0); }), c.first_log);
        // The play is inside the capture too, so id 0 must be ignored without a message.
        EXPECT_EQ(capture_stderr([&] {
                      EXPECT_EQ(mixer_sample_load(c.name), 0);
                      mixer_sample_play(0, 1.0f, 0.0f);
                  }),
                  "");
    }
    EXPECT_LT(render(0.1).both(), SILENT);
}

// The half-silent file tells a restart from a resume. 0.3 s and 0.9 s of rendering put the stream
// at 1.2 s, inside the silence. A resume there would stay silent for the next 0.3 s, so sound
// after the second play means it began again at 0.
TEST_F(Mixer, StreamLoadsOnceAndRestartsFromTheBeginning) {
    int id = 0;
    std::string log = capture_stderr([&] { id = mixer_stream_load("intro"); });
    EXPECT_EQ(id, 1);
    // The tick count differs from run to run, so a pattern is used; regex_match still has to cover
    // the whole log.
    EXPECT_TRUE(std::regex_match(log, std::regex("trying load stream intro\ndoing load stream intro\n"
                                                 "stream_load in ticks: [0-9]+\n")))
        << log;
    EXPECT_EQ(capture_stderr([&] { EXPECT_EQ(mixer_stream_load("intro"), 1); }), "");

    capture_stderr([&] { mixer_stream_play(id, 1.0f); });
    EXPECT_GT(render(0.3).both(), AUDIBLE);
    render(0.9);  // into the silent second
    mixer_stream_stop(id);
    render(0.05);
    EXPECT_LT(render(0.2).both(), SILENT);
    capture_stderr([&] { mixer_stream_play(id, 1.0f); });
    EXPECT_GT(render(0.3).both(), AUDIBLE) << "a resume would still be in the silent second";
    // The stream is about 0.3 s into its tone here and reaches only 0.55 s by the end, so the
    // silence comes from the volume and not from the file.
    mixer_stream_volume(id, 0.0f);
    render(0.05);
    EXPECT_LT(render(0.2).both(), SILENT);
}

// A name missing from the catalogue gives 0, but an entry with an unloadable file gives a real id,
// and the failure only shows when it is played.
TEST_F(Mixer, StreamMissesKeepTheirIds) {
    EXPECT_EQ(capture_stderr([] { EXPECT_EQ(mixer_stream_load("nope"), 0); }),
              "trying load stream nope\nunable to find stream nope\n");
    int id = 0;
    capture_stderr([&] { id = mixer_stream_load("gone"); });
    EXPECT_EQ(id, 1) << "the device hands out an id even for a file it cannot load";
    // The repeated load adds nothing to the log; its single line comes from the play.
    EXPECT_EQ(capture_stderr([&] {
                  EXPECT_EQ(mixer_stream_load("gone"), 1);
                  mixer_stream_play(id, 1.0f);
              }),
              "stream_play error: 1 - missing stream\n");
}

// The two names are loaded in opposite orders. With a shared cache or a shared id counter, "click"
// as a stream could not get 1 after "intro" took 1 as a sample.
TEST_F(Mixer, SampleAndStreamOfOneNameAreIndependent) {
    int sample = 0, stream = 0;
    capture_stderr([&] {
        sample = mixer_sample_load("intro");
        stream = mixer_stream_load("click");
        EXPECT_EQ(mixer_sample_load("click"), 2);
        EXPECT_EQ(mixer_stream_load("intro"), 2);
    });
    EXPECT_EQ(sample, 1);
    EXPECT_EQ(stream, 1);
}

TEST_F(Mixer, RestartGoesThroughTheCatalogueAgain) {
    capture_stderr([] { EXPECT_EQ(mixer_sample_load("click"), 1); });
    // Only the mixer restarts. Its cache is gone, so "click" is loaded again, but the device stays
    // up and its ids go on from 1 to 2.
    mixer_deinit();
    EXPECT_EQ(mixer_sample_load("click"), 0) << "no mixer, no answer";
    mixer_init();
    int id = 0;
    std::string log = capture_stderr([&] { id = mixer_sample_load("click"); });
    EXPECT_EQ(id, 2) << "the device keeps the first source";
    EXPECT_NE(log.find(":: trying load sample click\n"), std::string::npos);
}

TEST_F(Mixer, BrokenOrMissingCatalogueFindsNothing) {
    // An empty file, an object cut off inside its first entry, and valid JSON that is an array
    // instead of an object.
    for (const char *text : {"", "{\"click\": {\"fname\": ", "[1, 2]"}) {
        SCOPED_TRACE(text);
        // Ends the mixer from SetUp or from the previous round, so that every mixer_init follows a
        // mixer_deinit.
        mixer_deinit();
        ASSERT_TRUE(write_file(dir.file("data/data.json"), text));
        std::string log = capture_stderr([] { mixer_init(); });
        log = capture_stderr([] {
            EXPECT_EQ(mixer_sample_load("intro"), 0);
            EXPECT_EQ(mixer_stream_load("intro"), 0);
        });
        EXPECT_EQ(log, ":: trying load sample intro\nunable to find sample intro\n"
                       "trying load stream intro\nunable to find stream intro\n");
    }
    mixer_deinit();
    ASSERT_EQ(unlink(dir.file("data/data.json").c_str()), 0);
    mixer_init();
    EXPECT_EQ(capture_stderr([] { EXPECT_EQ(mixer_sample_load("click"), 0); }),
              ":: trying load sample click\nunable to find sample click\n");
}

// A partly read catalogue keeps the entries before the error.
TEST_F(Mixer, TruncatedCatalogueKeepsItsFirstEntries) {
    mixer_deinit();
    // The text breaks off inside the "intro" entry, after "click" is complete.
    ASSERT_TRUE(write_file(dir.file("data/data.json"), R"({"click": {"fname": "click.wav"}, "intro": {"fn)"));
    capture_stderr([] { mixer_init(); });
    capture_stderr([] {
        EXPECT_EQ(mixer_sample_load("click"), 1);
        EXPECT_EQ(mixer_stream_load("click"), 1);
    });
}

// The device without engine: the mixer still answers, and nothing plays.
TEST(MixerNoEngine, PlaysNothingAndKeepsRunning) {
    TempDir dir;
    char buf[4096];
    ASSERT_TRUE(getcwd(buf, sizeof buf));
    ASSERT_EQ(mkdir(dir.file("bin").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("data").c_str(), 0755), 0);
    ASSERT_TRUE(write_file(dir.file("data/data.json"), CATALOGUE));
    ASSERT_TRUE(write_tone(dir.file("data/click.wav"), 0.2));
    ASSERT_EQ(chdir(dir.file("bin").c_str()), 0);
    // The ordinary start is used here instead of the loopback one, and the check below makes sure
    // that no engine came up.
    capture_stderr([] { _driver_audio_init(); });
    ASSERT_FALSE(_driver_audio_is_init());
    mixer_init();
    std::string log = capture_stderr([] {
        int id = mixer_sample_load("click");
        EXPECT_EQ(id, 0);
        mixer_sample_play(id, 1.0f, 0.0f);
        // No intro.wav is written in this test, and none is needed: without an engine the load
        // answers 0 before any file is opened.
        int music = mixer_stream_load("intro");
        EXPECT_EQ(music, 0);
        mixer_stream_play(music, 1.0f);
        mixer_stream_volume(music, 0.5f);
        mixer_stream_stop(music);
        EXPECT_EQ(mixer_sample_load("click"), 0);
    });
    // There are no "loading:" lines, and the second "click" adds nothing, so a 0 from the device
    // is cached as well.
    EXPECT_EQ(log, ":: trying load sample click\ndoing load sample click\n"
                   "trying load stream intro\ndoing load stream intro\n");
    mixer_deinit();
    _driver_audio_deinit();
    ASSERT_EQ(chdir(buf), 0);
}

} // namespace
