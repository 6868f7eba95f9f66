// Audio faults in the real game: no sound device, sound files missing from
// the data folder, a catalogue without the sound entries, and damaged sound
// files. The game is installed into a temporary root (bin/glorps beside a
// Resources folder holding the changed data), plays through the Menu, a new
// game with spraying, Escape and quit, and must exit cleanly; where no sound
// can load, the engine's mix (OpenAL Soft's wave backend) stays silent.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "faults_game.h"

using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

const char *kSounds[] = {"alarm.wav", "blob.wav", "click.wav", "intro.ogg", "scream.wav", "spray.wav"};
const char *kSoundNames[] = {"alarm", "blob", "click", "intro", "scream", "spray_snd"};

// Largest sample magnitude of a capture; -1 when it cannot be read.
double peak(const std::string &path) {
    SF_INFO info = {};
    SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return -1;
    std::vector<float> buf(4096);
    double top = 0;
    for (sf_count_t n; (n = sf_read_float(f, buf.data(), (sf_count_t)buf.size())) > 0;)
        for (sf_count_t i = 0; i < n; i++) top = std::max(top, (double)std::fabs(buf[i]));
    sf_close(f);
    return top;
}

enum Mix { kAudible, kSilent, kAny };

struct Case {
    const char *what;
    bool no_device;                                // no backend can open a device
    std::function<void(const std::string &)> data; // changes the copied data folder
    Mix mix;                                       // what the engine's mix must hold
    const char *said;                              // a line the game must print ("" none)
};

void keep(const std::string &) {}

void drop_files(const std::string &dir) {
    for (const char *s : kSounds) unlink((dir + "/" + s).c_str());
}

// data.json without the sound entries (every other entry kept as written).
void drop_entries(const std::string &dir) {
    std::string json = read_file(dir + "/data.json");
    for (const char *name : kSoundNames) {
        std::string key = "\n  \"" + std::string(name) + "\": {";  // a top-level key
        size_t at = json.find(key);
        ASSERT_NE(at, std::string::npos) << name;
        size_t end = json.find('}', at);
        size_t comma = json.find_first_not_of(" \t\r\n", end + 1);
        if (json[comma] == ',') end = comma;
        else {  // the last entry: take the comma before it instead
            at = json.rfind(',', at);
        }
        json.erase(at, end + 1 - at);
    }
    ASSERT_TRUE(write_file(dir + "/data.json", json));
}

void damage_files(const std::string &dir) {
    for (const char *s : kSounds) {
        std::string path = dir + "/" + s, bytes = read_file(path);
        unlink(path.c_str());  // a copy, not the link into data/
        if (std::string(s) == "intro.ogg") bytes.resize(bytes.size() / 3);  // cut short
        else for (size_t i = 44; i < bytes.size(); i += 7) bytes[i] = (char)(i * 131);
        if (std::string(s) == "spray.wav") bytes = "RIFF\xff\xff\xff\x7fWAVEfmt garbage";
        ASSERT_TRUE(write_file(path, bytes));
    }
}

class AudioFaults : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(AudioFaults, PlaysThroughAndQuits) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under scripts/xvfb-run";
    const Case &c = GetParam();
    TempDir root, home;
    // The game finds its data beside its own folder: <root>/bin/glorps -> <root>/Resources.
    std::string res = root.file("Resources"), data = std::string(GLORPS_SOURCE_DIR) + "/data";
    ASSERT_EQ(faults::run({"mkdir", "-p", root.file("bin"), res}), 0);
    ASSERT_EQ(faults::run({"cp", faults::glorps_path(), root.file("bin/glorps")}), 0);
    std::vector<std::string> cp = {"cp", "-s"};
    for (const char *f : {"data.json", "bg.png", "font1.png", "icon.png", "more.png", "sprites.png", "title.png"})
        cp.push_back(data + "/" + f);
    for (const char *s : kSounds) cp.push_back(data + "/" + s);
    cp.push_back(res);
    ASSERT_EQ(faults::run(cp), 0);
    unlink((res + "/data.json").c_str());
    ASSERT_TRUE(write_file(res + "/data.json", read_file(data + "/data.json")));
    c.data(res);

    // The wave backend writes the mix to a file; one it cannot create leaves
    // the engine without a device.
    std::string wav = home.file(c.no_device ? "no/such/folder/mix.wav" : "mix.wav");
    std::string conf = home.file("alsoft.conf");
    ASSERT_TRUE(write_file(conf, "[general]\ndrivers=wave\n\n[wave]\nfile=" + wav + "\n"));
    faults::Game game(home.path(), {{"ALSOFT_DRIVERS", ""}, {"ALSOFT_CONF", conf}},
                      root.file("bin/glorps"));
    ASSERT_TRUE(game.start()) << game.log();
    faults::xdo({"mousemove", "1000", "700"});
    faults::xdo({"click", "1"});  // a new game
    faults::sleep_ms(300);
    faults::xdo({"mousemove", "640", "512"});
    faults::xdo({"mousedown", "1"});  // spray
    faults::sleep_ms(600);
    faults::xdo({"mouseup", "1"});
    faults::xdo({"key", "Escape"});  // back to the Menu and its music
    faults::sleep_ms(500);
    EXPECT_EQ(game.quit(), 0) << game.log();

    std::string log = game.log();
    EXPECT_NE(log.find(c.said), std::string::npos) << log;
    EXPECT_NE(log.find("sizeof(game) = 11k"), std::string::npos);
    if (c.no_device) {
        EXPECT_FALSE(testsupport::file_exists(wav));
        return;
    }
    double top = peak(wav);
    ASSERT_GE(top, 0) << "no capture at " << wav;
    if (c.mix == kAudible) {
        EXPECT_GT(top, 0.01) << "the unchanged data must be heard, or silence proves nothing";
    } else if (c.mix == kSilent) {
        EXPECT_EQ(top, 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, AudioFaults,
    ::testing::Values(Case{"unchanged", false, keep, kAudible, "doing load sample spray_snd\n"},
                      Case{"no_device", true, keep, kAny, "IrrKlang init error\n"},
                      Case{"missing_files", false, drop_files, kSilent,
                           "stream_load (soundSource) error: "},
                      Case{"missing_entries", false, drop_entries, kSilent,
                           "unable to find sample spray_snd\n"},
                      Case{"damaged_files", false, damage_files, kAny, "error loading: "}),
    [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.what); });
