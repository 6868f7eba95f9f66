/* JSON_parser: table-driven push-down automaton for JSON text.
 *
 * Owns one record per parse: the automaton state, a stack of container modes
 * and a parse buffer that collects the token being read. Calls only the
 * allocator pair it was given, the C library's number conversions and the
 * caller's callback; prints nothing (the caller reports errors).
 *
 * Sections: tables; the parser record; buffer and stack helpers; actions;
 * public functions.
 */
#include "JSON_parser.h"

#include <assert.h>
#include <limits.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>

/* Keeps the rare paths out of JSON_parser_char so its common path stays small. */
#if defined(__GNUC__)
#define JSON_NOINLINE __attribute__((noinline))
#else
#define JSON_NOINLINE
#endif

/* ------------------------------------------------------------------------ */
/* Tables */

enum { /* character classes */
    /* The order here is the column order of state_transition_table, so a class that is added or
       moved needs the same change in each row. A character gets its own class when some state
       treats it differently: zero is apart from the other digits because it may not be followed by
       more digits, and both forms of the letter e are apart because they can be a hex digit or an
       exponent mark. */
    CL_SPACE, CL_WHITE, CL_LBRACE, CL_RBRACE, CL_LBRACKET, CL_RBRACKET,
    CL_COLON, CL_COMMA, CL_QUOTE, CL_BACKSLASH, CL_SLASH, CL_PLUS, CL_MINUS,
    CL_POINT, CL_ZERO, CL_DIGIT, CL_LOW_A, CL_LOW_B, CL_LOW_C, CL_LOW_D,
    CL_LOW_E, CL_LOW_F, CL_LOW_L, CL_LOW_N, CL_LOW_R, CL_LOW_S, CL_LOW_T,
    CL_LOW_U, CL_HEX_UPPER, CL_UPPER_E, CL_OTHER, CL_STAR,
    NR_CLASSES
};

/* The same value serves both tables. In ascii_class it makes _json_char refuse the character at
   once; in the transition table it lies between the states (0 and up) and the actions (-2 and
   down), so it reaches the default case of _json_action. */
#define XX -1 /* not allowed */

/* Tab, line feed and carriage return get CL_WHITE and not CL_SPACE because a string may hold a
   plain space but not these raw; between tokens both classes act alike. Bytes from 128 up are
   outside the table, and _json_char gives them CL_OTHER before it would index here. */
static const signed char ascii_class[128] = {
    XX, XX, XX, XX, XX, XX, XX, XX,
    XX, CL_WHITE, CL_WHITE, XX, XX, CL_WHITE, XX, XX,
    XX, XX, XX, XX, XX, XX, XX, XX,
    XX, XX, XX, XX, XX, XX, XX, XX,

    CL_SPACE, CL_OTHER, CL_QUOTE, CL_OTHER, CL_OTHER, CL_OTHER, CL_OTHER, CL_OTHER,
    CL_OTHER, CL_OTHER, CL_STAR, CL_PLUS, CL_COMMA, CL_MINUS, CL_POINT, CL_SLASH,
    CL_ZERO, CL_DIGIT, CL_DIGIT, CL_DIGIT, CL_DIGIT, CL_DIGIT, CL_DIGIT, CL_DIGIT,
    CL_DIGIT, CL_DIGIT, CL_COLON, CL_OTHER, CL_OTHER, CL_OTHER, CL_OTHER, CL_OTHER,

    CL_OTHER, CL_HEX_UPPER, CL_HEX_UPPER, CL_HEX_UPPER, CL_HEX_UPPER, CL_UPPER_E, CL_HEX_UPPER, CL_OTHER,
    CL_OTHER, CL_OTHER, CL_OTHER, CL_OTHER, CL_OTHER, CL_OTHER, CL_OTHER, CL_OTHER,
    CL_OTHER, CL_OTHER, CL_OTHER, CL_OTHER, CL_OTHER, CL_OTHER, CL_OTHER, CL_OTHER,
    CL_OTHER, CL_OTHER, CL_OTHER, CL_LBRACKET, CL_BACKSLASH, CL_RBRACKET, CL_OTHER, CL_OTHER,

    CL_OTHER, CL_LOW_A, CL_LOW_B, CL_LOW_C, CL_LOW_D, CL_LOW_E, CL_LOW_F, CL_OTHER,
    CL_OTHER, CL_OTHER, CL_OTHER, CL_OTHER, CL_LOW_L, CL_OTHER, CL_LOW_N, CL_OTHER,
    CL_OTHER, CL_OTHER, CL_LOW_R, CL_LOW_S, CL_LOW_T, CL_LOW_U, CL_OTHER, CL_OTHER,
    CL_OTHER, CL_OTHER, CL_OTHER, CL_LBRACE, CL_OTHER, CL_RBRACE, CL_OTHER, CL_OTHER
};

/* The order is the row order of state_transition_table. Values must stay non-negative, since the
   sign of a table entry tells a state from an action, and must fit the signed char that holds
   them. */
