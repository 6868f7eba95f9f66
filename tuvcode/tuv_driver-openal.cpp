// tuv_driver-openal: the driver's audio half.
//
// Owns the OpenAL Soft device and context and two numbered tables. A sample
// is an OpenAL buffer decoded whole by libsndfile (format found from the
// content); each play of it starts two OpenAL sources. A stream is one
// looping OpenAL source over its own decoded buffer, created paused at its
// start. Pan is the source's position on the x axis relative to the listener
// (distance model off, so position never changes loudness).
// Calls the driver's frame timer for the load and play timings it logs.
// Never touches SDL audio and never keeps a file open after a load.
//
// Sections: state record · helpers (decoding, playbacks, device) ·
// lifetime · samples · streams · loopback seam.
#include "tuv_driver-openal.h"

#include "tuv_driver.h"

#include <AL/al.h>
#include <AL/alc.h>
#ifdef __EMSCRIPTEN__
#include "tuv_driver-decode.h"
// The browser's OpenAL has no alext.h: the few extension names used here.
#define AL_SOURCE_SPATIALIZE_SOFT 0x1214
#define ALC_FORMAT_CHANNELS_SOFT 0x1990
#define ALC_FORMAT_TYPE_SOFT 0x1991
#define ALC_FLOAT_SOFT 0x1406
#define ALC_STEREO_SOFT 0x1501
#define ALC_HRTF_SOFT 0x1992
typedef ALCdevice *(*LPALCLOOPBACKOPENDEVICESOFT)(const ALCchar *);
typedef void (*LPALCRENDERSAMPLESSOFT)(ALCdevice *, ALCvoid *, ALCsizei);
#else
#include <AL/alext.h>
#include <sndfile.h>
#endif

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

enum {
    AUDIO_TABLE_SIZE = 256,              // sample and stream slots; slot 0 is never used
    AUDIO_SAMPLE_PLAYBACKS = 2,          // playbacks started by one sample play
    AUDIO_MAX_CHANNELS = 2,              // mono or stereo files only
    AUDIO_MAX_RATE = 384000,             // higher sample rates are refused as broken
    AUDIO_MAX_SECONDS = 10 * 60,         // decoding stops there
    AUDIO_DECODE_CHUNK = 65536,          // frames decoded per step
    AUDIO_MAX_FILE_BYTES = 256 << 20,    // "from memory" reads refuse larger files
};

// ---- state record -----------------------------------------------------------

struct _AudioData {
    ALuint samples[AUDIO_TABLE_SIZE];     // sample id -> its decoded buffer; 0 empty
    int sample_count;                     // id the next successful sample load gets
    ALuint sample_sounds[AUDIO_TABLE_SIZE][AUDIO_SAMPLE_PLAYBACKS];  // sources of the last play of each sample; 0 none
    ALuint streams[AUDIO_TABLE_SIZE];     // stream id -> its looping source; 0 empty
    ALuint stream_buffers[AUDIO_TABLE_SIZE];  // the buffer each stream's source plays; 0 none
    int stream_count;                     // id the next stream load returns
    ALCdevice *engine;                    // the open output device; null when none could be opened
    ALCcontext *context;                  // the one context on engine, made current; null without engine
    bool loopback;                        // engine is a loopback device, rendered by _driver_audio_render
};

static _AudioData *_driver_audio = nullptr;

// ---- helpers: decoding --------------------------------------------------------

