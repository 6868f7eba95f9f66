// tuv_driver-openal: the driver's audio half (first cut: the device is never
// started with an engine, so every call is the silent no-op of a machine
// without sound hardware).
#include "tuv_driver-openal.h"

#include <SDL.h>

void _driver_audio_init() {}
void _driver_audio_deinit() {}
bool _driver_audio_is_init() { return false; }
int _driver_audio_get_ticks() { return (int)SDL_GetTicks(); }
int driver_audio_sample_load(const char *) { return 0; }
void driver_audio_sample_play(int, float, float) {}
int driver_audio_stream_load(const char *, bool) { return 0; }
void driver_audio_stream_play(int, float, float) {}
void driver_audio_stream_stop(int) {}
void driver_audio_stream_volume(int, float) {}
float driver_audio_stream_len(int) { return 1.0f; }
bool _driver_audio_init_loopback(int) { return false; }
bool _driver_audio_render(float *, int) { return false; }
