/// @file
/// tuv_md5: incremental MD5 message digest (RFC 1321). The caller owns the
/// state; nothing is allocated.
#pragma once

typedef unsigned char md5_byte_t; ///< 8-bit byte
typedef unsigned int md5_word_t;  ///< 32-bit word

enum {
    MD5_BLOCK_SIZE = 64,  ///< bytes per compression step
    MD5_DIGEST_SIZE = 16, ///< bytes of the digest
};

/// The running state of one digest.
struct md5_state_s {
    md5_word_t bit_count[2];         ///< message length in bits, low word first
    md5_word_t digest_words[4];      ///< chaining words A, B, C, D
    md5_byte_t block[MD5_BLOCK_SIZE]; ///< unprocessed tail of the message
};
typedef struct md5_state_s md5_state_t;  ///< C name of the state

/// Starts a new digest.
void md5_init(md5_state_s *pms);
/// Adds nbytes of data; a count of 0 or less is ignored.
void md5_append(md5_state_s *pms, const md5_byte_t *data, int nbytes);
/// Pads, writes the 16-byte digest and uses up the state.
void md5_finish(md5_state_s *pms, md5_byte_t digest[MD5_DIGEST_SIZE]);
/// The compression step over one 64-byte block (internal).
void md5_process(md5_state_s *pms, const md5_byte_t *data /*[64]*/);