// Decodes into a new OpenAL buffer through read(out, frames) -> frames read
// (0 at the end); 0 on failure. The header's frame count is not trusted:
// memory grows with what really decodes, up to the length limit.
template <class Read>
static ALuint _audio_decode_pcm(int channels, int rate, Read read) {
    if (channels < 1 || channels > AUDIO_MAX_CHANNELS || rate <= 0 || rate > AUDIO_MAX_RATE) return 0;
    long limit = (long)rate * AUDIO_MAX_SECONDS, got = 0;
    std::vector<short> pcm;
    while (got < limit) {
        long want = std::min<long>(AUDIO_DECODE_CHUNK, limit - got);
        pcm.resize((size_t)(got + want) * channels);
        long n = read(pcm.data() + got * channels, want);
        if (n <= 0) break;
        got += n;
    }
    if (got == 0) return 0;
    ALuint buffer = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return 0;
    ALenum format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    alBufferData(buffer, format, pcm.data(), (ALsizei)(got * channels * sizeof(short)), rate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    return buffer;
}

#ifdef __EMSCRIPTEN__
// Decodes an open sound into a new OpenAL buffer; closes it. 0 on failure.
static ALuint _audio_decode(DriverDecoder *d) {
    if (!d) return 0;
    ALuint buffer = _audio_decode_pcm(_driver_decode_channels(d), _driver_decode_rate(d),
                                      [d](short *out, long frames) { return _driver_decode_read(d, out, frames); });
    _driver_decode_close(d);
    return buffer;
}

static ALuint _audio_decode_file(const char *path) { return _audio_decode(_driver_decode_open_file(path)); }

static ALuint _audio_decode_memory(const unsigned char *data, size_t size) {
    return _audio_decode(_driver_decode_open_memory(data, size));
}
#else
// libsndfile virtual I/O over a block of memory.
struct _AudioMemFile {
    const unsigned char *data;
    sf_count_t size;
    sf_count_t pos;
};

static sf_count_t _audio_mem_size(void *user) { return ((_AudioMemFile *)user)->size; }

static sf_count_t _audio_mem_seek(sf_count_t offset, int whence, void *user) {
    _AudioMemFile *m = (_AudioMemFile *)user;
    sf_count_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
    sf_count_t pos = base + offset;
    if (pos < 0 || pos > m->size) return -1;
    m->pos = pos;
    return pos;
}

static sf_count_t _audio_mem_read(void *ptr, sf_count_t count, void *user) {
    _AudioMemFile *m = (_AudioMemFile *)user;
    sf_count_t n = m->size - m->pos;
    if (count < n) n = count;
    if (n <= 0) return 0;
    memcpy(ptr, m->data + m->pos, (size_t)n);
    m->pos += n;
    return n;
}

static sf_count_t _audio_mem_write(const void *, sf_count_t, void *) { return 0; }

static sf_count_t _audio_mem_tell(void *user) { return ((_AudioMemFile *)user)->pos; }

// Decodes an open sound file into a new OpenAL buffer; closes the file. 0 on failure.
static ALuint _audio_decode(SNDFILE *sf, const SF_INFO &info) {
    if (!sf) return 0;
    // float files are scaled into the 16-bit range instead of clipping
    sf_command(sf, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    ALuint buffer = _audio_decode_pcm(info.channels, info.samplerate,
                                      [sf](short *out, long frames) { return (long)sf_readf_short(sf, out, frames); });
    sf_close(sf);
    return buffer;
}

// Decodes the file at path; 0 when it is missing or not a sound.
static ALuint _audio_decode_file(const char *path) {
    SF_INFO info;
    memset(&info, 0, sizeof info);
    return _audio_decode(sf_open(path, SFM_READ, &info), info);
}

// Decodes sound file bytes held in memory; 0 when they are not a sound.
static ALuint _audio_decode_memory(const unsigned char *data, size_t size) {
    SF_VIRTUAL_IO io = {_audio_mem_size, _audio_mem_seek, _audio_mem_read, _audio_mem_write, _audio_mem_tell};
    _AudioMemFile mem = {data, (sf_count_t)size, 0};
    SF_INFO info;
    memset(&info, 0, sizeof info);
    return _audio_decode(sf_open_virtual(&io, SFM_READ, &info, &mem), info);
}
#endif

// ---- helpers: playbacks ---------------------------------------------------------

// Places the source at pan (-1 left .. 1 right) on a unit circle around the listener.
static void _audio_set_pan(ALuint source, float pan) {
    if (pan < -1.0f) pan = -1.0f;
    if (pan > 1.0f) pan = 1.0f;
    alSource3f(source, AL_POSITION, pan, 0.0f, -sqrtf(1.0f - pan * pan));
}

static void _audio_set_volume(ALuint source, float volume) {
    // AL refuses a negative gain (keeping the old one); the range is 0 silent to 1 full
    if (!(volume > 0.0f)) volume = 0.0f;
    if (volume > 1.0f) volume = 1.0f;
    alSourcef(source, AL_GAIN, volume);
}

// A new playback of buffer waiting at its start (not yet playing), centred; 0 on failure.
static ALuint _audio_playback(ALuint buffer, bool looped) {
    ALuint source = 0;
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return 0;
    alSourcei(source, AL_BUFFER, (ALint)buffer);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &source);
        return 0;
    }
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcei(source, AL_LOOPING, looped ? AL_TRUE : AL_FALSE);
    // stereo files pan too, as a whole
    if (alIsExtensionPresent("AL_SOFT_source_spatialize")) alSourcei(source, AL_SOURCE_SPATIALIZE_SOFT, AL_TRUE);
    _audio_set_pan(source, 0.0f);
    return source;
}

