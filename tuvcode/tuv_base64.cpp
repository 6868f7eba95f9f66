// tuv_base64: Base64 encoder and decoder.
// Owns only constant lookup tables built at compile time; allocates nothing
// but the returned strings. Decoding stops quietly, never reports an error.
#include "tuv_base64.h"

#include <array>
#include <cstdint>
#include <cstring>

constexpr char base64_chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Decoder table entry of a character outside the alphabet; any entry at or
// above it marks a group that cannot be decoded whole.
static const uint32_t _B64_BAD = 0x01000000;

// Every 12-bit value as its two output characters.
static constexpr std::array<char, 2 * 4096> _b64_pairs_make() {
    std::array<char, 2 * 4096> t{};
    for (int v = 0; v < 4096; v++) {
        t[2 * v] = base64_chars[v >> 6];
        t[2 * v + 1] = base64_chars[v & 63];
    }
    return t;
}
static constexpr std::array<char, 2 * 4096> _b64_pairs = _b64_pairs_make();

static constexpr int _b64_value(int c) {
    return c >= 'A' && c <= 'Z'   ? c - 'A'
           : c >= 'a' && c <= 'z' ? c - 'a' + 26
           : c >= '0' && c <= '9' ? c - '0' + 52
           : c == '+'             ? 62
           : c == '/'             ? 63
                                  : -1;
}

// Character -> its 6-bit value already shifted to the place it takes in a
// 24-bit group for position `pos` (0..3) of a 4-character group, or _B64_BAD.
static constexpr std::array<uint32_t, 256> _b64_dec_make(int pos) {
    std::array<uint32_t, 256> t{};
    for (int c = 0; c < 256; c++) {
        int v = _b64_value(c);
        t[c] = v < 0 ? _B64_BAD : (uint32_t)v << (18 - 6 * pos);
    }
    return t;
}
static constexpr std::array<uint32_t, 256> _b64_dec[4] = {_b64_dec_make(0), _b64_dec_make(1),
                                                         _b64_dec_make(2), _b64_dec_make(3)};

static inline void _b64_put_group(char *o, uint32_t v) {
    memcpy(o, &_b64_pairs[2 * (v >> 12)], 2);
    memcpy(o + 2, &_b64_pairs[2 * (v & 0xfff)], 2);
}

std::string base64_encode(unsigned char const *bytes_to_encode, unsigned int in_len) {
    std::string out;
    if (!in_len) return out;
    out.resize(((size_t)in_len + 2) / 3 * 4);
    char *o = &out[0];
    const unsigned char *p = bytes_to_encode;
    size_t left = in_len;
    // Six bytes at a time while an 8-byte load stays inside the input.
    for (; left >= 8; p += 6, left -= 6, o += 8) {
        uint64_t w;
        memcpy(&w, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        w = __builtin_bswap64(w);
#endif
        _b64_put_group(o, (uint32_t)(w >> 40));
        _b64_put_group(o + 4, (uint32_t)(w >> 16) & 0xffffff);
    }
    for (; left >= 3; p += 3, left -= 3, o += 4)
        _b64_put_group(o, (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]);
    if (left) {
        uint32_t v = (uint32_t)p[0] << 16 | (left == 2 ? (uint32_t)p[1] << 8 : 0);
        _b64_put_group(o, v);
        o[3] = '=';
        if (left == 1) o[2] = '=';
    }
    return out;
}

std::string base64_decode(std::string const &encoded_string) {
    const unsigned char *s = (const unsigned char *)encoded_string.data();
    size_t n = encoded_string.size();
    // Room for every whole group plus one spare byte for the 4-byte stores.
    std::string out;
    out.resize(n / 4 * 3 + 3);
    char *o0 = &out[0], *o = o0;
    size_t i = 0;
    for (; i + 4 <= n; i += 4, o += 3) {
        uint32_t v = _b64_dec[0][s[i]] | _b64_dec[1][s[i + 1]] | _b64_dec[2][s[i + 2]] |
                     _b64_dec[3][s[i + 3]];
        if (v >= _B64_BAD) break;
        uint32_t be = v << 8;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        be = __builtin_bswap32(be);
#endif
        memcpy(o, &be, 4);
    }
    // The last, partial group: up to three characters before the stop.
    uint32_t v = 0;
    int k = 0;
    for (; i < n && k < 4; i++, k++) {
        uint32_t d = _b64_dec[k][s[i]];
        if (d >= _B64_BAD) break;
        v |= d;
    }
    if (k >= 2) *o++ = (char)(v >> 16);
    if (k >= 3) *o++ = (char)(v >> 8);
    out.resize((size_t)(o - o0));
    return out;
}
