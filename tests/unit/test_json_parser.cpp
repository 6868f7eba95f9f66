// The streaming parser: events, error codes and positions, numbers, escapes,
// comments, nesting limits, buffer growth and the allocator pair.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ext/json/JSON_parser.h"

namespace {

// Events as short texts: AB AE OB OE I:<n> F:<x> N T F S:<text> K:<text>.
struct Recorder {
    // Also holds the event the callback refused, since record() appends before it decides.
    std::vector<std::string> events;
    // Event numbers start at 0, so -1 never matches and nothing is refused.
    int abort_at = -1;  // event number at which the callback returns 0
};

// The parser's callback. It turns each event into a short text, appends it to the Recorder passed
// as ctx, and returns 0 to stop the parser at event abort_at.
int record(void *ctx, int type, const JSON_value_struct *v) {
    Recorder *r = static_cast<Recorder *>(ctx);
    std::string e;
    switch (type) {
    case JSON_T_ARRAY_BEGIN: e = "AB"; break;
    case JSON_T_ARRAY_END: e = "AE"; break;
    case JSON_T_OBJECT_BEGIN: e = "OB"; break;
    case JSON_T_OBJECT_END: e = "OE"; break;
    case JSON_T_INTEGER: e = "I:" + std::to_string(v->integer_value); break;
    case JSON_T_FLOAT: {
        char buf[64];
        // Reads float_value, which fits the mode where the parser converts floats itself; with
        // handle_floats_manually set, the number's text is in v->str. %g normalises the spelling,
        // so 1e5 and 1E+5 both give F:100000.
        snprintf(buf, sizeof buf, "F:%g", v->float_value);
        e = buf;
        break;
    }
    case JSON_T_NULL: e = "N"; break;
    case JSON_T_TRUE: e = "T"; break;
    case JSON_T_FALSE: e = "F"; break;
    // Built from pointer and length, so a zero byte inside the string survives.
    case JSON_T_STRING: e = "S:" + std::string(v->str.value, v->str.length); break;
    case JSON_T_KEY: e = "K:" + std::string(v->str.value, v->str.length); break;
    default: e = "?"; break;
    }
    // Numbers, strings and keys come with a value; brackets, null, true and false must come with a
    // null pointer.
    bool carries = type == JSON_T_INTEGER || type == JSON_T_FLOAT || type == JSON_T_STRING || type == JSON_T_KEY;
    EXPECT_EQ(v != nullptr, carries) << e;
    r->events.push_back(e);
    // The event just appended has index size - 1. Returning 0 there makes the parser reject the
    // byte that triggered it.
    return (int)r->events.size() - 1 != r->abort_at;
}

struct Outcome {
    bool ok;         // every byte accepted and JSON_parser_done succeeded
    int failed_at;   // index of the rejected byte, len for a failed done, -1 when ok
    int error;
    std::vector<std::string> events;
};

// Feeds text byte by byte, or in one JSON_parser_chars call when batch is set.
Outcome parse(const std::string &text, int depth = 16, bool comments = true, int abort_at = -1,
              bool floats_as_text = false, bool batch = false) {
    // The parser keeps a pointer to this recorder, so it has to live until the parser is deleted.
    Recorder r;
    r.abort_at = abort_at;
    JSON_config config;
    // Must come before the assignments below, because it overwrites the fields with defaults.
    init_JSON_config(&config);
    config.depth = depth;
    config.allow_comments = comments;
    config.handle_floats_manually = floats_as_text;
    config.callback = record;
    config.callback_ctx = &r;
    JSON_parser jc = new_JSON_parser(&config);
    Outcome o{true, -1, 0, {}};
    if (batch) {
        size_t accepted = JSON_parser_chars(jc, text.data(), text.size());
        // The number of accepted bytes is also the index of the first refused one, which gives
        // both feeding modes the same failed_at.
        if (accepted < text.size()) o = {false, (int)accepted, JSON_parser_get_last_error(jc), {}};
    } else {
        for (size_t i = 0; i < text.size(); i++) {
            // Without the cast, a byte such as 0xE9 would arrive as a negative number where char
            // is signed, and the parser refuses -1 as an invalid character.
            if (!JSON_parser_char(jc, (unsigned char)text[i])) {
                o = {false, (int)i, JSON_parser_get_last_error(jc), {}};
                break;
            }
        }
    }
    // The end of input is checked just when all bytes were accepted, so an earlier failure keeps
    // its own position and error.
    if (o.ok && !JSON_parser_done(jc)) o = {false, (int)text.size(), JSON_parser_get_last_error(jc), {}};
    // Filled in last, because each failure above replaces the whole Outcome with one whose event
    // list is empty.
    o.events = r.events;
    delete_JSON_parser(jc);
    return o;
}

using Events = std::vector<std::string>;

}  // namespace

