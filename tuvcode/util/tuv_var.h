/// @file
/// tuv_var: the framework's dynamic value (none, error, number, string, list,
/// dictionary), the value model of the JSON reader and writer.
///
/// The whole type lives in this header as small inline functions. A value owns
/// its list or dictionary outright: copies are deep, there is no sharing and no
/// reference counting. Misuse never throws: it prints one line
/// "<file>:<line>: <message>" on standard error, remembers the message as the
/// last error and returns a neutral result (false, -1, an Error value).
/// Single-threaded: the error text and the fail/tmp values are process-wide.
// Sections (grep -n '\[SECTION\]'): Construction and copying; Indexing and
// searching; Growing, measuring, converting; Storage; Iteration.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "util/tuv_log.h"

/// Kinds of value (the `type` field).
enum {
    VAR_ERROR = -1,  ///< result of failed operations
    VAR_NONE = 0,    ///< JSON null, default values, entries created by indexing
    VAR_NUMBER = 1,  ///< one 32-bit float (JSON true/false become 1 and 0)
    VAR_STRING = 2,  ///< bytes, stored unchanged
    VAR_LIST = 3,    ///< owned growable array of var
    VAR_DICT = 4,    ///< owned map from byte string to var, ascending byte order
};

/// Tag types that pick a constructor: var(_var_none()), var(_var_error()).
struct _var_none {};
struct _var_error {};

struct var_list;  // list storage: std::vector<var>
struct var_dict;  // dictionary storage: std::map<std::string, var>

/// Text of the most recent misuse; empty until the first one.
inline std::string &var_get_errstr() {
    static std::string var_errstr;
    return var_errstr;
}

/// \cond INTERNAL
namespace tuv_var_detail {
// Prints a misuse line and remembers its message.
inline void report(const char *file, int line, const char *msg) {
    driver_log(DRIVER_LOG_ERRORS, "%s:%d: %s\n", file, line, msg);
    var_get_errstr() = msg;
}
}  // namespace tuv_var_detail
/// \endcond
/// Reports a misuse at the caller's file and line.
#define TUV_VAR_FAIL(msg) tuv_var_detail::report(__FILE__, __LINE__, msg)

/// The dynamic value: none, error, number, string, list or dictionary.
struct var {
    int type;  ///< VAR_*
    union {
        float num;       ///< VAR_NUMBER
        var_list *list;  ///< VAR_LIST; null until storage is needed
        var_dict *dict;  ///< VAR_DICT; null until storage is needed
    };
    std::string str;  ///< VAR_STRING: the value; other kinds: text of the last c_str()

    var();  ///< VAR_NONE
    var(_var_none);   ///< VAR_NONE
    var(_var_error);  ///< VAR_ERROR
    var(int n);       ///< a number
    var(float x);     ///< a number
    var(double x);  ///< rounded to float; spares callers a cast for literals like 0.5
    var(const char *s);  ///< bytes up to the terminating zero (null: empty)
    /// Builder: kind VAR_LIST takes count pointers to var as its elements;
    /// kind VAR_DICT takes them as (key, value) pairs, the key's __str__() naming
    /// the entry; any other kind gives an Error. Count 0 makes no storage.
    var(int kind, int count, ...);
    var(const var &b);      ///< deep copy
    var(var &&b) noexcept;  ///< takes b's payload; b becomes VAR_NONE
    ~var();

    var &operator=(const var &b);      ///< deep copy
    var &operator=(var &&b) noexcept;  ///< takes b's payload; b becomes VAR_NONE

    /// List: element i. String: the static tmp holding byte i. Else fail.
    var &operator[](int i);
    /// Dictionary: the entry for key, inserted as VAR_NONE when absent. Else fail.
    var &operator[](const char *key);
    var &operator[](const std::string &key);  ///< as operator[](const char *)

    /// String: substring; list: element equal to x; dictionary: key x. Never inserts.
    bool has(const var &x) const;
    /// Byte position of x's text in this string, -1 when absent.
    int find(const var &x) const;
    /// Index of the first element equal to x, -1 when none.
    int _list_find_var(const var &x) const;
    bool _dict_has_string(const std::string &k) const;
    /// Numbers by value, strings by bytes, lists and dictionaries by identity;
    /// an Error equals nothing.
    bool operator==(const var &x) const;
    bool operator!=(const var &x) const { return !(*this == x); }  ///< not operator==

