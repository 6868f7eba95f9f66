// gen_sounds: synthesises the game's sound effects and title music and
// writes them into the data folder, then merges their catalogue entries.
//   gen_sounds <data dir>
// Everything is computed here (oscillators, noise, envelopes); no recording
// is used. Noise comes from a fixed-seed generator, so the output is the
// same on every run.
//
// Sections (grep -n '\[SECTION\]'): Building blocks; Sound effects; Title
// music.
#include "catalogue.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

const double PI = 3.14159265358979323846;
const int FX_RATE = 22050;     // sound effects: mono 16-bit WAV
const int MUSIC_RATE = 44100;  // title music: stereo Ogg Vorbis
const double MUSIC_QUALITY = 0.2;  // Vorbis quality 0..1
const uint32_t MUSIC_SERIAL = 0x474C5253;  // Ogg stream serial of the music
const double PEAK = 0.85;      // every sound is normalised to this peak

using Mono = std::vector<double>;

// ---------------------------------------------------------------------------
// [SECTION] Building blocks

// Deterministic white noise in -1..1.
struct Noise {
    uint32_t state = 0x2545F491u;
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (double)state / 2147483648.0 - 1.0;
    }
};

// One-pole low-pass; a = 1 passes everything.
struct LowPass {
    double y = 0;
    double a;
    explicit LowPass(double cutoff, int rate) : a(1.0 - std::exp(-2.0 * PI * cutoff / rate)) {}
    double step(double x) { return y += a * (x - y); }
};

// Attack then exponential decay with time constant tau (seconds).
double env_ad(double t, double attack, double tau) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / tau);
}

// Band-limited sawtooth from its first harmonics.
double saw(double phase, int harmonics) {
    double s = 0;
    for (int k = 1; k <= harmonics; k++) s += std::sin(phase * k) / k;
    return s * 2.0 / PI;
}

// Band-limited square from its odd harmonics.
double square(double phase, int harmonics) {
    double s = 0;
    for (int k = 1; k <= harmonics; k += 2) s += std::sin(phase * k) / k;
    return s * 4.0 / PI;
}

double triangle(double phase) { return 2.0 / PI * std::asin(std::sin(phase)); }

double midi_hz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

void normalise(std::vector<double> &v) {
    double peak = 0;
    for (double x : v) peak = std::max(peak, std::fabs(x));
    if (peak > 0)
        for (double &x : v) x *= PEAK / peak;
}

// Short linear fades so a sound never starts or ends with a jump.
void fade_edges(Mono &v, int rate, double in_s, double out_s) {
    int in = (int)(in_s * rate), out = (int)(out_s * rate);
    for (int i = 0; i < in && i < (int)v.size(); i++) v[i] *= (double)i / in;
    for (int i = 0; i < out && i < (int)v.size(); i++) v[v.size() - 1 - i] *= (double)i / out;
}

bool write_sound(const std::string &path, const std::vector<double> &frames, int channels, int rate, int format,
                 double quality) {
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) {
        fprintf(stderr, "cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    if (quality >= 0) sf_command(f, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    sf_count_t n = (sf_count_t)(frames.size() / channels);
    bool ok = sf_writef_double(f, frames.data(), n) == n;
    sf_close(f);
    if (!ok) fprintf(stderr, "cannot write %s\n", path.c_str());
    return ok;
}

// libsndfile gives each Ogg stream a random serial number; a fixed one keeps
// the file the same on every run. Rewrites the serial of every page and its
// checksum (CRC-32, polynomial 0x04C11DB7, no reflection, over the page with
// the checksum field zeroed).
bool ogg_fix_serial(const std::string &path, uint32_t serial) {
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<unsigned char> b;
    unsigned char chunk[65536];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) b.insert(b.end(), chunk, chunk + n);
    fclose(f);
    uint32_t table[256];
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t r = i << 24;
        for (int k = 0; k < 8; k++) r = r & 0x80000000u ? (r << 1) ^ 0x04C11DB7u : r << 1;
        table[i] = r;
    }
    const size_t HEADER = 27;  // fixed part of a page header, before the segment table
    size_t pos = 0;
    while (pos + HEADER <= b.size()) {
        if (memcmp(&b[pos], "OggS", 4) != 0) return false;
        size_t segs = b[pos + 26], len = HEADER + segs;
        if (pos + len > b.size()) return false;
        for (size_t i = 0; i < segs; i++) len += b[pos + HEADER + i];
        if (pos + len > b.size()) return false;
        for (int i = 0; i < 4; i++) {
            b[pos + 14 + i] = (unsigned char)(serial >> (8 * i));
            b[pos + 22 + i] = 0;
        }
        uint32_t crc = 0;
        for (size_t i = 0; i < len; i++) crc = (crc << 8) ^ table[((crc >> 24) ^ b[pos + i]) & 0xFF];
        for (int i = 0; i < 4; i++) b[pos + 22 + i] = (unsigned char)(crc >> (8 * i));
        pos += len;
    }
    if (pos != b.size()) return false;
    f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
    return fclose(f) == 0 && ok;
}

