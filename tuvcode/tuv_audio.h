/// @file
/// tuv_audio: the driver's audio half. Owns the sound engine (OpenAL
/// Soft, files decoded by the platform decoder) and two numbered tables: samples (short
/// sounds fired and forgotten) and streams (long sounds such as music, started,
/// stopped and re-levelled). Ids start at 1; 0 means nothing. Every call is a
/// silent no-op when no sound device could be opened.
#pragma once

// ---- samples ----------------------------------------------------------------

/// Decodes the file at the full path; sample id 1-255, or 0 on failure or without engine.
int driver_audio_sample_load(const char *path);
/// Plays the sample once (volume 0..1, pan -1..1), cutting its previous play short.
void driver_audio_sample_play(int id, float volume, float pan);

// ---- streams ----------------------------------------------------------------

/// Loads a looping playback waiting paused at its start; from_memory reads the
/// file whole first. Stream id; 0 only without engine (a failed load still
/// consumes an id whose uses report "missing stream").
int driver_audio_stream_load(const char *path, bool from_memory);
/// Starts (unpauses) the stream at the volume and position in seconds.
void driver_audio_stream_play(int id, float volume, float seconds);
/// Pauses the stream; a later play sets its position again.
void driver_audio_stream_stop(int id);
void driver_audio_stream_volume(int id, float volume);  ///< volume 0..1, also while paused
/// The stream's length in seconds; 1.0 when there is none to report.
float driver_audio_stream_len(int id);