TEST(JsonParser, AcceptedDocumentsReportTheirEvents) {
    // Some accepted forms go beyond strict JSON: empty input, "1." and "1.e5". -0 is reported as
    // the integer 0, and integers beyond 64 bits stop at the nearest limit. A surrogate pair
    // becomes one four-byte UTF-8 character, while a raw 0xE9 passes through unchecked. The
    // literal with \xA9 is split before the A, which would otherwise be read as another hex digit.
    struct Case {
        const char *text;
        Events events;
    } cases[] = {
        {"", {}},
        {" \t\r\n", {}},
        {"{}", {"OB", "OE"}},
        {"[]", {"AB", "AE"}},
        {"[1,2]", {"AB", "I:1", "I:2", "AE"}},
        {"{\"a\":1}", {"OB", "K:a", "I:1", "OE"}},
        {" { \"a\" : [ true , false , null ] , \"\" : { } } ",
         {"OB", "K:a", "AB", "T", "F", "N", "AE", "K:", "OB", "OE", "OE"}},
        {"[\"x\",\"\",[[]],{\"k\":\"v\"}]", {"AB", "S:x", "S:", "AB", "AB", "AE", "AE", "OB", "K:k", "S:v", "OE", "AE"}},
        {"[-0,0,0.5,1e5,1E+5,1.,1.e5,-12.5e-1,123456789012]",
         {"AB", "I:0", "I:0", "F:0.5", "F:100000", "F:100000", "F:1", "F:100000", "F:-1.25", "I:123456789012", "AE"}},
        {"[99999999999999999999999, -99999999999999999999999]",
         {"AB", "I:9223372036854775807", "I:-9223372036854775808", "AE"}},
        {"[9223372036854775807,-9223372036854775808,-9223372036854775807 ]",
         {"AB", "I:9223372036854775807", "I:-9223372036854775808", "I:-9223372036854775807", "AE"}},
        {"[\"a b/*c*/\"]", {"AB", "S:a b/*c*/", "AE"}},
        {"[\"\\b\\f\\n\\r\\t\\\"\\\\\\/\"]", {"AB", "S:\b\f\n\r\t\"\\/", "AE"}},
        {"[\"\\u00e9\\u0041\\u20AC\"]", {"AB", "S:\xC3\xA9" "A\xE2\x82\xAC", "AE"}},
        {"[\"\\ud83d\\ude00\"]", {"AB", "S:\xF0\x9F\x98\x80", "AE"}},
        {"[\"caf\xE9\"]", {"AB", "S:caf\xE9", "AE"}},
        {"[1/* c */,2]", {"AB", "I:1", "I:2", "AE"}},
        {"/* a */{}/* b **/ ", {"OB", "OE"}},
        {"{/*1*/\"k\"/*2*/:/*3*/[/*4*/true/*5*/,/*6*/\"s\"/*7*/]/*8*/}", {"OB", "K:k", "AB", "T", "S:s", "AE", "OE"}},
    };
    for (auto &c : cases) {
        // Feeding byte by byte and feeding in one call must give the same events.
        for (bool batch : {false, true}) {
            SCOPED_TRACE(std::string(c.text) + (batch ? " (one call)" : ""));
            Outcome o = parse(c.text, 16, true, -1, false, batch);
            EXPECT_TRUE(o.ok) << "failed at " << o.failed_at << " error " << o.error;
            EXPECT_EQ(o.events, c.events);
        }
    }
}

