// The browser's sound decoder (tuv_driver-decode-stb.cpp, built here for the
// desktop): the game's WAV files come out sample for sample as libsndfile
// reads them, its Ogg Vorbis music with the same shape and length; seeking;
// 8-bit and float WAV; files that are no sound, or lie about their chunks,
// are refused without reading past their end; cut files play what they hold.
#include "tuv_driver-decode.h"

#include "test_support.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using testsupport::read_file;

namespace {

struct Pcm {
    int channels = 0, rate = 0;
    std::vector<short> samples;
};

std::string data_path(const char *name) { return std::string(GLORPS_SOURCE_DIR "/data/") + name; }

struct Closer {
    void operator()(_AudioDecoder *d) const { _audio_decoder_close(d); }
};
using Decoder = std::unique_ptr<_AudioDecoder, Closer>;

// Everything the decoder gives, read in small steps.
Pcm decode_all(_AudioDecoder *d) {
    Pcm p;
    p.channels = _audio_decoder_channels(d);
    p.rate = _audio_decoder_rate(d);
    std::vector<short> chunk(1000 * p.channels);
    long n;
    while ((n = _audio_decoder_read(d, chunk.data(), 1000)) > 0)
        p.samples.insert(p.samples.end(), chunk.begin(), chunk.begin() + n * p.channels);
    return p;
}

// The same file as libsndfile reads it.
Pcm sndfile_all(const std::string &path) {
    Pcm p;
    SF_INFO info = {};
    SNDFILE *sf = sf_open(path.c_str(), SFM_READ, &info);
    if (!sf) return p;
    p.channels = info.channels;
    p.rate = info.samplerate;
    p.samples.resize((size_t)info.frames * info.channels);
    p.samples.resize((size_t)sf_readf_short(sf, p.samples.data(), info.frames) * info.channels);
    sf_close(sf);
    return p;
}

// A WAV file: fmt chunk (tag, channels, rate, bits) and data bytes.
std::string wav(int tag, int channels, int rate, int bits, const std::string &data) {
    auto u32 = [](uint32_t v) { return std::string{(char)v, (char)(v >> 8), (char)(v >> 16), (char)(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{(char)v, (char)(v >> 8)}; };
    int block = channels * bits / 8;
    std::string fmt = u16((uint16_t)tag) + u16((uint16_t)channels) + u32((uint32_t)rate) +
                      u32((uint32_t)(rate * block)) + u16((uint16_t)block) + u16((uint16_t)bits);
    std::string body = "WAVE" + std::string("fmt ") + u32(16) + fmt + "data" + u32((uint32_t)data.size()) + data;
    return "RIFF" + u32((uint32_t)body.size()) + body;
}

TEST(AudioDecode, GameWavFilesDecodeAsLibsndfileReadsThem) {
    for (const char *name : {"alarm.wav", "blob.wav", "click.wav", "scream.wav", "spray.wav"}) {
        SCOPED_TRACE(name);
        Decoder d(_audio_decoder_open_file(data_path(name).c_str()));
        ASSERT_TRUE(d);
        Pcm ours = decode_all(d.get()), theirs = sndfile_all(data_path(name));
        EXPECT_EQ(ours.channels, theirs.channels);
        EXPECT_EQ(ours.rate, theirs.rate);
        EXPECT_EQ(_audio_decoder_frames(d.get()), (long long)theirs.samples.size() / theirs.channels);
        EXPECT_TRUE(ours.samples == theirs.samples);
    }
}

TEST(AudioDecode, OggMusicFromMemoryMatchesLibsndfile) {
    std::string bytes = read_file(data_path("intro.ogg"));
    Decoder d(_audio_decoder_open_memory(bytes.data(), bytes.size()));
    ASSERT_TRUE(d);
    Pcm ours = decode_all(d.get()), theirs = sndfile_all(data_path("intro.ogg"));
    ASSERT_EQ(ours.channels, 2);
    EXPECT_EQ(ours.rate, theirs.rate);
    ASSERT_EQ(ours.samples.size(), theirs.samples.size());
    EXPECT_EQ(_audio_decoder_frames(d.get()), (long long)ours.samples.size() / 2);
    // Two Vorbis decoders round differently; the waves are the same.
    double diff = 0, level = 0;
    for (size_t i = 0; i < ours.samples.size(); i++) {
        double a = ours.samples[i], b = theirs.samples[i];
        diff += (a - b) * (a - b);
        level += b * b;
    }
    EXPECT_GT(level, 0);
    EXPECT_LT(diff, level * 1e-4) << "the decoded music differs from libsndfile's";
}

TEST(AudioDecode, SeekReadsOnFromTheFrameAsked) {
    for (const char *name : {"alarm.wav", "intro.ogg"}) {
        SCOPED_TRACE(name);
        Decoder all(_audio_decoder_open_file(data_path(name).c_str()));
        Decoder d(_audio_decoder_open_file(data_path(name).c_str()));
        ASSERT_TRUE(all && d);
        Pcm whole = decode_all(all.get());
        long frame = _audio_decoder_frames(d.get()) / 2, c = whole.channels;
        ASSERT_TRUE(_audio_decoder_seek(d.get(), frame));
        std::vector<short> got(100 * c);
        ASSERT_EQ(_audio_decoder_read(d.get(), got.data(), 100), 100);
        for (long i = 0; i < 100 * c; i++) EXPECT_NEAR(got[i], whole.samples[frame * c + i], 2) << i;
        EXPECT_FALSE(_audio_decoder_seek(d.get(), _audio_decoder_frames(d.get()) + 1));
        EXPECT_FALSE(_audio_decoder_seek(d.get(), -1));
    }
}

TEST(AudioDecode, EightBitAndFloatWavScaleTo16Bits) {
    struct Case {
        int tag, bits;
        std::string data;
        std::vector<short> want;
    } cases[] = {
        {1, 8, std::string{(char)0x00, (char)0x80, (char)0xff}, {-32768, 0, 32512}},
        {3, 32, [] {
             float f[] = {-2.0f, -1.0f, 0.0f, 0.5f, 1.0f, NAN};
             return std::string((const char *)f, sizeof f);
         }(), {-32767, -32767, 0, 16383, 32767, -32767}},
        {1, 24, std::string{0, 0, (char)0x80, (char)0xff, (char)0xff, 0x7f}, {-32768, 32767}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bits);
        std::string file = wav(c.tag, 1, 8000, c.bits, c.data);
        Decoder d(_audio_decoder_open_memory(file.data(), file.size()));
        ASSERT_TRUE(d);
        EXPECT_TRUE(decode_all(d.get()).samples == c.want);
    }
}

TEST(AudioDecode, FilesThatAreNoSoundAreRefused) {
    std::string pcm16(8, '\1');
    std::string good = wav(1, 1, 8000, 16, pcm16);
    std::string no_fmt = good;
    memcpy(&no_fmt[12], "junk", 4);  // the fmt chunk under another name
    std::string bad_channels = wav(1, 0, 8000, 16, pcm16);
    std::string bad_rate = wav(1, 1, 0, 16, pcm16);
    std::string bad_tag = wav(2, 1, 8000, 16, pcm16);  // ADPCM
    std::string bad_bits = wav(1, 1, 8000, 12, pcm16);
    std::string ogg = read_file(data_path("intro.ogg"));
    const std::string refused[] = {
        "", "RIFF", good.substr(0, 20), no_fmt, bad_channels, bad_rate, bad_tag, bad_bits,
        std::string(4096, '\x55'), ogg.substr(0, 200),
    };
    int i = 0;
    for (const std::string &bytes : refused) {
        SCOPED_TRACE(i++);
        EXPECT_EQ(_audio_decoder_open_memory(bytes.data(), bytes.size()), nullptr);
    }
    EXPECT_EQ(_audio_decoder_open_file("/nonexistent/x.wav"), nullptr);
    EXPECT_EQ(_audio_decoder_open_memory(nullptr, 10), nullptr);
}

// A data chunk longer than the file: what is there plays, and the frames the
// header gives are told apart (so a cut file can be named), except for the
// "length unknown" value streaming writers leave.
TEST(AudioDecode, WavDataLongerThanTheFilePlaysWhatIsThere) {
    const struct {
        uint32_t length;
        long long promised;
    } cases[] = {{0xffffffffu, -1}, {800, 200}, {400, 100}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        std::string file = wav(1, 2, 8000, 16, std::string(400, '\2'));
        for (int k = 0; k < 4; k++) file[40 + k] = (char)(c.length >> (8 * k));
        // a heap copy of exactly the file, so reading past it would be caught
        std::vector<char> exact(file.begin(), file.end());
        Decoder d(_audio_decoder_open_memory(exact.data(), exact.size()));
        ASSERT_TRUE(d);
        EXPECT_EQ(_audio_decoder_frames(d.get()), 100);
        EXPECT_EQ(_audio_decoder_promised(d.get()), c.promised);
        EXPECT_EQ(decode_all(d.get()).samples.size(), 200u);
    }
}

} // namespace
