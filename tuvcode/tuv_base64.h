/// @file
/// tuv_base64: Base64 (standard alphabet, "=" padding, no line breaks).
/// Byte strings may hold NUL bytes.
#pragma once

#include <string>

/// The 64-character alphabet; a character's position is its 6-bit value.
extern const char base64_chars[];

/// Encodes in_len bytes; the empty input gives the empty text.
std::string base64_encode(unsigned char const *bytes_to_encode, unsigned int in_len);
/// Decodes up to the first "=" or other character outside the alphabet; never fails.
std::string base64_decode(std::string const &encoded_string);
