/// @file
/// tuv_audio: the driver's audio half. Owns the sound engine (OpenAL
/// Soft, files decoded by the platform decoder) and two numbered tables: samples (short
/// sounds fired and forgotten) and streams (long sounds such as music, started,
/// stopped and re-levelled). Ids start at 1; 0 means nothing. Every call is a
/// silent no-op when no sound device could be opened.
#pragma once

/// Named limits of the audio calls.
enum {
    DRIVER_AUDIO_VOICES = 8,  ///< plays of one sample heard at once through driver_audio_sample_voice
};
/// Pitch range: a pitch is a speed factor (2 an octave up and twice as
/// fast, 0.5 an octave down and twice as long); values outside are taken
/// as the nearest end, NaN as 1.
/// @{
constexpr float DRIVER_AUDIO_PITCH_MIN = 0.25f;
constexpr float DRIVER_AUDIO_PITCH_MAX = 4.0f;
/// @}

// ---- device -----------------------------------------------------------------

/// True while the sound device has yet to come up: in a browser, from
/// driver_init until the first frame is on the page (the page's audio
/// context is made after it). Loads return 0 meanwhile, as without engine;
/// ask again later (the mixer does). False everywhere else.
bool driver_audio_pending();

// ---- samples ----------------------------------------------------------------

/// Decodes the file at the full path; sample id 1-255, or 0 on failure or without engine.
int driver_audio_sample_load(const char *path);
/// Plays the sample once (volume 0..1, pan -1..1), cutting its previous play short.
void driver_audio_sample_play(int id, float volume, float pan);
/// driver_audio_sample_play at a pitch (1: as recorded); it too cuts the
/// sample's previous play short.
void driver_audio_sample_play_pitch(int id, float volume, float pan, float pitch);
/// Plays the sample once more beside its plays still sounding, at a pitch:
/// up to DRIVER_AUDIO_VOICES at once, a play beyond that cutting the oldest
/// of them short. Those voices are apart from the play that
/// driver_audio_sample_play cuts short, and a play of that call leaves them
/// sounding.
void driver_audio_sample_voice(int id, float volume, float pan, float pitch);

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
/// The stream's pitch from now on, its later plays too (1 at load); also
/// while paused.
void driver_audio_stream_pitch(int id, float pitch);
/// The stream's length in seconds; 1.0 when there is none to report.
float driver_audio_stream_len(int id);