    void append(const var &x);  ///< lists only: appends a deep copy
    void append(var &&x);  ///< lists only: appends x, moved

    int __len__() const;  ///< number 1, string bytes, container entries, else 0
    std::string __str__() const;  ///< text form: numbers printed, "None", "Error", "<list instance at ...>"
    const char *c_str();    ///< text form, valid until this value changes
    float __float__() const;  ///< the number, 0 for every other kind

    /// 1 when this is a list (dictionary) with storage, creating it on demand.
    int _listcheck(int create);
    int _dictcheck(int create);
    void _chlist(const var_list *src);  ///< storage becomes a copy of src; null frees it
    void _chdict(const var_dict *src);
    void _destroy();  ///< frees list/dictionary storage, clears num; keeps type and str

private:
    void _init() {
        type = VAR_ERROR;
        list = nullptr;
    }
    void _copy_payload(const var &b);
    void _take_payload(var &b);  ///< moves b's kind and payload here, leaving b VAR_NONE
};

struct var_list : std::vector<var> {
    using std::vector<var>::vector;
};
struct var_dict : std::map<std::string, var> {
    using std::map<std::string, var>::map;
};

/// Walks a list (elements), a dictionary (keys in ascending byte order) or a
/// string (bytes as signed numbers) in place; the target must not change meanwhile.
struct var_iter {
    int index;  ///< next()/pair() calls made so far
    int type;   ///< kind of the target when the iterator was made
    /// position and end in the target (the pair for its kind is used)
    /// @{
    var *list_at, *list_end;
    var_dict::iterator dict_at, dict_end;
    const char *chr_at, *chr_end;
    /// @}
    var *target;  ///< not owned
    var item;     ///< holds yielded dictionary keys and string bytes

    explicit var_iter(var &v);  ///< walks v from its start
    /// Next item into *out; false when exhausted.
    bool next(var **out);
    /// As next, also setting key: the position (list, string) or the key (dict);
    /// for a dictionary *out is the stored value itself.
    bool pair(var &key, var **out);
};

// ---------------------------------------------------------------------------
// [SECTION] Construction and copying

inline var::var() { _init(); type = VAR_NONE; }
inline var::var(_var_none) { _init(); type = VAR_NONE; }
inline var::var(_var_error) { _init(); }
inline var::var(int n) { _init(); type = VAR_NUMBER; num = (float)n; }
inline var::var(float x) { _init(); type = VAR_NUMBER; num = x; }
inline var::var(double x) { _init(); type = VAR_NUMBER; num = (float)x; }
inline var::var(const char *s) {
    _init();
    type = VAR_STRING;
    if (s) str = s;
}

inline var::var(int kind, int count, ...) {
    _init();
    if (kind != VAR_LIST && kind != VAR_DICT) return;
    type = kind;
    if (count <= 0) return;
    va_list ap;
    va_start(ap, count);
    if (kind == VAR_LIST) {
        _listcheck(1);
        list->reserve(count);
        for (int i = 0; i < count; i++) {
            const var *v = va_arg(ap, const var *);
            list->push_back(v ? *v : var());
        }
    } else {
        _dictcheck(1);
        for (int i = 0; i < count; i += 2) {
            const var *k = va_arg(ap, const var *);
            const var *v = i + 1 < count ? va_arg(ap, const var *) : nullptr;
            var &slot = (*dict)[k ? k->__str__() : std::string("None")];
            slot = v ? *v : var();
        }
    }
    va_end(ap);
}

inline void var::_copy_payload(const var &b) {
    if (b.type == VAR_LIST) _chlist(b.list);
    else if (b.type == VAR_DICT) _chdict(b.dict);
    else if (b.type == VAR_NUMBER) num = b.num;
}

inline var::var(const var &b) : str(b.str) {
    _init();
    type = b.type;
    _copy_payload(b);
}

inline void var::_take_payload(var &b) {
    if (b.type == VAR_LIST) list = b.list;
    else if (b.type == VAR_DICT) dict = b.dict;
    else if (b.type == VAR_NUMBER) num = b.num;
    else list = nullptr;
    type = b.type;
    b.type = VAR_NONE;
    b.list = nullptr;
}

inline var::var(var &&b) noexcept : str(std::move(b.str)) { _take_payload(b); }

