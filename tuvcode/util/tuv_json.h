/// @file
/// tuv_json: JSON text to and from the dynamic value var.
///
/// json_decode drives the streaming parser (ext/json/JSON_parser) with a small
/// builder; json_encode writes compact JSON. There are no booleans in the value
/// model: true and false decode to the numbers 1 and 0 and are written as numbers.
#pragma once

#include <string>
#include <vector>

#include "ext/json/JSON_parser.h"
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

/// The builder json_decode hands the parser as its callback context.
struct json_ctx {
    std::vector<var *> stack;  ///< open containers, outermost first (stack[0] is *root)
    var *cur;                  ///< innermost open container; null when none is open
    var *root;                 ///< the caller's output value
    std::string key;           ///< most recent object key

    explicit json_ctx(var *out);  ///< builds into *out
    /// Opens a container: stored into cur (or made *root at the top level).
    void begin(var v);
    void set_key(const char *k);  ///< the key of the next value stored
    /// Stores v into cur (under key in a dictionary, appended to a list) and
    /// returns the stored copy; null when no container can take it.
    var *push(var v);
};
