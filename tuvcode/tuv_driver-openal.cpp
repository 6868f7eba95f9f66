// tuv_driver-openal: the driver's audio half.
//
// Owns the OpenAL Soft device and context and two numbered tables. A sample
// is an OpenAL buffer decoded whole through tuv_driver-decode (format found
// from the content); each play of it starts two OpenAL sources, one at the
// far left and one at the far right, sharing the volume by the pan. A stream
// is one OpenAL source fed by its open decoder: a few small buffers stay
// queued and are refilled as they play, the sound looping from its start.
// Pan is the source's position on the x axis relative to the listener
// (distance model off, so position never changes loudness).
//
// Threads: the device is opened on a worker thread so that it costs the
// caller nothing while the window opens; the same worker then keeps the
// streams' queues filled. Every call waits for the open, and the record is
// shared under one lock. The loopback seam has no worker: rendering refills
// the queues itself, so its mix is the same on every run.
// Calls the driver's frame timer for the load and play timings it logs.
// Never touches SDL audio.
//
// Sections: state record · helpers (decoding, playbacks, streams, device,
// worker) · lifetime · samples · streams · loopback seam.
#include "tuv_driver-openal.h"

#include "tuv_driver-decode.h"
#include "tuv_driver.h"

#include <AL/al.h>
#include <AL/alc.h>
#ifdef __EMSCRIPTEN__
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
#endif

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

enum {
    AUDIO_TABLE_SIZE = 256,              // sample and stream slots; slot 0 is never used
    AUDIO_SAMPLE_PLAYBACKS = 2,          // playbacks started by one sample play
    AUDIO_MAX_SECONDS = 10 * 60,         // decoding stops there; streams loop there
    AUDIO_DECODE_CHUNK = 65536,          // frames decoded per step of a whole-sound decode
    AUDIO_MAX_FILE_BYTES = 256 << 20,    // "from memory" reads refuse larger files
    AUDIO_STREAM_BUFFERS = 4,            // buffers queued on a stream's source
    AUDIO_STREAM_FRAMES = 8192,          // frames per queued buffer (0.19 s at 44.1 kHz)
    AUDIO_STREAM_PRIMED = 2,             // buffers decoded at once by a load or a play
    AUDIO_SERVICE_MS = 40,               // the worker's refill period; far below a queue's length
};

// ---- state record -----------------------------------------------------------

// A stream: its source plays the decoder's sound through a queue of buffers.
struct _AudioStream {
    ALuint source;                        // the stream's playback; 0 for an empty slot
    ALuint buffers[AUDIO_STREAM_BUFFERS]; // every buffer the stream owns
    ALuint queue[AUDIO_STREAM_BUFFERS];   // the queued ones, oldest first
    long long queue_start[AUDIO_STREAM_BUFFERS];  // the loop frame each queued buffer starts at
    int queue_frames[AUDIO_STREAM_BUFFERS];       // and its frames
    int queued;                           // buffers in the queue
    _AudioDecoder *decoder;               // the open sound; null for an empty slot
    std::vector<unsigned char> bytes;     // a "from memory" stream's file, read by its decoder
    int channels;                         // 1 or 2
    int rate;                             // frames per second
    long long end;                        // the loop's end in frames: the length cap until the real end is met
    long long frames;                     // the length reported; -1 when unknown
    long long decoded;                    // loop frame the next decode starts at
    bool playing;                         // asked to play, not stopped since
};

struct _AudioData {
    ALuint samples[AUDIO_TABLE_SIZE];     // sample id -> its decoded buffer; 0 empty
    int sample_count;                     // id the next successful sample load gets
    ALuint sample_sounds[AUDIO_TABLE_SIZE][AUDIO_SAMPLE_PLAYBACKS];  // sources of the last play of each sample; 0 none
    _AudioStream streams[AUDIO_TABLE_SIZE];  // stream id -> its stream; source 0 empty
    int stream_count;                     // id the next stream load returns
    ALCdevice *engine;                    // the open output device; null when none could be opened
    ALCcontext *context;                  // the one context on engine, made current; null without engine
    bool loopback;                        // engine is a loopback device, rendered by _driver_audio_render
    std::mutex lock;                      // guards everything above and below against the worker
    std::condition_variable changed;      // signals the end of the open and the worker's quit
    bool opening;                         // the worker is still opening the device
    bool quitting;                        // the worker is to stop
    std::thread worker;                   // opens the device, then refills streams; not joinable on loopback
    std::vector<short> pcm;               // one stream buffer's decoded frames
};

