// tuv_driver-decode-sndfile: the sound decoder over libsndfile (format found
// from the content). Files are read through libsndfile's own I/O; bytes in
// memory through its virtual I/O over the caller's block. Float PCM files are
// scaled into the 16-bit range by their peak (found by reading them whole
// at open); compressed formats (Vorbis, Opus, FLAC) are clipped instead, as
// scaling them would decode the whole sound before its first frame.
#include "tuv_driver-decode.h"

#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

struct _AudioDecoder {
    SNDFILE *file;                 // the open sound
    SF_INFO info;                  // its channels, rate and header frame count
    const unsigned char *data;     // memory sounds: the caller's bytes; null for files
    sf_count_t size;               //   their size
    sf_count_t pos;                //   the read position in them
    long long promised;            // frames the WAV data chunk's size gives; -1 when unknown
};

enum { DECODE_ERROR_SIZE = 256 };  // room for the last open's reason

static thread_local char _decode_error[DECODE_ERROR_SIZE];  // _audio_decoder_error's text

// ---- helpers: virtual I/O over memory ----------------------------------------

static sf_count_t _decode_mem_size(void *user) { return ((_AudioDecoder *)user)->size; }

static sf_count_t _decode_mem_seek(sf_count_t offset, int whence, void *user) {
    _AudioDecoder *m = (_AudioDecoder *)user;
    sf_count_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
    sf_count_t pos = base + offset;
    if (pos < 0 || pos > m->size) return -1;
    m->pos = pos;
    return pos;
}

static sf_count_t _decode_mem_read(void *ptr, sf_count_t count, void *user) {
    _AudioDecoder *m = (_AudioDecoder *)user;
    sf_count_t n = m->size - m->pos;
    if (count < n) n = count;
    if (n <= 0) return 0;
    memcpy(ptr, m->data + m->pos, (size_t)n);
    m->pos += n;
    return n;
}

static sf_count_t _decode_mem_write(const void *, sf_count_t, void *) { return 0; }

static sf_count_t _decode_mem_tell(void *user) { return ((_AudioDecoder *)user)->pos; }

// Frames the size of a WAV file's data chunk gives (libsndfile counts only the
// frames that are really there); -1 for other formats, sample types without a
// fixed size, and the "size unknown" values streaming writers leave.
static long long _decode_promised(SNDFILE *file, const SF_INFO &info) {
    int major = info.format & SF_FORMAT_TYPEMASK, bytes = 0;
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8: case SF_FORMAT_PCM_S8: bytes = 1; break;
    case SF_FORMAT_PCM_16: bytes = 2; break;
    case SF_FORMAT_PCM_24: bytes = 3; break;
    case SF_FORMAT_PCM_32: case SF_FORMAT_FLOAT: bytes = 4; break;
    case SF_FORMAT_DOUBLE: bytes = 8; break;
    }
    if ((major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX) || !bytes) return -1;
    SF_CHUNK_INFO want = {};
    memcpy(want.id, "data", 4);
    want.id_size = 4;
    SF_CHUNK_ITERATOR *it = sf_get_chunk_iterator(file, &want);
    SF_CHUNK_INFO got = {};
    if (!it || sf_get_chunk_size(it, &got) != SF_ERR_NO_ERROR) return -1;
    if (got.datalen == 0 || got.datalen == 0xFFFFFFFFu) return -1;
    return (long long)(got.datalen / ((unsigned)bytes * (unsigned)info.channels));
}

// Keeps the decoder when the open sound is one we play; frees it otherwise.
static _AudioDecoder *_decode_accept(_AudioDecoder *d) {
    if (!d->file) {
        snprintf(_decode_error, sizeof _decode_error, "%s", sf_strerror(nullptr));
        free(d);
        return nullptr;
    }
    const SF_INFO &info = d->info;
    if (info.channels < 1 || info.channels > AUDIO_DECODE_MAX_CHANNELS || info.samplerate <= 0 ||
        info.samplerate > AUDIO_DECODE_MAX_RATE) {
        snprintf(_decode_error, sizeof _decode_error, "%d channels at %d frames a second: only mono or stereo at up to %d",
                 info.channels, info.samplerate, (int)AUDIO_DECODE_MAX_RATE);
        _audio_decoder_close(d);
        return nullptr;
    }
    _decode_error[0] = 0;
    int sub = info.format & SF_FORMAT_SUBMASK;
    if (sub == SF_FORMAT_FLOAT || sub == SF_FORMAT_DOUBLE)
        sf_command(d->file, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    else
        sf_command(d->file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    d->promised = _decode_promised(d->file, info);
    return d;
}

// ---- interface ------------------------------------------------------------------

_AudioDecoder *_audio_decoder_open_file(const char *path) {
    _AudioDecoder *d = (_AudioDecoder *)calloc(1, sizeof(_AudioDecoder));
    snprintf(_decode_error, sizeof _decode_error, "out of memory");
    if (!d) return nullptr;
    d->file = sf_open(path, SFM_READ, &d->info);
    return _decode_accept(d);
}

_AudioDecoder *_audio_decoder_open_memory(const void *data, size_t size) {
    _AudioDecoder *d = (_AudioDecoder *)calloc(1, sizeof(_AudioDecoder));
    snprintf(_decode_error, sizeof _decode_error, "out of memory");
    if (!d) return nullptr;
    d->data = (const unsigned char *)data;
    d->size = (sf_count_t)size;
    SF_VIRTUAL_IO io = {_decode_mem_size, _decode_mem_seek, _decode_mem_read, _decode_mem_write, _decode_mem_tell};
    d->file = sf_open_virtual(&io, SFM_READ, &d->info, d);
    return _decode_accept(d);
}

int _audio_decoder_channels(const _AudioDecoder *d) { return d->info.channels; }

int _audio_decoder_rate(const _AudioDecoder *d) { return d->info.samplerate; }

long long _audio_decoder_frames(const _AudioDecoder *d) {
    sf_count_t n = d->info.frames;
    return n >= 0 && n < SF_COUNT_MAX ? (long long)n : -1;
}

long long _audio_decoder_promised(const _AudioDecoder *d) { return d->promised; }

long _audio_decoder_read(_AudioDecoder *d, short *out, long frames) {
    if (frames <= 0) return 0;
    sf_count_t n = sf_readf_short(d->file, out, frames);
    return n > 0 ? (long)n : 0;
}

bool _audio_decoder_seek(_AudioDecoder *d, long long frame) {
    return frame >= 0 && sf_seek(d->file, (sf_count_t)frame, SEEK_SET) >= 0;
}

void _audio_decoder_close(_AudioDecoder *d) {
    if (!d) return;
    if (d->file) sf_close(d->file);
    free(d);
}

const char *_audio_decoder_error() { return _decode_error; }
