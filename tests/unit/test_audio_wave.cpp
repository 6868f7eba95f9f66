// The device's real start-up path (the default device) with OpenAL Soft's
// wave backend as the sound card: the mix is written to a WAV file in real
// time, as scripts/audio-capture arranges for the whole game. Also: a slow
// sample load while the music plays leaves no gap in it, and a stream moved
// over and over while the worker refills it shares its decoder safely.
#include "test_audio_fixture.h"
#include "test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace audiotest;
using testsupport::capture_stderr;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

// Before OpenAL Soft's first call: a configuration naming the wave backend.
struct WaveDevice {
    TempDir dir;
    std::string out = dir.file("mix.wav");
    WaveDevice() {
        write_file(dir.file("alsoft.conf"), "[general]\ndrivers=wave\n\n[wave]\nfile=" + out + "\n");
        setenv("ALSOFT_CONF", dir.file("alsoft.conf").c_str(), 1);
        unsetenv("ALSOFT_DRIVERS");
    }
};
WaveDevice wave;

void wait_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// RMS of both channels in consecutive windows of the captured file.
std::vector<double> captured_levels(const std::string &path, double window) {
    SF_INFO info = {};
    SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<double> levels;
    if (!f) return levels;
    std::vector<float> pcm((size_t)(info.frames * info.channels));
    sf_count_t frames = sf_readf_float(f, pcm.data(), info.frames);
    sf_close(f);
    sf_count_t step = (sf_count_t)(window * info.samplerate);
    for (sf_count_t s = 0; s + step <= frames; s += step) {
        double sum = 0;
        for (sf_count_t i = s * info.channels; i < (s + step) * info.channels; i++) sum += (double)pcm[i] * pcm[i];
        levels.push_back(std::sqrt(sum / (double)(step * info.channels)));
    }
    return levels;
}

TEST(AudioWaveDevice, DefaultDevicePlaysIntoTheCapture) {
    std::string tone = wave.dir.file("tone.wav"), music = wave.dir.file("music.wav");
    ASSERT_TRUE(write_tone(tone, 0.3));
    ASSERT_TRUE(write_tone(music, 0.2, 440, 0.5, 0.2));  // 0.2 s tone, 0.2 s silence
    EXPECT_EQ(capture_stderr([] { _driver_audio_init(); }), "");
    ASSERT_TRUE(_driver_audio_is_init());
    float frame[2];
    EXPECT_FALSE(_driver_audio_render(frame, 1)) << "a real device is not rendered by hand";

    int id = 0, stream = 0;
    capture_stderr([&] {
        id = driver_audio_sample_load(tone.c_str());
        stream = driver_audio_stream_load(music.c_str(), true);
    });
    wait_ms(300);
    driver_audio_sample_play(id, 1.0f, 0.0f);
    wait_ms(600);
    capture_stderr([&] { driver_audio_stream_play(stream, 1.0f, 0.0f); });
    wait_ms(1000);
    driver_audio_stream_stop(stream);
    wait_ms(300);
    _driver_audio_deinit();  // completes the file's header

    std::vector<double> levels = captured_levels(wave.out, 0.05);
    ASSERT_GT(levels.size(), 30u);
    // the capture: silence, the sample, silence, the looping stream, silence
    std::string shape;
    for (double l : levels) {
        char c = l > AUDIBLE ? '#' : l < SILENT ? '.' : '~';
        if (shape.empty() || shape.back() != c) shape += c;
    }
    EXPECT_TRUE(shape.rfind(".#", 0) == 0) << shape;  // starts silent, then sounds
    EXPECT_EQ(shape.back(), '.') << shape;
    size_t bursts = 0;
    for (size_t i = 0; i + 1 < shape.size(); i++) bursts += shape[i] != '#' && shape[i + 1] == '#';
    // the stream plays a second: at least two more turns after its first
    EXPECT_GE(bursts, 4u) << "the sample, then the looping stream: " << shape;
}