TEST(JsonParser, RejectedDocumentsGiveCodeAndPosition) {
    // Marks cases where each byte is accepted and the failure comes at the end of input. It is
    // turned into the text's length below, and it cannot clash with a real index.
    const int END = -2;  // JSON_parser_done failed
    // The position is the byte at which the text stops being acceptable: in "[nul]" the bracket at
    // 4, and for a lone low surrogate its last hex digit at 7. The code depends on where the
    // parser stands, not just on the byte: + right after "[" gives an unbalanced collection, but
    // after a comma an invalid character.
    struct Case {
        std::string text;
        int at;
        int error;
    } cases[] = {
        {"3", 0, JSON_E_INVALID_CHAR},
        {"\"s\"", 0, JSON_E_INVALID_CHAR},
        {"true", 0, JSON_E_INVALID_CHAR},
        {"]", 0, JSON_E_UNBALANCED_COLLECTION},
        {"}", 0, JSON_E_UNBALANCED_COLLECTION},
        {"{\"a\"}", 4, JSON_E_EXPECTED_COLON},
        {"{\"a\" 1}", 5, JSON_E_EXPECTED_COLON},
        {"{,}", 1, JSON_E_EXPECTED_KEY},
        {"{\"a\":1,}", 7, JSON_E_EXPECTED_KEY},
        {"{1:2}", 1, JSON_E_EXPECTED_KEY},
        {"[1,]", 3, JSON_E_INVALID_CHAR},
        {"[1 2]", 3, JSON_E_INVALID_CHAR},
        {"{}{}", 2, JSON_E_INVALID_CHAR},
        {"{}]", 2, JSON_E_UNBALANCED_COLLECTION},
        {"[01]", 2, JSON_E_INVALID_NUMBER},
        {"[-]", 2, JSON_E_INVALID_NUMBER},
        {"[0e1]", 2, JSON_E_INVALID_NUMBER},
        {"[1e]", 3, JSON_E_INVALID_NUMBER},
        {"[1e+]", 4, JSON_E_INVALID_NUMBER},
        {"[1.5e5/**/]", 6, JSON_E_INVALID_NUMBER},
        {"[1.x]", 3, JSON_E_INVALID_CHAR},
        {"[1,+1]", 3, JSON_E_INVALID_CHAR},
        {"[+1]", 1, JSON_E_UNBALANCED_COLLECTION},
        {"[nul]", 4, JSON_E_INVALID_KEYWORD},
        {"[tru/**/]", 4, JSON_E_INVALID_KEYWORD},
        {"[fals/**/]", 5, JSON_E_INVALID_KEYWORD},
        {"[nul/**/]", 4, JSON_E_INVALID_KEYWORD},
        {"[True]", 1, JSON_E_UNBALANCED_COLLECTION},
        {"[\"a\tb\"]", 3, JSON_E_INVALID_CHAR},
        {"[\"a\nb\"]", 3, JSON_E_INVALID_CHAR},
        {std::string("[\"a\x01\"]"), 3, JSON_E_INVALID_CHAR},
        {"[\"\\x\"]", 3, JSON_E_INVALID_ESCAPE_SEQUENCE},
        {"[\"\\u00g0\"]", 6, JSON_E_INVALID_UNICODE_SEQUENCE},
        {"[\"\\ude00\"]", 7, JSON_E_INVALID_UNICODE_SEQUENCE},
        {"[\"\\ud83dx\"]", 8, JSON_E_INVALID_UNICODE_SEQUENCE},
        {"[\"\\ud83d\\n\"]", 9, JSON_E_INVALID_UNICODE_SEQUENCE},
        {"[\"\\ud83d\\u0041\"]", 13, JSON_E_INVALID_UNICODE_SEQUENCE},
        {"{}//", 3, JSON_E_INVALID_CHAR},
        {"{}/* open", END, JSON_E_UNBALANCED_COLLECTION},
        {"[1,2", END, JSON_E_UNBALANCED_COLLECTION},
        {"{\"a\":", END, JSON_E_UNBALANCED_COLLECTION},
        {"[\"abc", END, JSON_E_UNBALANCED_COLLECTION},
    };
    for (auto &c : cases) {
        for (bool batch : {false, true}) {
            SCOPED_TRACE(c.text + (batch ? " (one call)" : ""));
            Outcome o = parse(c.text, 16, true, -1, false, batch);
            EXPECT_FALSE(o.ok);
            EXPECT_EQ(o.failed_at, c.at == END ? (int)c.text.size() : c.at);
            EXPECT_EQ(o.error, c.error);
        }
    }
}