enum { /* states; the two-letter names are the table's shorthand */
    /* This state takes blanks, a comment, '{' or '[', so the outermost value has to be an object
       or an array; a bare number or string is refused. */
    ST_START = 0,         GO = ST_START,
    /* Shared by the end of a value inside a container and the end of the whole document. The table
       lets a comma or a closing bracket through in both cases, and the mode stack then decides
       whether it fits. */
    ST_AFTER_VALUE,       OK = ST_AFTER_VALUE,
    ST_OBJECT_OPEN,       OB = ST_OBJECT_OPEN,
    ST_KEY_EXPECTED,      KE = ST_KEY_EXPECTED,
    ST_COLON_EXPECTED,    CO = ST_COLON_EXPECTED,
    ST_VALUE_EXPECTED,    VA = ST_VALUE_EXPECTED,
    ST_ARRAY_OPEN,        AR = ST_ARRAY_OPEN,
    ST_IN_STRING,         ST = ST_IN_STRING,
    ST_ESCAPE,            ES = ST_ESCAPE,
    ST_HEX1,              U1 = ST_HEX1,
    ST_HEX2,              U2 = ST_HEX2,
    ST_HEX3,              U3 = ST_HEX3,
    ST_HEX4,              U4 = ST_HEX4,
    ST_MINUS,             MI = ST_MINUS,
    ST_ZERO,              ZE = ST_ZERO,
    ST_INTEGER,           IN = ST_INTEGER,
    ST_FRACTION,          FR = ST_FRACTION,
    ST_EXP_MARK,          E1 = ST_EXP_MARK,
    ST_EXP_SIGN,          E2 = ST_EXP_SIGN,
    ST_EXP_DIGITS,        E3 = ST_EXP_DIGITS,
    ST_T1,                T1 = ST_T1,
    ST_T2,                T2 = ST_T2,
    ST_T3,                T3 = ST_T3,
    ST_F1,                F1 = ST_F1,
    ST_F2,                F2 = ST_F2,
    ST_F3,                F3 = ST_F3,
    ST_F4,                F4 = ST_F4,
    ST_N1,                N1 = ST_N1,
    ST_N2,                N2 = ST_N2,
    ST_N3,                N3 = ST_N3,
    ST_COMMENT_SLASH,     C1 = ST_COMMENT_SLASH,
    ST_COMMENT_BODY,      C2 = ST_COMMENT_BODY,
    ST_COMMENT_STAR,      C3 = ST_COMMENT_STAR,
    ST_POINT,             FX = ST_POINT,
    ST_SURROGATE_BACKSLASH, D1 = ST_SURROGATE_BACKSLASH,
    ST_SURROGATE_U,       D2 = ST_SURROGATE_U,
    NR_STATES
};

/* Numbering starts at -2 because -1 means refused. Each action has to set the next state itself,
   since the table entry that would have held it is taken by the action. */
enum { /* actions: the negative entries of the transition table */
    AC_COLON = -2,          CN = AC_COLON,
    AC_COMMA = -3,          CM = AC_COMMA,
    AC_STRING_END = -4,     SE = AC_STRING_END,
    AC_ARRAY_BEGIN = -5,    AB = AC_ARRAY_BEGIN,
    AC_OBJECT_BEGIN = -6,   OS = AC_OBJECT_BEGIN,
    AC_ARRAY_END = -7,      AE = AC_ARRAY_END,
    AC_OBJECT_END = -8,     OE = AC_OBJECT_END,
    AC_EMPTY_OBJECT_END = -9, EO = AC_EMPTY_OBJECT_END,
    AC_COMMENT_BEGIN = -10, CB = AC_COMMENT_BEGIN,
    AC_COMMENT_END = -11,   CE = AC_COMMENT_END,
    AC_FALSE_BEGIN = -12,   FA = AC_FALSE_BEGIN,
    AC_TRUE_BEGIN = -13,    TR = AC_TRUE_BEGIN,
    AC_NULL_BEGIN = -14,    NU = AC_NULL_BEGIN,
    AC_EXPONENT = -15,      DE = AC_EXPONENT,
    AC_DECIMAL_POINT = -16, DF = AC_DECIMAL_POINT,
    AC_STRING_BEGIN = -17,  SB = AC_STRING_BEGIN,
    AC_NUMBER_MINUS = -18,  MX = AC_NUMBER_MINUS,
    AC_NUMBER_ZERO = -19,   ZX = AC_NUMBER_ZERO,
    AC_NUMBER_DIGIT = -20,  IX = AC_NUMBER_DIGIT,
    AC_ESCAPE_BEGIN = -21,  EX = AC_ESCAPE_BEGIN,
    AC_UNICODE_END = -22,   UC = AC_UNICODE_END
};

/* Next state (>= 0), action (< -1) or error (XX) by state and class. A
 * keyword takes no comment before it is complete: "tru/ * * /" is not true. */
