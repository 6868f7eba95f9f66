// Base64 encode and decode throughput against OpenSSL's EVP_EncodeBlock and
// EVP_DecodeBlock in the same binary: one 16 MiB buffer and 64-byte messages.
// Both sides produce a fresh std::string per call, as base64_encode/decode do.
#include "tuv_base64.h"

#include "ratio_reporter.h"

#include <openssl/evp.h>

#include <random>
#include <string>

static const size_t kBig = 16 << 20;
static const size_t kSmall = 64;

static std::string input(size_t n) {
    std::string v(n, '\0');
    std::mt19937 rng(64);
    for (auto &c : v) c = (char)rng();
    return v;
}

static void encode_tuv(benchmark::State &state, size_t n) {
    std::string data = input(n);
    for (auto _ : state) {
        std::string out = base64_encode((const unsigned char *)data.data(), (unsigned)n);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * n));
}

static void encode_openssl(benchmark::State &state, size_t n) {
    std::string data = input(n);
    for (auto _ : state) {
        std::string out((n + 2) / 3 * 4 + 1, '\0'); // EVP_EncodeBlock adds a terminator
        int len = EVP_EncodeBlock((unsigned char *)&out[0], (const unsigned char *)data.data(), (int)n);
        out.resize((size_t)len);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * n));
}

// Throughput of decoding counts the decoded bytes, the same unit as encoding.
static void decode_tuv(benchmark::State &state, size_t n) {
    std::string data = input(n);
    std::string code = base64_encode((const unsigned char *)data.data(), (unsigned)n);
    for (auto _ : state) {
        std::string out = base64_decode(code);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * n));
}

static void decode_openssl(benchmark::State &state, size_t n) {
    std::string data = input(n);
    std::string code = base64_encode((const unsigned char *)data.data(), (unsigned)n);
    for (auto _ : state) {
        std::string out(code.size() / 4 * 3, '\0');
        int len = EVP_DecodeBlock((unsigned char *)&out[0], (const unsigned char *)code.data(), (int)code.size());
        // EVP_DecodeBlock counts the padding as zero bytes; drop them
        out.resize((size_t)len - (code.size() - code.find_last_not_of('=') - 1));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * n));
}

#define PAIR(fn, label, n)                                                                          \
    BENCHMARK_CAPTURE(fn##_tuv, label, n)->Name(#fn "_" #label "/tuv")->Repetitions(5)->ReportAggregatesOnly(true); \
    BENCHMARK_CAPTURE(fn##_openssl, label, n)->Name(#fn "_" #label "/openssl")->Repetitions(5)->ReportAggregatesOnly(true)

PAIR(encode, 16MiB, kBig);
PAIR(decode, 16MiB, kBig);
PAIR(encode, 64B, kSmall);
PAIR(decode, 64B, kSmall);

RATIO_BENCHMARK_MAIN();
