// Base64: RFC 4648 vectors, round trips of every short length and random
// bytes, and the decoder's stopping rules.
#include "tuv_base64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

static std::string enc(const std::string &s) {
    return base64_encode((const unsigned char *)s.data(), (unsigned)s.size());
}

TEST(Base64, Alphabet) {
    EXPECT_STREQ(base64_chars, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
}

TEST(Base64, Rfc4648Vectors) {
    const struct { const char *plain, *code; } cases[] = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},          {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(enc(c.plain), c.code);
        EXPECT_EQ(base64_decode(c.code), c.plain);
    }
    // every alphabet position, including "+" and "/", and bytes with NUL
    EXPECT_EQ(enc(std::string("\xfb\xff\xbf\x00\x10\x83", 6)), "+/+/ABCD");
    EXPECT_EQ(base64_decode("+/+/ABCD"), std::string("\xfb\xff\xbf\x00\x10\x83", 6));
}

TEST(Base64, RoundTripEveryLengthAndRandomBytes) {
    std::mt19937 rng(4648);
    for (int round = 0; round < 4; round++) {
        for (size_t n = 0; n <= 64; n++) {
            std::string s(n, '\0');
            for (char &c : s) c = (char)rng();
            std::string code = enc(s);
            ASSERT_EQ(code.size(), (n + 2) / 3 * 4);
            ASSERT_EQ(code.find_first_not_of(std::string(base64_chars) + "="), std::string::npos);
            ASSERT_EQ(base64_decode(code), s) << "length " << n;
        }
    }
    std::string big(100003, '\0');
    for (char &c : big) c = (char)rng();
    EXPECT_EQ(base64_decode(enc(big)), big);
}

TEST(Base64, DecoderStoppingRules) {
    const struct { std::string code, plain; } cases[] = {
        {"Zm8", "fo"},                 // missing padding: same bytes as "Zm8="
        {"Zg", "f"},                   // likewise for "Zg=="
        {"Zm9v\nYmFy", "foo"},         // a line break ends decoding
        {"Zm9v YmFy", "foo"},          // so does a space
        {"=Zm9v", ""},                 // "=" first: nothing
        {"Zm9vY", "foo"},              // one leftover character adds nothing
        {"Zm9vYg==Zm9v", "foob"},      // everything after "=" is ignored
        {"Zm9vYm*y", "foob"},          // stop in the middle of a group
        {std::string("Zm\0vYmFy", 8), "f"}, // a NUL stops it too
        {"Zm9v\xc3\xa9", "foo"},       // bytes from 128 up are outside the alphabet
        {"-_8=", ""},                  // the URL-safe alphabet is not accepted
    };
    for (const auto &c : cases) EXPECT_EQ(base64_decode(c.code), c.plain) << c.code;
}
