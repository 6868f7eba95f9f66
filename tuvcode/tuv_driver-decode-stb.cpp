// tuv_driver-decode-stb: the browser's sound decoder (no libsndfile for
// wasm). Ogg Vorbis through stb_vorbis, WAV (integer PCM, 8 to 32 bits, and
// 32-bit float) through a small RIFF reader; both from memory, a file being
// read whole first. Never keeps a file open.
//
// Sections: state, helpers (WAV), decoders.
#include "tuv_driver-decode.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb_vorbis.h>

// ---------------------------------------------------------------------------
// State

enum {
    DECODE_MAX_FILE_BYTES = 256 << 20,  // files read whole: larger ones are refused
    DECODE_WAV_PCM = 1,                 // format tags of the fmt chunk
    DECODE_WAV_FLOAT = 3,
    DECODE_WAV_EXTENSIBLE = 0xFFFE,
};

struct _AudioDecoder {
    std::string owned;           // the file's bytes when opened from a path
    const unsigned char *data;   // the sound's bytes (owned's, or the caller's)
    size_t size;
    stb_vorbis *vorbis;          // Ogg Vorbis stream; null for WAV
    int channels;
    int rate;
    long long frames;            // length in frames; -1 unknown
    long long promised;          // frames the header gives; -1 when it gives none
    // WAV only
    const unsigned char *pcm;    // first sample of the data chunk
    int format;                  // DECODE_WAV_PCM or DECODE_WAV_FLOAT
    int bytes;                   // bytes per sample
    long long pos;               // next frame to read
};

// ---------------------------------------------------------------------------
// Helpers: WAV

static uint32_t _decode_u32(const unsigned char *p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
static uint16_t _decode_u16(const unsigned char *p) { return (uint16_t)(p[0] | p[1] << 8); }

// Reads the RIFF chunks of a WAV file into d; false when it is not one we play.
static bool _decode_wav_open(_AudioDecoder *d) {
    const unsigned char *p = d->data;
    size_t n = d->size;
    if (n < 12 || memcmp(p, "RIFF", 4) != 0 || memcmp(p + 8, "WAVE", 4) != 0) return false;
    bool have_fmt = false;
    size_t at = 12;
    while (at + 8 <= n) {
        const unsigned char *chunk = p + at;
        size_t len = _decode_u32(chunk + 4);
        size_t body = at + 8;
        size_t avail = n - body;
        if (memcmp(chunk, "fmt ", 4) == 0 && len >= 16 && avail >= 16) {
            int tag = _decode_u16(chunk + 8);
            if (tag == DECODE_WAV_EXTENSIBLE && len >= 40 && avail >= 40) tag = _decode_u16(chunk + 32);
            d->format = tag;
            d->channels = _decode_u16(chunk + 10);
            d->rate = (int)_decode_u32(chunk + 12);
            // samples sit in whole-byte containers (12 bits in 2 bytes, high bits first)
            int align = _decode_u16(chunk + 20), bits = _decode_u16(chunk + 22);
            d->bytes = d->channels > 0 && align % d->channels == 0 ? align / d->channels : 0;
            if (bits == 0 || bits > d->bytes * 8) d->bytes = 0;
            have_fmt = true;
        } else if (memcmp(chunk, "data", 4) == 0 && have_fmt) {
            bool known = (d->format == DECODE_WAV_PCM && d->bytes >= 1 && d->bytes <= 4) ||
                         (d->format == DECODE_WAV_FLOAT && d->bytes == 4);
            if (!known || d->channels < 1 || d->channels > AUDIO_DECODE_MAX_CHANNELS || d->rate <= 0 ||
                d->rate > AUDIO_DECODE_MAX_RATE)
                return false;
            d->promised = len && len != 0xFFFFFFFFu ? (long long)(len / ((size_t)d->bytes * d->channels)) : -1;
            if (len > avail) len = avail;  // a cut file plays what it has
            d->pcm = chunk + 8;
            d->frames = (long long)(len / ((size_t)d->bytes * d->channels));
            return true;
        }
        at = body + len + (len & 1);  // chunks are padded to even sizes
        if (at < body) break;         // length wrapped around
    }
    return false;
}

// One WAV sample as 16-bit.
static short _decode_wav_sample(const _AudioDecoder *d, const unsigned char *s) {
    if (d->format == DECODE_WAV_FLOAT) {
        float f;
        uint32_t bits = _decode_u32(s);
        memcpy(&f, &bits, sizeof f);
        if (!(f > -1.0f)) f = -1.0f;  // NaN too
        if (f > 1.0f) f = 1.0f;
        return (short)(f * 32767.0f);
    }
    switch (d->bytes) {
    case 1: return (short)((s[0] - 128) * 256);  // 8-bit WAV is unsigned
    case 2: return (short)_decode_u16(s);
    case 3: return (short)(s[1] | s[2] << 8);
    default: return (short)(s[2] | s[3] << 8);
    }
}

// ---------------------------------------------------------------------------
// Decoders

enum { DECODE_ERROR_SIZE = 256 };  // room for the last open's reason

static thread_local char _decode_error[DECODE_ERROR_SIZE];  // _audio_decoder_error's text

// Finds the format of d's bytes and opens it; false (the reason in
// _decode_error) when it is no sound we play.
static bool _decode_init(_AudioDecoder *d) {
    if (d->size == 0 || d->size > DECODE_MAX_FILE_BYTES) {
        snprintf(_decode_error, sizeof _decode_error, d->size ? "larger than %d bytes" : "empty file",
                 (int)DECODE_MAX_FILE_BYTES);
        return false;
    }
    _decode_error[0] = 0;
    if (_decode_wav_open(d)) return true;
    int error = 0;
    d->vorbis = stb_vorbis_open_memory(d->data, (int)d->size, &error, nullptr);
    if (!d->vorbis) {
        snprintf(_decode_error, sizeof _decode_error, "neither a WAV file we play nor Ogg Vorbis (stb_vorbis error %d)",
                 error);
        return false;
    }
    stb_vorbis_info info = stb_vorbis_get_info(d->vorbis);
    d->channels = info.channels;
    d->rate = (int)info.sample_rate;
    unsigned length = stb_vorbis_stream_length_in_samples(d->vorbis);
    d->frames = length > 0 ? (long long)length : -1;
    d->promised = -1;
    if (d->channels >= 1 && d->channels <= AUDIO_DECODE_MAX_CHANNELS && d->rate > 0 && d->rate <= AUDIO_DECODE_MAX_RATE)
        return true;
    snprintf(_decode_error, sizeof _decode_error, "%d channels at %d frames a second: only mono or stereo at up to %d",
             d->channels, d->rate, (int)AUDIO_DECODE_MAX_RATE);
    return false;
}

_AudioDecoder *_audio_decoder_open_memory(const void *data, size_t size) {
    snprintf(_decode_error, sizeof _decode_error, "no bytes");
    if (!data) return nullptr;
    _AudioDecoder *d = new _AudioDecoder();
    d->data = (const unsigned char *)data;
    d->size = size;
    if (_decode_init(d)) return d;
    _audio_decoder_close(d);
    return nullptr;
}

_AudioDecoder *_audio_decoder_open_file(const char *path) {
    FILE *f = fopen(path, "rb");
    if (!f) {
        snprintf(_decode_error, sizeof _decode_error, "%s", strerror(errno));
        return nullptr;
    }
    _AudioDecoder *d = new _AudioDecoder();
    char buf[1 << 16];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0 && d->owned.size() <= DECODE_MAX_FILE_BYTES)
        d->owned.append(buf, n);
    fclose(f);
    d->data = (const unsigned char *)d->owned.data();
    d->size = d->owned.size();
    if (_decode_init(d)) return d;
    _audio_decoder_close(d);
    return nullptr;
}