static _AudioData *_driver_audio = nullptr;

// ---- helpers: decoding --------------------------------------------------------

// Decodes the open sound whole into a new OpenAL buffer; closes it. 0 on failure.
static ALuint _audio_decode(_AudioDecoder *d) {
    if (!d) return 0;
    ALuint buffer = 0;
    int channels = _audio_decoder_channels(d), rate = _audio_decoder_rate(d);
    // the header's frame count is not trusted: memory grows with what
    // really decodes, up to the length limit
    long long limit = (long long)rate * AUDIO_MAX_SECONDS, got = 0;
    std::vector<short> pcm;
    while (got < limit) {
        long want = (long)std::min<long long>(AUDIO_DECODE_CHUNK, limit - got);
        pcm.resize((size_t)(got + want) * channels);
        long n = _audio_decoder_read(d, pcm.data() + got * channels, want);
        if (n <= 0) break;
        got += n;
    }
    if (got > 0) {
        alGetError();
        alGenBuffers(1, &buffer);
        if (alGetError() != AL_NO_ERROR) buffer = 0;
        if (buffer) {
            ALenum format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
            alBufferData(buffer, format, pcm.data(), (ALsizei)(got * channels * sizeof(short)), rate);
            if (alGetError() != AL_NO_ERROR) {
                alDeleteBuffers(1, &buffer);
                buffer = 0;
            }
        }
    }
    _audio_decoder_close(d);
    return buffer;
}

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