static const signed char state_transition_table[NR_STATES][NR_CLASSES] = {
    /*               sp  wh  {   }   [   ]   :   ,   "   \   /   +   -   .   0   19  a   b   c   d   e   f   l   n   r   s   t   u   ABD E   ot  *  */
    /* GO */ {GO, GO, OS, XX, AB, XX, XX, XX, XX, XX, CB, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX},
    /* OK */ {OK, OK, XX, OE, XX, AE, XX, CM, XX, XX, CB, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX},
    /* OB */ {OB, OB, XX, EO, XX, XX, XX, XX, SB, XX, CB, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX},
    /* KE */ {KE, KE, XX, XX, XX, XX, XX, XX, SB, XX, CB, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX},
    /* CO */ {CO, CO, XX, XX, XX, XX, CN, XX, XX, XX, CB, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX},
    /* VA */ {VA, VA, OS, XX, AB, XX, XX, XX, SB, XX, CB, XX, MX, XX, ZX, IX, XX, XX, XX, XX, XX, FA, XX, NU, XX, XX, TR, XX, XX, XX, XX, XX},
    /* AR */ {AR, AR, OS, XX, AB, AE, XX, XX, SB, XX, CB, XX, MX, XX, ZX, IX, XX, XX, XX, XX, XX, FA, XX, NU, XX, XX, TR, XX, XX, XX, XX, XX},
    /* ST */ {ST, XX, ST, ST, ST, ST, ST, ST, SE, EX, ST, ST, ST, ST, ST, ST, ST, ST, ST, ST, ST, ST, ST, ST, ST, ST, ST, ST, ST, ST, ST, ST},
    /* ES */ {XX, XX, XX, XX, XX, XX, XX, XX, ST, ST, ST, XX, XX, XX, XX, XX, XX, ST, XX, XX, XX, ST, XX, ST, ST, XX, ST, U1, XX, XX, XX, XX},
    /* U1 */ {XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, U2, U2, U2, U2, U2, U2, U2, U2, XX, XX, XX, XX, XX, XX, U2, U2, XX, XX},
    /* U2 */ {XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, U3, U3, U3, U3, U3, U3, U3, U3, XX, XX, XX, XX, XX, XX, U3, U3, XX, XX},
    /* U3 */ {XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, U4, U4, U4, U4, U4, U4, U4, U4, XX, XX, XX, XX, XX, XX, U4, U4, XX, XX},
    /* U4 */ {XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, UC, UC, UC, UC, UC, UC, UC, UC, XX, XX, XX, XX, XX, XX, UC, UC, XX, XX},
    /* MI */ {XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, ZE, IN, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX},
    /* ZE */ {OK, OK, XX, OE, XX, AE, XX, CM, XX, XX, CB, XX, XX, DF, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX},
    /* IN */ {OK, OK, XX, OE, XX, AE, XX, CM, XX, XX, CB, XX, XX, DF, IN, IN, XX, XX, XX, XX, DE, XX, XX, XX, XX, XX, XX, XX, XX, DE, XX, XX},
    /* FR */ {OK, OK, XX, OE, XX, AE, XX, CM, XX, XX, CB, XX, XX, XX, FR, FR, XX, XX, XX, XX, E1, XX, XX, XX, XX, XX, XX, XX, XX, E1, XX, XX},
    /* E1 */ {XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, E2, E2, XX, E3, E3, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX},
    /* E2 */ {XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, E3, E3, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX},
    /* E3 */ {OK, OK, XX, OE, XX, AE, XX, CM, XX, XX, XX, XX, XX, XX, E3, E3, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX},
    /* T1 */ {XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, T2, XX, XX, XX, XX, XX, XX, XX},
    /* T2 */ {XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, T3, XX, XX, XX, XX},
    /* T3 */ {XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, OK, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX},
    /* F1 */ {XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, F2, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX},
    /* F2 */ {XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, F3, XX, XX, XX, XX, XX, XX, XX, XX, XX},
    /* F3 */ {XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, F4, XX, XX, XX, XX, XX, XX},
    /* F4 */ {XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, OK, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX},
    /* N1 */ {XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, N2, XX, XX, XX, XX},
    /* N2 */ {XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, N3, XX, XX, XX, XX, XX, XX, XX, XX, XX},
    /* N3 */ {XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, OK, XX, XX, XX, XX, XX, XX, XX, XX, XX},
    /* C1 */ {XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, C2},
    /* C2 */ {C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C3},
    /* C3 */ {C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, CE, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C2, C3},
    /* FX */ {OK, OK, XX, OE, XX, AE, XX, CM, XX, XX, XX, XX, XX, XX, FR, FR, XX, XX, XX, XX, E1, XX, XX, XX, XX, XX, XX, XX, XX, E1, XX, XX},
    /* D1 */ {XX, XX, XX, XX, XX, XX, XX, XX, XX, D2, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX},
    /* D2 */ {XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, U1, XX, XX, XX, XX},
};

#undef XX

/* Lead byte of a UTF-8 sequence by its number of continuation bytes. */
static const unsigned char utf8_lead_bits[4] = {0x00, 0xC0, 0xE0, 0xF0};

/* An open object keeps a single entry that changes between MODE_KEY and MODE_OBJECT: the colon
   turns it to MODE_OBJECT and the comma turns it back. This is how a closing quote knows whether
   it ends a key or a value. */
enum { /* stack entries */
    MODE_ARRAY = 1,  /* inside an array */
    MODE_DONE = 2,   /* bottom entry: the document itself */
    MODE_KEY = 3,    /* inside an object, a key is due */
    MODE_OBJECT = 4  /* inside an object, a value is due */
};

/* ------------------------------------------------------------------------ */
/* The parser record */

#define JSON_PARSER_STACK_SIZE 128          /* built-in mode stack entries */
/* One byte is kept for the terminator, so tokens of up to 3499 bytes need no allocation. */
#define JSON_PARSER_PARSE_BUFFER_SIZE 3500  /* built-in parse buffer bytes */
/* One less than the built-in stack size, because MODE_DONE takes an entry as well: 127 levels and
   the bottom entry fill the 128 entries exactly, and no stack is allocated. */
#define JSON_PARSER_DEFAULT_DEPTH 127       /* init_JSON_config's nesting limit */

/* stack and parse_buffer may point into this same record, so it must not be copied or moved as
   plain bytes: the copy would still use the arrays of the original. */
struct JSON_parser_struct {
    JSON_parser_callback callback;       /* null: validate only */
    void *ctx;                           /* handed back to the callback */
    signed char state;                   /* automaton state, ST_* */
    signed char before_comment_state;    /* state to resume when a comment ends */
    /* Stays set from the first character of a scalar until a comma, closing bracket, closing quote
       or comment ends it. While it is set, blanks are appended to the buffer too. */
    signed char type;                    /* JSON_T_* pending in the parse buffer */
    unsigned char escaped;               /* previous character was a backslash in a string */
    unsigned char comment;               /* inside a comment */
    unsigned char allow_comments;        /* comments accepted */
    unsigned char handle_floats_manually; /* floats reported as text */
    unsigned char error;                 /* JSON_E_* of the rejection */
    char decimal_point;                  /* the locale's, taken at creation */
    /* Zero can mean "none" because high surrogates lie in 0xD800 to 0xDBFF. */
    unsigned short utf16_high_surrogate; /* pending high surrogate, 0 if none */
    int current_char;                    /* character being processed */
    int depth;                           /* nesting limit, -1 unlimited */
    int top;                             /* index of the top stack entry, -1 empty */
    int stack_capacity;                  /* entries the stack can hold */
    signed char *stack;                  /* static_stack or an allocated block */
    char *parse_buffer;                  /* static_parse_buffer or an allocated block; zero-terminated */
    unsigned parse_buffer_capacity;      /* bytes the buffer can hold */
    unsigned parse_buffer_count;         /* bytes in use, terminator not counted */
    signed char static_stack[JSON_PARSER_STACK_SIZE];
    char static_parse_buffer[JSON_PARSER_PARSE_BUFFER_SIZE];
    JSON_malloc_t alloc_fn;              /* allocator pair in use */
    JSON_free_t free_fn;
};