TEST(JsonParser, ScalarsAreReportedWhenTheirEndArrives) {
    Recorder r;
    JSON_config config;
    init_JSON_config(&config);
    config.callback = record;
    config.callback_ctx = &r;
    // Needed for the slash fed further down, which would be refused otherwise.
    config.allow_comments = 1;
    JSON_parser jc = new_JSON_parser(&config);
    // The lambda returns void, as ASSERT_EQ requires. A refused byte therefore ends this feed but
    // not the whole test.
    auto feed = [&](const char *s) {
        for (; *s; s++) ASSERT_EQ(JSON_parser_char(jc, *s), 1);
    };
    feed("[12  ");
    EXPECT_EQ(r.events, (Events{"AB"}));  // blanks do not end the number's report
    feed(",true  ");
    EXPECT_EQ(r.events, (Events{"AB", "I:12"}));
    feed("/");
    EXPECT_EQ(r.events, (Events{"AB", "I:12", "T"}));  // a comment start does
    // The first star completes the comment start from the slash before, and the second star with
    // its slash closes it. The string opened after the comma adds no event yet, so the count stays
    // at 3.
    feed("**/,\"s");
    EXPECT_EQ(r.events.size(), 3u);
    feed("\"");
    EXPECT_EQ(r.events.back(), "S:s");  // a string at its closing quote
    feed("]");
    EXPECT_EQ(JSON_parser_done(jc), 1);
    delete_JSON_parser(jc);
}

TEST(JsonParser, ClosingTheWrongContainerReportsThenFails) {
    Outcome o = parse("[1}");
    EXPECT_EQ(o.failed_at, 2);
    EXPECT_EQ(o.error, JSON_E_UNBALANCED_COLLECTION);
    // The end-of-object event goes out before the mismatch is found, so a callback can receive an
    // OE that has no matching OB.
    EXPECT_EQ(o.events, (Events{"AB", "I:1", "OE"}));
}

TEST(JsonParser, CommentsOnlyWhenAllowed) {
    Outcome o = parse("[1/*c*/]", 16, false);
    EXPECT_EQ(o.failed_at, 2);
    // A refused byte can leave the error at JSON_E_NONE, so failure has to be read from the return
    // value and not from the error code.
    EXPECT_EQ(o.error, JSON_E_NONE);
    // The 1 is missing because the slash was refused before it could end the number.
    EXPECT_EQ(o.events, (Events{"AB"}));
    EXPECT_TRUE(parse("[1,2]", 16, false).ok);
}

TEST(JsonParser, NestingDepthIsBounded) {
    auto nested = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
    EXPECT_TRUE(parse(nested(16), 16).ok);
    Outcome o = parse(nested(17), 16);
    // The sixteen brackets at 0 to 15 fit, and the one at index 16 is one level too deep.
    EXPECT_EQ(o.failed_at, 16);
    EXPECT_EQ(o.error, JSON_E_NESTING_DEPTH_REACHED);
    EXPECT_TRUE(parse(nested(1), 0).ok);  // 0 counts as 1
    EXPECT_EQ(parse(nested(2), 0).failed_at, 1);
    // Lists and objects share one count: this text opens a list, an object, a list and an object,
    // so depth 4 is just enough and 3 is not.
    EXPECT_TRUE(parse("[{\"a\":[{}]}]", 4).ok);
    EXPECT_EQ(parse("[{\"a\":[{}]}]", 3).error, JSON_E_NESTING_DEPTH_REACHED);
    EXPECT_TRUE(parse(nested(300), 300).ok);    // bounded stack beyond the built-in area
    EXPECT_TRUE(parse(nested(5000), -1).ok);    // unlimited: the stack grows
    EXPECT_TRUE(parse(nested(127), 127).ok);
}

TEST(JsonParser, ZeroEscapeCountsInTheLength) {
    Outcome o = parse("[\"a\\u0000b\"]");
    ASSERT_TRUE(o.ok);
    // The explicit length 5 covers S, the colon, a, the zero byte and b. A plain literal would
    // stop at the zero byte.
    EXPECT_EQ(o.events[1], std::string("S:a\0b", 5));
}

TEST(JsonParser, FloatsAsTextKeepTheirSpelling) {
    Recorder r;
    JSON_config config;
    init_JSON_config(&config);
    config.handle_floats_manually = 1;
    // A lambda without captures converts to the plain function pointer the parser takes, so the
    // recorder must come in through ctx.
    config.callback = [](void *ctx, int type, const JSON_value_struct *v) {
        if (type == JSON_T_FLOAT) static_cast<Recorder *>(ctx)->events.emplace_back(v->str.value, v->str.length);
        return 1;
    };
    config.callback_ctx = &r;
    JSON_parser jc = new_JSON_parser(&config);
    for (const char *s = "[1.50, 2e3 ,-0.0]"; *s; s++) ASSERT_EQ(JSON_parser_char(jc, *s), 1);
    EXPECT_EQ(JSON_parser_done(jc), 1);
    // The number is handed over when the comma arrives, and the blank before that comma is already
    // part of its text. A blank ahead of a number is not kept.
    EXPECT_EQ(r.events, (Events{"1.50", "2e3 ", "-0.0"}));
    delete_JSON_parser(jc);
}