int _audio_decoder_channels(const _AudioDecoder *d) { return d->channels; }
int _audio_decoder_rate(const _AudioDecoder *d) { return d->rate; }
long long _audio_decoder_frames(const _AudioDecoder *d) { return d->frames; }
long long _audio_decoder_promised(const _AudioDecoder *d) { return d->promised; }

long _audio_decoder_read(_AudioDecoder *d, short *out, long frames) {
    if (frames <= 0) return 0;
    if (d->vorbis) {
        int n = stb_vorbis_get_samples_short_interleaved(d->vorbis, d->channels, out,
                                                         (int)(frames * d->channels));
        return n > 0 ? n : 0;
    }
    long long left = d->frames - d->pos;
    long n = left < frames ? (long)left : frames;
    if (n <= 0) return 0;
    size_t stride = (size_t)d->bytes * d->channels;
    const unsigned char *s = d->pcm + (size_t)d->pos * stride;
    for (long i = 0; i < n * d->channels; i++, s += d->bytes) out[i] = _decode_wav_sample(d, s);
    d->pos += n;
    return n;
}

bool _audio_decoder_seek(_AudioDecoder *d, long long frame) {
    if (frame < 0 || (d->frames > 0 && frame > d->frames)) return false;
    if (d->vorbis) return stb_vorbis_seek(d->vorbis, (unsigned)frame) != 0;
    d->pos = frame;
    return true;
}

void _audio_decoder_close(_AudioDecoder *d) {
    if (!d) return;
    if (d->vorbis) stb_vorbis_close(d->vorbis);
    delete d;
}

const char *_audio_decoder_error() { return _decode_error; }