/* ------------------------------------------------------------------------ */
/* Buffer and stack helpers */

static void *_json_std_alloc(size_t n) { return malloc(n); }
static void _json_std_free(void *p) { free(p); }

/* Returns 0 so that a caller can record the code and fail in one statement. A stop requested by
   the callback does not pass through here and leaves the error field as it was. */
static int _json_reject(JSON_parser jc, int error) {
    jc->error = (unsigned char)error;
    return 0;
}

/* With a nesting limit the stack was sized for it by JSON_parser_reset and does not grow; without
   one it doubles when full. */
static int _json_push(JSON_parser jc, int mode) {
    if (jc->depth >= 0) {
        /* The extra one is for MODE_DONE at index 0. With depth 2, the first two containers go to
           indexes 1 and 2; a third finds top + 1 = 3, which is not below depth + 1 = 3, and is
           refused. */
        if (jc->top + 1 >= jc->depth + 1) return _json_reject(jc, JSON_E_NESTING_DEPTH_REACHED);
    } else if (jc->top + 1 >= jc->stack_capacity) {
        int capacity = jc->stack_capacity * 2;
        /* The new block is obtained before the old one is given up, so on failure the parser still
           owns a valid stack that delete_JSON_parser can release. */
        signed char *bigger = (signed char *)jc->alloc_fn((size_t)capacity);
        if (!bigger) return _json_reject(jc, JSON_E_OUT_OF_MEMORY);
        memcpy(bigger, jc->stack, (size_t)jc->stack_capacity);
        /* The first stack is an array inside the record and must not go to free_fn. */
        if (jc->stack != jc->static_stack) jc->free_fn(jc->stack);
        jc->stack = bigger;
        jc->stack_capacity = capacity;
    }
    jc->top++;
    assert(jc->top < jc->stack_capacity);
    jc->stack[jc->top] = (signed char)mode;
    return 1;
}

/* A mismatch leaves the stack as it is and sets no error code; callers that want a particular code
   set it themselves. The test for an empty stack matters after JSON_parser_done has removed
   MODE_DONE. */
static int _json_pop(JSON_parser jc, int mode) {
    if (jc->top < 0 || jc->stack[jc->top] != mode) return 0;
    jc->top--;
    return 1;
}

/* Room for one more byte and the terminator. */
static JSON_NOINLINE int _json_grow_buffer(JSON_parser jc) {
    /* _json_char asks for room before each character, so one doubling is normally enough: at 3499
       bytes in use, 3501 are needed and the capacity goes from 3500 to 7000. */
    while (jc->parse_buffer_capacity < jc->parse_buffer_count + 2) {
        unsigned capacity = jc->parse_buffer_capacity * 2;
        /* Unsigned doubling can wrap to a smaller number. The comparison catches this and treats
           it as a failed allocation, where a wrapped size would give a block too short for the
           copy below. */
        char *bigger = capacity > jc->parse_buffer_capacity
                           ? (char *)jc->alloc_fn(capacity) : NULL;
        if (!bigger) return _json_reject(jc, JSON_E_OUT_OF_MEMORY);
        /* The added byte is the terminator, which must stay in place behind the token. */
        memcpy(bigger, jc->parse_buffer, jc->parse_buffer_count + 1);
        if (jc->parse_buffer != jc->static_parse_buffer) jc->free_fn(jc->parse_buffer);
        jc->parse_buffer = bigger;
        jc->parse_buffer_capacity = capacity;
    }
    return 1;
}

static void _json_buffer_add(JSON_parser jc, char c) {
    jc->parse_buffer[jc->parse_buffer_count++] = c;
    jc->parse_buffer[jc->parse_buffer_count] = 0;
}

/* The capacity is kept, so a buffer that grew for one long token is reused for later ones. */
static void _json_buffer_clear(JSON_parser jc) {
    jc->parse_buffer_count = 0;
    jc->parse_buffer[0] = 0;
}

/* Removes the structural character that step 4 just appended. */
static void _json_buffer_drop(JSON_parser jc, int c) {
    /* Structural characters enter the buffer like others, before the table is consulted. They must
       be taken off before the token is read: at the comma of "12," the buffer holds "12,", and the
       number is "12". */
    assert(jc->parse_buffer_count > 0 && jc->parse_buffer[jc->parse_buffer_count - 1] == c);
    (void)c;
    jc->parse_buffer[--jc->parse_buffer_count] = 0;
}

/* Without a callback each event counts as accepted, so the text is still checked in full. A
   callback that returns 0 stops the parse. */
static int _json_report(JSON_parser jc, int type, const JSON_value_struct *value) {
    return jc->callback ? jc->callback(jc->ctx, type, value) : 1;
}

/* The integer at the start of s (an optional minus, then digits), clamped to
 * the range of JSON_int_t as strtoll does, without its locale overhead. */
static JSON_int_t _json_parse_integer(const char *s) {
    int negative = *s == '-';
    /* The negative range reaches one further than the positive one, so the limit is chosen by sign
       and kept unsigned, where LLONG_MAX + 1 can be represented. */
    unsigned long long limit = negative ? (unsigned long long)LLONG_MAX + 1u : (unsigned long long)LLONG_MAX;
    unsigned long long magnitude = 0;
    if (negative) s++;
    for (; *s >= '0' && *s <= '9'; s++) {
        unsigned digit = (unsigned)(*s - '0');
        /* Tests before multiplying, so the product cannot overflow. For a positive number at
           922337203685477580, digit 7 gives (limit - 7) / 10 equal to the magnitude and is
           accepted, reaching LLONG_MAX; digit 8 gives one less, so the value is clamped. */
        if (magnitude > (limit - digit) / 10u) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10u + digit;
    }
    if (!negative) return (JSON_int_t)magnitude;
    /* The magnitude of LLONG_MIN does not fit the signed type, so it is returned as a constant and
       not by negation. Clamped negative numbers take the same path. */
    return magnitude == limit ? LLONG_MIN : -(JSON_int_t)magnitude;
}

