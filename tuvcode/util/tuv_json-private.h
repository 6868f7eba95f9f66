// tuv_json-private: the builder, the parser callback and the writers behind
// json_decode and json_encode. Not installed.
#pragma once

#include "util/tuv_json.h"

#include "ext/json/JSON_parser.h"

#include <string>
#include <vector>

// The builder json_decode hands the parser as its callback context.
struct json_ctx {
    std::vector<var *> stack;  // open containers, outermost first (stack[0] is *root)
    var *cur;                  // innermost open container; null when none is open
    var *root;                 // the caller's output value
    std::string key;           // most recent object key

    explicit json_ctx(var *out);  // builds into *out
    // Opens a container: stored into cur (or made *root at the top level).
    void begin(var v);
    void set_key(const char *k);  // the key of the next value stored
    // Stores v into cur (under key in a dictionary, appended to a list) and
    // returns the stored copy; null when no container can take it.
    var *push(var v);
};

// Parser callback: applies one event to the json_ctx in ctx; always 1.
int _json_callback(void *ctx, int type, const JSON_value_struct *value);

// Writers behind json_encode, appending to out.
void _json_encode(const var &v, std::string &out);
void _json_encode_number(const var &v, std::string &out);
void _json_encode_string(const var &v, std::string &out);
void _json_encode_list(const var &v, std::string &out);
void _json_encode_dict(const var &v, std::string &out);
