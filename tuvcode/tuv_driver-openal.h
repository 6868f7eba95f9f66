/// @file
/// tuv_driver-openal: the driver's audio half. Owns the sound engine (OpenAL
/// Soft, files decoded by the platform decoder) and two numbered tables: samples (short
/// sounds fired and forgotten) and streams (long sounds such as music, started,
/// stopped and re-levelled). Ids start at 1; 0 means nothing. Every call is a
/// silent no-op when no sound device could be opened.
#pragma once

// ---- lifetime (driver_init / driver_deinit call these) ----------------------

/// Starts opening the default output device on the audio worker and returns;
/// every other call waits for the open. A second call while started does nothing.
void _driver_audio_init();
/// Joins the worker, then releases every playback, source and the device; ids
/// start from 1 again after.
void _driver_audio_deinit();
/// True when the device is started and holds an engine.
bool _driver_audio_is_init();
/// Milliseconds of the driver's frame timer.
int _driver_audio_get_ticks();
/// Refills the streams' queues where no worker thread does it (the page);
/// the driver's event poll calls it. Does nothing while the worker runs.
void _driver_audio_pump();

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

// ---- test seam: offline rendering -------------------------------------------

/// Starts the device on OpenAL Soft's loopback device (stereo, 32-bit float at
/// `rate` Hz, no HRTF) instead of the default output; the mix is then rendered
/// only by _driver_audio_render. Does nothing while started; false when the
/// loopback extension is missing (the device is then started without engine).
bool _driver_audio_init_loopback(int rate);
/// Renders the next `frames` stereo frames of the mix into out (interleaved
/// left, right); false (and nothing written) unless started on loopback.
bool _driver_audio_render(float *out, int frames);