/* Reports the pending scalar, if any, and empties the buffer. */
static int _json_flush(JSON_parser jc) {
    int ok = 1;
    /* After a nested container or a finished string the type is already JSON_T_NONE, so the comma
       or bracket that follows reports nothing twice. This function does not reset the type; each
       caller does so once it succeeds. */
    if (jc->type != JSON_T_NONE && jc->callback) {
        JSON_value_struct value;
        const JSON_value_struct *arg = &value;
        switch (jc->type) {
        case JSON_T_INTEGER:
            /* The buffer may hold blanks after the digits, as in "12 ,", since these are kept
               while a scalar is pending. The conversion stops at the first character that is not a
               digit. */
            value.integer_value = _json_parse_integer(jc->parse_buffer);
            break;
        case JSON_T_FLOAT:
            if (jc->handle_floats_manually) {
                value.str.value = jc->parse_buffer;
                value.str.length = jc->parse_buffer_count;
            } else {
                /* strtod expects the decimal point of the current locale, which is why
                   AC_DECIMAL_POINT has already put that character in place of '.'. */
                value.float_value = strtod(jc->parse_buffer, NULL);
            }
            break;
        case JSON_T_STRING:
            value.str.value = jc->parse_buffer;
            value.str.length = jc->parse_buffer_count;
            break;
        default: /* null, true, false */
            arg = NULL;
            break;
        }
        ok = jc->callback(jc->ctx, jc->type, arg);
    }
    /* Text given to the callback lies in this buffer, so it has to be used or copied before the
       callback returns. Clearing happens even when the callback refused. */
    _json_buffer_clear(jc);
    return ok;
}

/* Step 4 of JSON_parser_char for the character after a backslash. */
static JSON_NOINLINE int _json_add_escaped(JSON_parser jc, int c) {
    /* The flag covers exactly one character. The backslash was appended when it was read and is
       taken off here, so that "\n" leaves a single line feed in the buffer. */
    jc->escaped = 0;
    _json_buffer_drop(jc, '\\');
    switch (c) {
    case 'b': _json_buffer_add(jc, '\b'); break;
    case 'f': _json_buffer_add(jc, '\f'); break;
    case 'n': _json_buffer_add(jc, '\n'); break;
    case 'r': _json_buffer_add(jc, '\r'); break;
    case 't': _json_buffer_add(jc, '\t'); break;
    case '"': case '\\': case '/': _json_buffer_add(jc, (char)c); break;
    case 'u':
        _json_buffer_add(jc, '\\');
        _json_buffer_add(jc, 'u');
        break;
    /* Refused here, before the table is consulted, so the caller gets the specific escape error
       and not the general one for a bad character. */
    default: return _json_reject(jc, JSON_E_INVALID_ESCAPE_SEQUENCE);
    }
    return 1;
}

/* ------------------------------------------------------------------------ */
/* Actions */

static int _json_hex(char c) {
    /* No failure value is needed: the table lets nothing but hex digits through the four ST_HEX
       states. */
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    assert(c >= 'A' && c <= 'F');
    return c - 'A' + 10;
}

/* The buffer ends with \uXXXX: replaces those six bytes by UTF-8. */
static int _json_unicode_end(JSON_parser jc) {
    unsigned count = jc->parse_buffer_count;
    assert(count >= 6 && jc->parse_buffer[count - 6] == '\\' && jc->parse_buffer[count - 5] == 'u');
    const char *hex = jc->parse_buffer + count - 4;
    unsigned unit = 0, code_point;
    int i, n;
    for (i = 0; i < 4; i++) unit = (unit << 4) | (unsigned)_json_hex(hex[i]);
    /* The digits are already combined in unit, so their bytes can be overwritten by the shorter
       UTF-8 form. */
    jc->parse_buffer_count = count - 6;
    jc->parse_buffer[jc->parse_buffer_count] = 0;

    if (jc->utf16_high_surrogate) {
        /* A high surrogate is half a character, so the escape after it has to be a low surrogate. */
        if (unit < 0xDC00 || unit > 0xDFFF) return _json_reject(jc, JSON_E_INVALID_UNICODE_SEQUENCE);
        code_point = (((unsigned)jc->utf16_high_surrogate << 10) & 0xFFC00u) | (unit & 0x3FFu);
        code_point += 0x10000u;
        jc->utf16_high_surrogate = 0;
        /* Surrogate pairs start at 0x10000, so the result takes a lead byte and three continuation
           bytes. */
        n = 3;
    } else if (unit < 0x80) {
        code_point = unit;
        n = 0;
    } else if (unit < 0x800) {
        code_point = unit;
        n = 1;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        return _json_reject(jc, JSON_E_INVALID_UNICODE_SEQUENCE);
    } else if (unit >= 0xD800 && unit <= 0xDBFF) {
        /* Nothing is written yet. The unit waits here while the parser reads the second escape,
           and is cleared when the pair is joined. */
        jc->utf16_high_surrogate = (unsigned short)unit;
        jc->state = ST_SURROGATE_BACKSLASH;
        return 1;
    } else {
        code_point = unit;
        n = 2;
    }
    /* For U+00E9, n is 1: the lead byte is 0xC0 | 3 = 0xC3 and the loop adds 0x80 | 0x29 = 0xA9.
       With n = 0 the lead bits are zero and the loop does not run, which leaves plain ASCII. */
    _json_buffer_add(jc, (char)(utf8_lead_bits[n] | (code_point >> (6 * n))));
    for (i = n - 1; i >= 0; i--) _json_buffer_add(jc, (char)(((code_point >> (6 * i)) & 0x3F) | 0x80));
    jc->state = ST_IN_STRING;
    return 1;
}

/* Closes an array or object after a value: the pending value, the end event,
 * then the mode check. */