TEST(JsonParser, CallbackCanAbort) {
    // Events 0 to 2 are AB, I:1 and I:2. The 2 is reported when the comma after it arrives, so the
    // refused byte is the one at index 4.
    Outcome o = parse("[1,2,3]", 16, true, 2);  // refuses the event "I:2"
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.failed_at, 4);
    EXPECT_EQ(o.error, JSON_E_NONE);
    o = parse("{\"k\":1}", 16, true, 1);  // refuses the key
    // A key is reported at its closing quote, which is byte 3.
    EXPECT_EQ(o.failed_at, 3);
}

namespace {
// Holds each requested size in order, refused requests included.
std::vector<size_t> g_allocs;
// The largest size that is granted: SIZE_MAX lets all requests through, and 0 refuses any real
// one. The allocator functions get no context argument, so this state is global and each test has
// to set it.
size_t g_alloc_limit = SIZE_MAX;
// Blocks granted and not yet released. Refused requests do not count, so it must be back at 0 once
// the parsers are deleted.
int g_live = 0;
void *counting_alloc(size_t n) {
    g_allocs.push_back(n);
    if (n > g_alloc_limit) return nullptr;
    g_live++;
    return malloc(n);
}
void counting_free(void *p) {
    // Freeing null is allowed and releases nothing, so it must not lower the count.
    if (p) g_live--;
    free(p);
}
// No callback is set here, so a test that wants events has to add its own before creating the
// parser.
JSON_config counting_config(int depth) {
    JSON_config config;
    init_JSON_config(&config);
    config.depth = depth;
    config.alloc_fn = counting_alloc;
    config.free_fn = counting_free;
    return config;
}
}  // namespace

TEST(JsonParser, LongTokensGrowTheBufferThroughTheAllocator) {
    // Clears what an earlier test may have left in the shared list, since the sizes are compared
    // exactly below.
    g_allocs.clear();
    g_alloc_limit = SIZE_MAX;
    Recorder r;
    JSON_config config = counting_config(16);
    config.callback = record;
    config.callback_ctx = &r;
    JSON_parser jc = new_JSON_parser(&config);
    ASSERT_NE(jc, nullptr);
    EXPECT_EQ(g_allocs.size(), 1u);  // small documents need only the record
    // A string of 3498 bytes still fits the room inside the parser record, so the number of
    // allocations stays at 1.
    std::string text = "[\"" + std::string(3498, 'x') + "\"]";
    for (char c : text) ASSERT_EQ(JSON_parser_char(jc, c), 1);
    EXPECT_EQ(g_allocs.size(), 1u);
    ASSERT_EQ(JSON_parser_done(jc), 1);
    // The same parser takes a second document after a reset, without a new record being allocated.
    ASSERT_EQ(JSON_parser_reset(jc), 1);
    // Drops the first document's events so that the comparison below sees just the second.
    r.events.clear();
    std::string big(5000, 'y');
    text = "[\"" + big + "\"]";
    for (char c : text) ASSERT_EQ(JSON_parser_char(jc, c), 1);
    EXPECT_EQ(JSON_parser_done(jc), 1);
    // The record's size is not fixed by the test, so the first entry is compared with itself. What
    // counts is that a single further request, for 7000, was enough for 5000 bytes.
    EXPECT_EQ(g_allocs, (std::vector<size_t>{g_allocs[0], 7000}));
    EXPECT_EQ(r.events, (Events{"AB", "S:" + big, "AE"}));
    delete_JSON_parser(jc);
    // Deleting the parser must release both the record and the grown buffer.
    EXPECT_EQ(g_live, 0);
}

