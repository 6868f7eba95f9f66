// tuv_driver-decode-stb: the browser's sound decoder (no libsndfile for
// wasm). Ogg Vorbis through stb_vorbis, WAV (integer PCM, 8 to 32 bits, and
// 32-bit float) through a small RIFF reader; both from memory, a file being
// read whole first. Never keeps a file open.
//
// Sections: state, helpers (WAV), decoders.
#include "tuv_driver-decode.h"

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
    DECODE_MAX_CHANNELS = 8,
    DECODE_WAV_PCM = 1,                 // format tags of the fmt chunk
    DECODE_WAV_FLOAT = 3,
    DECODE_WAV_EXTENSIBLE = 0xFFFE,
};

struct DriverDecoder {
    std::string owned;           // the file's bytes when opened from a path
    const unsigned char *data;   // the sound's bytes (owned's, or the caller's)
    size_t size;
    stb_vorbis *vorbis;          // Ogg Vorbis stream; null for WAV
    int channels;
    int rate;
    long frames;                 // length in frames; 0 unknown
    // WAV only
    const unsigned char *pcm;    // first sample of the data chunk
    int format;                  // DECODE_WAV_PCM or DECODE_WAV_FLOAT
    int bytes;                   // bytes per sample
    long pos;                    // next frame to read
};

// ---------------------------------------------------------------------------
// Helpers: WAV

static uint32_t _decode_u32(const unsigned char *p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
static uint16_t _decode_u16(const unsigned char *p) { return (uint16_t)(p[0] | p[1] << 8); }

// Reads the RIFF chunks of a WAV file into d; false when it is not one we play.
static bool _decode_wav_open(DriverDecoder *d) {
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
            d->bytes = _decode_u16(chunk + 22) / 8;
            have_fmt = true;
        } else if (memcmp(chunk, "data", 4) == 0 && have_fmt) {
            bool known = (d->format == DECODE_WAV_PCM && d->bytes >= 1 && d->bytes <= 4) ||
                         (d->format == DECODE_WAV_FLOAT && d->bytes == 4);
            if (!known || d->channels < 1 || d->channels > DECODE_MAX_CHANNELS || d->rate <= 0)
                return false;
            if (len > avail) len = avail;  // a cut file plays what it has
            d->pcm = chunk + 8;
            d->frames = (long)(len / ((size_t)d->bytes * d->channels));
            return true;
        }
        at = body + len + (len & 1);  // chunks are padded to even sizes
        if (at < body) break;         // length wrapped around
    }
    return false;
}

// One WAV sample as 16-bit.
static short _decode_wav_sample(const DriverDecoder *d, const unsigned char *s) {
    if (d->format == DECODE_WAV_FLOAT) {
        float f;
        uint32_t bits = _decode_u32(s);
        memcpy(&f, &bits, sizeof f);
        if (!(f > -1.0f)) f = -1.0f;  // NaN too
        if (f > 1.0f) f = 1.0f;
        return (short)(f * 32767.0f);
    }
    switch (d->bytes) {
    case 1: return (short)((s[0] - 128) << 8);  // 8-bit WAV is unsigned
    case 2: return (short)_decode_u16(s);
    case 3: return (short)(s[1] | s[2] << 8);
    default: return (short)(s[2] | s[3] << 8);
    }
}

// ---------------------------------------------------------------------------
// Decoders

// Finds the format of d's bytes and opens it; false when it is no sound we play.
static bool _decode_init(DriverDecoder *d) {
    if (d->size == 0 || d->size > DECODE_MAX_FILE_BYTES) return false;
    if (_decode_wav_open(d)) return true;
    int error = 0;
    d->vorbis = stb_vorbis_open_memory(d->data, (int)d->size, &error, nullptr);
    if (!d->vorbis) return false;
    stb_vorbis_info info = stb_vorbis_get_info(d->vorbis);
    d->channels = info.channels;
    d->rate = (int)info.sample_rate;
    d->frames = (long)stb_vorbis_stream_length_in_samples(d->vorbis);
    return d->channels >= 1 && d->channels <= DECODE_MAX_CHANNELS && d->rate > 0;
}

DriverDecoder *_driver_decode_open_memory(const void *data, size_t size) {
    if (!data) return nullptr;
    DriverDecoder *d = new DriverDecoder();
    d->data = (const unsigned char *)data;
    d->size = size;
    if (_decode_init(d)) return d;
    _driver_decode_close(d);
    return nullptr;
}

DriverDecoder *_driver_decode_open_file(const char *path) {
    FILE *f = fopen(path, "rb");
    if (!f) return nullptr;
    DriverDecoder *d = new DriverDecoder();
    char buf[1 << 16];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0 && d->owned.size() <= DECODE_MAX_FILE_BYTES)
        d->owned.append(buf, n);
    fclose(f);
    d->data = (const unsigned char *)d->owned.data();
    d->size = d->owned.size();
    if (_decode_init(d)) return d;
    _driver_decode_close(d);
    return nullptr;
}

int _driver_decode_channels(const DriverDecoder *d) { return d->channels; }
int _driver_decode_rate(const DriverDecoder *d) { return d->rate; }
long _driver_decode_frames(const DriverDecoder *d) { return d->frames; }

long _driver_decode_read(DriverDecoder *d, short *out, long frames) {
    if (frames <= 0) return 0;
    if (d->vorbis) {
        int n = stb_vorbis_get_samples_short_interleaved(d->vorbis, d->channels, out,
                                                         (int)(frames * d->channels));
        return n > 0 ? n : 0;
    }
    long n = d->frames - d->pos;
    if (n > frames) n = frames;
    if (n <= 0) return 0;
    size_t stride = (size_t)d->bytes * d->channels;
    const unsigned char *s = d->pcm + (size_t)d->pos * stride;
    for (long i = 0; i < n * d->channels; i++, s += d->bytes) out[i] = _decode_wav_sample(d, s);
    d->pos += n;
    return n;
}

bool _driver_decode_seek(DriverDecoder *d, long frame) {
    if (frame < 0 || (d->frames > 0 && frame > d->frames)) return false;
    if (d->vorbis) return stb_vorbis_seek(d->vorbis, (unsigned)frame) != 0;
    d->pos = frame;
    return true;
}

void _driver_decode_close(DriverDecoder *d) {
    if (!d) return;
    if (d->vorbis) stb_vorbis_close(d->vorbis);
    delete d;
}