inline var::~var() { _destroy(); }

inline var &var::operator=(const var &b) {
    if (this == &b) return *this;
    // Copy first: b may live inside this value's own storage.
    var copy(b);
    return *this = std::move(copy);
}

inline var &var::operator=(var &&b) noexcept {
    if (this == &b) return *this;
    // b may live inside this value's storage: detach it before freeing ours.
    var_list *old_list = type == VAR_LIST ? list : nullptr;
    var_dict *old_dict = type == VAR_DICT ? dict : nullptr;
    _take_payload(b);
    str = std::move(b.str);
    b.str.clear();
    delete old_list;
    delete old_dict;
    return *this;
}

// ---------------------------------------------------------------------------
// [SECTION] Indexing and searching

inline var &var::operator[](int i) {
    static var fail;
    if (type == VAR_LIST && list) {
        if (i >= 0 && i < (int)list->size()) return (*list)[i];
        TUV_VAR_FAIL("IndexError: list index out of range");
    } else if (type == VAR_STRING) {
        if (i >= 0 && i < (int)str.size()) {
            static var tmp;
            tmp = var();
            tmp.type = VAR_STRING;
            tmp.str.assign(1, str[i]);
            return tmp;
        }
        TUV_VAR_FAIL("IndexError: string index out of range");
    } else {
        TUV_VAR_FAIL("UnsupportedError");
    }
    fail = var(_var_error());
    return fail;
}

inline var &var::operator[](const char *key) {
    static var fail;
    if (type == VAR_DICT) {
        _dictcheck(1);
        return (*dict)[key ? key : ""];
    }
    TUV_VAR_FAIL("UnsupportedError");
    fail = var(_var_error());
    return fail;
}

inline var &var::operator[](const std::string &key) {
    static var fail;
    if (type == VAR_DICT) {
        _dictcheck(1);
        return (*dict)[key];
    }
    TUV_VAR_FAIL("UnsupportedError");
    fail = var(_var_error());
    return fail;
}

inline bool var::has(const var &x) const {
    switch (type) {
    case VAR_STRING: return find(x) != -1;
    case VAR_LIST: return _list_find_var(x) != -1;
    case VAR_DICT:
        if (x.type != VAR_STRING) {
            TUV_VAR_FAIL("TypeError: dict keys must be strings");
            return false;
        }
        return _dict_has_string(x.str);
    default:
        TUV_VAR_FAIL("UnsupportedError");
        return false;
    }
}

inline int var::find(const var &x) const {
    if (type != VAR_STRING) {
        TUV_VAR_FAIL("UnsupportedError");
        return -1;
    }
    if (x.type != VAR_STRING) {
        TUV_VAR_FAIL("TypeError: expected a string");
        return -1;
    }
    size_t at = str.find(x.str);
    return at == std::string::npos ? -1 : (int)at;
}

inline int var::_list_find_var(const var &x) const {
    if (type != VAR_LIST) {
        TUV_VAR_FAIL("TypeError: method expected a list");
        return -1;
    }
    if (!list) return -1;
    for (size_t i = 0; i < list->size(); i++)
        if ((*list)[i] == x) return (int)i;
    return -1;
}

inline bool var::_dict_has_string(const std::string &k) const {
    return type == VAR_DICT && dict && dict->count(k) != 0;
}

inline bool var::operator==(const var &x) const {
    if (type != x.type) return false;
    switch (type) {
    case VAR_NONE: return true;
    case VAR_NUMBER: return num == x.num;
    case VAR_STRING: return str == x.str;
    case VAR_LIST:
    case VAR_DICT: return this == &x;
    default: return false;
    }
}

// ---------------------------------------------------------------------------
// [SECTION] Growing, measuring, converting

inline void var::append(const var &x) {
    if (type != VAR_LIST) {
        TUV_VAR_FAIL("UnsupportedError");
        return;
    }
    append(var(x));  // copied first: x may be this list or one of its elements
}

inline void var::append(var &&x) {
    if (type != VAR_LIST) {
        TUV_VAR_FAIL("UnsupportedError");
        return;
    }
    _listcheck(1);
    list->push_back(std::move(x));
}

