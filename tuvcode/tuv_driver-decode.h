// tuv_driver-decode: sound files decoded on demand to interleaved 16-bit PCM.
// The audio half reads every sound through this; each platform supplies one
// implementation (libsndfile on the desktop). Not for use outside the driver.
#pragma once

#include <cstddef>

enum {
    AUDIO_DECODE_MAX_CHANNELS = 2,  // mono or stereo only; others are refused at open
    AUDIO_DECODE_MAX_RATE = 384000, // higher sample rates are refused at open as broken
};

struct _AudioDecoder;  // an open sound, decoded on demand to interleaved 16-bit PCM

_AudioDecoder *_audio_decoder_open_file(const char *path);                // null when unreadable or not a sound
_AudioDecoder *_audio_decoder_open_memory(const void *data, size_t size); // the bytes must outlive the decoder
int _audio_decoder_channels(const _AudioDecoder *d);                       // 1 or 2 (others refused at open)
int _audio_decoder_rate(const _AudioDecoder *d);                           // frames per second
long long _audio_decoder_frames(const _AudioDecoder *d);                   // total frames; -1 when unknown
long long _audio_decoder_promised(const _AudioDecoder *d);                 // frames the header gives; -1 when it gives none
long _audio_decoder_read(_AudioDecoder *d, short *out, long frames);       // frames read; 0 at the end or on error
bool _audio_decoder_seek(_AudioDecoder *d, long long frame);               // false when it cannot
void _audio_decoder_close(_AudioDecoder *d);
// Why the calling thread's last open returned null (the decoder's own words,
// or what was refused); empty after an open that succeeded.
const char *_audio_decoder_error();
