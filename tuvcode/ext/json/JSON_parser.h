/** @file
 * JSON_parser: a table-driven push parser for JSON text.
 *
 * Feed one character at a time with JSON_parser_char; each syntactic event
 * (container begin/end, key, scalar) is reported through the callback the
 * moment it is complete. No document tree is kept. The top level must be an
 * object or an array; block comments are accepted on request; \\u escapes
 * (surrogate pairs included) become UTF-8.
 *
 * Usage: init_JSON_config, adjust fields, new_JSON_parser, JSON_parser_char
 * per byte (stop at the first 0), JSON_parser_done, delete_JSON_parser.
 */
#ifndef JSON_PARSER_H
#define JSON_PARSER_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef long long JSON_int_t;  /**< integers of JSON_T_INTEGER events */
#define JSON_PARSER_INTEGER_FORMAT "%lld" /**< printf format of JSON_int_t */

/** Error codes (JSON_parser_get_last_error). */
typedef enum {
    JSON_E_NONE = 0,                     /**< also left when a callback aborts */
    JSON_E_INVALID_CHAR = 1,
    JSON_E_INVALID_KEYWORD = 2,          /**< inside true/false/null */
    JSON_E_INVALID_ESCAPE_SEQUENCE = 3,
    JSON_E_INVALID_UNICODE_SEQUENCE = 4, /**< bad hex digit, lone or unpaired surrogate */
    JSON_E_INVALID_NUMBER = 5,
    JSON_E_NESTING_DEPTH_REACHED = 6,
    JSON_E_UNBALANCED_COLLECTION = 7,    /**< stray closer, bad end of input */
    JSON_E_EXPECTED_KEY = 8,
    JSON_E_EXPECTED_COLON = 9,
    JSON_E_OUT_OF_MEMORY = 10
} JSON_error;

/** Event types (the callback's type argument). */
typedef enum {
    JSON_T_NONE = 0, /**< never reported */
    JSON_T_ARRAY_BEGIN = 1,
    JSON_T_ARRAY_END = 2,
    JSON_T_OBJECT_BEGIN = 3,
    JSON_T_OBJECT_END = 4,
    JSON_T_INTEGER = 5, /**< integer_value */
    JSON_T_FLOAT = 6,   /**< float_value, or str when floats are handled manually */
    JSON_T_NULL = 7,
    JSON_T_TRUE = 8,
    JSON_T_FALSE = 9,
    JSON_T_STRING = 10, /**< str */
    JSON_T_KEY = 11,    /**< str */
    JSON_T_MAX = 12
} JSON_type;

/** The value of an event. Text is the parser's own zero-terminated buffer,
 * valid only during the callback; length counts every byte, including zero
 * bytes that came from \\u0000. */
typedef union JSON_value_struct {
    JSON_int_t integer_value; /**< JSON_T_INTEGER */
    double float_value;       /**< JSON_T_FLOAT */
    struct {
        const char *value;
        size_t length;
    } str;                    /**< JSON_T_STRING, JSON_T_KEY (and floats handled manually) */
} JSON_value_struct;

/** Returns non-zero to go on, 0 to abort (the current character is rejected).
 * value is null for events that carry none. */
typedef int (*JSON_parser_callback)(void *ctx, int type, const JSON_value_struct *value);

typedef void *(*JSON_malloc_t)(size_t n); /**< allocator of JSON_config */
typedef void (*JSON_free_t)(void *mem);   /**< its release */

/** Parser settings (init_JSON_config gives the defaults). */
typedef struct {
    JSON_parser_callback callback; /**< null: validate only */
    void *callback_ctx;            /**< passed back as ctx */
    int depth;                     /**< maximum container nesting; negative: unlimited; 0 counts as 1 */
    int allow_comments;            /**< non-zero accepts block comments */
    int handle_floats_manually;    /**< non-zero passes floats as text */
    JSON_malloc_t alloc_fn;        /**< used only when both are set; else malloc/free */
    JSON_free_t free_fn;           /**< the release paired with alloc_fn */
} JSON_config;

typedef struct JSON_parser_struct *JSON_parser; /**< one parse in progress */

/** Clears every field, then depth 127 and the standard allocator pair. */
void init_JSON_config(JSON_config *config);
/** Null config means defaults; null result when memory is short. */
JSON_parser new_JSON_parser(const JSON_config *config);
void delete_JSON_parser(JSON_parser jc); /**< frees the parser; null is ignored */
/** Back to the start of a document; 0 for a null parser or short memory. */
int JSON_parser_reset(JSON_parser jc);
/** 1 accepted, 0 rejected (the parse is then over). */
int JSON_parser_char(JSON_parser jc, int next_char);
/** Feeds bytes (read as unsigned) as JSON_parser_char would, one by one, in a
 * single call; returns how many were accepted: length, or the index of the
 * rejected byte. */
size_t JSON_parser_chars(JSON_parser jc, const char *text, size_t length);
/** End of input: 1 when the document is complete. */
int JSON_parser_done(JSON_parser jc);
/** 1 when every byte is a space, TAB, LF or CR (empty included); 0 for null. */
int JSON_parser_is_legal_white_space_string(const char *s);
int JSON_parser_get_last_error(JSON_parser jc); /**< JSON_error of the rejected character */

#ifdef __cplusplus
}
#endif

#endif /* JSON_PARSER_H */
