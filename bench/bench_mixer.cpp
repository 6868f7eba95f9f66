// The game's sound paths on the loopback device, with its real data:
//   SoundEffect  mixer_sample_play(mixer_sample_load(name)), as every spray
//                and burst does (cached look-up, two new playbacks)
//   FrameMix     one 1/60 s of the mix with the music and a fresh effect
//   MusicLoad    loading the title music whole (decode + upload), with the
//                memory the decoded music holds
#include "tuv_audio.h"
#include "tuv_driver-private.h"
#include "tuv_mixer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

const int RATE = 44100;
const int FRAME = RATE / 60;

// Mixer and loopback device over the real data folder ("../data" from tools/).
struct Sound {
    Sound() {
        setenv("ALSOFT_DRIVERS", "none", 1);
        if (chdir(GLORPS_SOURCE_DIR "/tools") != 0) abort();
        freopen("/dev/null", "w", stderr);  // loads log every step
        _driver_audio_init_loopback(RATE);
        mixer_init();
    }
    ~Sound() {
        mixer_deinit();
        _driver_audio_deinit();
    }
};

void BM_SoundEffect(benchmark::State &state) {
    Sound s;
    for (auto _ : state) mixer_sample_play(mixer_sample_load("blob"), 1.0f, 0.0f);
}
BENCHMARK(BM_SoundEffect);

void BM_FrameMix(benchmark::State &state) {
    Sound s;
    int music = mixer_stream_load("intro");
    mixer_stream_play(music, 1.0f);
    std::vector<float> out(FRAME * 2);
    for (auto _ : state) {
        mixer_sample_play(mixer_sample_load("spray_snd"), 1.0f, 0.0f);
        _driver_audio_render(out.data(), FRAME);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_FrameMix);

void BM_MusicLoad(benchmark::State &state) {
    float seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Sound s;
            state.ResumeTiming();
            int id = mixer_stream_load("intro");
            state.PauseTiming();
            seconds = driver_audio_stream_len(id);
        }
        state.ResumeTiming();
    }
    // decoded to 16-bit stereo
    state.counters["decoded_MB"] = seconds * RATE * 2 * 2 / 1e6;
}
BENCHMARK(BM_MusicLoad)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