inline int var::__len__() const {
    switch (type) {
    case VAR_NUMBER: return 1;
    case VAR_STRING: return (int)str.size();
    case VAR_LIST: return list ? (int)list->size() : 0;
    case VAR_DICT: return dict ? (int)dict->size() : 0;
    default: return 0;
    }
}

inline std::string var::__str__() const {
    char buf[64];
    switch (type) {
    case VAR_ERROR: return "Error";
    case VAR_NONE: return "None";
    case VAR_STRING: return str;
    case VAR_NUMBER: {
        // Whole numbers in int range print as integers; the range test keeps
        // the conversion defined (NaN and huge values fail it).
        if (num >= -2147483648.0f && num < 2147483648.0f) {
            int n = (int)num;
            if ((float)n == num) {
                snprintf(buf, sizeof buf, "%ld", (long)n);
                return buf;
            }
        }
        snprintf(buf, sizeof buf, "%f", (double)num);
        std::string s = buf;
        while (s.size() >= 3 && s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
        return s;
    }
    case VAR_LIST:
        snprintf(buf, sizeof buf, "<list instance at %p>", (const void *)this);
        return buf;
    case VAR_DICT:
        snprintf(buf, sizeof buf, "<dict instance at %p>", (const void *)this);
        return buf;
    default: return "?";
    }
}

inline const char *var::c_str() {
    if (type != VAR_STRING) str = __str__();
    return str.c_str();
}

inline float var::__float__() const { return type == VAR_NUMBER ? num : 0.0f; }

// ---------------------------------------------------------------------------
// [SECTION] Storage

inline int var::_listcheck(int create) {
    if (type != VAR_LIST) return 0;
    if (list) return 1;
    if (!create) return 0;
    list = new var_list();
    return 1;
}

inline int var::_dictcheck(int create) {
    if (type != VAR_DICT) return 0;
    if (dict) return 1;
    if (!create) return 0;
    dict = new var_dict();
    return 1;
}

inline void var::_chlist(const var_list *src) {
    // The copy is made before the old storage goes: src may live inside it.
    var_list *fresh = src ? new var_list(*src) : nullptr;
    delete list;
    list = fresh;
}

inline void var::_chdict(const var_dict *src) {
    var_dict *fresh = src ? new var_dict(*src) : nullptr;
    delete dict;
    dict = fresh;
}

inline void var::_destroy() {
    if (type == VAR_DICT) {
        delete dict;
        dict = nullptr;
    } else if (type == VAR_LIST) {
        delete list;
        list = nullptr;
    } else if (type == VAR_NUMBER) {
        num = 0.0f;
    }
}

// ---------------------------------------------------------------------------
// [SECTION] Iteration

inline var_iter::var_iter(var &v)
    : index(0), type(v.type), list_at(nullptr), list_end(nullptr), dict_at(), dict_end(),
      chr_at(nullptr), chr_end(nullptr), target(&v), item() {
    switch (v.type) {
    case VAR_LIST:
        if (v.list) {
            list_at = v.list->data();
            list_end = list_at + v.list->size();
        }
        break;
    case VAR_DICT:
        if (v.dict) {
            dict_at = v.dict->begin();
            dict_end = v.dict->end();
        }
        break;
    case VAR_STRING:
        chr_at = v.str.data();
        chr_end = chr_at + v.str.size();
        break;
    default:
        TUV_VAR_FAIL("TypeError: object is not iterable");
        break;
    }
}

inline bool var_iter::next(var **out) {
    index++;
    switch (type) {
    case VAR_LIST:
        if (list_at == list_end) return false;
        *out = list_at++;
        return true;
    case VAR_DICT:
        if (dict_at == dict_end) return false;
        item = var();
        item.type = VAR_STRING;
        item.str = dict_at->first;
        ++dict_at;
        *out = &item;
        return true;
    case VAR_STRING:
        if (chr_at == chr_end) return false;
        item = var((int)(signed char)*chr_at++);
        *out = &item;
        return true;
    default:
        return false;
    }
}

inline bool var_iter::pair(var &key, var **out) {
    int at = index;
    if (type == VAR_DICT) {
        index++;
        if (dict_at == dict_end) return false;
        key = var();
        key.type = VAR_STRING;
        key.str = dict_at->first;
        *out = &dict_at->second;
        ++dict_at;
        return true;
    }
    if (!next(out)) return false;
    key = var(at);
    return true;
}

#undef TUV_VAR_FAIL
