/// @file
/// tuv_json: JSON text to and from the dynamic value var.
///
/// json_decode drives a streaming parser with a small builder (both inside the
/// module); json_encode writes compact JSON. There are no booleans in the value
/// model: true and false decode to the numbers 1 and 0 and are written as numbers.
#pragma once

#include <string>

#include "util/tuv_var.h"

/// Parses the first length bytes of text into out (comments allowed, at most
/// 16 nested containers). Input stops early at a zero byte or any byte
/// 0x80-0xFF. 0 on success; 1 on a syntax error, printed on standard error.
/// out is replaced when the top-level container opens and keeps what was built
/// up to an error; with no container at all it is left untouched.
int json_decode(var &out, const char *text, int length);

/// Compact JSON text of v: dictionaries in key order, numbers with 6
/// significant digits, VAR_NONE and VAR_ERROR as null.
std::string json_encode(const var &v);
