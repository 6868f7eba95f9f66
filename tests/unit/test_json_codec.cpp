// json_decode and json_encode: value mapping, error messages and partial
// results, the writer's text, and encode-then-decode over generated trees.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "test_support.h"
#include "util/tuv_json.h"

using testsupport::capture_stderr;

namespace {

// Checks the decoder and the encoder against tables of fixed cases, then feeds one into the other
// over random trees. Decoding goes through a helper that catches stderr, so a test can compare the
// result code, the message and whatever was left in the output value. Several decoder tests
// inspect that value by encoding it again, so they depend on the encoder too. The random trees are
// compared with a tolerance, because numbers are written with six significant digits.
struct Decoded {
    int result;
    std::string err;
};

Decoded decode(var &out, const std::string &text) {
    Decoded d;
    // The length is passed separately, so text with a zero byte inside reaches the decoder whole.
    // The lambda fills d.result while stderr is captured, and out keeps its earlier value unless
    // the decoder changes it.
    d.err = capture_stderr([&] { d.result = json_decode(out, text.data(), (int)text.size()); });
    return d;
}

// Same shape and values; numbers within 6 significant digits.
::testing::AssertionResult same_tree(const var &a, const var &b, const std::string &path = "$") {
    // The kinds must agree before the switch, since it picks the member to read in both values
    // from a.type alone.
    if (a.type != b.type)
        return ::testing::AssertionFailure() << path << ": kind " << a.type << " vs " << b.type;
    switch (a.type) {
    case VAR_NUMBER: {
        // Rounding to six digits shifts a value by at most about 5 parts in a million, and the
        // bound allows 10. For example 1234567 is written as 1.23457e+06, off by 3 where about 12
        // is allowed. The tiny constant keeps the bound above zero when a.num is 0.
        float tolerance = std::fabs(a.num) * 1e-5f + 1e-30f;
        if (std::fabs(a.num - b.num) > tolerance)
            return ::testing::AssertionFailure() << path << ": " << a.num << " vs " << b.num;
        break;
    }
    case VAR_STRING:
        if (a.str != b.str) return ::testing::AssertionFailure() << path << ": \"" << a.str << "\" vs \"" << b.str << "\"";
        break;
    case VAR_LIST: {
        // Equal lengths keep the index valid in both lists, and an empty list, which may have no
        // storage, never enters the loop.
        if (a.__len__() != b.__len__()) return ::testing::AssertionFailure() << path << ": list lengths differ";
        for (int i = 0; i < a.__len__(); i++) {
            auto r = same_tree((*a.list)[i], (*b.list)[i], path + "[" + std::to_string(i) + "]");
            if (!r) return r;
        }
        break;
    }
    case VAR_DICT: {
        if (a.__len__() != b.__len__()) return ::testing::AssertionFailure() << path << ": dict sizes differ";
        // An empty dictionary may have a null dict, so this must come before begin(). The sizes
        // already matched, so b is empty as well.
        if (!a.dict) break;
        auto ia = a.dict->begin();
        auto ib = b.dict->begin();
        // Both dictionaries are walked in step, which relies on them iterating in the same key
        // order. Checking a's end is enough because the sizes are equal.
        for (; ia != a.dict->end(); ++ia, ++ib) {
            if (ia->first != ib->first) return ::testing::AssertionFailure() << path << ": keys differ";
            auto r = same_tree(ia->second, ib->second, path + "." + ia->first);
            if (!r) return r;
        }
        break;
    }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(JsonDecode, BuildsTheValueTree) {
    var out;
    Decoded d = decode(out, "{\"a\": [1, 2.5, true, false, null], \"b\": {\"c\": \"text\", \"d\": {}}, \"e\": []}");
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(d.err, "");
    ASSERT_EQ(out.type, VAR_DICT);
    EXPECT_EQ(out.__len__(), 3);
    var &a = out["a"];
    ASSERT_EQ(a.type, VAR_LIST);
    ASSERT_EQ(a.__len__(), 5);
    EXPECT_EQ(a[0].__float__(), 1.0f);
    EXPECT_EQ(a[1].__float__(), 2.5f);
    // There is no separate boolean kind: true and false arrive as the numbers 1 and 0.
    EXPECT_EQ(a[2].type, VAR_NUMBER);
    EXPECT_EQ(a[2].__float__(), 1.0f);
    EXPECT_EQ(a[3].__float__(), 0.0f);
    EXPECT_EQ(a[4].type, VAR_NONE);
    EXPECT_EQ(out["b"]["c"].str, "text");
    EXPECT_EQ(out["b"]["d"].type, VAR_DICT);
    EXPECT_EQ(out["b"]["d"].dict, nullptr);  // empty containers have no storage
    EXPECT_EQ(out["e"].list, nullptr);
}

TEST(JsonDecode, NumbersFollowTheValueModel) {
    // Whole numbers are cut to 32 bits and then held as float. 4294967297 is 2^32 + 1 and leaves
    // 1, while 16777217 is 2^24 + 1, which a float cannot hold, and becomes 16777216. Numbers with
    // a fraction or exponent skip the 32-bit step, and 1e39 exceeds the float range and turns into
    // infinity.
    struct Case {
        const char *text;
        float value;
    } cases[] = {
        {"[4294967297]", 1.0f},          // low 32 bits
        {"[4294967295]", -1.0f},         // read as signed
        {"[2147483648]", -2147483648.0f},
        {"[16777217]", 16777216.0f},
        {"[-7]", -7.0f},
        {"[0.1]", 0.1f},
        {"[1e-3]", 0.001f},
        {"[-2.5E2]", -250.0f},
        {"[1e39]", INFINITY},
    };
    for (auto &c : cases) {
        var out;
        ASSERT_EQ(decode(out, c.text).result, 0) << c.text;
        EXPECT_EQ(out[0].__float__(), c.value) << c.text;
    }
}

TEST(JsonDecode, KeysAndStrings) {
    var out;
    ASSERT_EQ(decode(out, "{\"k\":1,\"k\":2,\"z\":\"a\\u0000b\",\"\\n\":\"\\\"q\\\"\",\"e\":\"\\u00e9\"}").result, 0);
    EXPECT_EQ(out["k"].__float__(), 2.0f);  // the later duplicate wins
    EXPECT_EQ(out["z"].str, "a");            // text up to the first zero byte
    EXPECT_EQ(out["\n"].str, "\"q\"");
    EXPECT_EQ(out["e"].str, "\xC3\xA9");
    // Five members are read, but k occurs twice and takes one place.
    EXPECT_EQ(out.__len__(), 4);
}

TEST(JsonDecode, EmptyOrBlankTextLeavesOutAlone) {
    for (const char *text : {"", "  \n\t ", "/* only a comment */"}) {
        var out(5);
        Decoded d = decode(out, text);
        EXPECT_EQ(d.result, 0) << text;
        EXPECT_EQ(d.err, "");
        EXPECT_EQ(out.__float__(), 5.0f);
    }
    var out(5);
    // A null text counts as empty whatever length is given, and out keeps its value.
    EXPECT_EQ(json_decode(out, nullptr, 10), 0);
    EXPECT_EQ(out.type, VAR_NUMBER);
}

TEST(JsonDecode, SyntaxErrorsKeepWhatWasBuilt) {
    // A number joins the tree when the byte after it arrives, so "[1,2" keeps just the 1, while in
    // the third case the comma after 2 has already delivered it. The byte in the message counts
    // from 0 and names the refused one. A lone "3" is refused before anything is built, so out
    // stays as it was.
    struct Case {
        std::string text;
        const char *err;
        const char *partial;  // json_encode of out afterwards
    } cases[] = {
        {"[1,2", "JSON_parser_end: syntax error\n", "[1]"},
        {"[1,,2]", "JSON_parser_char: syntax error, byte 3\n", "[1]"},
        {"{\"a\":[1,{\"b\":2,}]}", "JSON_parser_char: syntax error, byte 15\n", "{\"a\":[1,{\"b\":2}]}"},
        {"[\"\xC3\xA9\"]", "JSON_parser_end: syntax error\n", "[]"},  // 0xC3 ends the input
        {"[1]\xC3", "", "[1]"},
        {std::string("[\"a\"]\0garbage", 13), "", "[\"a\"]"},  // a zero byte ends it too
        {"3", "JSON_parser_char: syntax error, byte 0\n", "\"before\""},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from a string shows whether the decoder replaced the value or left it alone.
        var out("before");
        Decoded d = decode(out, c.text);
        // An empty expected message stands for success, so the result code needs no column of its
        // own.
        EXPECT_EQ(d.result, *c.err ? 1 : 0);
        EXPECT_EQ(d.err, c.err);
        EXPECT_EQ(json_encode(out), c.partial);
    }
}

TEST(JsonDecode, NestingIsLimitedToSixteen) {
    auto nested = [](int n) { return std::string(n, '[') + "1" + std::string(n, ']'); };
    var out;
    Decoded d = decode(out, nested(16));
    EXPECT_EQ(d.result, 0);
    var *p = &out;
    // Fifteen steps lead from the outermost list to the sixteenth, whose first item is the number.
    for (int i = 1; i < 16; i++) p = &(*p)[0];
    EXPECT_EQ((*p)[0].__float__(), 1.0f);
    d = decode(out, nested(17));
    EXPECT_EQ(d.result, 1);
    // Counting from 0, byte 16 is the seventeenth opening bracket.
    EXPECT_EQ(d.err, "JSON_parser_char: syntax error, byte 16\n");
}

TEST(JsonDecode, CommentsBetweenAnyTokens) {
    var out;
    Decoded d = decode(out, "/*a*/{/*b*/\"k\"/*c*/:/*d*/[/*e*/1/*f*/,/*g*/\"s\"/*h*/,null/**/]/*i*/}/*j*/");
    ASSERT_EQ(d.result, 0) << d.err;
    EXPECT_EQ(json_encode(out), "{\"k\":[1,\"s\",null]}");
}

TEST(JsonDecode, DeepMixedTreesKeepTheirPlaces) {
    // Lists of containers grow while their earlier members are already closed.
    std::string text = "[";
    // The text is built in the encoder's own form, without blanks and with i before l, so encoding
    // the tree again can be compared with it directly. Item 0 reads {"i":0,"l":[[0],{}]}.
    for (int i = 0; i < 200; i++) text += (i ? "," : "") + std::string("{\"i\":") + std::to_string(i) + ",\"l\":[[" + std::to_string(i) + "],{}]}";
    text += "]";
    var out;
    ASSERT_EQ(decode(out, text).result, 0);
    ASSERT_EQ(out.__len__(), 200);
    EXPECT_EQ(out[199]["i"].__float__(), 199.0f);
    EXPECT_EQ(out[123]["l"][0][0].__float__(), 123.0f);
    EXPECT_EQ(json_encode(out), text);
}

TEST(JsonEncode, WritesCompactText) {
    // A first argument of 3 makes an empty list and 4 an empty dictionary.
    var list_with_empty(3, 0);
    list_with_empty.append(var(1));
    list_with_empty.append(var(3, 0));
    var ordered(4, 0);
    // The keys go in as b then a, and the expected text has them sorted.
    ordered["b"] = var(1);
    ordered["a"] = var("x");
    var nested(4, 0);
    nested["k"] = list_with_empty;
    nested["d"] = var(4, 0);
    struct Case {
        var v;
        const char *text;
    } cases[] = {
        {var(), "null"},
        {var(_var_error()), "null"},
        {var(1), "1"},
        {var(0.5f), "0.5"},
        {var(0.1f), "0.1"},
        {var(-2.25f), "-2.25"},
        {var(1234567), "1.23457e+06"},
        {var(100000), "100000"},
        {var(0.00001f), "1e-05"},
        {var(1.0f / 0.0f), "inf"},
        {var(""), "\"\""},
        {var("a\nb"), "\"a\\nb\""},
        {var("\x01"), "\"\\u0001\""},
        {var("\x1f\x7f"), "\"\\u001f\x7f\""},
        {var("\b\t\f\r"), "\"\\b\\t\\f\\r\""},
        {var("q\"b\\"), "\"q\\\"b\\\\\""},
        {var("a/b"), "\"a/b\""},
        {var("caf\xC3\xA9"), "\"caf\xC3\xA9\""},
        {var(3, 0), "[]"},
        {var(4, 0), "{}"},
        {list_with_empty, "[1,[]]"},
        {ordered, "{\"a\":\"x\",\"b\":1}"},
        {nested, "{\"d\":{},\"k\":[1,[]]}"},
    };
    for (auto &c : cases) EXPECT_EQ(json_encode(c.v), c.text);

    var cut("ab");
    // The zero byte is appended to str directly, because a C string literal passed to the
    // constructor would end there.
    cut.str.push_back('\0');
    cut.str += "cd";
    EXPECT_EQ(json_encode(cut), "\"ab\"");  // text up to the first zero byte
    var keyed(4, 0);
    // Keys are escaped by the same rules as string values.
    keyed["k\"\n"] = var(2);
    EXPECT_EQ(json_encode(keyed), "{\"k\\\"\\n\":2}");
}

namespace {

// A random tree of ASCII strings (control bytes and quotes included), numbers,
// lists and dictionaries, at most depth containers deep.
var random_tree(std::mt19937 &rng, int depth) {
    // Gives 0 to n - 1. The remainder is taken unsigned, so it cannot be negative.
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    auto text = [&] {
        std::string s;
        int len = pick(12);
        // Characters run from 1 to 127. Zero is left out because the encoder stops at a zero byte,
        // and the decoded string would then come back shorter.
        for (int i = 0; i < len; i++) s += (char)(1 + pick(127));
        return s;
    };
    // At depth 0 the choice is limited to strings and numbers, which ends the recursion. Null and
    // the containers need a depth above 0.
    int kind = depth > 0 ? pick(6) : pick(3);
    switch (kind) {
    case 0: return var(text().c_str());
    case 1: return var(pick(2000001) - 1000000);
    case 2: {
        // The mantissa lies between -1000 and 1000 and is scaled by 10^-10 to 10^10, so the result
        // stays within about 1e13 and never becomes infinite.
        float mantissa = (float)(pick(2000001) - 1000000) / 1000.0f;
        return var(mantissa * std::pow(10.0f, (float)(pick(21) - 10)));
    }
    case 3: return var();
    case 4: {
        var l(3, 0);
        int n = pick(5);
        for (int i = 0; i < n; i++) l.append(random_tree(rng, depth - 1));
        return l;
    }
    default: {
        var d(4, 0);
        int n = pick(5);
        // A key drawn twice overwrites its earlier value, so the dictionary may end up with fewer
        // than n entries.
        for (int i = 0; i < n; i++) d[text()] = random_tree(rng, depth - 1);
        return d;
    }
    }
}

}  // namespace

TEST(JsonRoundTrip, EncodeThenDecodeGivesTheSameTree) {
    // A fixed seed yields the same generator sequence on each run, so a failing round can be
    // repeated.
    std::mt19937 rng(20261215);
    for (int round = 0; round < 300; round++) {
        var tree(3, 0);  // the top level of a document is a container
        int n = 1 + (int)(rng() % 4);
        // The depth runs from 1 to 15. With the outer list that makes at most 16 nested
        // containers, exactly the decoder's limit; one more could make a round fail.
        for (int i = 0; i < n; i++) tree.append(random_tree(rng, 1 + round % 15));
        std::string text = json_encode(tree);
        var back;
        Decoded d = decode(back, text);
        ASSERT_EQ(d.result, 0) << d.err << text;
        ASSERT_TRUE(same_tree(tree, back)) << text;
        // The text is compared exactly, without the tolerance: a value already rounded to six
        // digits must print the same six digits again.
        EXPECT_EQ(json_encode(back), text);
    }
}
