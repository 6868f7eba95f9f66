// Sound file bytes through the audio device's loaders: from memory (stream
// loads read the file whole and decode through virtual I/O) and from the
// file (sample loads), on the loopback device, then a little rendering.
#include "tuv_audio.h"
#include "tuv_driver-private.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const int RATE = 22050;
const int LOADS_PER_DEVICE = 100;  // both tables hold 255; restart well before
const int RENDER_FRAMES = 256;

std::string scratch_path() {
    const char *base = getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/fuzz_driver_audio." + std::to_string(getpid());
}

} // namespace

// libsndfile 1.2.0 loses libvorbis's header state on some broken Ogg streams
extern "C" const char *__lsan_default_suppressions() { return "leak:libvorbis\n"; }

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    setenv("ALSOFT_DRIVERS", "none", 1);  // never a real device
    atexit(_driver_audio_deinit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string path = scratch_path();
    static int loads = 0;
    if (loads++ % LOADS_PER_DEVICE == 0) {
        _driver_audio_deinit();
        _driver_audio_init_loopback(RATE);
    }
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    int stream = driver_audio_stream_load(path.c_str(), true);
    int sample = driver_audio_sample_load(path.c_str());
    driver_audio_stream_play(stream, 1.0f, 0.0f);
    driver_audio_sample_play(sample, 1.0f, 0.0f);
    driver_audio_stream_len(stream);
    static float out[RENDER_FRAMES * 2];
    _driver_audio_render(out, RENDER_FRAMES);
    driver_audio_stream_stop(stream);
    unlink(path.c_str());
    return 0;
}