bool write_fx(const std::string &dir, const char *fname, Mono v) {
    fade_edges(v, FX_RATE, 0.001, 0.005);
    normalise(v);
    return write_sound(dir + "/" + fname, v, 1, FX_RATE, SF_FORMAT_WAV | SF_FORMAT_PCM_16, -1);
}

// ---------------------------------------------------------------------------
// [SECTION] Sound effects

// `len` seconds of an effect, sample by sample: voice(t) is called in time order.
template <class Voice> Mono render_fx(double len, Voice voice) {
    Mono v((size_t)(len * FX_RATE));
    for (size_t i = 0; i < v.size(); i++) v[i] = voice((double)i / FX_RATE);
    return v;
}

// A hissing spray burst: bright noise swelling in and dying away.
Mono make_spray() {
    Noise n;
    LowPass body(6000, FX_RATE), rumble(900, FX_RATE);
    return render_fx(0.35, [&](double t) {
        double x = body.step(n.next());
        double hiss = x - rumble.step(x);  // keep the band above ~900 Hz
        double flutter = 1.0 + 0.25 * std::sin(2 * PI * 31 * t);
        return hiss * flutter * env_ad(t, 0.02, 0.12);
    });
}

// A small creature's scream: a rising then falling squeal with a fast wobble.
Mono make_scream() {
    const double len = 0.6;
    Noise n;
    LowPass rasp(3000, FX_RATE);
    double phase = 0;
    return render_fx(len, [&](double t) {
        double u = t / len;
        double f = 700 + 900 * std::sin(PI * std::min(1.0, u * 1.3)) - 250 * u;  // up, then down
        f *= 1.0 + 0.06 * std::sin(2 * PI * 23 * t);                             // wobble
        phase += 2 * PI * f / FX_RATE;
        double voice = 0.7 * saw(phase, 6) + 0.3 * std::sin(phase * 2);
        double e = std::min(1.0, t / 0.03) * std::min(1.0, (len - t) / 0.15);
        return (voice + 0.25 * rasp.step(n.next())) * e;
    });
}

// A wet pop: a quickly falling bubble tone with a soft click in front.
Mono make_blob() {
    Noise n;
    LowPass soft(2500, FX_RATE);
    double phase = 0;
    return render_fx(0.22, [&](double t) {
        double f = 140 + 520 * std::exp(-t / 0.03);
        phase += 2 * PI * f / FX_RATE;
        double bubble = std::sin(phase) * env_ad(t, 0.003, 0.06);
        double splat = soft.step(n.next()) * env_ad(t, 0.001, 0.012);
        return bubble + 0.6 * splat;
    });
}

// A two-tone alarm: high and low tones, twice over.
Mono make_alarm() {
    const double tone = 0.22, gap = 0.03;
    const int count = 4;
    double phase = 0;
    return render_fx(count * (tone + gap), [&](double t) {
        int k = (int)(t / (tone + gap));
        double local = t - k * (tone + gap);
        double f = k % 2 ? 660 : 880;
        phase += 2 * PI * f / FX_RATE;
        double e = local < tone ? std::min(1.0, std::min(local, tone - local) / 0.01) : 0.0;
        return square(phase, 9) * e;
    });
}

// A crisp UI click: a short high ping over a tick of noise.
Mono make_click() {
    Noise n;
    return render_fx(0.05, [&](double t) {
        return std::sin(2 * PI * 2200 * t) * env_ad(t, 0.0005, 0.008) + 0.5 * n.next() * env_ad(t, 0.0002, 0.002);
    });
}

// ---------------------------------------------------------------------------
// [SECTION] Title music

const double BPM = 150;
const int BARS = 16;                 // 16 bars of 4/4 at 150 BPM: 25.6 s
const int EIGHTHS_PER_BAR = 8;