// A new centred playback, not yet playing: of buffer, or with an empty queue
// (buffer 0) for a stream to fill. 0 on failure.
static ALuint _audio_playback(ALuint buffer) {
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
    alSourcei(source, AL_LOOPING, AL_FALSE);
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

// ---- helpers: streams ---------------------------------------------------------------

// Decodes the next stretch of the loop into pcm: up to `want` frames, never
// across the loop's end. Meeting the sound's real end fixes the loop there
// and starts over. 0 when nothing decodes (or it cannot start over).
static long _audio_stream_decode(_AudioStream *s, short *pcm, long want) {
    for (int pass = 0; pass < 2; pass++) {
        long n = (long)std::min<long long>(want, s->end - s->decoded);
        if (n > 0) n = _audio_decoder_read(s->decoder, pcm, n);
        if (n > 0) {
            s->decoded += n;
            return n;
        }
        if (s->decoded == 0) return 0;
        if (s->decoded < s->end) s->end = s->frames = s->decoded;  // the real end came first
        if (!_audio_decoder_seek(s->decoder, 0)) return 0;
        s->decoded = 0;
    }
    return 0;
}

// Tops the stream's queue up to `fill` buffers; false when nothing decoded.
static bool _audio_stream_fill(_AudioData *a, _AudioStream *s, int fill) {
    bool any = false;
    while (s->queued < fill) {
        ALuint buffer = 0;  // the first owned buffer not in the queue
        for (ALuint b : s->buffers)
            if (std::find(s->queue, s->queue + s->queued, b) == s->queue + s->queued) {
                buffer = b;
                break;
            }
        long n = _audio_stream_decode(s, a->pcm.data(), AUDIO_STREAM_FRAMES);
        if (n <= 0) break;
        ALenum format = s->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
        alBufferData(buffer, format, a->pcm.data(), (ALsizei)(n * s->channels * (long)sizeof(short)), s->rate);
        alSourceQueueBuffers(s->source, 1, &buffer);
        s->queue[s->queued] = buffer;
        s->queue_start[s->queued] = s->decoded - n;
        s->queue_frames[s->queued] = (int)n;
        s->queued++;
        any = true;
    }
    return any;
}

// Takes the buffers the source has played off its queue.
static void _audio_stream_unqueue(_AudioStream *s) {
    ALint done = 0;
    alGetSourcei(s->source, AL_BUFFERS_PROCESSED, &done);
    for (; done > 0 && s->queued > 0; done--) {
        ALuint b = 0;
        alSourceUnqueueBuffers(s->source, 1, &b);
        s->queued--;
        std::copy(s->queue + 1, s->queue + 1 + s->queued, s->queue);
        std::copy(s->queue_start + 1, s->queue_start + 1 + s->queued, s->queue_start);
        std::copy(s->queue_frames + 1, s->queue_frames + 1 + s->queued, s->queue_frames);
    }
}

// Keeps a stream fed: played buffers refilled, and a source that ran dry
// while asked to play started again.
static void _audio_stream_service(_AudioData *a, _AudioStream *s) {
    if (!s->source) return;
    _audio_stream_unqueue(s);
    _audio_stream_fill(a, s, AUDIO_STREAM_BUFFERS);
    ALint state = AL_INITIAL;
    alGetSourcei(s->source, AL_SOURCE_STATE, &state);
    if (s->playing && state == AL_STOPPED && s->queued > 0) alSourcePlay(s->source);
}

static void _audio_service(_AudioData *a) {
    for (int i = 1; i < a->stream_count && i < AUDIO_TABLE_SIZE; i++) _audio_stream_service(a, &a->streams[i]);
}

// The stream's play position in loop frames.
static long long _audio_stream_frame(const _AudioStream *s) {
    ALint offset = 0;
    alGetSourcei(s->source, AL_SAMPLE_OFFSET, &offset);
    long long left = offset;
    for (int k = 0; k < s->queued; k++) {
        if (left < s->queue_frames[k]) return s->queue_start[k] + left;
        left -= s->queue_frames[k];
    }
    return s->decoded;
}

// Moves the stream to `frame` of its loop, refilling its queue from there.
// A frame past the end is ignored, the position staying where it was.
static void _audio_stream_seek(_AudioData *a, _AudioStream *s, long long frame) {
    if (frame < 0) frame = 0;
    if (frame >= s->end || (s->frames >= 0 && frame >= s->frames)) return;
    if (!_audio_decoder_seek(s->decoder, frame)) return;
    // a stopped (or never started) source may drop its whole queue at once
    alSourceStop(s->source);
    alSourcei(s->source, AL_BUFFER, 0);
    s->queued = 0;
    s->decoded = frame;
    _audio_stream_fill(a, s, AUDIO_STREAM_PRIMED);
}

// Frees a stream's playback, buffers and decoder; the slot reads empty after.
static void _audio_stream_free(_AudioStream *s) {
    _audio_release(&s->source);
    for (ALuint &b : s->buffers)
        if (b) alDeleteBuffers(1, &b);
    _audio_decoder_close(s->decoder);
    *s = _AudioStream();
}

// Makes stream s of an open sound: a paused playback with its first buffers
// queued. False (the decoder closed, the slot empty) when the sound decodes
// to nothing or OpenAL refuses; `played` tells which.
static bool _audio_stream_open(_AudioData *a, _AudioStream *s, _AudioDecoder *d, bool *played) {
    *played = true;
    s->decoder = d;
    s->channels = _audio_decoder_channels(d);
    s->rate = _audio_decoder_rate(d);
    s->end = (long long)s->rate * AUDIO_MAX_SECONDS;
    long long header = _audio_decoder_frames(d);
    s->frames = header >= 0 ? std::min(header, s->end) : -1;
    alGetError();
    alGenBuffers(AUDIO_STREAM_BUFFERS, s->buffers);
    if (alGetError() != AL_NO_ERROR) memset(s->buffers, 0, sizeof s->buffers);
    s->source = s->buffers[0] ? _audio_playback(0) : 0;
    if (!s->source) {
        *played = false;
        _audio_stream_free(s);
        return false;
    }
    if (!_audio_stream_fill(a, s, AUDIO_STREAM_PRIMED)) {
        *played = true;
        _audio_stream_free(s);
        return false;
    }
    return true;
}

// The stream of id, with the lock held. Null without a word for ids below 1
// or without engine; null with the caller's "missing stream" line for an
// empty slot.
static _AudioStream *_audio_stream(_AudioData *a, int id, const char *caller) {
    if (id < 1 || !a || !a->engine) return nullptr;
    _AudioStream *s = id < AUDIO_TABLE_SIZE ? &a->streams[id] : nullptr;
    if (s && !s->source) s = nullptr;
    if (!s) fprintf(stderr, "%s error: %d - missing stream\n", caller, id);
    return s;
}

// ---- helpers: device --------------------------------------------------------------

// Makes the record's context on an opened device (null: no engine), with the
// lock free: the record is not yet shared, or `opening` keeps callers out.
static void _audio_attach(_AudioData *a, ALCdevice *device, const ALCint *attrs, bool loopback) {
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

// A fresh record, set as the device's; null (with the start-up line) when
// there is no memory for it.
static _AudioData *_audio_record() {
    _AudioData *a = new (std::nothrow) _AudioData();
    if (!a) {
        fprintf(stderr, "IrrKlang init error\n");
        return nullptr;
    }
    a->sample_count = 1;
    a->stream_count = 1;
    a->pcm.resize((size_t)AUDIO_STREAM_FRAMES * AUDIO_DECODE_MAX_CHANNELS);
    _driver_audio = a;
    return a;
}

// The started record with its lock held, once the device is open; an empty
// lock and null while the device is down.
static _AudioData *_audio_hold(std::unique_lock<std::mutex> &hold) {
    _AudioData *a = _driver_audio;
    if (!a) return nullptr;
    hold = std::unique_lock<std::mutex>(a->lock);
    a->changed.wait(hold, [a] { return !a->opening; });
    return a;
}

// ---- helpers: worker ----------------------------------------------------------------

// Opens the default device, then keeps the streams fed until told to quit.
static void _audio_work(_AudioData *a) {
    _audio_attach(a, alcOpenDevice(nullptr), nullptr, false);
    std::unique_lock<std::mutex> hold(a->lock);
    a->opening = false;
    a->changed.notify_all();
    while (a->engine && !a->quitting) {
        _audio_service(a);
        a->changed.wait_for(hold, std::chrono::milliseconds(AUDIO_SERVICE_MS), [a] { return a->quitting; });
    }
}

// Thread start and join live here alone, so that a platform without threads
// can run the open inline instead (and refill streams from elsewhere).
static bool _audio_worker_start(_AudioData *a) {
#ifdef __EMSCRIPTEN__
    (void)a;
    return false;  // no threads in the page: opened inline, refilled by _driver_audio_pump
#endif
    a->opening = true;
    try {
        a->worker = std::thread(_audio_work, a);
    } catch (...) {
        a->opening = false;  // no thread: the caller opens the device inline
        return false;
    }
    return true;
}

static void _audio_worker_join(_AudioData *a) {
    if (!a->worker.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(a->lock);
        a->quitting = true;
        a->changed.notify_all();
    }
    a->worker.join();
}

// ---- lifetime -------------------------------------------------------------------------

void _driver_audio_init() {
    if (_driver_audio) return;
    _AudioData *a = _audio_record();
    if (a && !_audio_worker_start(a)) _audio_attach(a, alcOpenDevice(nullptr), nullptr, false);
}

void _driver_audio_deinit() {
    _AudioData *a = _driver_audio;
    if (!a) return;
    _audio_worker_join(a);
    if (a->engine) {
        for (int i = 0; i < AUDIO_TABLE_SIZE; i++) {
            for (int k = 0; k < AUDIO_SAMPLE_PLAYBACKS; k++) _audio_release(&a->sample_sounds[i][k]);
            _audio_stream_free(&a->streams[i]);
        }
        for (int i = 0; i < AUDIO_TABLE_SIZE; i++)
            if (a->samples[i]) alDeleteBuffers(1, &a->samples[i]);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(a->context);
        alcCloseDevice(a->engine);
        a->engine = nullptr;
    }
    delete a;
    _driver_audio = nullptr;
}

bool _driver_audio_is_init() {
    std::unique_lock<std::mutex> hold;
    _AudioData *a = _audio_hold(hold);
    return a && a->engine;
}

int _driver_audio_get_ticks() { return (int)driver_timer_get_ticks(); }

void _driver_audio_pump() {
    std::unique_lock<std::mutex> hold;
    _AudioData *a = _audio_hold(hold);
    if (a && a->engine && !a->loopback && !a->worker.joinable()) _audio_service(a);
}

// ---- samples ----------------------------------------------------------------------------

int driver_audio_sample_load(const char *path) {
    std::unique_lock<std::mutex> hold;
    _AudioData *a = _audio_hold(hold);
    if (!a || !a->engine) return 0;
    fprintf(stderr, "loading: %s\n", path);
    ALuint buffer = a->sample_count < AUDIO_TABLE_SIZE ? _audio_decode(_audio_decoder_open_file(path)) : 0;
    if (!buffer) {
        fprintf(stderr, "error loading: %s\n", path);
        return 0;
    }
    a->samples[a->sample_count] = buffer;
    return a->sample_count++;
}

void driver_audio_sample_play(int id, float volume, float pan) {
    std::unique_lock<std::mutex> hold;
    _AudioData *a = _audio_hold(hold);
    if (id < 1 || !a || !a->engine) return;
    if (id >= AUDIO_TABLE_SIZE || !a->samples[id]) {
        fprintf(stderr, "sound_play error: %d - missing sample\n", id);
        return;
    }
    ALuint *sounds = a->sample_sounds[id];
    for (int k = 0; k < AUDIO_SAMPLE_PLAYBACKS; k++) _audio_release(&sounds[k]);
    if (!(pan >= -1.0f)) pan = -1.0f;  // NaN too
    if (pan > 1.0f) pan = 1.0f;
    // the first playback sits at the far left, the second at the far right;
    // pan shares the volume between them at constant power, so pan 0 is the
    // centre as loud as one centred playback
    double r = ((double)pan + 1.0) / 2.0, quarter = M_PI / 2.0;
    const float side[AUDIO_SAMPLE_PLAYBACKS] = {-1.0f, 1.0f};
    const double share[AUDIO_SAMPLE_PLAYBACKS] = {cos(r * quarter), sin(r * quarter)};
    ALuint start[AUDIO_SAMPLE_PLAYBACKS];
    int n = 0;
    for (int k = 0; k < AUDIO_SAMPLE_PLAYBACKS; k++) {
        sounds[k] = _audio_playback(a->samples[id]);
        if (!sounds[k]) continue;
        _audio_set_pan(sounds[k], side[k]);
        _audio_set_volume(sounds[k], (float)((double)volume * share[k]));
        start[n++] = sounds[k];
    }
#ifdef __EMSCRIPTEN__
    for (int k = 0; k < n; k++) alSourcePlay(start[k]);  // alSourcePlayv throws in the browser
#else
    // both start in the same mixing step
    if (n) alSourcePlayv(n, start);
#endif
}

// ---- streams ----------------------------------------------------------------------------

// Reads a whole file for a "from memory" stream; false with its line when it cannot.
static bool _audio_read_file(const char *path, std::vector<unsigned char> &bytes) {
    FILE *f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "stream_load fopen error: %s\n", path);
        return false;
    }
    long size = 0;
    if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
    if (size <= 0 || size > AUDIO_MAX_FILE_BYTES) {
        fprintf(stderr, "stream_load, fsize=0: %s\n", path);
        fclose(f);
        return false;
    }
    bytes.resize((size_t)size);
    rewind(f);
    bytes.resize(fread(bytes.data(), 1, bytes.size(), f));
    fclose(f);
    return true;
}