static int _json_container_end(JSON_parser jc, int c, int event, int mode) {
    _json_buffer_drop(jc, c);
    if (!_json_flush(jc)) return 0;
    /* The mode is checked after the event, so a callback may see an end that does not match: for
       "[1}" it receives the integer and an object end before the parse is rejected. */
    if (!_json_report(jc, event, NULL)) return 0;
    if (!_json_pop(jc, mode)) return _json_reject(jc, JSON_E_UNBALANCED_COLLECTION);
    jc->type = JSON_T_NONE;
    jc->state = ST_AFTER_VALUE;
    return 1;
}

/* The start event goes out before the push, so it is reported even when the push then fails on the
   nesting limit. The state passed in allows an immediate closing bracket, which the states after a
   comma do not; this admits "[]" but refuses "[1,]". */
static int _json_container_begin(JSON_parser jc, int c, int event, int mode, int state) {
    _json_buffer_drop(jc, c);
    assert(jc->type == JSON_T_NONE);
    if (!_json_report(jc, event, NULL)) return 0;
    if (!_json_push(jc, mode)) return 0;
    jc->state = (signed char)state;
    return 1;
}

static int _json_string_end(JSON_parser jc) {
    _json_buffer_drop(jc, '"');
    /* The same quote ends a key or a value, and the mode on top of the stack tells which. An empty
       string is reported as well, with length 0, because the pending type and not the length
       decides. */
    switch (jc->stack[jc->top]) {
    case MODE_ARRAY:
    case MODE_OBJECT:
        if (!_json_flush(jc)) return 0;
        jc->type = JSON_T_NONE;
        jc->state = ST_AFTER_VALUE;
        return 1;
    /* A key is reported directly and not through _json_flush, which would send it out with the
       pending type JSON_T_STRING. The mode stays MODE_KEY until the colon arrives. */
    case MODE_KEY: {
        JSON_value_struct value;
        jc->type = JSON_T_NONE;
        jc->state = ST_COLON_EXPECTED;
        value.str.value = jc->parse_buffer;
        value.str.length = jc->parse_buffer_count;
        if (!_json_report(jc, JSON_T_KEY, &value)) return 0;
        _json_buffer_clear(jc);
        return 1;
    }
    default:
        return 0;
    }
}

static int _json_comma(JSON_parser jc) {
    _json_buffer_drop(jc, ',');
    /* Strings are reported at their closing quote, so what can be pending here is a number or a
       keyword. */
    assert(jc->type != JSON_T_STRING);
    if (!_json_flush(jc)) return 0;
    switch (jc->stack[jc->top]) {
    case MODE_ARRAY:
        jc->type = JSON_T_NONE;
        jc->state = ST_VALUE_EXPECTED;
        return 1;
    case MODE_OBJECT:
        /* Swaps the mode in place: the next string in this object is a key again. The push cannot
           run out of room, since the pop has just freed the entry. */
        _json_pop(jc, MODE_OBJECT);
        _json_push(jc, MODE_KEY);
        jc->type = JSON_T_NONE;
        jc->state = ST_KEY_EXPECTED;
        return 1;
    default:
        return 0;
    }
}

static int _json_comment_begin(JSON_parser jc) {
    int top;
    if (!jc->allow_comments) return 0;
    _json_buffer_drop(jc, '/');
    assert(jc->type != JSON_T_STRING);
    /* A number or keyword right before the comment is complete and is reported now; clearing the
       type below keeps the next comma from reporting it again. */
    if (!_json_flush(jc)) return 0;
    top = jc->stack[jc->top];
    if (top == MODE_ARRAY || top == MODE_OBJECT) {
        jc->before_comment_state = jc->state == ST_VALUE_EXPECTED || jc->state == ST_ARRAY_OPEN
                                       ? jc->state : ST_AFTER_VALUE;
    } else {
        /* With a key due or at the outermost level no scalar can be pending, so the current state
           can be resumed unchanged. */
        jc->before_comment_state = jc->state;
    }
    jc->type = JSON_T_NONE;
    /* While this is set, _json_char appends nothing to the buffer, so comments of any length take
       no space. */
    jc->comment = 1;
    jc->state = ST_COMMENT_SLASH;
    return 1;
}

/* Error code for a character the table refuses, by the current state. */
static int _json_state_error(JSON_parser jc) {
    /* The state is still the one before the refused character, because _json_char stores a new
       state only when the table supplies one. The code thus tells what was being read when the
       text went wrong. */
    int c = jc->current_char;
    switch (jc->state) {
    case ST_START:
        return c == '[' || c == ']' || c == '{' || c == '}' ? JSON_E_UNBALANCED_COLLECTION
                                                            : JSON_E_INVALID_CHAR;
    case ST_OBJECT_OPEN:
    case ST_KEY_EXPECTED: return JSON_E_EXPECTED_KEY;
    case ST_COLON_EXPECTED: return JSON_E_EXPECTED_COLON;
    case ST_ARRAY_OPEN: return JSON_E_UNBALANCED_COLLECTION;
    case ST_HEX1: case ST_HEX2: case ST_HEX3: case ST_HEX4:
    case ST_SURROGATE_BACKSLASH: case ST_SURROGATE_U:
        return JSON_E_INVALID_UNICODE_SEQUENCE;
    case ST_MINUS: case ST_ZERO: case ST_INTEGER: case ST_FRACTION:
    case ST_EXP_MARK: case ST_EXP_SIGN: case ST_EXP_DIGITS:
        return JSON_E_INVALID_NUMBER;
    case ST_T1: case ST_T2: case ST_T3: case ST_F1: case ST_F2: case ST_F3:
    case ST_F4: case ST_N1: case ST_N2: case ST_N3:
        return JSON_E_INVALID_KEYWORD;
    default: return JSON_E_INVALID_CHAR;
    }
}

/* Also used in the middle of a number: a decimal point or exponent turns a pending integer into a
   float while the digits already in the buffer stay. */
static int _json_scalar_begin(JSON_parser jc, int type, int state) {
    jc->type = (signed char)type;
    jc->state = (signed char)state;
    return 1;
}

