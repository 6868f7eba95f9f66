// tuv_json: JSON text to and from var.
//
// The reader feeds the streaming parser byte by byte and builds the var tree
// from its events with a json_ctx; the writer walks a var tree into compact
// text. The only diagnostics are the reader's two syntax-error lines. No
// module state: each call owns its parser and builder.
#include "util/tuv_json-private.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

// Nesting limit of decoded documents (containers inside containers).
static const int JSON_DECODE_DEPTH = 16;

// Text as a JSON string: short escapes for the common control bytes, \u00XX
// for the rest below 0x20; every other byte, UTF-8 included, unchanged.
static void _json_write_text(const char *s, std::string &out) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (const char *run = s;; s++) {
        unsigned char c = (unsigned char)*s;
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(run, s - run);  // the plain bytes before this one
        run = s + 1;
        switch (c) {
        case 0: out += '"'; return;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
            break;
        }
    }
}

int json_decode(var &out, const char *text, int length) {
    JSON_config config;
    init_JSON_config(&config);
    json_ctx ctx(&out);
    config.depth = JSON_DECODE_DEPTH;
    config.callback = _json_callback;
    config.callback_ctx = &ctx;
    config.allow_comments = 1;
    config.handle_floats_manually = 0;
    JSON_parser jc = new_JSON_parser(&config);
    if (!jc) {
        driver_log(DRIVER_LOG_ERRORS, "json_decode: out of memory\n");
        return 1;
    }
    if (!text) length = 0;

    // A zero byte or any byte 0x80-0xFF ends the input.
    int end = 0;
    while (end < length && (signed char)text[end] > 0) end++;
    int result = 0;
    size_t accepted = JSON_parser_chars(jc, text, (size_t)end);
    if (accepted < (size_t)end) {
        driver_log(DRIVER_LOG_ERRORS, "JSON_parser_char: syntax error, byte %d\n", (int)accepted);
        result = 1;
    } else if (!JSON_parser_done(jc)) {
        driver_log(DRIVER_LOG_ERRORS, "JSON_parser_end: syntax error\n");
        result = 1;
    }
    delete_JSON_parser(jc);
    return result;
}

std::string json_encode(const var &v) {
    std::string out;
    _json_encode(v, out);
    return out;
}

json_ctx::json_ctx(var *out) : cur(nullptr), root(out) {}

void json_ctx::begin(var v) {
    var *slot;
    if (cur) {
        slot = push(std::move(v));
        if (!slot) return;
    } else {
        *root = std::move(v);
        slot = root;
    }
    stack.push_back(slot);
    cur = slot;
}

void json_ctx::set_key(const char *k) { key = k; }

var *json_ctx::push(var v) {
    if (!cur) return nullptr;
    if (cur->type == VAR_DICT) {
        cur->_dictcheck(1);
        var_dict &d = *cur->dict;
        // Hinted at the end: keys often arrive in ascending order (the
        // catalogue is written sorted), and then no search is needed.
        size_t before = d.size();
        auto at = d.try_emplace(d.end(), key, std::move(v));
        if (d.size() == before) at->second = std::move(v);  // a duplicate key: v was left alone
        return &at->second;
    }
    if (cur->type == VAR_LIST) {
        cur->append(std::move(v));
        return &cur->list->back();
    }
    return nullptr;
}

int _json_callback(void *ctx_arg, int type, const JSON_value_struct *value) {
    json_ctx *ctx = static_cast<json_ctx *>(ctx_arg);
    switch (type) {
    case JSON_T_ARRAY_BEGIN: ctx->begin(var(VAR_LIST, 0)); break;
    case JSON_T_OBJECT_BEGIN: ctx->begin(var(VAR_DICT, 0)); break;
    case JSON_T_ARRAY_END:
    case JSON_T_OBJECT_END:
        ctx->cur = nullptr;
        if (!ctx->stack.empty()) ctx->stack.pop_back();
        if (!ctx->stack.empty()) ctx->cur = ctx->stack.back();
        break;
    case JSON_T_INTEGER:
        // low 32 bits as a signed int, as the value model keeps it
        ctx->push(var((int)(int32_t)(uint32_t)(uint64_t)value->integer_value));
        break;
    case JSON_T_FLOAT: ctx->push(var((float)value->float_value)); break;
    case JSON_T_NULL: ctx->push(var()); break;
    case JSON_T_TRUE: ctx->push(var(1)); break;
    case JSON_T_FALSE: ctx->push(var(0)); break;
    case JSON_T_STRING: ctx->push(var(value->str.value)); break;
    case JSON_T_KEY: ctx->set_key(value->str.value); break;
    default:
        driver_log(DRIVER_LOG_ERRORS, "_json_callback: unknown event type %d\n", type);
        abort();
    }
    return 1;
}

void _json_encode(const var &v, std::string &out) {
    switch (v.type) {
    case VAR_NUMBER: _json_encode_number(v, out); break;
    case VAR_STRING: _json_encode_string(v, out); break;
    case VAR_LIST: _json_encode_list(v, out); break;
    case VAR_DICT: _json_encode_dict(v, out); break;
    default: out += "null"; break;
    }
}

void _json_encode_number(const var &v, std::string &out) {
    char buf[32];
    // the default stream formatting: 6 significant digits, %g style
    snprintf(buf, sizeof buf, "%g", (double)v.num);
    out += buf;
}

void _json_encode_string(const var &v, std::string &out) { _json_write_text(v.str.c_str(), out); }

void _json_encode_list(const var &v, std::string &out) {
    out += '[';
    if (v.list) {
        bool first = true;
        for (const var &item : *v.list) {
            if (!first) out += ',';
            first = false;
            _json_encode(item, out);
        }
    }
    out += ']';
}

void _json_encode_dict(const var &v, std::string &out) {
    out += '{';
    if (v.dict) {
        bool first = true;
        for (const auto &entry : *v.dict) {
            if (!first) out += ',';
            first = false;
            _json_write_text(entry.first.c_str(), out);
            out += ':';
            _json_encode(entry.second, out);
        }
    }
    out += '}';
}
