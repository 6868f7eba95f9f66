// tuv_md5: MD5 digest (RFC 1321).
// Owns no state of its own: md5_state_s belongs to the caller. Calls nothing
// but memcpy; never allocates.
#include "tuv_md5.h"

#include <cstring>

// Padding: 0x80 then zeros, 1 to 64 bytes of it end every message.
static const md5_byte_t pad[MD5_BLOCK_SIZE] = {0x80};

// Offset of the bit count in the last block.
static const int _MD5_COUNT_AT = 56;

// Reads four bytes as a word, low byte first: 01 02 03 04 gives 0x04030201. Both branches give the
// same value, so the digest does not depend on the host's byte order.
static inline md5_word_t _md5_load(const md5_byte_t *p) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    md5_word_t w;
    // Copied rather than read through a cast pointer, because md5_append passes on the caller's
    // data at whatever alignment it has.
    memcpy(&w, p, sizeof w);
    return w;
#else
    return (md5_word_t)p[0] | (md5_word_t)p[1] << 8 | (md5_word_t)p[2] << 16 | (md5_word_t)p[3] << 24;
#endif
}

// s must stay within 1 to 31: at 0 the right shift would be by 32, which is undefined for a 32-bit
// word. The steps below use 4 to 23.
static inline md5_word_t _md5_rotl(md5_word_t x, int s) { return (x << s) | (x >> (32 - s)); }

// The four round functions. G is written as a sum of two disjoint terms and
// F, I in their shortest forms; both keep the dependency chain short.
#define _MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define _MD5_G(x, y, z) (((x) & (z)) + ((y) & ~(z)))
#define _MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define _MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Changes only a, and reads the message words from an array X in the calling scope. It expands to
// two statements, so it needs braces under an if or a loop.
#define _MD5_STEP(f, a, b, c, d, k, t, s) \
    a += f(b, c, d) + X[k] + (md5_word_t)(t); \
    a = _md5_rotl(a, s) + b

// Must run before the first md5_append. The block is left unset because a zero bit count means
// that none of its bytes are in use yet.
void md5_init(md5_state_s *pms) {
    pms->bit_count[0] = pms->bit_count[1] = 0;
    pms->digest_words[0] = 0x67452301;
    pms->digest_words[1] = 0xefcdab89;
    pms->digest_words[2] = 0x98badcfe;
    pms->digest_words[3] = 0x10325476;
}

void md5_append(md5_state_s *pms, const md5_byte_t *data, int nbytes) {
    if (nbytes <= 0) return;
    const md5_byte_t *p = data;
    int left = nbytes;
    // Bytes already waiting in the block, taken from the count before it grows: after 100 bytes
    // the count is 800 bits, and 100 & 63 gives 36.
    int offset = (int)((pms->bit_count[0] >> 3) & (MD5_BLOCK_SIZE - 1));
    md5_word_t nbits = (md5_word_t)nbytes << 3;

    // 64-bit bit count: carry into the high word, plus the count's top bits.
    pms->bit_count[1] += (md5_word_t)nbytes >> 29;
    pms->bit_count[0] += nbits;
    // The unsigned sum wraps, so a result below the addend means a carry: 0xfffffff8 + 16 leaves
    // 8, which is less than 16.
    if (pms->bit_count[0] < nbits) pms->bit_count[1]++;

    // Tops up a partly filled block first. With 60 bytes held and 10 arriving, 4 complete the
    // block and 6 go on to the code below.
    if (offset) {
        int copy = offset + nbytes > MD5_BLOCK_SIZE ? MD5_BLOCK_SIZE - offset : nbytes;
        memcpy(pms->block + offset, p, (size_t)copy);
        if (offset + copy < MD5_BLOCK_SIZE) return;
        p += copy;
        left -= copy;
        md5_process(pms, pms->block);
    }
    // Whole blocks are hashed straight from the caller's memory. The block buffer is empty by now,
    // so the tail can go to its start.
    for (; left >= MD5_BLOCK_SIZE; p += MD5_BLOCK_SIZE, left -= MD5_BLOCK_SIZE) md5_process(pms, p);
    if (left) memcpy(pms->block, p, (size_t)left);
}