static JSON_NOINLINE int _json_action(JSON_parser jc, int action, int c) {
    switch (action) {
    case AC_OBJECT_BEGIN:
        return _json_container_begin(jc, c, JSON_T_OBJECT_BEGIN, MODE_KEY, ST_OBJECT_OPEN);
    case AC_ARRAY_BEGIN:
        return _json_container_begin(jc, c, JSON_T_ARRAY_BEGIN, MODE_ARRAY, ST_ARRAY_OPEN);
    case AC_OBJECT_END:
        return _json_container_end(jc, c, JSON_T_OBJECT_END, MODE_OBJECT);
    case AC_ARRAY_END:
        return _json_container_end(jc, c, JSON_T_ARRAY_END, MODE_ARRAY);
    case AC_EMPTY_OBJECT_END:
        /* No key was read, so the entry is still MODE_KEY and nothing is pending; clearing is
           enough to remove the brace. */
        _json_buffer_clear(jc);
        if (!_json_report(jc, JSON_T_OBJECT_END, NULL)) return 0;
        if (!_json_pop(jc, MODE_KEY)) return 0;
        jc->state = ST_AFTER_VALUE;
        return 1;
    case AC_STRING_BEGIN:
        assert(jc->type == JSON_T_NONE);
        /* Drops the opening quote, so the buffer holds just the contents of the string. */
        _json_buffer_clear(jc);
        return _json_scalar_begin(jc, JSON_T_STRING, ST_IN_STRING);
    case AC_STRING_END:
        return _json_string_end(jc);
    case AC_COLON:
        _json_buffer_drop(jc, ':');
        /* From here the object is owed a value. The pop makes room for the push, which therefore
           needs no check. */
        if (!_json_pop(jc, MODE_KEY)) return 0;
        _json_push(jc, MODE_OBJECT);
        jc->state = ST_VALUE_EXPECTED;
        return 1;
    case AC_COMMA:
        return _json_comma(jc);
    case AC_NUMBER_MINUS: return _json_scalar_begin(jc, JSON_T_INTEGER, ST_MINUS);
    /* ST_ZERO has no way on to further digits, so "0.5" is accepted and "01" is refused. For all
       three number starts the character stays in the buffer as part of the text. */
    case AC_NUMBER_ZERO: return _json_scalar_begin(jc, JSON_T_INTEGER, ST_ZERO);
    case AC_NUMBER_DIGIT: return _json_scalar_begin(jc, JSON_T_INTEGER, ST_INTEGER);
    case AC_DECIMAL_POINT:
        /* Floats that are reported as text keep the '.' of the input whatever the locale. */
        if (!jc->handle_floats_manually) {
            assert(jc->parse_buffer[jc->parse_buffer_count - 1] == '.');
            jc->parse_buffer[jc->parse_buffer_count - 1] = jc->decimal_point;
        }
        return _json_scalar_begin(jc, JSON_T_FLOAT, ST_POINT);
    case AC_EXPONENT: return _json_scalar_begin(jc, JSON_T_FLOAT, ST_EXP_MARK);
    case AC_TRUE_BEGIN:
        assert(jc->type == JSON_T_NONE);
        return _json_scalar_begin(jc, JSON_T_TRUE, ST_T1);
    case AC_FALSE_BEGIN:
        assert(jc->type == JSON_T_NONE);
        return _json_scalar_begin(jc, JSON_T_FALSE, ST_F1);
    case AC_NULL_BEGIN:
        assert(jc->type == JSON_T_NONE);
        return _json_scalar_begin(jc, JSON_T_NULL, ST_N1);
    case AC_ESCAPE_BEGIN:
        /* Makes _json_char hand the next character to _json_add_escaped and not append it as it
           is. A quote after a backslash then goes through row ST_ESCAPE and does not end the
           string. */
        jc->escaped = 1;
        jc->state = ST_ESCAPE;
        return 1;
    case AC_UNICODE_END:
        return _json_unicode_end(jc);
    case AC_COMMENT_BEGIN:
        return _json_comment_begin(jc);
    case AC_COMMENT_END:
        jc->comment = 0;
        jc->state = jc->before_comment_state;
        return 1;
    default:
        return _json_reject(jc, _json_state_error(jc));
    }
}

/* ------------------------------------------------------------------------ */
/* Public functions */

void init_JSON_config(JSON_config *config) {
    if (!config) return;
    /* Zero gives the other defaults: no callback, comments refused and floats converted to
       numbers. */
    memset(config, 0, sizeof *config);
    config->depth = JSON_PARSER_DEFAULT_DEPTH;
    config->alloc_fn = _json_std_alloc;
    config->free_fn = _json_std_free;
}

JSON_parser new_JSON_parser(const JSON_config *config) {
    JSON_config defaults;
    JSON_malloc_t alloc_fn = _json_std_alloc;
    JSON_free_t free_fn = _json_std_free;
    JSON_parser jc;
    const char *point;

    if (!config) {
        init_JSON_config(&defaults);
        config = &defaults;
    }
    /* The pair is taken over as a whole. If either function is missing, both standard ones are
       used, so that no block is allocated by one allocator and released by another. */
    if (config->alloc_fn && config->free_fn) {
        alloc_fn = config->alloc_fn;
        free_fn = config->free_fn;
    }
    jc = (JSON_parser)alloc_fn(sizeof *jc);
    if (!jc) return NULL;
    /* The null parse_buffer left by this is the sign by which JSON_parser_reset knows a new record
       and sets up its stack and buffer. */
    memset(jc, 0, sizeof *jc);
    jc->alloc_fn = alloc_fn;
    jc->free_fn = free_fn;
    jc->callback = config->callback;
    jc->ctx = config->callback_ctx;
    jc->allow_comments = config->allow_comments != 0;
    jc->handle_floats_manually = config->handle_floats_manually != 0;
    point = localeconv()->decimal_point;
    /* Read once, so a change of locale during the parser's life is not noticed. An empty entry
       falls back to '.'. */
    jc->decimal_point = point && point[0] ? point[0] : '.';
    /* A limit of 0 would admit no document at all, since the outermost value is itself a
       container, so it is raised to 1: "[]" passes and "[[]]" is too deep. */
    jc->depth = config->depth == 0 ? 1 : config->depth;
    /* On a new record this fails when a large stack cannot be allocated. No other block exists at
       that point, so releasing the record is enough. */
    if (!JSON_parser_reset(jc)) {
        free_fn(jc);
        return NULL;
    }
    return jc;
}

