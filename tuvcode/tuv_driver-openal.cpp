// tuv_driver-openal: the driver's audio half.
//
// Owns the OpenAL Soft device and context and two numbered tables. A sample
// is an OpenAL buffer decoded whole through tuv_driver-decode (format found
// from the content); each play of it starts two OpenAL sources, one at the
// far left and one at the far right, sharing the volume by the pan. A play
// replaces the sample's last play; a voice plays beside the sample's other
// voices, up to DRIVER_AUDIO_VOICES. Pitch is each source's AL_PITCH. A stream
// is one OpenAL source fed by its open decoder: a few small buffers stay
// queued and are refilled as they play, the sound looping from its start.
// Pan is the source's position on the x axis relative to the listener
// (distance model off, so position never changes loudness).
//
// Lock rule: file access and decoding happen outside the audio lock; the
// lock covers only the tables and the OpenAL calls. A stream's decoder is
// held by one side at a time: whoever takes it out of its slot (a refill, a
// play moving the position) decodes without the lock and alone changes that
// stream's queue; anyone else wanting it waits for it to come back.
//
// Where the platform asks for it (the page, whose AudioContext costs the
// first frame time), driver_init only makes the record and the device opens
// at _driver_audio_start; until then loads return 0 and driver_audio_pending
// says why, so the mixer asks again rather than remembering a miss.
// Threads: where the platform runs threads, the device is opened on a worker
// thread so that it costs the caller nothing while the window opens; the
// same worker then keeps the streams' queues filled. Elsewhere the device
// opens inline and the driver's event poll refills (_driver_audio_pump). The
// loopback seam has no worker: rendering refills, so its mix is the same on
// every run. One refill routine (_audio_refill) serves all three. A program
// that ends without driver_deinit has the device closed at exit, before the
// library's own clean-up runs.
// Calls the driver's frame timer for the load and play timings it logs.
// Never touches SDL audio.
//
// Sections (grep -n '\[SECTION\]'): State record; Helpers: decoding;
// Helpers: playbacks; Helpers: streams; Helpers: refill; Helpers: device;
// Helpers: worker; Lifetime; Samples; Streams; Quiet seam; Loopback seam.
#include "tuv_audio.h"

#include "tuv_driver-decode.h"
#include "tuv_driver-private.h"
#include "tuv_driver.h"

#include <AL/al.h>
#include <AL/alc.h>

// The few names of OpenAL Soft's extensions used here, by value: an OpenAL
// without the extension headers (the browser's) runs the same code, and
// every use asks first whether its extension is there.
#define AL_SOURCE_SPATIALIZE_SOFT 0x1214
#define ALC_FORMAT_CHANNELS_SOFT 0x1990
#define ALC_FORMAT_TYPE_SOFT 0x1991
#define ALC_FLOAT_SOFT 0x1406
#define ALC_STEREO_SOFT 0x1501
#define ALC_HRTF_SOFT 0x1992
#define ALC_MAX_AUXILIARY_SENDS 0x20003
typedef ALCdevice *(*LPALCLOOPBACKOPENDEVICESOFT)(const ALCchar *);
typedef void (*LPALCRENDERSAMPLESSOFT)(ALCdevice *, ALCvoid *, ALCsizei);

#include <algorithm>
#include <chrono>
#include <climits>
#include <cerrno>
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
    // Sources the context is asked for. The game plays at most five mono
    // samples (two sources a play) and one stereo music stream at once; a
    // program's voices take two sources each, DRIVER_AUDIO_VOICES a sample.
    AUDIO_MONO_SOURCES = 64,
    AUDIO_STEREO_SOURCES = 4,
    AUDIO_CONTEXT_ATTRS = 16,            // room in a context's attribute list
};

// ---------------------------------------------------------------------------
// [SECTION] State record

// Where a stream's decoding stands; travels with its decoder.
struct _AudioReader {
    _AudioDecoder *decoder;               // the open sound; null for an empty slot
    long long end;                        // the loop's end in frames: the length cap until the real end is met
    long long decoded;                    // loop frame the next decode starts at
    bool ended;                           // the real end was met: end is the sound's length
};

