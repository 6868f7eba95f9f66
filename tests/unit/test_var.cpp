// The dynamic value: construction, text form, indexing, searching, copying,
// iteration and the misuse diagnostics.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "test_support.h"
#include "util/tuv_var.h"

using testsupport::capture_stderr;

namespace {

// Runs fn and expects exactly one misuse line carrying msg, written from the
// header as the build names it.
template <class Fn> void expect_misuse(const char *msg, Fn fn) {
    // The checks inside fn run during the capture, so the returned value and the diagnostic are
    // tested on the same call.
    std::string err = capture_stderr(fn);
    // The replacement puts a backslash before each regex metacharacter in msg, so a message is
    // matched literally. Since "." does not match a newline and regex_match needs the whole text,
    // a second diagnostic line would fail.
    std::regex line(std::string("^.*util/tuv_var\\.h:[0-9]+: ") + std::regex_replace(msg, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") + "\n$");
    EXPECT_TRUE(std::regex_match(err, line)) << "stderr was: " << err;
    // The stored error string holds the bare message, without the file and line prefix that goes
    // to stderr.
    EXPECT_EQ(var_get_errstr(), msg);
}

template <class Fn> void expect_quiet(Fn fn) { EXPECT_EQ(capture_stderr(fn), ""); }

// Reads k->str directly, which suits dictionaries because their keys are strings. Each key is
// copied out before the iterator moves on.
std::vector<std::string> keys_of(var &d) {
    std::vector<std::string> keys;
    var_iter it(d);
    var *k;
    while (it.next(&k)) keys.push_back(k->str);
    return keys;
}

}  // namespace

TEST(Var, ConstructorsGiveKindsAndText) {
    struct Case {
        var v;
        int type;
        const char *text;
        int len;
    };
    // Numbers are held as float, so 16777217 (2^24 + 1) rounds to 16777216. Whole values such as 3
    // print bare, while 1e10 and -3e9, both beyond a 32-bit int, print with ".0". String length
    // counts bytes: the accented letter takes two in UTF-8, hence 6. With two arguments the first
    // picks the kind, 3 for a list and 4 for a dictionary, and 9 gives an error value.
    std::vector<Case> cases = {
        {var(), VAR_NONE, "None", 0},
        {var(_var_none()), VAR_NONE, "None", 0},
        {var(_var_error()), VAR_ERROR, "Error", 0},
        {var(7), VAR_NUMBER, "7", 1},
        {var(0.25f), VAR_NUMBER, "0.25", 1},
        {var(-1.5f), VAR_NUMBER, "-1.5", 1},
        {var(3.0f), VAR_NUMBER, "3", 1},
        {var(-0.0f), VAR_NUMBER, "0", 1},
        {var(0.1f), VAR_NUMBER, "0.1", 1},
        {var(2.5), VAR_NUMBER, "2.5", 1},
        {var(1e10f), VAR_NUMBER, "10000000000.0", 1},
        {var(-3e9f), VAR_NUMBER, "-3000000000.0", 1},
        {var(16777217), VAR_NUMBER, "16777216", 1},
        {var("héllo"), VAR_STRING, "héllo", 6},
        {var(""), VAR_STRING, "", 0},
        {var((const char *)nullptr), VAR_STRING, "", 0},
        {var(3, 0), VAR_LIST, nullptr, 0},
        {var(4, 0), VAR_DICT, nullptr, 0},
        {var(9, 0), VAR_ERROR, "Error", 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.v.__str__());
        EXPECT_EQ(c.v.type, c.type);
        EXPECT_EQ(c.v.__len__(), c.len);
        // Lists and dictionaries have no fixed text because theirs contains an address; they are
        // checked below on named objects.
        if (c.text) {
            EXPECT_EQ(c.v.__str__(), c.text);
        }
    }
    var l(3, 0), d(4, 0);
    char buf[64];
    // The printed address is that of the var itself, not of its element storage, which does not
    // exist yet for an empty list.
    snprintf(buf, sizeof buf, "<list instance at %p>", (void *)&l);
    EXPECT_EQ(l.__str__(), buf);
    snprintf(buf, sizeof buf, "<dict instance at %p>", (void *)&d);
    EXPECT_EQ(d.__str__(), buf);
    EXPECT_EQ(var(16777217).__float__(), 16777216.0f);
    // A string is not parsed as a number; even "3" converts to 0.
    EXPECT_EQ(var("3").__float__(), 0.0f);
}

TEST(Var, NonFiniteNumbersPrintWithoutOverflow) {
    EXPECT_EQ(var(1.0f / 0.0f).__str__(), "inf");
    EXPECT_EQ(var(-1.0f / 0.0f).__str__(), "-inf");
    // Searches for "nan" instead of comparing the whole text, because the C library may print a
    // sign in front of it.
    EXPECT_NE(var(0.0f / 0.0f).__str__().find("nan"), std::string::npos);
    // The longest finite case: with its terminator the text needs 42 bytes, which any fixed buffer
    // used for formatting must hold.
    EXPECT_EQ(var(3.4e38f).__str__().size(), 41u);  // 39 digits, ".0"
}

TEST(Var, CStrOfNumberKeepsTheKind) {
    var n(42);
    // c_str() on a number writes the text into str but must leave type and num alone, so the value
    // still works as a number afterwards.
    EXPECT_STREQ(n.c_str(), "42");
    EXPECT_EQ(n.type, VAR_NUMBER);
    EXPECT_EQ(n.__float__(), 42.0f);
    var s("abc");
    // Compares pointers, not text: a string hands out its own buffer, so the pointer is tied to
    // the life and contents of s.
    EXPECT_EQ(s.c_str(), s.str.c_str());
}

TEST(Var, EqualityFollowsKindRules) {
    // l1 and l2 both lack storage, so comparing storage pointers alone would wrongly call them
    // equal.
    var l1(3, 0), l2(3, 0), d(4, 0), e{_var_error()};
    EXPECT_TRUE(var(2.0f) == var(2));
    EXPECT_FALSE(var(_var_error()) == var(_var_error()));
    // An error value is unequal even to itself, so a failed lookup cannot be detected with ==;
    // test its type instead.
    EXPECT_FALSE(e == e);
    EXPECT_TRUE(var() == var(_var_none()));
    EXPECT_TRUE(var("ab") == var("ab"));
    EXPECT_FALSE(var("ab") == var("abc"));
    EXPECT_FALSE(var(1) == var("1"));
    EXPECT_FALSE(var(0.0f / 0.0f) == var(0.0f / 0.0f));
    EXPECT_FALSE(l1 == l2);  // identity, not contents
    EXPECT_TRUE(l1 == l1);
    EXPECT_TRUE(d == d);
    EXPECT_FALSE(var(4, 0) == var(4, 0));
}

TEST(Var, DictionaryIndexingInsertsButHasDoesNot) {
    var d(4, 0);
    expect_quiet([&] {
        EXPECT_FALSE(d.has(var("a")));
        EXPECT_EQ(d.__len__(), 0);
        // Merely reading a missing key through [] inserts it with a None value, which is why the
        // length becomes 1. Use has() to probe without changing the dictionary.
        EXPECT_EQ(d["a"].type, VAR_NONE);
        EXPECT_EQ(d.__len__(), 1);
        d[std::string("b")] = var(2);
        d["a"] = var("x");
        EXPECT_EQ(d.__len__(), 2);
        EXPECT_TRUE(d.has(var("b")));
        EXPECT_TRUE(d._dict_has_string("a"));
        EXPECT_FALSE(d._dict_has_string("c"));
        EXPECT_EQ(d["b"].__float__(), 2.0f);
        EXPECT_EQ(d["a"].str, "x");
    });
    // A dictionary without storage and a value of another kind both answer false.
    EXPECT_FALSE(var(4, 0)._dict_has_string("a"));
    EXPECT_FALSE(var(3)._dict_has_string("a"));
}

TEST(Var, MisuseReportsOneLineAndANeutralResult) {
    var none, num(1), str("abc"), list(3, 0), dict(4, 0);
    expect_misuse("UnsupportedError", [&] { EXPECT_EQ(none["a"].type, VAR_ERROR); });
    expect_misuse("UnsupportedError", [&] { EXPECT_EQ(num[std::string("a")].type, VAR_ERROR); });
    // This list has no storage yet, so indexing it counts as unsupported. Once it has elements, a
    // bad index reports an IndexError instead.
    expect_misuse("UnsupportedError", [&] { EXPECT_EQ(list[0].type, VAR_ERROR); });
    expect_misuse("UnsupportedError", [&] { EXPECT_EQ(dict[0].type, VAR_ERROR); });
    expect_misuse("UnsupportedError", [&] { EXPECT_FALSE(num.has(var(1))); });
    expect_misuse("UnsupportedError", [&] { EXPECT_FALSE(none.has(var(1))); });
    expect_misuse("TypeError: dict keys must be strings", [&] { EXPECT_FALSE(dict.has(var(1))); });
    expect_misuse("TypeError: expected a string", [&] { EXPECT_EQ(str.find(var(1)), -1); });
    expect_misuse("TypeError: expected a string", [&] { EXPECT_FALSE(str.has(var(1))); });
    expect_misuse("UnsupportedError", [&] { EXPECT_EQ(num.find(var("1")), -1); });
    expect_misuse("TypeError: method expected a list", [&] { EXPECT_EQ(str._list_find_var(var("a")), -1); });
    expect_misuse("UnsupportedError", [&] { num.append(var(2)); });
    // The refused append must not turn the number into a list or disturb its value.
    EXPECT_EQ(num.type, VAR_NUMBER);
    EXPECT_EQ(num.__float__(), 1.0f);
    expect_misuse("TypeError: object is not iterable", [&] {
        var_iter it(num);
        var *out = nullptr;
        EXPECT_FALSE(it.next(&out));
        // The index advances even though the call failed, so it counts calls to the iterator, not
        // items delivered.
        EXPECT_EQ(it.index, 1);
    });
}

TEST(Var, FailValueIsResetAndSafeToChain) {
    var none;
    std::string err = capture_stderr([&] {
        var &f = none["a"];
        // Failed lookups share one object, so this write lands in it. The next failure must reset
        // it to an error, or none["b"] would appear to return 5. A reference to it should not be
        // kept across another failing call.
        f = var(5);  // a caller scribbling on the returned fail value
        var &g = none["b"];
        EXPECT_EQ(&f, &g);
        EXPECT_EQ(g.type, VAR_ERROR);
        EXPECT_STREQ(g.c_str(), "Error");
        EXPECT_EQ(g.__float__(), 0.0f);
        EXPECT_EQ(none["x"]["y"][std::string("z")].type, VAR_ERROR);
        EXPECT_FALSE(none["a"].has(var("q")));
    });
    // One line each for the first "a" and "b" lookups, three for the x, y, z chain, and two for
    // the last statement, where has() is refused on the error value too: 1 + 1 + 3 + 2 = 7.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 7);
}

TEST(Var, IndexOutsideTheRangeIsAnError) {
    var l(3, 0);
    l.append(var(1));
    var s("ab");
    expect_misuse("IndexError: list index out of range", [&] { EXPECT_EQ(l[1].type, VAR_ERROR); });
    // Negative indexes do not count from the end; they are out of range like any other.
    expect_misuse("IndexError: list index out of range", [&] { EXPECT_EQ(l[-1].type, VAR_ERROR); });
    expect_misuse("IndexError: string index out of range", [&] { EXPECT_EQ(s[2].type, VAR_ERROR); });
}

TEST(Var, StringIndexingAndSearching) {
    var s("hello");
    expect_quiet([&] {
        // The reference is valid only until the next string index. Copy the var to keep the
        // character, since s[4] changes what a reads from "e" to "o".
        var &a = s[1];
        EXPECT_EQ(a.type, VAR_STRING);
        EXPECT_EQ(a.str, "e");
        var &b = s[4];
        EXPECT_EQ(&a, &b);  // the one static tmp, overwritten
        EXPECT_EQ(a.str, "o");
        EXPECT_EQ(s.find(var("ll")), 2);
        EXPECT_EQ(s.find(var("lo")), 3);
        EXPECT_EQ(s.find(var("x")), -1);
        EXPECT_EQ(s.find(var("")), 0);
        EXPECT_TRUE(s.has(var("ell")));
        EXPECT_FALSE(s.has(var("elx")));
    });
}

TEST(Var, ListWithoutStorage) {
    var l(3, 0);
    EXPECT_EQ(l.list, nullptr);
    EXPECT_EQ(l.__len__(), 0);
    // With argument 0 the check only reports whether storage exists; the _dictcheck(1) call below
    // shows that 1 creates it.
    EXPECT_EQ(l._listcheck(0), 0);
    var_iter it(l);
    var *out;
    EXPECT_FALSE(it.next(&out));
    expect_misuse("UnsupportedError", [&] { l[0]; });
    // Searching a list without storage is a plain miss, unlike indexing it, which reports misuse.
    expect_quiet([&] { EXPECT_EQ(l._list_find_var(var(1)), -1); });
    l.append(var(5));
    EXPECT_NE(l.list, nullptr);
    EXPECT_EQ(l.__len__(), 1);
    EXPECT_EQ(l[0].__float__(), 5.0f);
    // Asking for storage does not convert a value of another kind.
    EXPECT_EQ(var(1)._listcheck(1), 0);
    var d(4, 0);
    EXPECT_EQ(d._dictcheck(0), 0);
    EXPECT_EQ(d._dictcheck(1), 1);
    EXPECT_NE(d.dict, nullptr);
}

TEST(Var, ListSearchByValueAndContainersByIdentity) {
    var inner(3, 0);
    var l(3, 0);
    l.append(var(1));
    l.append(var("two"));
    l.append(inner);
    expect_quiet([&] {
        EXPECT_EQ(l._list_find_var(var("two")), 1);
        EXPECT_EQ(l._list_find_var(var(1.0f)), 0);
        EXPECT_EQ(l._list_find_var(inner), -1);  // l holds a copy, not inner
        // Containers match by identity, so only a reference to the stored element itself finds it,
        // at position 2.
        EXPECT_EQ(l._list_find_var(l[2]), 2);
        EXPECT_TRUE(l.has(var("two")));
        // Error values never compare equal, so no list can be found to contain one.
        EXPECT_FALSE(l.has(var(_var_error())));
    });
}

TEST(Var, BuilderMakesListsAndDictionaries) {
    var a(1), b("x"), k(5), c(3, 0);
    var l(3, 3, &a, &b, &c);
    ASSERT_EQ(l.__len__(), 3);
    EXPECT_EQ(l[0].__float__(), 1.0f);
    EXPECT_EQ(l[1].str, "x");
    EXPECT_EQ(l[2].type, VAR_LIST);
    var ka("a"), one(1), two(2);
    // The count covers keys and values together, so 6 means three pairs. The number key 5 is
    // stored under its text "5", and the repeated "a" leaves two entries.
    var d(4, 6, &k, &b, &ka, &one, &ka, &two);
    EXPECT_EQ(d.__len__(), 2);
    EXPECT_TRUE(d._dict_has_string("5"));
    EXPECT_EQ(d["5"].str, "x");
    EXPECT_EQ(d["a"].__float__(), 2.0f);  // the later duplicate wins
    var odd(4, 1, &ka);                   // a key without value becomes None
    EXPECT_EQ(odd["a"].type, VAR_NONE);
    EXPECT_EQ(var(4, 0).dict, nullptr);
}

TEST(Var, CopiesAreDeep) {
    var l(3, 0);
    l.append(var(1));
    var d(4, 0);
    d["list"] = l;
    var copy = l;
    copy.append(var(2));
    EXPECT_EQ(l.__len__(), 1);
    EXPECT_EQ(copy.__len__(), 2);
    var dcopy(d);
    // Changes a list nested inside the copy. A copy that shared inner storage would make the
    // original list grow to 2.
    dcopy["list"].append(var(3));
    dcopy["new"] = var(0);
    EXPECT_EQ(d["list"].__len__(), 1);
    EXPECT_EQ(d.__len__(), 1);
    var assigned;
    assigned = d;
    assigned["list"][0] = var("changed");
    EXPECT_EQ(d["list"][0].__float__(), 1.0f);
    // assignment over a different kind drops the old payload
    assigned = var("s");
    EXPECT_EQ(assigned.type, VAR_STRING);
    EXPECT_EQ(assigned.str, "s");
    assigned = var(2);
    EXPECT_EQ(assigned.__str__(), "2");
}

TEST(Var, AssigningFromInsideItself) {
    var d(4, 0);
    d["inner"] = var(3, 0);
    d["inner"].append(var("x"));
    d["inner"].append(var(4, 0));
    // Self-assignment must not release the storage before reading from it.
    d = d;
    EXPECT_EQ(d.__len__(), 1);
    d = d["inner"];  // the source lives in the storage being replaced
    ASSERT_EQ(d.type, VAR_LIST);
    EXPECT_EQ(d.__len__(), 2);
    // The source is again an element of the list being replaced, so its value has to be taken
    // before the old storage goes.
    d = d[0];
    EXPECT_EQ(d.type, VAR_STRING);
    EXPECT_EQ(d.str, "x");

    var l(3, 0);
    l.append(var(1));
    l.append(l);  // appending a list to itself copies it first
    // The argument refers into the list that is growing, so its value must survive any move of the
    // elements.
    l.append(l[0]);
    ASSERT_EQ(l.__len__(), 3);
    // The nested copy was taken before the append, so it holds just the 1 and not itself.
    EXPECT_EQ(l[1].__len__(), 1);
    EXPECT_EQ(l[2].__float__(), 1.0f);
    // The new contents come from a list owned by an element of l, so they must be secured before
    // the old elements are released. Passing null afterwards drops the storage altogether.
    l._chlist(l[1].list);
    EXPECT_EQ(l.__len__(), 1);
    l._chlist(nullptr);
    EXPECT_EQ(l.list, nullptr);
}

TEST(Var, CStrTextTravelsWithCopies) {
    var n(1.5f);
    n.c_str();
    var m(n);
    EXPECT_EQ(m.str, "1.5");
    // _destroy() resets num but leaves the cached text in str, so str may be stale and must not be
    // read as the number's current text.
    m._destroy();
    EXPECT_EQ(m.type, VAR_NUMBER);
    EXPECT_EQ(m.num, 0.0f);
    EXPECT_EQ(m.str, "1.5");
}

TEST(Var, DictionaryKeysIterateInByteOrder) {
    var d(4, 0);
    for (const char *k : {"ab", "\xE9", "a", "B", "", "b"}) d[k] = var(1);
    // Keys sort by unsigned byte value: "B" (66) comes before "a" (97), a prefix before its longer
    // form, and 0xE9 last, not first as a signed char would place it.
    EXPECT_EQ(keys_of(d), (std::vector<std::string>{"", "B", "a", "ab", "b", "\xE9"}));

    var_iter it(d);
    var key, *value;
    int n = 0;
    while (it.pair(key, &value)) {
        EXPECT_EQ(key.type, VAR_STRING);
        *value = var(n++);  // pair hands out the stored value itself
    }
    // Six pairs plus the final call that returned false.
    EXPECT_EQ(it.index, 7);
    // "ab" is fourth in key order, so the loop wrote 3 into it, which shows that value pointed
    // into the dictionary.
    EXPECT_EQ(d["ab"].__float__(), 3.0f);
    var empty(4, 0);
    EXPECT_TRUE(keys_of(empty).empty());
}

TEST(Var, IteratingStringsAndLists) {
    var s("Az\xE9");
    var_iter it(s);
    var key, *item;
    std::vector<std::pair<float, float>> got;
    while (it.pair(key, &item)) got.push_back({key.__float__(), item->__float__()});
    // Strings yield the position and the numeric value of each byte. Bytes are read as signed, so
    // 0xE9 (233) comes out as 233 - 256 = -23.
    EXPECT_EQ(got, (std::vector<std::pair<float, float>>{{0, 65}, {1, 122}, {2, -23}}));
    EXPECT_EQ(it.index, 4);

    var l(3, 0);
    l.append(var(10));
    l.append(var(20));
    var_iter li(l);
    var *el;
    ASSERT_TRUE(li.next(&el));
    EXPECT_EQ(el, &l[0]);  // lists yield the elements themselves
    // next and pair share one position, so this call continues with the second element instead of
    // starting over.
    ASSERT_TRUE(li.pair(key, &el));
    EXPECT_EQ(key.__float__(), 1.0f);
    EXPECT_EQ(el->__float__(), 20.0f);
    EXPECT_FALSE(li.next(&el));
    EXPECT_FALSE(li.next(&el));
    // Two successful calls and two failed ones: the index keeps rising past the end, so it must
    // not be used as an element count.
    EXPECT_EQ(li.index, 4);
}