// The length is saved before padding, since md5_append counts the padding too. The last append
// completes a block and so runs md5_process; only then are the chaining words final. Call md5_init
// before using the state again.
void md5_finish(md5_state_s *pms, md5_byte_t digest[MD5_DIGEST_SIZE]) {
    md5_byte_t count[8];
    // i >> 2 picks the word and (i & 3) << 3 the shift, low byte first: byte 5 is word 1 shifted
    // by 8.
    for (int i = 0; i < 8; i++) count[i] = (md5_byte_t)(pms->bit_count[i >> 2] >> ((i & 3) << 3));
    int used = (int)((pms->bit_count[0] >> 3) & (MD5_BLOCK_SIZE - 1));
    // Pads up to offset 56 so that the 8 count bytes end the block exactly. 55 bytes used need 1
    // byte of padding; 56 need 64, which spills into another block.
    int padding = ((_MD5_COUNT_AT - 1 - used) & (MD5_BLOCK_SIZE - 1)) + 1;
    md5_append(pms, pad, padding);
    md5_append(pms, count, 8);
    for (int i = 0; i < MD5_DIGEST_SIZE; i++)
        digest[i] = (md5_byte_t)(pms->digest_words[i >> 2] >> ((i & 3) << 3));
}

// Reads exactly 64 bytes and leaves the bit count alone; md5_append keeps that. data may be the
// state's own block, which is not written here.
void md5_process(md5_state_s *pms, const md5_byte_t *data /*[64]*/) {
    md5_word_t X[16];
    for (int i = 0; i < 16; i++) X[i] = _md5_load(data + 4 * i);
    md5_word_t a = pms->digest_words[0], b = pms->digest_words[1];
    md5_word_t c = pms->digest_words[2], d = pms->digest_words[3];

    // The arguments rotate instead of the values moving, so after every four steps each name is
    // back in its place. This round takes the message words in order.
    _MD5_STEP(_MD5_F, a, b, c, d, 0, 0xd76aa478, 7);
    _MD5_STEP(_MD5_F, d, a, b, c, 1, 0xe8c7b756, 12);
    _MD5_STEP(_MD5_F, c, d, a, b, 2, 0x242070db, 17);
    _MD5_STEP(_MD5_F, b, c, d, a, 3, 0xc1bdceee, 22);
    _MD5_STEP(_MD5_F, a, b, c, d, 4, 0xf57c0faf, 7);
    _MD5_STEP(_MD5_F, d, a, b, c, 5, 0x4787c62a, 12);
    _MD5_STEP(_MD5_F, c, d, a, b, 6, 0xa8304613, 17);
    _MD5_STEP(_MD5_F, b, c, d, a, 7, 0xfd469501, 22);
    _MD5_STEP(_MD5_F, a, b, c, d, 8, 0x698098d8, 7);
    _MD5_STEP(_MD5_F, d, a, b, c, 9, 0x8b44f7af, 12);
    _MD5_STEP(_MD5_F, c, d, a, b, 10, 0xffff5bb1, 17);
    _MD5_STEP(_MD5_F, b, c, d, a, 11, 0x895cd7be, 22);
    _MD5_STEP(_MD5_F, a, b, c, d, 12, 0x6b901122, 7);
    _MD5_STEP(_MD5_F, d, a, b, c, 13, 0xfd987193, 12);
    _MD5_STEP(_MD5_F, c, d, a, b, 14, 0xa679438e, 17);
    _MD5_STEP(_MD5_F, b, c, d, a, 15, 0x49b40821, 22);

    // The word index advances by 5 modulo 16: 1, 6, 11, 0.
    _MD5_STEP(_MD5_G, a, b, c, d, 1, 0xf61e2562, 5);
    _MD5_STEP(_MD5_G, d, a, b, c, 6, 0xc040b340, 9);
    _MD5_STEP(_MD5_G, c, d, a, b, 11, 0x265e5a51, 14);
    _MD5_STEP(_MD5_G, b, c, d, a, 0, 0xe9b6c7aa, 20);
    _MD5_STEP(_MD5_G, a, b, c, d, 5, 0xd62f105d, 5);
    _MD5_STEP(_MD5_G, d, a, b, c, 10, 0x02441453, 9);
    _MD5_STEP(_MD5_G, c, d, a, b, 15, 0xd8a1e681, 14);
    _MD5_STEP(_MD5_G, b, c, d, a, 4, 0xe7d3fbc8, 20);
    _MD5_STEP(_MD5_G, a, b, c, d, 9, 0x21e1cde6, 5);
    _MD5_STEP(_MD5_G, d, a, b, c, 14, 0xc33707d6, 9);
    _MD5_STEP(_MD5_G, c, d, a, b, 3, 0xf4d50d87, 14);
    _MD5_STEP(_MD5_G, b, c, d, a, 8, 0x455a14ed, 20);
    _MD5_STEP(_MD5_G, a, b, c, d, 13, 0xa9e3e905, 5);
    _MD5_STEP(_MD5_G, d, a, b, c, 2, 0xfcefa3f8, 9);
    _MD5_STEP(_MD5_G, c, d, a, b, 7, 0x676f02d9, 14);
    _MD5_STEP(_MD5_G, b, c, d, a, 12, 0x8d2a4c8a, 20);

    // Here the index starts at 5 and advances by 3 modulo 16.
    _MD5_STEP(_MD5_H, a, b, c, d, 5, 0xfffa3942, 4);
    _MD5_STEP(_MD5_H, d, a, b, c, 8, 0x8771f681, 11);
    _MD5_STEP(_MD5_H, c, d, a, b, 11, 0x6d9d6122, 16);
    _MD5_STEP(_MD5_H, b, c, d, a, 14, 0xfde5380c, 23);
    _MD5_STEP(_MD5_H, a, b, c, d, 1, 0xa4beea44, 4);
    _MD5_STEP(_MD5_H, d, a, b, c, 4, 0x4bdecfa9, 11);
    _MD5_STEP(_MD5_H, c, d, a, b, 7, 0xf6bb4b60, 16);
    _MD5_STEP(_MD5_H, b, c, d, a, 10, 0xbebfbc70, 23);
    _MD5_STEP(_MD5_H, a, b, c, d, 13, 0x289b7ec6, 4);
    _MD5_STEP(_MD5_H, d, a, b, c, 0, 0xeaa127fa, 11);
    _MD5_STEP(_MD5_H, c, d, a, b, 3, 0xd4ef3085, 16);
    _MD5_STEP(_MD5_H, b, c, d, a, 6, 0x04881d05, 23);
    _MD5_STEP(_MD5_H, a, b, c, d, 9, 0xd9d4d039, 4);
    _MD5_STEP(_MD5_H, d, a, b, c, 12, 0xe6db99e5, 11);
    _MD5_STEP(_MD5_H, c, d, a, b, 15, 0x1fa27cf8, 16);
    _MD5_STEP(_MD5_H, b, c, d, a, 2, 0xc4ac5665, 23);

    // Here the index starts at 0 and advances by 7 modulo 16.
    _MD5_STEP(_MD5_I, a, b, c, d, 0, 0xf4292244, 6);
    _MD5_STEP(_MD5_I, d, a, b, c, 7, 0x432aff97, 10);
    _MD5_STEP(_MD5_I, c, d, a, b, 14, 0xab9423a7, 15);
    _MD5_STEP(_MD5_I, b, c, d, a, 5, 0xfc93a039, 21);
    _MD5_STEP(_MD5_I, a, b, c, d, 12, 0x655b59c3, 6);
    _MD5_STEP(_MD5_I, d, a, b, c, 3, 0x8f0ccc92, 10);
    _MD5_STEP(_MD5_I, c, d, a, b, 10, 0xffeff47d, 15);
    _MD5_STEP(_MD5_I, b, c, d, a, 1, 0x85845dd1, 21);
    _MD5_STEP(_MD5_I, a, b, c, d, 8, 0x6fa87e4f, 6);
    _MD5_STEP(_MD5_I, d, a, b, c, 15, 0xfe2ce6e0, 10);
    _MD5_STEP(_MD5_I, c, d, a, b, 6, 0xa3014314, 15);
    _MD5_STEP(_MD5_I, b, c, d, a, 13, 0x4e0811a1, 21);
    _MD5_STEP(_MD5_I, a, b, c, d, 4, 0xf7537e82, 6);
    _MD5_STEP(_MD5_I, d, a, b, c, 11, 0xbd3af235, 10);
    _MD5_STEP(_MD5_I, c, d, a, b, 2, 0x2ad7d2bb, 15);
    _MD5_STEP(_MD5_I, b, c, d, a, 9, 0xeb86d391, 21);

    // Added to the old chaining words, not stored over them, so each block's result depends on all
    // blocks before it. The sums wrap modulo 2^32 by design.
    pms->digest_words[0] += a;
    pms->digest_words[1] += b;
    pms->digest_words[2] += c;
    pms->digest_words[3] += d;
}