TEST(JsonParser, AllocationFailuresAreResults) {
    // With a limit of 0 even the parser record is refused, and creation returns null.
    g_alloc_limit = 0;
    JSON_config config = counting_config(16);
    EXPECT_EQ(new_JSON_parser(&config), nullptr);

    g_alloc_limit = SIZE_MAX;
    JSON_parser jc = new_JSON_parser(&config);
    ASSERT_NE(jc, nullptr);
    // The record already exists, so the parser runs normally until the string outgrows its
    // built-in room. The refused growth then surfaces as one rejected byte in the middle of the
    // string.
    g_alloc_limit = 0;
    int rejected_at = -1;
    std::string text = "[\"" + std::string(4000, 'x') + "\"]";
    for (size_t i = 0; i < text.size(); i++) {
        if (!JSON_parser_char(jc, text[i])) {
            rejected_at = (int)i;
            break;
        }
    }
    EXPECT_EQ(rejected_at, 2 + 3499);  // the 3499th byte of the string needs more room
    EXPECT_EQ(JSON_parser_get_last_error(jc), JSON_E_OUT_OF_MEMORY);
    // The parser can still be deleted after running out of memory, and the final live count
    // depends on that.
    delete_JSON_parser(jc);

    g_alloc_limit = SIZE_MAX;
    // Depth -1 lets the nesting stack grow through the allocator, so here the refused request is
    // for the stack and not for the text buffer.
    config = counting_config(-1);
    jc = new_JSON_parser(&config);
    g_alloc_limit = 0;
    int i = 0;
    while (JSON_parser_char(jc, '[')) i++;
    EXPECT_EQ(i, 127);  // the built-in 128 entries hold MODE_DONE and 127 arrays
    EXPECT_EQ(JSON_parser_get_last_error(jc), JSON_E_OUT_OF_MEMORY);
    delete_JSON_parser(jc);
    // Later tests share this limit, so it goes back to granting everything.
    g_alloc_limit = SIZE_MAX;
    EXPECT_EQ(g_live, 0);
}

TEST(JsonParser, ConfigurationAndLifecycle) {
    // Configuring, deleting and resetting all accept null; reset reports it by returning 0.
    init_JSON_config(nullptr);
    delete_JSON_parser(nullptr);
    EXPECT_EQ(JSON_parser_reset(nullptr), 0);
    JSON_config config;
    // A value other than the default, to show that init overwrites what was there.
    config.depth = 99;
    init_JSON_config(&config);
    EXPECT_EQ(config.depth, 127);
    EXPECT_EQ(config.callback, nullptr);
    EXPECT_EQ(config.allow_comments, 0);
    EXPECT_NE(config.alloc_fn, nullptr);
    EXPECT_NE(config.free_fn, nullptr);

    // No configuration: defaults, validation only, no comments.
    JSON_parser jc = new_JSON_parser(nullptr);
    ASSERT_NE(jc, nullptr);
    EXPECT_EQ(JSON_parser_done(jc), 1);  // empty input
    EXPECT_EQ(JSON_parser_reset(jc), 1);
    for (const char *s = "{\"a\":[1,2]}"; *s; s++) ASSERT_EQ(JSON_parser_char(jc, *s), 1);
    EXPECT_EQ(JSON_parser_done(jc), 1);
    // Finishing a document uses up the parser; it needs a reset before done can succeed again.
    EXPECT_EQ(JSON_parser_done(jc), 0);  // only once per document
    EXPECT_EQ(JSON_parser_reset(jc), 1);
    // Comments are off by default, so a slash is refused even as the first byte.
    EXPECT_EQ(JSON_parser_char(jc, '/'), 0);
    // A reset brings the parser back after a refusal, and the next byte is judged as the first of
    // a new document.
    EXPECT_EQ(JSON_parser_reset(jc), 1);
    EXPECT_EQ(JSON_parser_get_last_error(jc), JSON_E_NONE);
    // A negative number is refused as an invalid character rather than taken as a byte value.
    EXPECT_EQ(JSON_parser_char(jc, -1), 0);
    EXPECT_EQ(JSON_parser_get_last_error(jc), JSON_E_INVALID_CHAR);
    delete_JSON_parser(jc);
}

TEST(JsonParser, WhiteSpaceStrings) {
    struct Case {
        // Legal white space is space, tab, carriage return and line feed; vertical tab, form feed
        // and the byte 0xA0 are not. An empty string is legal, while a null pointer is not.
        const char *s;
        int legal;
    } cases[] = {{nullptr, 0}, {"", 1}, {" \t\r\n", 1}, {" x", 0}, {"\v", 0}, {"\f", 0}, {" \xA0", 0}};
    // The message puts in the word null for the null case, which has no text to print.
    for (auto &c : cases) EXPECT_EQ(JSON_parser_is_legal_white_space_string(c.s), c.legal) << (c.s ? c.s : "null");
}