// Ends a playback for good and frees it.
static void _audio_release(ALuint *source) {
    if (!*source) return;
    alSourceStop(*source);
    alDeleteSources(1, source);
    *source = 0;
}

// Length of the buffer in milliseconds.
static int _audio_buffer_ms(ALuint buffer) {
    ALint size = 0, channels = 1, bits = 16, freq = 0;
    alGetBufferi(buffer, AL_SIZE, &size);
    alGetBufferi(buffer, AL_CHANNELS, &channels);
    alGetBufferi(buffer, AL_BITS, &bits);
    alGetBufferi(buffer, AL_FREQUENCY, &freq);
    int frame = channels * bits / 8;
    if (frame <= 0 || freq <= 0) return 0;
    return (int)((long long)size / frame * 1000 / freq);
}

static int _audio_buffer_rate(ALuint buffer) {
    ALint freq = 0;
    alGetBufferi(buffer, AL_FREQUENCY, &freq);
    return freq;
}

static void _audio_set_position_ms(ALuint source, ALuint buffer, int ms) {
    long long frame = (long long)ms * _audio_buffer_rate(buffer) / 1000;
    if (frame < 0) frame = 0;
    if (frame > INT_MAX) frame = INT_MAX;
    // AL ignores an offset past the end; the position then stays where it was
    alSourcei(source, AL_SAMPLE_OFFSET, (ALint)frame);
}

static int _audio_get_position_ms(ALuint source, ALuint buffer) {
    ALint frame = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &frame);
    int rate = _audio_buffer_rate(buffer);
    return rate > 0 ? (int)((long long)frame * 1000 / rate) : 0;
}

// The playback of stream id. 0 without a word for ids below 1 or without
// engine; 0 with the caller's "missing stream" line for an empty slot.
static ALuint _audio_stream(int id, const char *caller) {
    _AudioData *a = _driver_audio;
    if (id < 1 || !a || !a->engine) return 0;
    ALuint source = id < AUDIO_TABLE_SIZE ? a->streams[id] : 0;
    if (!source) fprintf(stderr, "%s error: %d - missing stream\n", caller, id);
    return source;
}

// ---- helpers: device --------------------------------------------------------------

// Makes the record and its context on an opened device (null: no engine).
static void _audio_start(ALCdevice *device, const ALCint *attrs, bool loopback) {
    _AudioData *a = (_AudioData *)calloc(1, sizeof(_AudioData));
    a->sample_count = 1;
    a->stream_count = 1;
    _driver_audio = a;
    if (device) {
        a->context = alcCreateContext(device, attrs);
        if (a->context && alcMakeContextCurrent(a->context)) {
            a->engine = device;
            a->loopback = loopback;
            alDistanceModel(AL_NONE);
        } else {
            if (a->context) alcDestroyContext(a->context);
            a->context = nullptr;
            alcCloseDevice(device);
        }
    }
    if (!a->engine) fprintf(stderr, "IrrKlang init error\n");
}