/* Accepts null. The record goes last, because the pointers to the other blocks and free_fn itself
   are read from it. */
void delete_JSON_parser(JSON_parser jc) {
    if (!jc) return;
    if (jc->stack && jc->stack != jc->static_stack) jc->free_fn(jc->stack);
    if (jc->parse_buffer && jc->parse_buffer != jc->static_parse_buffer) jc->free_fn(jc->parse_buffer);
    jc->free_fn(jc);
}

/* Prepares the parser for a new text, both on creation and between documents. Options, callback
   and any grown stack or buffer are kept, so reuse needs no new allocation. */
int JSON_parser_reset(JSON_parser jc) {
    if (!jc) return 0;
    if (!jc->parse_buffer) {
        if (jc->depth > 0) {
            /* One entry per level and one for MODE_DONE. This is the full size the limit can ask
               for, which is why _json_push does not grow a limited stack. */
            jc->stack_capacity = jc->depth + 1;
            if (jc->stack_capacity <= JSON_PARSER_STACK_SIZE) {
                jc->stack = jc->static_stack;
            } else {
                jc->stack = (signed char *)jc->alloc_fn((size_t)jc->stack_capacity);
                if (!jc->stack) return 0;
            }
        } else {
            jc->stack_capacity = JSON_PARSER_STACK_SIZE;
            /* Any negative limit becomes -1; _json_push then takes its growing branch, starting
               from the built-in stack. */
            jc->depth = -1;
            jc->stack = jc->static_stack;
        }
        jc->parse_buffer_capacity = JSON_PARSER_PARSE_BUFFER_SIZE;
        jc->parse_buffer = jc->static_parse_buffer;
    }
    jc->state = ST_START;
    jc->type = JSON_T_NONE;
    jc->escaped = 0;
    jc->comment = 0;
    jc->utf16_high_surrogate = 0;
    jc->error = JSON_E_NONE;
    jc->top = -1;
    /* Cannot fail: the stack is empty and has room for at least two entries. */
    _json_push(jc, MODE_DONE);
    _json_buffer_clear(jc);
    return 1;
}

/* One character (JSON_parser_char), inlined into the callers below. */
static inline int _json_char(JSON_parser jc, int next_char) {
    int cls, next;
    jc->current_char = next_char;
    /* Catches end-of-file values passed by a caller, which would otherwise index before the start
       of ascii_class. */
    if (next_char < 0) return _json_reject(jc, JSON_E_INVALID_CHAR);
    /* The bytes of UTF-8 sequences share CL_OTHER, which the table accepts in strings and
       comments; a string keeps them as they came. */
    cls = next_char >= 128 ? CL_OTHER : ascii_class[next_char];
    if (cls < 0) return _json_reject(jc, _json_state_error(jc));
    /* Must come before anything is appended, since the steps below and the actions write without a
       check of their own. */
    if (jc->parse_buffer_count + 2 > jc->parse_buffer_capacity && !_json_grow_buffer(jc)) return 0;
    if (jc->escaped) {
        if (!_json_add_escaped(jc, next_char)) return 0;
    } else if (!jc->comment && ((cls != CL_SPACE && cls != CL_WHITE) || jc->type != JSON_T_NONE)) {
        /* blanks are kept only inside strings and right after a pending scalar */
        char *buffer = jc->parse_buffer;
        unsigned count = jc->parse_buffer_count;
        buffer[count] = (char)next_char;
        buffer[count + 1] = 0;
        jc->parse_buffer_count = count + 1;
    }
    /* The buffer is filled before the table is read, so each action finds the current character at
       its end and can drop or change it. */
    next = state_transition_table[(int)jc->state][cls];
    if (next >= 0) {
        jc->state = (signed char)next;
        return 1;
    }
    return _json_action(jc, next, next_char);
}

int JSON_parser_char(JSON_parser jc, int next_char) { return _json_char(jc, next_char); }

/* Returns how many characters were accepted. A result below length is the index of the character
   at which the parse stopped; the cast keeps bytes from 128 up from turning negative. */
size_t JSON_parser_chars(JSON_parser jc, const char *text, size_t length) {
    size_t i;
    for (i = 0; i < length; i++)
        if (!_json_char(jc, (unsigned char)text[i])) break;
    return i;
}

int JSON_parser_done(JSON_parser jc) {
    /* Both tests are needed: "[1 " ends in ST_AFTER_VALUE, yet MODE_ARRAY is still on top, so the
       pop fails. Text with no value at all passes. MODE_DONE is used up here, so a second call
       fails until the parser is reset. */
    if ((jc->state == ST_START || jc->state == ST_AFTER_VALUE) && _json_pop(jc, MODE_DONE)) return 1;
    return _json_reject(jc, JSON_E_UNBALANCED_COLLECTION);
}

int JSON_parser_is_legal_white_space_string(const char *s) {
    /* Null is refused, while an empty string passes. The test uses the parser's own classes, so it
       agrees with what is skipped between tokens: space, tab, line feed and carriage return. */
    if (!s) return 0;
    for (; *s; s++) {
        int c = (unsigned char)*s;
        if (c >= 128) return 0;
        if (ascii_class[c] != CL_SPACE && ascii_class[c] != CL_WHITE) return 0;
    }
    return 1;
}

/* Holds until JSON_parser_reset, which sets it back to JSON_E_NONE. */
int JSON_parser_get_last_error(JSON_parser jc) { return jc->error; }
