// The streaming parser under every pairing of nesting limit and comments,
// checked against itself: the first input byte picks a limit (unbounded,
// 0, 1, 2, 3 or 4 to 130) and whether floats come as text; the rest is the
// document. Properties:
//   - with comments allowed, every document accepted without is accepted,
//     with the same events;
//   - a bounded parser accepts exactly the documents the unbounded one
//     accepts whose deepest nesting is within the limit (0 counts as 1), with
//     the same events, and rejects the others with JSON_E_NESTING_DEPTH_REACHED;
//   - JSON_parser_chars and JSON_parser_char agree byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ext/json/JSON_parser.h"

namespace {

struct Trace {
    bool floats_text = false;
    std::string events;  // every event and its bytes, in order
    int level = 0, deepest = 0;
};

int record(void *ctx, int type, const JSON_value_struct *value) {
    Trace *t = static_cast<Trace *>(ctx);
    t->events += (char)type;
    if (type == JSON_T_ARRAY_BEGIN || type == JSON_T_OBJECT_BEGIN) {
        if (++t->level > t->deepest) t->deepest = t->level;
    } else if (type == JSON_T_ARRAY_END || type == JSON_T_OBJECT_END) {
        t->level--;
    } else if (type == JSON_T_STRING || type == JSON_T_KEY ||
               (type == JSON_T_FLOAT && t->floats_text)) {
        t->events.append(value->str.value, value->str.length);
    } else if (type == JSON_T_FLOAT) {
        t->events.append((const char *)&value->float_value, sizeof value->float_value);
    } else if (type == JSON_T_INTEGER) {
        t->events.append((const char *)&value->integer_value, sizeof value->integer_value);
    }
    t->events += '\0';
    return 1;
}

struct Result {
    bool accepted = false;
    int error = 0;
    Trace trace;
};

Result parse(const uint8_t *p, size_t n, int depth, bool comments, bool floats_text, bool bulk) {
    Result r;
    JSON_config c;
    init_JSON_config(&c);
    c.depth = depth;
    c.allow_comments = comments;
    c.handle_floats_manually = floats_text;
    c.callback = record;
    c.callback_ctx = &r.trace;
    r.trace.floats_text = floats_text;
    JSON_parser jc = new_JSON_parser(&c);
    if (!jc) abort();
    size_t i = 0;
    if (bulk) {
        i = JSON_parser_chars(jc, (const char *)p, n);
    } else {
        while (i < n && JSON_parser_char(jc, p[i])) i++;
    }
    r.accepted = i == n && JSON_parser_done(jc);
    r.error = JSON_parser_get_last_error(jc);
    delete_JSON_parser(jc);
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    const uint8_t pick = data[0];
    const uint8_t *doc = data + 1;
    const size_t n = size - 1;
    const int limits[] = {-1, 0, 1, 2, 3};
    const int depth = pick % 8 < 5 ? limits[pick % 8] : 4 + (pick >> 3) * 4;
    const bool floats_text = pick & 0x80;

    for (bool comments : {false, true}) {
        Result free_ = parse(doc, n, -1, comments, floats_text, false);
        Result bounded = parse(doc, n, depth, comments, floats_text, false);
        Result bulk = parse(doc, n, depth, comments, floats_text, true);
        if (bulk.accepted != bounded.accepted || bulk.trace.events != bounded.trace.events) abort();
        const int limit = depth == 0 ? 1 : depth;
        if (free_.accepted) {
            bool fits = depth < 0 || free_.trace.deepest <= limit;
            if (bounded.accepted != fits) abort();
            if (fits && bounded.trace.events != free_.trace.events) abort();
            if (!fits && bounded.error != JSON_E_NESTING_DEPTH_REACHED) abort();
        } else if (bounded.accepted) {
            abort();  // a limit never makes a bad document good
        }
        if (!comments) {
            Result with = parse(doc, n, depth, true, floats_text, false);
            if (bounded.accepted && (!with.accepted || with.trace.events != bounded.trace.events))
                abort();
        }
    }
    return 0;
}