// A large sample reaching the loader slowly (through a pipe, over about two
// seconds) while the music plays: the file is read and decoded outside the
// audio lock, so the worker keeps the music's queue filled and the capture
// has no gap between the music's start and its stop.
TEST(AudioWaveDevice, SlowSampleLoadLeavesNoGapInTheMusic) {
    std::string music = wave.dir.file("steady.wav"), big = wave.dir.file("big.wav"), pipe = wave.dir.file("pipe.wav");
    ASSERT_TRUE(write_tone(music, 1.0));
    ASSERT_TRUE(write_tone(big, 60.0, 220));
    std::string bytes = read_file(big);
    ASSERT_GT(bytes.size(), 5000000u);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    capture_stderr([] { _driver_audio_init(); });
    ASSERT_TRUE(_driver_audio_is_init());
    int stream = 0, id = 0;
    capture_stderr([&] {
        stream = driver_audio_stream_load(music.c_str(), false);
        driver_audio_stream_play(stream, 1.0f, 0.0f);
    });
    wait_ms(300);
    std::thread feeder([&] {
        int fd = open(pipe.c_str(), O_WRONLY);
        const size_t pieces = 40, piece = bytes.size() / pieces + 1;
        for (size_t at = 0; fd >= 0 && at < bytes.size(); at += piece) {
            size_t n = std::min(piece, bytes.size() - at);
            for (size_t done = 0; done < n;) {
                ssize_t w = write(fd, bytes.data() + at + done, n - done);
                if (w <= 0) break;
                done += (size_t)w;
            }
            wait_ms(50);
        }
        if (fd >= 0) close(fd);
    });
    std::string log = capture_stderr([&] { id = driver_audio_sample_load(pipe.c_str()); });
    feeder.join();
    EXPECT_EQ(id, 1) << log;
    wait_ms(300);
    driver_audio_stream_stop(stream);
    wait_ms(300);
    _driver_audio_deinit();

    std::vector<double> levels = captured_levels(wave.out, 0.05);
    size_t first = 0, last = levels.size();
    while (first < levels.size() && levels[first] < AUDIBLE) first++;
    while (last > first && levels[last - 1] < AUDIBLE) last--;
    ASSERT_GT(last - first, 45u) << "the music sounds through the load (over 2.25 s)";
    size_t quiet = 0;
    for (size_t i = first; i < last; i++) quiet += levels[i] < AUDIBLE;
    EXPECT_EQ(quiet, 0u) << "of " << last - first << " windows between the music's start and stop";
}

// A stream moved, paused, resumed and stopped over and over while the worker
// refills it. Each side takes the stream's decoder out of its slot to decode
// without the lock; the other waits for it to come back. ThreadSanitizer (make
// tsan) finds any decoding of one decoder on both threads at once: the main
// thread moves all the time, so every refill of the worker meets a move.
TEST(AudioWaveDevice, StreamMovedOverAndOverWhileTheWorkerRefillsIt) {
    const int kRounds = 1000, kCallsBetween = 1000;
    std::string music = wave.dir.file("moved.ogg");
    ASSERT_TRUE(write_tone(music, 3.0, 440, 0.5, 0, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2));
    capture_stderr([] { _driver_audio_init(); });
    ASSERT_TRUE(_driver_audio_is_init());
    int s = 0;
    capture_stderr([&] { s = driver_audio_stream_load(music.c_str(), false); });
    ASSERT_EQ(s, 1);
    // the moves' timings quiet, so that a race report reaches the output
    const int level = driver_log_get_level();
    driver_log_level(DRIVER_LOG_ERRORS);
    for (int i = 0; i < kRounds; i++) {
        float at = (float)((i * 370) % 2900) / 1000.0f;
        driver_audio_stream_play(s, 1.0f, at);  // a move, and a start
        driver_audio_stream_stop(s);            // a pause
        driver_audio_stream_play(s, 0.5f, at);  // resumed where it was put
        // calls that leave the decoder home: the worker's refill takes it
        // out between moves as often as it finds it taken
        for (int k = 0; k < kCallsBetween; k++) driver_audio_stream_volume(s, 1.0f);
    }
    driver_audio_stream_stop(s);
    driver_log_level(level);
    EXPECT_FLOAT_EQ(driver_audio_stream_len(s), 3.0f);
    _driver_audio_deinit();
}

} // namespace
