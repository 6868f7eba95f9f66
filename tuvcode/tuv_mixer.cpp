// tuv_mixer: catalogue names to audio device ids.
//
// Shares the driver's decoded catalogue ("data.json", consulted for samples
// and streams alike) and owns two caches from name to device id, misses included, so each
// name costs the catalogue and the device at most once per mixer lifetime.
// Calls the driver for the catalogue text and full paths, and the audio
// device for everything audible. Never frees device sources: they live
// until the device stops.
#include "tuv_mixer.h"

#include "tuv_audio.h"
#include "tuv_driver.h"
#include "util/tuv_var.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>

// ---- state record -----------------------------------------------------------

struct _MixerData {
    std::shared_ptr<var> json;               // the shared catalogue, for sample and stream names
    std::map<std::string, int> sample_names; // sample name -> device sample id; 0 for a miss
    std::map<std::string, int> stream_names; // stream name -> device stream id; 0 for a miss
};

static _MixerData *_mixer = nullptr;

// ---- helpers ----------------------------------------------------------------------

// The shared load path: cache, catalogue look-up, device load through `load`.
static int _mixer_load(const char *name, var &catalogue, std::map<std::string, int> &names, const char *trying,
                       const char *missing, const char *doing, int (*load)(const char *path)) {
    if (!name) name = "";
    auto hit = names.find(name);
    if (hit != names.end()) return hit->second;
    driver_log(DRIVER_LOG_DEBUG, trying, name);
    // a missing catalogue is no dictionary: asking it would only add a misuse line
    if (catalogue.type != VAR_DICT || !catalogue.has(var(name))) {
        driver_log(DRIVER_LOG_ERRORS, missing, name);
        names[name] = 0;
        return 0;
    }
    // an entry without "fname" gains a VAR_NONE one, whose text is "None";
    // in a copy, so the shared catalogue stays as read
    var entry = catalogue[name];
    // the file or the device on its way: skipped, asked again later
    if (driver_audio_pending() || driver_data_pending(entry["fname"].c_str())) return 0;
    driver_log(DRIVER_LOG_DEBUG, doing, name);
    int id = load(driver_data_fname(entry["fname"].c_str()));
    names[name] = id;
    return id;
}

static int _mixer_stream_load_file(const char *path) { return driver_audio_stream_load(path, false); }

// ---- lifetime ---------------------------------------------------------------------

void mixer_init() {
    if (_mixer) return;
    _mixer = new _MixerData();
    _mixer->json = driver_data_catalogue();
}

void mixer_deinit() {
    delete _mixer;
    _mixer = nullptr;
}

// ---- samples ----------------------------------------------------------------------

int mixer_sample_load(const char *name) {
    if (!_mixer) return 0;
    return _mixer_load(name, *_mixer->json, _mixer->sample_names, ":: trying load sample %s\n",
                       "unable to find sample %s\n", "doing load sample %s\n", driver_audio_sample_load);
}

void mixer_sample_play(int id, float volume, float pan) { driver_audio_sample_play(id, volume, pan); }

void mixer_sample_play_pitch(int id, float volume, float pan, float pitch) {
    driver_audio_sample_play_pitch(id, volume, pan, pitch);
}

void mixer_sample_voice(int id, float volume, float pan, float pitch) {
    driver_audio_sample_voice(id, volume, pan, pitch);
}

// ---- streams ----------------------------------------------------------------------

int mixer_stream_load(const char *name) {
    if (!_mixer) return 0;
    return _mixer_load(name, *_mixer->json, _mixer->stream_names, "trying load stream %s\n",
                       "unable to find stream %s\n", "doing load stream %s\n", _mixer_stream_load_file);
}

bool mixer_pending(const char *name) {
    if (!_mixer || !name || _mixer->json->type != VAR_DICT || !_mixer->json->has(var(name))) return false;
    var entry = (*_mixer->json)[name];
    return driver_audio_pending() || driver_data_pending(entry["fname"].c_str());
}

void mixer_stream_play(int id, float volume) { driver_audio_stream_play(id, volume, 0.0f); }

void mixer_stream_stop(int id) { driver_audio_stream_stop(id); }

void mixer_stream_volume(int id, float volume) { driver_audio_stream_volume(id, volume); }

void mixer_stream_pitch(int id, float pitch) { driver_audio_stream_pitch(id, pitch); }
