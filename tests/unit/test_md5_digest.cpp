// MD5 digests: the RFC 1321 suite, split feeding and the padding boundaries.
#include "tuv_md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

// Checks an MD5 implementation against fixed digests and against itself. Digests are compared as
// lowercase hex text, and most tests get theirs from a helper that runs init, append and finish on
// a fresh state in one go. The tests that feed in pieces or inspect the counters drive those calls
// themselves, always starting with md5_init.
static std::string hex(const md5_byte_t d[MD5_DIGEST_SIZE]) {
    char out[2 * MD5_DIGEST_SIZE + 1];
    for (int i = 0; i < MD5_DIGEST_SIZE; i++) snprintf(out + 2 * i, 3, "%02x", d[i]);
    return out;
}

// Passes the length explicitly instead of relying on a terminator, so a NUL inside s is hashed
// like any other byte.
static std::string md5_whole(const std::string &s) {
    md5_state_s st;
    md5_byte_t d[MD5_DIGEST_SIZE];
    md5_init(&st);
    md5_append(&st, (const md5_byte_t *)s.data(), (int)s.size());
    md5_finish(&st, d);
    return hex(d);
}

TEST(Md5, Rfc1321Suite) {
    const struct { const char *msg, *digest; } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto &c : cases) EXPECT_EQ(md5_whole(c.msg), c.digest) << '"' << c.msg << '"';
}

TEST(Md5, BinarySafeAndIgnoresNonPositiveCounts) {
    // "a\0b": the NUL is part of the message
    EXPECT_EQ(md5_whole(std::string("a\0b", 3)), "70350f6027bce3713f6b76473084309b");
    // The result must equal the plain "abc" digest, so the calls with counts 0 and -5 may leave no
    // trace in the state.
    md5_state_s st;
    md5_byte_t d[MD5_DIGEST_SIZE];
    md5_init(&st);
    md5_append(&st, (const md5_byte_t *)"abc", 0);
    md5_append(&st, (const md5_byte_t *)"abc", -5);
    md5_append(&st, (const md5_byte_t *)"abc", 3);
    md5_finish(&st, d);
    EXPECT_EQ(hex(d), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Md5, SplitFeedingEqualsWholeFeeding) {
    // A fixed seed gives the same messages and cuts on each run, so a failure can be reproduced.
    std::mt19937 rng(1321);
    for (int round = 0; round < 200; round++) {
        std::string msg(rng() % 700, '\0');
        for (char &c : msg) c = (char)rng();
        md5_state_s st;
        md5_byte_t d[MD5_DIGEST_SIZE];
        md5_init(&st);
        size_t at = 0;
        while (at < msg.size()) {
            // Pieces are 0 to 129 bytes, so one append may add nothing, stay inside a 64-byte
            // block or span more than two blocks.
            size_t n = std::min<size_t>(rng() % 130, msg.size() - at);
            md5_append(&st, (const md5_byte_t *)msg.data() + at, (int)n);
            at += n;
        }
        md5_finish(&st, d);
        ASSERT_EQ(hex(d), md5_whole(msg)) << "length " << msg.size();
    }
}

// Around the padding boundaries: 55 bytes take one block in all, 56 and 64
// take two, 119/120 and 128 the next step up.
TEST(Md5, PaddingBoundaries) {
    // Padding needs at least 9 bytes, a 0x80 marker and an 8-byte length: 55 + 9 = 64 just fits
    // one block, while 56 + 9 = 65 spills into a second.
    const struct { size_t n; const char *digest; } cases[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"},
        {56, "3b0c8ac703f828b04c6c197006d17218"},
        {57, "652b906d60af96844ebd21b674f35e93"},
        {63, "b06521f39153d618550606be297466d5"},
        {64, "014842d480b571495a4a0363793f7367"},
        {65, "c743a45e0d2e6a95cb859adae0248435"},
        {119, "8a7bd0732ed6a28ce75f6dabc90e1613"},
        {120, "5f61c0ccad4cac44c75ff505e1f1e537"},
        {128, "e510683b3f5ffe4093d021808bc6ff70"},
    };
    for (const auto &c : cases) EXPECT_EQ(md5_whole(std::string(c.n, 'a')), c.digest) << c.n;
}

TEST(Md5, BitCountCarriesIntoHighWord) {
    md5_state_s st;
    md5_init(&st);
    // Presetting the counter avoids hashing 512 MB. Two bytes add 16 bits: 0xfffffff8 + 16 = 2^32
    // + 8, hence low word 8 and high word 1.
    st.bit_count[0] = 0xfffffff8u; // one byte short of a carry
    md5_append(&st, (const md5_byte_t *)"xy", 2);
    EXPECT_EQ(st.bit_count[0], 8u);
    EXPECT_EQ(st.bit_count[1], 1u);
}