// Stream frames decoded without the lock, waiting to be queued with it.
struct _AudioBatch {
    std::vector<short> pcm;               // AUDIO_STREAM_BUFFERS stretches of AUDIO_STREAM_FRAMES frames
    long long start[AUDIO_STREAM_BUFFERS];  // the loop frame each stretch starts at
    long frames[AUDIO_STREAM_BUFFERS];    // and its frames
    int count;                            // stretches decoded
};

// A stream: its source plays the decoder's sound through a queue of buffers.
struct _AudioStream {
    ALuint source;                        // the stream's playback; 0 for an empty slot
    ALuint buffers[AUDIO_STREAM_BUFFERS]; // every buffer the stream owns
    ALuint queue[AUDIO_STREAM_BUFFERS];   // the queued ones, oldest first
    long long queue_start[AUDIO_STREAM_BUFFERS];  // the loop frame each queued buffer starts at
    int queue_frames[AUDIO_STREAM_BUFFERS];       // and its frames
    int queued;                           // buffers in the queue
    _AudioReader reader;                  // the decoder; touched only by whoever took it out
    bool out;                             // the reader is taken out of the slot
    std::vector<unsigned char> bytes;     // a "from memory" stream's file, read by its decoder
    int channels;                         // 1 or 2
    int rate;                             // frames per second
    long long frames;                     // the length reported; -1 when unknown
    bool playing;                         // asked to play, not stopped since
};

struct _AudioData {
    ALuint samples[AUDIO_TABLE_SIZE];     // sample id -> its decoded buffer; 0 empty
    int sample_count;                     // id the next successful sample load gets
    ALuint sample_sounds[AUDIO_TABLE_SIZE][AUDIO_SAMPLE_PLAYBACKS];  // sources of the last play of each sample; 0 none
    ALuint sample_voices[AUDIO_TABLE_SIZE][DRIVER_AUDIO_VOICES][AUDIO_SAMPLE_PLAYBACKS];  // sources of each sample's voices; 0 none
    unsigned long long voice_started[AUDIO_TABLE_SIZE][DRIVER_AUDIO_VOICES];  // when each voice started, in voice_clock ticks
    unsigned long long voice_clock;       // counts voice starts: the smallest start is the oldest voice
    _AudioStream streams[AUDIO_TABLE_SIZE];  // stream id -> its stream; source 0 empty
    int stream_count;                     // id the next stream load returns
    ALCdevice *engine;                    // the open output device; null when none could be opened
    ALCcontext *context;                  // the one context on engine, made current; null without engine
    bool loopback;                        // engine is a loopback device, rendered by _driver_audio_render
    bool later;                           // the device waits for _driver_audio_start (the page: after the first frame)
    std::mutex lock;                      // guards everything above and below against the worker
    std::condition_variable changed;      // signals the end of the open, a reader's return and the worker's quit
    bool opening;                         // the worker is still opening the device
    bool quitting;                        // the worker is to stop
    unsigned long passes;                 // refill passes the worker has finished
    std::thread worker;                   // opens the device, then refills streams; not joinable without threads
    _AudioBatch batch;                    // the calling thread's decoded stream frames (the worker has its own)
};

static _AudioData *_driver_audio = nullptr;

// ---------------------------------------------------------------------------
// [SECTION] Helpers: decoding

// Prints why an open sound is damaged (its header gives more frames than it holds).
static void _audio_check(_AudioDecoder *d, const char *path) {
    long long promised = _audio_decoder_promised(d), frames = _audio_decoder_frames(d);
    if (promised >= 0 && frames >= 0 && frames < promised)
        driver_log(DRIVER_LOG_ERRORS, "%s is cut short: it holds %lld of the %lld frames its header gives\n", path, frames,
                promised);
}

// Decodes the open sound whole into pcm, without the lock; closes it. The
// frames decoded; 0 when none.
static long long _audio_decode(_AudioDecoder *d, std::vector<short> &pcm) {
    int channels = _audio_decoder_channels(d), rate = _audio_decoder_rate(d);
    // the header's frame count is not trusted: memory grows with what
    // really decodes, up to the length limit
    long long limit = (long long)rate * AUDIO_MAX_SECONDS, got = 0;
    while (got < limit) {
        long want = (long)std::min<long long>(AUDIO_DECODE_CHUNK, limit - got);
        pcm.resize((size_t)(got + want) * channels);
        long n = _audio_decoder_read(d, pcm.data() + got * channels, want);
        if (n <= 0) break;
        got += n;
    }
    pcm.resize((size_t)got * channels);
    _audio_decoder_close(d);
    return got;
}

