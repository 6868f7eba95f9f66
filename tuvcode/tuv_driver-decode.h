// tuv_driver-decode: sound files to 16-bit PCM for the audio device, one
// decoder per open file, format found from the content. Not for use outside
// the driver.
#pragma once

#include <cstddef>

struct DriverDecoder;  // one open sound

// Opens the sound file at path, or size bytes at data (borrowed: they must
// outlive the decoder); null when they are missing or not a sound.
DriverDecoder *_driver_decode_open_file(const char *path);
DriverDecoder *_driver_decode_open_memory(const void *data, size_t size);
int _driver_decode_channels(const DriverDecoder *d);  // 1 or more
int _driver_decode_rate(const DriverDecoder *d);      // frames per second
long _driver_decode_frames(const DriverDecoder *d);   // length in frames as the file states it; 0 unknown
// Reads up to frames interleaved frames into out: the frames read, 0 at the end.
long _driver_decode_read(DriverDecoder *d, short *out, long frames);
bool _driver_decode_seek(DriverDecoder *d, long frame);  // false when frame is out of reach
void _driver_decode_close(DriverDecoder *d);
