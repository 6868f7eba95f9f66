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
/// no engine). 0 also while its file is on its way (driver_data_pending) or
/// the device has yet to come up (driver_audio_pending), but silent and not
/// cached: the sound is skipped, and the name loads once both are there.
int mixer_sample_load(const char *name);
/// Plays the sample once; volume 0..1, pan -1..1. A new play of the same
/// sample cuts the previous one short.
void mixer_sample_play(int id, float volume, float pan);
/// mixer_sample_play at a pitch: 1 as recorded, 2 an octave up (and half as
/// long), 0.5 an octave down; DRIVER_AUDIO_PITCH_MIN to _MAX
/// (tuv_audio.h).
void mixer_sample_play_pitch(int id, float volume, float pan, float pitch);
/// Plays the sample once more beside its plays still sounding (for sounds
/// that overlap: bounces, shots), at a pitch: up to DRIVER_AUDIO_VOICES of
/// one sample at once, the oldest cut short beyond that.
void mixer_sample_voice(int id, float volume, float pan, float pitch);

// ---- streams ----------------------------------------------------------------

/// Device stream id for the catalogue name, or 0 (missing name, no engine;
/// not cached while its file is on its way, as for samples).
int mixer_stream_load(const char *name);
/// True while the file of a sample or stream name is on its way
/// (driver_data_pending), or the device has yet to come up (driver_audio_pending).
bool mixer_pending(const char *name);
/// Starts the stream from its beginning at the volume.
void mixer_stream_play(int id, float volume);
/// Pauses the stream.
void mixer_stream_stop(int id);
void mixer_stream_volume(int id, float volume);  ///< volume 0..1
/// The stream's pitch from now on (1 at load), as mixer_sample_play_pitch.
void mixer_stream_pitch(int id, float pitch);