// Chord per bar (root note, minor flag).
struct Chord {
    int root;
    bool minor;
};
const Chord PROGRESSION[BARS] = {
    {60, false}, {67, false}, {69, true}, {65, false}, {60, false}, {67, false}, {69, true}, {65, false},
    {65, false}, {67, false}, {60, false}, {69, true}, {65, false}, {67, false}, {60, false}, {67, false},
};

// Lead melody, one token per eighth: a note name, "-" to hold, "." to rest.
const char *MELODY[BARS] = {
    "E5 - G5 - C6 - G5 E5", "D5 - G5 - B5 - A5 G5", "A5 - C6 - E6 - C6 A5", "F5 - A5 - C6 - A5 -",
    "E5 G5 C6 G5 E5 G5 C6 D6", "D6 - B5 - G5 - D5 .", "C6 - A5 - E5 - A5 B5", "C6 - A5 - F5 - . .",
    "F5 - A5 C6 - A5 F5 -", "G5 - B5 D6 - B5 G5 -", "E5 G5 C6 E6 - D6 C6 -", "A5 - E5 - A5 B5 C6 -",
    "F5 - A5 - C6 - D6 -", "D6 - C6 - B5 - A5 B5", "C6 - G5 - E5 - G5 -", "G5 A5 B5 D6 - B5 G5 .",
};

