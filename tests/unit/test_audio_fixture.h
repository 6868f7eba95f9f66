// Shared by the audio device and mixer tests: sound files written with
// libsndfile, and the device's mix rendered offline through OpenAL Soft's
// loopback device and measured per channel.
#pragma once
#include "tuv_audio.h"
#include "tuv_driver-private.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace audiotest {

const int RATE = 44100;        // file and loopback rate: no resampling between them
const double SILENT = 1e-4;    // RMS below this is silence
const double AUDIBLE = 0.02;   // RMS above this is sound

// OpenAL Soft reads its configuration once per process, at its first call.
// A test file that declares one of these at file scope gets a process where
// the default device cannot open (the machine without a sound card), while
// the loopback device still works.
struct NoDefaultDevice {
    NoDefaultDevice() {
        setenv("ALSOFT_DRIVERS", "none", 1);
        unsetenv("ALSOFT_CONF");
    }
};

// Writes `seconds` of a sine (hz, amplitude amp) followed by `silence`
// seconds of silence, in the given libsndfile format.
inline bool write_tone(const std::string &path, double seconds, double hz = 440, double amp = 0.5,
                       double silence = 0, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16, int channels = 1) {
    SF_INFO info = {};
    info.samplerate = RATE;
    info.channels = channels;
    info.format = format;
    SNDFILE *f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    size_t tone = (size_t)std::lround(seconds * RATE), total = tone + (size_t)std::lround(silence * RATE);
    std::vector<float> pcm(total * channels, 0.0f);
    for (size_t i = 0; i < tone; i++)
        for (int c = 0; c < channels; c++) pcm[i * channels + c] = (float)(amp * std::sin(2 * M_PI * hz * i / RATE));
    bool ok = sf_writef_float(f, pcm.data(), (sf_count_t)total) == (sf_count_t)total;
    sf_close(f);
    return ok;
}

// RMS of each output channel over a stretch of the mix.
struct Level {
    double left = 0, right = 0;
    double both() const { return std::sqrt((left * left + right * right) / 2); }
};

// Renders the next `seconds` of the mix and measures it.
inline Level render(double seconds) {
    int frames = (int)std::lround(seconds * RATE);
    std::vector<float> out((size_t)frames * 2);
    EXPECT_TRUE(_driver_audio_render(out.data(), frames));
    double l = 0, r = 0;
    for (int i = 0; i < frames; i++) {
        l += (double)out[2 * i] * out[2 * i];
        r += (double)out[2 * i + 1] * out[2 * i + 1];
    }
    Level lv;
    lv.left = std::sqrt(l / frames);
    lv.right = std::sqrt(r / frames);
    return lv;
}

} // namespace audiotest
