// tuv_json-private: the parser callback and the writers behind json_decode
// and json_encode. Not installed.
#pragma once

#include "util/tuv_json.h"

// Parser callback: applies one event to the json_ctx in ctx; always 1.
int _json_callback(void *ctx, int type, const JSON_value_struct *value);

// Writers behind json_encode, appending to out.
void _json_encode(const var &v, std::string &out);
void _json_encode_number(const var &v, std::string &out);
void _json_encode_string(const var &v, std::string &out);
void _json_encode_list(const var &v, std::string &out);
void _json_encode_dict(const var &v, std::string &out);