int note_number(const std::string &name) {
    static const int offsets[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    int n = offsets[name[0] - 'A'];
    size_t i = 1;
    if (i < name.size() && name[i] == '#') n++, i++;
    int octave = std::stoi(name.substr(i));
    return 12 * (octave + 1) + n;
}

// A stereo sum that wraps around: what spills past the end sounds at the
// start, so the loop joins without a seam.
struct Track {
    std::vector<double> l, r;
    explicit Track(size_t frames) : l(frames), r(frames) {}
    void add(size_t frame, double x, double pan) {
        size_t i = frame % l.size();
        l[i] += x * (1.0 - pan) * 0.5;
        r[i] += x * (1.0 + pan) * 0.5;
    }
};

void lead_note(Track &tr, double start, double dur, int note) {
    double f = midi_hz(note);
    size_t s = (size_t)(start * MUSIC_RATE), n = (size_t)((dur + 0.25) * MUSIC_RATE);
    for (size_t i = 0; i < n; i++) {
        double t = (double)i / MUSIC_RATE;
        double vib = 1.0 + 0.004 * std::sin(2 * PI * 5.5 * t) * std::min(1.0, t / 0.2);
        double ph = 2 * PI * f * vib * t;
        double e = std::min(1.0, t / 0.01) * (t < dur ? 0.75 + 0.25 * std::exp(-t / 0.08) : std::exp(-(t - dur) / 0.05));
        tr.add(s + i, 0.22 * (0.6 * square(ph, 7) + 0.4 * std::sin(ph)) * e, 0.15);
    }
}

void bass_note(Track &tr, double start, double dur, int note) {
    double f = midi_hz(note);
    size_t s = (size_t)(start * MUSIC_RATE), n = (size_t)((dur + 0.1) * MUSIC_RATE);
    for (size_t i = 0; i < n; i++) {
        double t = (double)i / MUSIC_RATE;
        double e = std::min(1.0, t / 0.005) * std::exp(-t / 0.25) * (t < dur ? 1.0 : std::exp(-(t - dur) / 0.02));
        tr.add(s + i, 0.35 * triangle(2 * PI * f * t) * e, 0.0);
    }
}

void chord_stab(Track &tr, double start, const Chord &c) {
    int notes[3] = {c.root, c.root + (c.minor ? 3 : 4), c.root + 7};
    size_t s = (size_t)(start * MUSIC_RATE), n = (size_t)(0.3 * MUSIC_RATE);
    for (size_t i = 0; i < n; i++) {
        double t = (double)i / MUSIC_RATE;
        double e = std::min(1.0, t / 0.004) * std::exp(-t / 0.07);
        double x = 0;
        for (int k = 0; k < 3; k++) x += saw(2 * PI * midi_hz(notes[k]) * t, 5);
        tr.add(s + i, 0.07 * x * e, -0.35);
    }
}

void kick(Track &tr, double start) {
    size_t s = (size_t)(start * MUSIC_RATE), n = (size_t)(0.2 * MUSIC_RATE);
    double phase = 0;
    for (size_t i = 0; i < n; i++) {
        double t = (double)i / MUSIC_RATE;
        phase += 2 * PI * (50 + 110 * std::exp(-t / 0.03)) / MUSIC_RATE;
        tr.add(s + i, 0.5 * std::sin(phase) * env_ad(t, 0.002, 0.06), 0.0);
    }
}

void snare(Track &tr, double start, Noise &noise) {
    size_t s = (size_t)(start * MUSIC_RATE), n = (size_t)(0.18 * MUSIC_RATE);
    LowPass lp(5000, MUSIC_RATE);
    for (size_t i = 0; i < n; i++) {
        double t = (double)i / MUSIC_RATE;
        double x = 0.6 * lp.step(noise.next()) * env_ad(t, 0.001, 0.05) +
                   0.3 * std::sin(2 * PI * 190 * t) * env_ad(t, 0.001, 0.03);
        tr.add(s + i, 0.35 * x, 0.1);
    }
}

void hat(Track &tr, double start, double level, Noise &noise) {
    size_t s = (size_t)(start * MUSIC_RATE), n = (size_t)(0.05 * MUSIC_RATE);
    LowPass lp(7000, MUSIC_RATE);
    for (size_t i = 0; i < n; i++) {
        double t = (double)i / MUSIC_RATE;
        double x = noise.next();
        tr.add(s + i, level * (x - lp.step(x)) * env_ad(t, 0.0005, 0.012), 0.3);
    }
}

// The cheerful title loop, interleaved stereo.
std::vector<double> make_intro() {
    const double eighth = 30.0 / BPM;
    const double bar = eighth * EIGHTHS_PER_BAR;
    Track tr((size_t)std::llround(BARS * bar * MUSIC_RATE));
    Noise noise;
    for (int b = 0; b < BARS; b++) {
        double t0 = b * bar;
        const Chord &c = PROGRESSION[b];
        // melody
        std::vector<std::string> tokens;
        std::string tok;
        for (const char *p = MELODY[b];; p++) {
            if (*p == ' ' || !*p) {
                if (!tok.empty()) tokens.push_back(tok);
                tok.clear();
                if (!*p) break;
            } else {
                tok += *p;
            }
        }
        for (size_t k = 0; k < tokens.size(); k++) {
            if (tokens[k] == "-" || tokens[k] == ".") continue;
            size_t len = 1;
            while (k + len < tokens.size() && tokens[k + len] == "-") len++;
            lead_note(tr, t0 + k * eighth, len * eighth * 0.9, note_number(tokens[k]));
        }
        // bass: root and fifth in a bouncing eighth pattern
        static const int pattern[EIGHTHS_PER_BAR] = {0, 0, 12, 0, 7, 0, 12, 7};
        for (int k = 0; k < EIGHTHS_PER_BAR; k++) bass_note(tr, t0 + k * eighth, eighth * 0.7, c.root - 24 + pattern[k]);
        // off-beat chord stabs and drums
        for (int beat = 0; beat < 4; beat++) {
            double tb = t0 + beat * 2 * eighth;
            chord_stab(tr, tb + eighth, c);
            if (beat % 2 == 0) kick(tr, tb);
            else snare(tr, tb, noise);
            hat(tr, tb, 0.15, noise);
            hat(tr, tb + eighth, 0.25, noise);
        }
    }
    std::vector<double> out(tr.l.size() * 2);
    for (size_t i = 0; i < tr.l.size(); i++) {
        out[2 * i] = tr.l[i];
        out[2 * i + 1] = tr.r[i];
    }
    normalise(out);
    return out;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: gen_sounds <data dir>\n");
        return 2;
    }
    std::string dir = argv[1];
    bool ok = write_fx(dir, "spray.wav", make_spray()) && write_fx(dir, "scream.wav", make_scream()) &&
              write_fx(dir, "blob.wav", make_blob()) && write_fx(dir, "alarm.wav", make_alarm()) &&
              write_fx(dir, "click.wav", make_click()) &&
              write_sound(dir + "/intro.ogg", make_intro(), 2, MUSIC_RATE, SF_FORMAT_OGG | SF_FORMAT_VORBIS,
                          MUSIC_QUALITY) &&
              ogg_fix_serial(dir + "/intro.ogg", MUSIC_SERIAL);
    if (!ok) {
        fprintf(stderr, "gen_sounds: failed\n");
        return 1;
    }
    catalogue::json entries = {
        {"spray_snd", {{"fname", "spray.wav"}}}, {"scream", {{"fname", "scream.wav"}}},
        {"blob", {{"fname", "blob.wav"}}},       {"alarm", {{"fname", "alarm.wav"}}},
        {"click", {{"fname", "click.wav"}}},     {"intro", {{"fname", "intro.ogg"}}},
    };
    return catalogue::merge(dir, entries) ? 0 : 1;
}
