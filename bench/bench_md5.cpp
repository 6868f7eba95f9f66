// MD5 throughput against OpenSSL's MD5 in the same binary: one 16 MiB buffer
// and single 64-byte messages.
#define OPENSSL_SUPPRESS_DEPRECATED // the low-level MD5 calls are the fastest peer
#include "tuv_md5.h"

#include "ratio_reporter.h"

#include <openssl/md5.h>

#include <random>
#include <vector>

// 16777216 bytes, which fits the int length that md5_append is given.
static const size_t kBig = 16 << 20;
// Exactly one MD5 block. The padding and length need a second one, so each digest compresses 128
// bytes while 64 are counted, and the throughput shown is at most about half the bulk rate.
static const size_t kSmall = 64;

static std::vector<unsigned char> input(size_t n) {
    std::vector<unsigned char> v(n);
    // The fixed seed gives both implementations identical data.
    std::mt19937 rng(5);
    for (auto &c : v) c = (unsigned char)rng();
    return v;
}

static void tuv(benchmark::State &state, size_t n) {
    auto data = input(n);
    md5_byte_t digest[MD5_DIGEST_SIZE];
    for (auto _ : state) {
        // Finishing ends a digest, so each iteration starts from a new state, and set-up and
        // padding are part of the time. That hardly matters for 16 MiB but weighs heavily on 64
        // bytes.
        md5_state_s st;
        md5_init(&st);
        md5_append(&st, data.data(), (int)n);
        md5_finish(&st, digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * n));
}

static void openssl(benchmark::State &state, size_t n) {
    auto data = input(n);
    unsigned char digest[MD5_DIGEST_LENGTH];
    for (auto _ : state) {
        MD5_CTX ctx;
        MD5_Init(&ctx);
        MD5_Update(&ctx, data.data(), n);
        MD5_Final(digest, &ctx);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * n));
}

BENCHMARK_CAPTURE(tuv, 16MiB, kBig)->Name("md5_16MiB/tuv")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(openssl, 16MiB, kBig)->Name("md5_16MiB/openssl")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(tuv, 64B, kSmall)->Name("md5_64B/tuv")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(openssl, 64B, kSmall)->Name("md5_64B/openssl")->Repetitions(5)->ReportAggregatesOnly(true);

RATIO_BENCHMARK_MAIN();
