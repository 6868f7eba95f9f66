/// @file
/// tuv_mixer: the game's face of the audio device. Sounds and music are named
/// by their catalogue ("data.json") names; each name becomes a device id once
/// and the answer is cached (misses too). Plays pass straight to the device.
#pragma once

// ---- lifetime ---------------------------------------------------------------

/// Creates the mixer and decodes the catalogue (once for samples, once for streams).
void mixer_init();
/// Forgets both caches and catalogues; device sources stay until the device stops.
void mixer_deinit();

// ---- samples ----------------------------------------------------------------

/// Device sample id for the catalogue name, or 0 (missing name, failed load,
/// no engine). 0 also while its file is on its way (driver_data_pending), but
/// silent and not cached: the sound is skipped, and the name loads once it is there.
int mixer_sample_load(const char *name);
/// Plays the sample once; volume 0..1, pan -1..1.
void mixer_sample_play(int id, float volume, float pan);

// ---- streams ----------------------------------------------------------------

/// Device stream id for the catalogue name, or 0 (missing name, no engine;
/// not cached while its file is on its way, as for samples).
int mixer_stream_load(const char *name);
/// True while the file of a sample or stream name is on its way (driver_data_pending).
bool mixer_pending(const char *name);
/// Starts the stream from its beginning at the volume.
void mixer_stream_play(int id, float volume);
/// Pauses the stream.
void mixer_stream_stop(int id);
void mixer_stream_volume(int id, float volume);  ///< volume 0..1
