// Codec throughput as one plain program, built both for the desktop and as
// wasm32 for Node, so the two figures come from the same code on the same
// machine: json_decode of a ~1 MB catalogue-like document, MD5 of 16 MiB,
// Base64 encoding and decoding of 16 MiB. Prints one JSON object of MB/s
// (median of the repetitions).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tuv_base64.h"
#include "tuv_md5.h"
#include "util/tuv_json.h"

static const size_t BIG = 16 << 20;
static const size_t JSON_BYTES = 1 << 20;
static const int REPETITIONS = 5;
static const double MIN_SECONDS = 0.3;  // per repetition

// Catalogue entries as data.json has them (images with rectangles, fonts with
// glyphs, sounds), two-space indented, until the text passes JSON_BYTES.
static std::string json_document() {
    std::string doc = "{\n";
    unsigned seed = 12345;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    char buf[512];
    for (int i = 0; doc.size() < JSON_BYTES; i++) {
        // the numbers are drawn before formatting: argument order is the compiler's
        unsigned v[11];
        for (unsigned &x : v) x = next();
        int n;
        if (i % 3 == 0)
            n = snprintf(buf, sizeof buf,
                         "%s  \"blob_%05d\": {\n    \"file\": \"art/blob_%05d.png\",\n    \"filter\": \"linear\",\n"
                         "    \"frames\": [{\"h\": 32, \"w\": %u, \"x\": %u, \"y\": %u}, {\"h\": 32, \"w\": %u, \"x\": %u, \"y\": %u}],\n"
                         "    \"scale\": %.2f\n  }",
                         i ? ",\n" : "", i, i, 32 + v[0] % 32, v[1] % 512, v[2] % 512, 32 + v[3] % 32,
                         v[4] % 512, v[5] % 512, (v[6] % 400) / 100.0);
        else if (i % 3 == 1)
            n = snprintf(buf, sizeof buf,
                         ",\n  \"font_%05d\": {\n    \"file\": \"fonts/font_%05d.png\",\n    \"glyphs\": {"
                         "\"A\": {\"advance\": %u, \"h\": 6, \"w\": %u, \"x\": %u, \"y\": %u}, "
                         "\"B\": {\"advance\": %u, \"h\": 6, \"w\": %u, \"x\": %u, \"y\": %u}},\n    \"size\": %u\n  }",
                         i, i, 5 + v[0] % 8, 6 + v[1] % 6, v[2] % 256, v[3] % 256, 5 + v[4] % 8,
                         6 + v[5] % 6, v[6] % 256, v[7] % 256, 8 + v[8] % 24);
        else
            n = snprintf(buf, sizeof buf,
                         ",\n  \"sound_%05d\": {\"file\": \"sounds/s_%05d.ogg\", \"loop\": %s, \"volume\": %.3f}",
                         i, i, v[0] % 2 ? "true" : "false", (v[1] % 1000) / 1000.0);
        doc.append(buf, (size_t)n);
    }
    return doc + "\n}\n";
}

static std::vector<unsigned char> random_bytes(size_t n) {
    std::vector<unsigned char> v(n);
    std::mt19937 rng(5);
    for (auto &c : v) c = (unsigned char)rng();
    return v;
}

// MB/s (10^6 bytes) of fn over bytes, median of the repetitions.
static double throughput(size_t bytes, const std::function<void()> &fn) {
    std::vector<double> rates;
    for (int r = 0; r < REPETITIONS; r++) {
        auto start = std::chrono::steady_clock::now();
        double seconds = 0;
        long runs = 0;
        do {
            fn();
            runs++;
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        } while (seconds < MIN_SECONDS);
        rates.push_back((double)bytes * runs / seconds / 1e6);
    }
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

int main() {
    std::string doc = json_document();
    auto data = random_bytes(BIG);
    std::string text((const char *)data.data(), data.size());
    std::string code = base64_encode(data.data(), (unsigned)data.size());
    volatile size_t sink = 0;

    double json = throughput(doc.size(), [&] {
        var v;
        json_decode(v, doc.data(), (int)doc.size());
        sink = sink + (size_t)v.__len__();
    });
    double md5 = throughput(BIG, [&] {
        md5_state_s st;
        md5_byte_t digest[MD5_DIGEST_SIZE];
        md5_init(&st);
        md5_append(&st, data.data(), (int)data.size());
        md5_finish(&st, digest);
        sink = sink + digest[0];
    });
    double enc = throughput(BIG, [&] { sink = sink + base64_encode(data.data(), (unsigned)data.size()).size(); });
    double dec = throughput(BIG, [&] { sink = sink + base64_decode(code).size(); });
    printf("{\"json_decode\": %.1f, \"md5\": %.1f, \"base64_encode\": %.1f, \"base64_decode\": %.1f, "
           "\"json_bytes\": %zu}\n", json, md5, enc, dec, doc.size());
    return 0;
}