// ---- lifetime -------------------------------------------------------------------------

void _driver_audio_init() {
    if (_driver_audio) return;
    _audio_start(alcOpenDevice(nullptr), nullptr, false);
}

void _driver_audio_deinit() {
    _AudioData *a = _driver_audio;
    if (!a) return;
    if (a->engine) {
        for (int i = 0; i < AUDIO_TABLE_SIZE; i++) {
            for (int k = 0; k < AUDIO_SAMPLE_PLAYBACKS; k++) _audio_release(&a->sample_sounds[i][k]);
            _audio_release(&a->streams[i]);
        }
        for (int i = 0; i < AUDIO_TABLE_SIZE; i++) {
            if (a->samples[i]) alDeleteBuffers(1, &a->samples[i]);
            if (a->stream_buffers[i]) alDeleteBuffers(1, &a->stream_buffers[i]);
        }
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(a->context);
        alcCloseDevice(a->engine);
        a->engine = nullptr;
    }
    free(a);
    _driver_audio = nullptr;
}

bool _driver_audio_is_init() { return _driver_audio && _driver_audio->engine; }

int _driver_audio_get_ticks() { return (int)driver_timer_get_ticks(); }

// ---- samples ----------------------------------------------------------------------------

int driver_audio_sample_load(const char *path) {
    _AudioData *a = _driver_audio;
    if (!a || !a->engine) return 0;
    fprintf(stderr, "loading: %s\n", path);
    ALuint buffer = a->sample_count < AUDIO_TABLE_SIZE ? _audio_decode_file(path) : 0;
    if (!buffer) {
        fprintf(stderr, "error loading: %s\n", path);
        return 0;
    }
    a->samples[a->sample_count] = buffer;
    return a->sample_count++;
}

void driver_audio_sample_play(int id, float volume, float pan) {
    _AudioData *a = _driver_audio;
    if (id < 1 || !a || !a->engine) return;
    if (id >= AUDIO_TABLE_SIZE || !a->samples[id]) {
        fprintf(stderr, "sound_play error: %d - missing sample\n", id);
        return;
    }
    ALuint *sounds = a->sample_sounds[id];
    for (int k = 0; k < AUDIO_SAMPLE_PLAYBACKS; k++) _audio_release(&sounds[k]);
    float r = (pan + 1.0f) / 2.0f;
    // the first playback sits in the centre, the second at the far left; pan
    // shares the volume between them
    sounds[0] = _audio_playback(a->samples[id], false);
    if (sounds[0]) {
        _audio_set_pan(sounds[0], 0.0f);
        _audio_set_volume(sounds[0], (float)((double)volume * (1.0 - (double)r)));
    }
    sounds[1] = _audio_playback(a->samples[id], false);
    if (sounds[1]) {
        _audio_set_pan(sounds[1], -1.0f);
        _audio_set_volume(sounds[1], r * volume);
    }
    // both start in the same mixing step
    ALuint start[AUDIO_SAMPLE_PLAYBACKS];
    int n = 0;
    for (int k = 0; k < AUDIO_SAMPLE_PLAYBACKS; k++)
        if (sounds[k]) start[n++] = sounds[k];
#ifdef __EMSCRIPTEN__
    for (int k = 0; k < n; k++) alSourcePlay(start[k]);  // alSourcePlayv throws in the browser
#else
    if (n) alSourcePlayv(n, start);
#endif
}

// ---- streams ----------------------------------------------------------------------------

