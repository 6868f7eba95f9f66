// Arbitrary bytes through the streaming parser (with and without comments,
// floats as numbers and as text, bounded and unbounded nesting) and through
// json_decode + json_encode. Besides the sanitizers it checks that what the
// writer produces from a decoded tree decodes again to the same tree.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ext/json/JSON_parser.h"
#include "util/tuv_json.h"

namespace {

// Touches every byte of each value the parser hands out.
int check_event(void *ctx, int type, const JSON_value_struct *value) {
    size_t *sum = static_cast<size_t *>(ctx);
    if (type < JSON_T_ARRAY_BEGIN || type >= JSON_T_MAX) abort();
    bool has_text = type == JSON_T_STRING || type == JSON_T_KEY;
    if (has_text) {
        if (value->str.value[value->str.length] != 0) abort();  // zero-terminated
        for (size_t i = 0; i < value->str.length; i++) *sum += (unsigned char)value->str.value[i];
    }
    return 1;
}

// Feeds the bytes one by one, or in one JSON_parser_chars call; returns how
// many were accepted and, through error, the parser's last error.
size_t run_parser(const uint8_t *data, size_t size, int depth, int comments, int floats_as_text, bool batch,
                  int *error) {
    size_t sum = 0;
    JSON_config config;
    init_JSON_config(&config);
    config.depth = depth;
    config.allow_comments = comments;
    config.handle_floats_manually = floats_as_text;
    config.callback = check_event;
    config.callback_ctx = &sum;
    JSON_parser jc = new_JSON_parser(&config);
    if (!jc) abort();
    size_t i = 0;
    if (batch) {
        i = JSON_parser_chars(jc, (const char *)data, size);
    } else {
        for (; i < size; i++)
            if (!JSON_parser_char(jc, data[i])) break;
    }
    if (i == size) JSON_parser_done(jc);
    *error = JSON_parser_get_last_error(jc);
    delete_JSON_parser(jc);
    return i;
}

// Same shape and values, numbers within the writer's 6 significant digits.
bool same_tree(const var &a, const var &b) {
    if (a.type != b.type) return false;
    switch (a.type) {
    case VAR_NUMBER: return std::fabs(a.num - b.num) <= std::fabs(a.num) * 1e-5f;
    case VAR_STRING: return a.str == b.str;
    case VAR_LIST:
        if (a.__len__() != b.__len__()) return false;
        for (int i = 0; i < a.__len__(); i++)
            if (!same_tree((*a.list)[i], (*b.list)[i])) return false;
        return true;
    case VAR_DICT:
        if (a.__len__() != b.__len__()) return false;
        if (!a.dict) return true;
        for (auto ia = a.dict->begin(), ib = b.dict->begin(); ia != a.dict->end(); ++ia, ++ib)
            if (ia->first != ib->first || !same_tree(ia->second, ib->second)) return false;
        return true;
    default: return true;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20)) return 0;
    int error, batch_error;
    run_parser(data, size, -1, 0, 1, false, &error);
    run_parser(data, size, 0, 1, 1, false, &error);
    size_t accepted = run_parser(data, size, 16, 1, 0, false, &error);
    if (run_parser(data, size, 16, 1, 0, true, &batch_error) != accepted || batch_error != error) abort();

    var out;
    if (json_decode(out, (const char *)data, (int)size) != 0) return 0;
    std::string text = json_encode(out);
    // Non-ASCII bytes end the reader's input and "inf" is not JSON: beyond
    // those, what the writer writes must read back to the same tree.
    for (unsigned char c : text)
        if (c >= 0x80) return 0;
    if (text.find("inf") != std::string::npos || text.find("nan") != std::string::npos) return 0;
    if (out.type != VAR_LIST && out.type != VAR_DICT) return 0;  // nothing decoded
    var again;
    if (json_decode(again, text.data(), (int)text.size()) != 0) abort();
    if (!same_tree(out, again)) abort();
    return 0;
}