int driver_audio_stream_load(const char *path, bool from_memory) {
    std::unique_lock<std::mutex> hold;
    _AudioData *a = _audio_hold(hold);
    if (!a || !a->engine) return 0;
    if (a->stream_count >= AUDIO_TABLE_SIZE) {
        fprintf(stderr, "stream_load (table full) error: %s\n", path);
        return 0;
    }
    int start = _driver_audio_get_ticks();
    int id = a->stream_count++;
    _AudioStream *s = &a->streams[id];
    _AudioDecoder *d = nullptr;
    if (from_memory) {
        if (!_audio_read_file(path, s->bytes)) return id;
        d = _audio_decoder_open_memory(s->bytes.data(), s->bytes.size());
    } else {
        d = _audio_decoder_open_file(path);
    }
    bool played = true;
    if (!d || !_audio_stream_open(a, s, d, &played)) {
        if (!d) _audio_stream_free(s);
        fprintf(stderr, played ? "stream_load (soundSource) error: %s\n" : "stream_load (play2d) error: %s\n", path);
    }
    fprintf(stderr, "stream_load in ticks: %d\n", _driver_audio_get_ticks() - start);
    return id;
}

void driver_audio_stream_play(int id, float volume, float seconds) {
    std::unique_lock<std::mutex> hold;
    _AudioData *a = _audio_hold(hold);
    _AudioStream *s = _audio_stream(a, id, "stream_play");
    if (!s) return;
    int t = _driver_audio_get_ticks();
    _audio_set_volume(s->source, volume);
    fprintf(stderr, "setvol: %d\n", _driver_audio_get_ticks() - t);
    // clamped as a double: a NaN or huge position must not reach the int
    double wanted = (double)(seconds * 1000.0f);
    if (!(wanted == wanted)) wanted = 0;
    wanted = std::max((double)INT_MIN, std::min((double)INT_MAX, wanted));
    int position = (int)wanted;
    t = _driver_audio_get_ticks();
    _audio_stream_seek(a, s, (long long)position * s->rate / 1000);
    fprintf(stderr, "setplayposition: %d\n", _driver_audio_get_ticks() - t);
    t = _driver_audio_get_ticks();
    ALint state = AL_INITIAL;
    alGetSourcei(s->source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(s->source);
    s->playing = true;
    fprintf(stderr, "setispaused: %d\n", _driver_audio_get_ticks() - t);
    fprintf(stderr, "Pos: set: %d get: %d\n", position, (int)(_audio_stream_frame(s) * 1000 / s->rate));
}

void driver_audio_stream_stop(int id) {
    std::unique_lock<std::mutex> hold;
    _AudioData *a = _audio_hold(hold);
    _AudioStream *s = _audio_stream(a, id, "stream_stop");
    if (!s) return;
    s->playing = false;
    ALint state = AL_INITIAL;
    alGetSourcei(s->source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) alSourcePause(s->source);
}

void driver_audio_stream_volume(int id, float volume) {
    std::unique_lock<std::mutex> hold;
    _AudioData *a = _audio_hold(hold);
    _AudioStream *s = _audio_stream(a, id, "stream_volume");
    if (!s) return;
    _audio_set_volume(s->source, volume);
}

float driver_audio_stream_len(int id) {
    std::unique_lock<std::mutex> hold;
    _AudioData *a = _audio_hold(hold);
    _AudioStream *s = _audio_stream(a, id, "stream_len");
    if (!s || s->frames < 0) return 1.0f;
    return (float)((int)(s->frames * 1000 / s->rate) / 1000.0);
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
    _AudioData *a = _audio_record();
    if (!a) {
        if (device) alcCloseDevice(device);
        return false;
    }
    _audio_attach(a, device, attrs, true);
    return a->engine != nullptr;
}

bool _driver_audio_render(float *out, int frames) {
    std::unique_lock<std::mutex> hold;
    _AudioData *a = _audio_hold(hold);
    if (!a || !a->engine || !a->loopback || frames < 0) return false;
    LPALCRENDERSAMPLESSOFT render = (LPALCRENDERSAMPLESSOFT)alcGetProcAddress(a->engine, "alcRenderSamplesSOFT");
    if (!render) return false;
    // in slices no longer than a stream buffer, each after a refill, so no
    // stream runs dry inside one
    for (int done = 0; done < frames;) {
        int n = std::min(frames - done, (int)AUDIO_STREAM_FRAMES);
        _audio_service(a);
        render(a->engine, out + (size_t)done * 2, n);
        done += n;
    }
    return true;
}