// A new OpenAL buffer holding pcm, with the lock held. 0 on failure.
static ALuint _audio_buffer(const std::vector<short> &pcm, int channels, int rate) {
    ALuint buffer = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return 0;
    ALenum format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    alBufferData(buffer, format, pcm.data(), (ALsizei)(pcm.size() * sizeof(short)), rate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    return buffer;
}

// ---------------------------------------------------------------------------
// [SECTION] Helpers: playbacks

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

static void _audio_set_pitch(ALuint source, float pitch) {
    if (!(pitch == pitch)) pitch = 1.0f;
    pitch = std::max(DRIVER_AUDIO_PITCH_MIN, std::min(DRIVER_AUDIO_PITCH_MAX, pitch));
    alSourcef(source, AL_PITCH, pitch);
}

// True when the playback has played to its end (or never started).
static bool _audio_finished(ALuint source) {
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_STOPPED || state == AL_INITIAL;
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

// ---------------------------------------------------------------------------
// [SECTION] Helpers: streams

// Decodes the next stretch of the loop into pcm: up to `want` frames, never
// across the loop's end. Meeting the sound's real end fixes the loop there
// and starts over. 0 when nothing decodes (or it cannot start over).
static long _audio_reader_decode(_AudioReader *r, short *pcm, long want) {
    for (int pass = 0; pass < 2; pass++) {
        long n = (long)std::min<long long>(want, r->end - r->decoded);
        if (n > 0) n = _audio_decoder_read(r->decoder, pcm, n);
        if (n > 0) {
            r->decoded += n;
            return n;
        }
        if (r->decoded == 0) return 0;
        if (r->decoded < r->end) {  // the real end came first
            r->end = r->decoded;
            r->ended = true;
        }
        if (!_audio_decoder_seek(r->decoder, 0)) return 0;
        r->decoded = 0;
    }
    return 0;
}

// Decodes up to `count` buffers' worth of the loop into b, without the lock.
static void _audio_batch_decode(_AudioReader *r, int channels, _AudioBatch *b, int count) {
    b->count = 0;
    b->pcm.resize((size_t)AUDIO_STREAM_BUFFERS * AUDIO_STREAM_FRAMES * AUDIO_DECODE_MAX_CHANNELS);
    while (b->count < count) {
        short *pcm = b->pcm.data() + (size_t)b->count * AUDIO_STREAM_FRAMES * channels;
        long n = _audio_reader_decode(r, pcm, AUDIO_STREAM_FRAMES);
        if (n <= 0) break;
        b->start[b->count] = r->decoded - n;
        b->frames[b->count] = n;
        b->count++;
    }
}

// Queues the batch's stretches on the stream's source, with the lock held.
static void _audio_stream_queue(_AudioStream *s, const _AudioBatch *b) {
    for (int k = 0; k < b->count && s->queued < AUDIO_STREAM_BUFFERS; k++) {
        ALuint buffer = 0;  // the first owned buffer not in the queue
        for (ALuint q : s->buffers)
            if (std::find(s->queue, s->queue + s->queued, q) == s->queue + s->queued) {
                buffer = q;
                break;
            }
        const short *pcm = b->pcm.data() + (size_t)k * AUDIO_STREAM_FRAMES * s->channels;
        ALenum format = s->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
        alBufferData(buffer, format, pcm, (ALsizei)(b->frames[k] * s->channels * (long)sizeof(short)), s->rate);
        alSourceQueueBuffers(s->source, 1, &buffer);
        s->queue[s->queued] = buffer;
        s->queue_start[s->queued] = b->start[k];
        s->queue_frames[s->queued] = (int)b->frames[k];
        s->queued++;
    }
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

// Takes the stream's reader out of its slot, waiting while someone else has
// it. Called and returns with hold locked; s is still in use after.
static void _audio_stream_take(_AudioData *a, std::unique_lock<std::mutex> &hold, _AudioStream *s) {
    a->changed.wait(hold, [s] { return !s->out; });
    s->out = true;
}

// Puts the reader back, with the lock held; the length is known once the real end was met.
static void _audio_stream_give(_AudioData *a, _AudioStream *s) {
    if (s->reader.ended) s->frames = s->reader.end;
    s->out = false;
    a->changed.notify_all();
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
    return s->queued ? s->queue_start[s->queued - 1] + s->queue_frames[s->queued - 1] : 0;
}

// Frees a stream's playback and buffers, with the lock held.
static void _audio_stream_release(_AudioStream *s) {
    _audio_release(&s->source);
    for (ALuint &b : s->buffers)
        if (b) alDeleteBuffers(1, &b);
}

// The stream of id, with the lock held. Null without a word for ids below 1
// or without engine; null with the caller's "missing stream" line for an
// empty slot.
static _AudioStream *_audio_stream(_AudioData *a, int id, const char *caller) {
    if (id < 1 || !a || !a->engine) return nullptr;
    _AudioStream *s = id < AUDIO_TABLE_SIZE ? &a->streams[id] : nullptr;
    if (s && !s->source) s = nullptr;
    if (!s) driver_log(DRIVER_LOG_ERRORS, "%s error: %d - missing stream\n", caller, id);
    return s;
}

// ---------------------------------------------------------------------------
// [SECTION] Helpers: refill

// The one refill, for the worker, the page's pump and the loopback render:
// for each stream whose reader is home, with the lock its played buffers come
// off the queue and the reader is taken; without it the buffers that top the
// queue up are decoded into batch; with it again they are queued, the reader
// goes back, and a source that ran dry while asked to play starts again.
// Called and returns with hold locked.
static void _audio_refill(_AudioData *a, std::unique_lock<std::mutex> &hold, _AudioBatch *batch) {
    for (int i = 1; i < a->stream_count && i < AUDIO_TABLE_SIZE; i++) {
        _AudioStream *s = &a->streams[i];
        if (!s->source || s->out) continue;
        _audio_stream_unqueue(s);
        int want = AUDIO_STREAM_BUFFERS - s->queued, channels = s->channels;
        if (want > 0) {
            s->out = true;
            hold.unlock();
            _audio_batch_decode(&s->reader, channels, batch, want);
            hold.lock();
            _audio_stream_queue(s, batch);
            _audio_stream_give(a, s);
        }
        ALint state = AL_INITIAL;
        alGetSourcei(s->source, AL_SOURCE_STATE, &state);
        if (s->playing && state == AL_STOPPED && s->queued > 0) alSourcePlay(s->source);
    }
}

// ---------------------------------------------------------------------------
// [SECTION] Helpers: device

// The start without a device: the long-standing line, for those who read
// every level, then one that says what it means.
static void _audio_say_silent() {
    driver_log(DRIVER_LOG_DEBUG, "IrrKlang init error\n");
    driver_log(DRIVER_LOG_ERRORS, "no sound device could be opened: the program goes on silent\n");
}

// Makes the record's context on an opened device (null: no engine), with the
// lock free: the record is not yet shared, or `opening` keeps callers out.
// `format` lists the loopback device's output attributes (null otherwise);
// the context asks for the sources the mixer can play at once and no
// effect sends, or, where the library refuses those, the sources alone.
static void _audio_attach(_AudioData *a, ALCdevice *device, const ALCint *format, bool loopback) {
    if (device) {
        ALCint attrs[AUDIO_CONTEXT_ATTRS] = {ALC_MONO_SOURCES, AUDIO_MONO_SOURCES, ALC_STEREO_SOURCES,
                                             AUDIO_STEREO_SOURCES};
        int n = 4;
        for (; format && *format && n + 5 <= AUDIO_CONTEXT_ATTRS; format += 2) {
            attrs[n++] = format[0];
            attrs[n++] = format[1];
        }
        attrs[n] = ALC_MAX_AUXILIARY_SENDS;
        attrs[n + 1] = 0;
        attrs[n + 2] = 0;
        a->context = alcCreateContext(device, attrs);
        attrs[n] = 0;
        if (!a->context) a->context = alcCreateContext(device, attrs);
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
    if (!a->engine) _audio_say_silent();
}

// A fresh record, set as the device's; null (with the start-up line) when
// there is no memory for it.
static _AudioData *_audio_record() {
    _AudioData *a = new (std::nothrow) _AudioData();
    if (!a) {
        _audio_say_silent();
        return nullptr;
    }
    a->sample_count = 1;
    a->stream_count = 1;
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

// The started record once the device is open, when it holds an engine; null
// otherwise. The lock is not kept: for calls that read files first.
static _AudioData *_audio_engine() {
    std::unique_lock<std::mutex> hold;
    _AudioData *a = _audio_hold(hold);
    return a && a->engine ? a : nullptr;
}

// ---------------------------------------------------------------------------
// [SECTION] Helpers: worker

// Opens the default device, then keeps the streams fed until told to quit.
static void _audio_work(_AudioData *a) {
    _audio_attach(a, alcOpenDevice(nullptr), nullptr, false);
    _AudioBatch batch;
    std::unique_lock<std::mutex> hold(a->lock);
    a->opening = false;
    a->changed.notify_all();
    while (a->engine && !a->quitting) {
        _audio_refill(a, hold, &batch);
        a->passes++;
        a->changed.notify_all();
        a->changed.wait_for(hold, std::chrono::milliseconds(AUDIO_SERVICE_MS), [a] { return a->quitting; });
    }
}

// Starts the worker where the platform runs threads; false when the caller
// is to open the device inline (and streams are refilled by the pump).
static bool _audio_worker_start(_AudioData *a) {
    if (!_driver_platform_threads()) return false;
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

// At exit: a device still started is stopped, its worker joined, before the
// library's own clean-up (a library destructor, run after every atexit
// function) would find the worker still calling it.
static void _audio_at_exit() { _driver_audio_deinit(); }

// Opens the device of a fresh record: on the worker where there is one, inline otherwise.
static void _audio_open(_AudioData *a) {
    if (!_audio_worker_start(a)) _audio_attach(a, alcOpenDevice(nullptr), nullptr, false);
}

// ---------------------------------------------------------------------------
// [SECTION] Lifetime

void _driver_audio_init() {
    if (_driver_audio) return;
    static bool at_exit = false;
    if (!at_exit) at_exit = atexit(_audio_at_exit) == 0;
    _AudioData *a = _audio_record();
    if (a && _driver_platform_audio_later())
        a->later = true;
    else if (a)
        _audio_open(a);
}

void _driver_audio_start() {
    _AudioData *a = _driver_audio;
    if (!a || !a->later) return;
    a->later = false;
    _audio_open(a);
}

bool driver_audio_pending() { return _driver_audio && _driver_audio->later; }

void _driver_audio_deinit() {
    _AudioData *a = _driver_audio;
    if (!a) return;
    _audio_worker_join(a);  // the caller's thread is now the only one
    if (a->engine) {
        for (int i = 0; i < AUDIO_TABLE_SIZE; i++) {
            for (int k = 0; k < AUDIO_SAMPLE_PLAYBACKS; k++) _audio_release(&a->sample_sounds[i][k]);
            for (auto &voice : a->sample_voices[i])
                for (ALuint &source : voice) _audio_release(&source);
            _audio_stream_release(&a->streams[i]);
            _audio_decoder_close(a->streams[i].reader.decoder);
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

bool _driver_audio_is_init() { return _audio_engine() != nullptr; }

int _driver_audio_get_ticks() { return (int)driver_timer_get_ticks(); }

void _driver_audio_pump() {
    std::unique_lock<std::mutex> hold;
    _AudioData *a = _audio_hold(hold);
    if (a && a->engine && !a->loopback && !a->worker.joinable()) _audio_refill(a, hold, &a->batch);
}

// ---------------------------------------------------------------------------
// [SECTION] Samples

int driver_audio_sample_load(const char *path) {
    _AudioData *a = _audio_engine();
    if (!a) return 0;
    driver_log(DRIVER_LOG_DEBUG, "loading: %s\n", path);
    std::vector<short> pcm;
    int channels = 0, rate = 0;
    long long frames = 0;
    const char *why = "all sample slots are in use";
    if (a->sample_count < AUDIO_TABLE_SIZE) {  // the tables change on this thread only
        _AudioDecoder *d = _audio_decoder_open_file(path);
        why = d ? "it holds no sound" : _audio_decoder_error();
        if (d) {
            _audio_check(d, path);
            channels = _audio_decoder_channels(d);
            rate = _audio_decoder_rate(d);
            frames = _audio_decode(d, pcm);
        }
    }
    int id = 0;
    if (frames > 0) {
        std::lock_guard<std::mutex> hold(a->lock);
        ALuint buffer = _audio_buffer(pcm, channels, rate);
        why = "the sound device refused its samples";
        if (buffer) {
            id = a->sample_count++;
            a->samples[id] = buffer;
        }
    }
    if (!id) {
        driver_log(DRIVER_LOG_ERRORS, "error loading: %s\n", path);
        driver_log(DRIVER_LOG_ERRORS, "%s: %s\n", path, why);
    }
    return id;
}

// Starts the playbacks together.
static void _audio_play_together(const ALuint *sources, int n) {
    if (_driver_platform_play_together()) {
        if (n) alSourcePlayv(n, sources);
    } else {
        for (int k = 0; k < n; k++) alSourcePlay(sources[k]);
    }
}

// Frees every sample playback that has played to its end, with the lock
// held: for a play that found no source free.
static void _audio_reclaim(_AudioData *a) {
    for (int i = 1; i < a->sample_count && i < AUDIO_TABLE_SIZE; i++) {
        for (ALuint &source : a->sample_sounds[i])
            if (source && _audio_finished(source)) _audio_release(&source);
        for (auto &voice : a->sample_voices[i])
            for (ALuint &source : voice)
                if (source && _audio_finished(source)) _audio_release(&source);
    }
}

// Starts one play of the sample on the sources in sounds (released first)
// and says whether one started. With the lock held.
static bool _audio_sample_start(_AudioData *a, int id, ALuint *sounds, float volume, float pan, float pitch) {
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
        if (!sounds[k] && k == 0) {  // every source taken: those whose play ended are freed
            _audio_reclaim(a);
            sounds[k] = _audio_playback(a->samples[id]);
        }
        if (!sounds[k]) continue;
        _audio_set_pan(sounds[k], side[k]);
        _audio_set_volume(sounds[k], (float)((double)volume * share[k]));
        _audio_set_pitch(sounds[k], pitch);
        start[n++] = sounds[k];
    }
    _audio_play_together(start, n);
    return n > 0;
}

// The started record with its lock held and a sample to play, or null
// (with the "missing sample" line for an empty slot).
static _AudioData *_audio_sample(std::unique_lock<std::mutex> &hold, int id) {
    _AudioData *a = _audio_hold(hold);
    if (id < 1 || !a || !a->engine) return nullptr;
    if (id >= AUDIO_TABLE_SIZE || !a->samples[id]) {
        driver_log(DRIVER_LOG_ERRORS, "sound_play error: %d - missing sample\n", id);
        return nullptr;
    }
    return a;
}

void driver_audio_sample_play(int id, float volume, float pan) { driver_audio_sample_play_pitch(id, volume, pan, 1.0f); }

void driver_audio_sample_play_pitch(int id, float volume, float pan, float pitch) {
    std::unique_lock<std::mutex> hold;
    _AudioData *a = _audio_sample(hold, id);
    if (a) _audio_sample_start(a, id, a->sample_sounds[id], volume, pan, pitch);
}

void driver_audio_sample_voice(int id, float volume, float pan, float pitch) {
    std::unique_lock<std::mutex> hold;
    _AudioData *a = _audio_sample(hold, id);
    if (!a) return;
    // a voice that has ended, else the oldest
    int pick = 0;
    for (int v = 0; v < DRIVER_AUDIO_VOICES; v++) {
        const ALuint *voice = a->sample_voices[id][v];
        if (!voice[0] || _audio_finished(voice[0])) {
            pick = v;
            break;
        }
        if (a->voice_started[id][v] < a->voice_started[id][pick]) pick = v;
    }
    if (_audio_sample_start(a, id, a->sample_voices[id][pick], volume, pan, pitch))
        a->voice_started[id][pick] = ++a->voice_clock;
}

// ---------------------------------------------------------------------------
// [SECTION] Streams

// Reads a whole file for a "from memory" stream; false with its line when it cannot.
static bool _audio_read_file(const char *path, std::vector<unsigned char> &bytes) {
    FILE *f = fopen(path, "rb");
    if (!f) {
        const int error = errno;
        driver_log(DRIVER_LOG_ERRORS, "stream_load fopen error: %s\n", path);
        driver_log(DRIVER_LOG_ERRORS, "%s: %s\n", path, strerror(error));
        return false;
    }
    long size = 0;
    if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
    if (size <= 0 || size > AUDIO_MAX_FILE_BYTES) {
        driver_log(DRIVER_LOG_ERRORS, "stream_load, fsize=0: %s\n", path);
        driver_log(DRIVER_LOG_ERRORS, size > 0 ? "%s: larger than %d bytes\n" : "%s: empty file\n", path,
                   (int)AUDIO_MAX_FILE_BYTES);
        fclose(f);
        return false;
    }
    bytes.resize((size_t)size);
    rewind(f);
    bytes.resize(fread(bytes.data(), 1, bytes.size(), f));
    fclose(f);
    return true;
}

// Makes s a stream of the open sound d: its first buffers decoded without
// the lock, then with it a paused playback with them queued. False (d closed,
// s empty) when the sound decodes to nothing or OpenAL refuses; `played`
// tells which.
static bool _audio_stream_open(_AudioData *a, _AudioStream *s, _AudioDecoder *d, bool *played) {
    *played = true;
    s->reader.decoder = d;
    s->channels = _audio_decoder_channels(d);
    s->rate = _audio_decoder_rate(d);
    s->reader.end = (long long)s->rate * AUDIO_MAX_SECONDS;
    long long header = _audio_decoder_frames(d);
    s->frames = header >= 0 ? std::min(header, s->reader.end) : -1;
    _audio_batch_decode(&s->reader, s->channels, &a->batch, AUDIO_STREAM_PRIMED);
    if (s->reader.ended) s->frames = s->reader.end;
    {
        std::lock_guard<std::mutex> hold(a->lock);
        if (a->batch.count > 0) {
            alGetError();
            alGenBuffers(AUDIO_STREAM_BUFFERS, s->buffers);
            if (alGetError() != AL_NO_ERROR) memset(s->buffers, 0, sizeof s->buffers);
            s->source = s->buffers[0] ? _audio_playback(0) : 0;
            *played = s->source != 0;
        }
        if (s->source) {
            _audio_stream_queue(s, &a->batch);
            return true;
        }
        _audio_stream_release(s);
    }
    _audio_decoder_close(d);
    s->reader.decoder = nullptr;
    return false;
}

int driver_audio_stream_load(const char *path, bool from_memory) {
    _AudioData *a = _audio_engine();
    if (!a) return 0;
    if (a->stream_count >= AUDIO_TABLE_SIZE) {  // the tables change on this thread only
        driver_log(DRIVER_LOG_ERRORS, "stream_load (table full) error: %s\n", path);
        return 0;
    }
    int start = _driver_audio_get_ticks();
    // the file is read and opened into a stream of our own; the slot gets it with the lock
    _AudioStream s = {};
    bool read = !from_memory || _audio_read_file(path, s.bytes);  // a failed read says why and is not timed
    _AudioDecoder *d = !read         ? nullptr
                       : from_memory ? _audio_decoder_open_memory(s.bytes.data(), s.bytes.size())
                                     : _audio_decoder_open_file(path);
    if (d) _audio_check(d, path);
    bool played = true, loaded = d && _audio_stream_open(a, &s, d, &played);
    int id = 0;
    {
        std::lock_guard<std::mutex> hold(a->lock);
        id = a->stream_count++;
        if (loaded) a->streams[id] = std::move(s);
    }
    if (!read) return id;
    if (!loaded) {
        driver_log(DRIVER_LOG_ERRORS, played ? "stream_load (soundSource) error: %s\n" : "stream_load (play2d) error: %s\n", path);
        driver_log(DRIVER_LOG_ERRORS, "%s: %s\n", path,
                   !d ? _audio_decoder_error() : played ? "it holds no sound" : "the sound device refused it");
    }
    driver_log(DRIVER_LOG_DEBUG, "stream_load in ticks: %d\n", _driver_audio_get_ticks() - start);
    return id;
}

void driver_audio_stream_play(int id, float volume, float seconds) {
    std::unique_lock<std::mutex> hold;
    _AudioData *a = _audio_hold(hold);
    _AudioStream *s = _audio_stream(a, id, "stream_play");
    if (!s) return;
    int t = _driver_audio_get_ticks();
    _audio_set_volume(s->source, volume);
    driver_log(DRIVER_LOG_DEBUG, "setvol: %d\n", _driver_audio_get_ticks() - t);
    // clamped as a double: a NaN or huge position must not reach the int
    double wanted = (double)(seconds * 1000.0f);
    if (!(wanted == wanted)) wanted = 0;
    wanted = std::max((double)INT_MIN, std::min((double)INT_MAX, wanted));
    int position = (int)wanted;
    t = _driver_audio_get_ticks();
    // the move: the reader taken, sought and decoded from there without the
    // lock, the queue replaced with it. A frame past the end is ignored, the
    // position staying where it was.
    long long frame = std::max(0LL, (long long)position * s->rate / 1000);
    _audio_stream_take(a, hold, s);
    _AudioReader *r = &s->reader;
    bool inside = frame < r->end && (s->frames < 0 || frame < s->frames);
    hold.unlock();
    bool moved = inside && _audio_decoder_seek(r->decoder, frame);
    if (moved) {
        r->decoded = frame;
        _audio_batch_decode(r, s->channels, &a->batch, AUDIO_STREAM_PRIMED);
    }
    hold.lock();
    if (moved) {
        // a stopped (or never started) source may drop its whole queue at once
        alSourceStop(s->source);
        alSourcei(s->source, AL_BUFFER, 0);
        s->queued = 0;
        _audio_stream_queue(s, &a->batch);
    }
    _audio_stream_give(a, s);
    driver_log(DRIVER_LOG_DEBUG, "setplayposition: %d\n", _driver_audio_get_ticks() - t);
    t = _driver_audio_get_ticks();
    ALint state = AL_INITIAL;
    alGetSourcei(s->source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(s->source);
    s->playing = true;
    driver_log(DRIVER_LOG_DEBUG, "setispaused: %d\n", _driver_audio_get_ticks() - t);
    driver_log(DRIVER_LOG_DEBUG, "Pos: set: %d get: %d\n", position, (int)(_audio_stream_frame(s) * 1000 / s->rate));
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

void driver_audio_stream_pitch(int id, float pitch) {
    std::unique_lock<std::mutex> hold;
    _AudioData *a = _audio_hold(hold);
    _AudioStream *s = _audio_stream(a, id, "stream_pitch");
    if (s) _audio_set_pitch(s->source, pitch);
}

float driver_audio_stream_len(int id) {
    std::unique_lock<std::mutex> hold;
    _AudioData *a = _audio_hold(hold);
    _AudioStream *s = _audio_stream(a, id, "stream_len");
    if (!s || s->frames < 0) return 1.0f;
    return (float)((int)(s->frames * 1000 / s->rate) / 1000.0);
}

// ---------------------------------------------------------------------------
// [SECTION] Quiet seam

void _driver_audio_quiet(void (*fn)(void *), void *arg) {
    std::unique_lock<std::mutex> hold;
    _AudioData *a = _audio_hold(hold);
    if (a && a->worker.joinable()) {
        // the pass under way at the call may have begun before it: the next one ends after
        unsigned long seen = a->passes;
        a->changed.wait(hold, [a, seen] { return a->passes >= seen + 2 || !a->engine || a->quitting; });
    }
    fn(arg);
}

// ---------------------------------------------------------------------------
// [SECTION] Loopback seam

bool _driver_audio_init_loopback(int rate) {
    if (_driver_audio) return false;
    ALCdevice *device = nullptr;
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        LPALCLOOPBACKOPENDEVICESOFT open_loopback =
            (LPALCLOOPBACKOPENDEVICESOFT)alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT");
        if (open_loopback) device = open_loopback(nullptr);
    }
    const ALCint format[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                             ALC_FREQUENCY, rate, ALC_HRTF_SOFT, ALC_FALSE, 0};
    _AudioData *a = _audio_record();
    if (!a) {
        if (device) alcCloseDevice(device);
        return false;
    }
    _audio_attach(a, device, format, true);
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
        _audio_refill(a, hold, &a->batch);
        render(a->engine, out + (size_t)done * 2, n);
        done += n;
    }
    return true;
}