int driver_audio_stream_load(const char *path, bool from_memory) {
    _AudioData *a = _driver_audio;
    if (!a || !a->engine) return 0;
    if (a->stream_count >= AUDIO_TABLE_SIZE) {
        fprintf(stderr, "stream_load (table full) error: %s\n", path);
        return 0;
    }
    int start = _driver_audio_get_ticks();
    int id = a->stream_count++;
    ALuint buffer = 0;
    if (from_memory) {
        FILE *f = fopen(path, "rb");
        long size = 0;
        if (f && fseek(f, 0, SEEK_END) == 0) size = ftell(f);
        if (!f) {
            fprintf(stderr, "stream_load fopen error: %s\n", path);
            return id;
        }
        if (size <= 0 || size > AUDIO_MAX_FILE_BYTES) {
            fprintf(stderr, "stream_load, fsize=0: %s\n", path);
            fclose(f);
            return id;
        }
        std::vector<unsigned char> bytes((size_t)size);
        rewind(f);
        size_t got = fread(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        buffer = _audio_decode_memory(bytes.data(), got);
    } else {
        buffer = _audio_decode_file(path);
    }
    if (!buffer) {
        fprintf(stderr, "stream_load (soundSource) error: %s\n", path);
    } else {
        a->streams[id] = _audio_playback(buffer, true);
        if (a->streams[id]) {
            a->stream_buffers[id] = buffer;
        } else {
            alDeleteBuffers(1, &buffer);
            fprintf(stderr, "stream_load (play2d) error: %s\n", path);
        }
    }
    fprintf(stderr, "stream_load in ticks: %d\n", _driver_audio_get_ticks() - start);
    return id;
}

void driver_audio_stream_play(int id, float volume, float seconds) {
    ALuint source = _audio_stream(id, "stream_play");
    if (!source) return;
    ALuint buffer = _driver_audio->stream_buffers[id];
    int t = _driver_audio_get_ticks();
    _audio_set_volume(source, volume);
    fprintf(stderr, "setvol: %d\n", _driver_audio_get_ticks() - t);
    int position = (int)(seconds * 1000.0f);
    t = _driver_audio_get_ticks();
    _audio_set_position_ms(source, buffer, position);
    fprintf(stderr, "setplayposition: %d\n", _driver_audio_get_ticks() - t);
    t = _driver_audio_get_ticks();
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(source);
    fprintf(stderr, "setispaused: %d\n", _driver_audio_get_ticks() - t);
    fprintf(stderr, "Pos: set: %d get: %d\n", position, _audio_get_position_ms(source, buffer));
}

void driver_audio_stream_stop(int id) {
    ALuint source = _audio_stream(id, "stream_stop");
    if (!source) return;
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) alSourcePause(source);
}

void driver_audio_stream_volume(int id, float volume) {
    ALuint source = _audio_stream(id, "stream_volume");
    if (!source) return;
    _audio_set_volume(source, volume);
}

float driver_audio_stream_len(int id) {
    if (!_audio_stream(id, "stream_len")) return 1.0f;
    return (float)(_audio_buffer_ms(_driver_audio->stream_buffers[id]) / 1000.0);
}

// ---- loopback seam -------------------------------------------------------------------

bool _driver_audio_init_loopback(int rate) {
    if (_driver_audio) return false;
    ALCdevice *device = nullptr;
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        LPALCLOOPBACKOPENDEVICESOFT open_loopback =
            (LPALCLOOPBACKOPENDEVICESOFT)alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT");
        if (open_loopback) device = open_loopback(nullptr);
    }
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                            ALC_FREQUENCY, rate, ALC_HRTF_SOFT, ALC_FALSE, 0};
    _audio_start(device, attrs, true);
    return _driver_audio->engine != nullptr;
}

bool _driver_audio_render(float *out, int frames) {
    _AudioData *a = _driver_audio;
    if (!a || !a->engine || !a->loopback || frames < 0) return false;
    LPALCRENDERSAMPLESSOFT render = (LPALCRENDERSAMPLESSOFT)alcGetProcAddress(a->engine, "alcRenderSamplesSOFT");
    if (!render) return false;
    render(a->engine, out, frames);
    return true;
}
