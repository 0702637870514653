// The lexer: characters of the source reader into tokens, one at a time, in one shared token record.
#pragma once

#include <cstdint>

#include "diagnostics/diagnostics.h"

namespace qbx::symbols {
struct Symbol;
}

namespace qbx::source {

constexpr int token_capacity = 1024;      // characters of a string or key literal, plus one that ends it
constexpr int identifier_limit = 64;      // significant characters of a name
constexpr int number_text_limit = 33;     // characters of an integer literal kept for conversion

// Token codes. Keywords 5..86 come from the keyword table.
namespace tok {
constexpr int32_t invalid = 0, identifier = 1, lbracket = 2, lparen = 3, tilde = 4, kw_not = 5, kw_mod = 6,
                  slash = 7, star = 8, minus = 9, plus = 10, kw_shr = 11, kw_shl = 12, greater = 13,
                  greater_equal = 14, less_equal = 15, less = 16, not_equal = 17, equal_equal = 18,
                  ampersand = 19, caret = 20, bar = 21, kw_in = 22, kw_and = 23, kw_or = 24, assign = 25,
                  comma = 26, kw_defined = 87, end_of_file = 89, colon = 90, semicolon = 91,
                  key_literal = 92, string_literal = 93, integer_literal = 94, rparen = 95, rbracket = 96,
                  dot = 98, dot_dot = 99, dollar = 100, hash = 102;
// The other keywords.
constexpr int32_t kw_by = 28, kw_do = 29, kw_if = 30, kw_abs = 31, kw_asc = 32, kw_chr = 33, kw_dll = 34,
                  kw_end = 35, kw_for = 36, kw_iif = 37, kw_max = 38, kw_min = 39, kw_str = 40, kw_var = 41,
                  kw_case = 42, kw_else = 43, kw_goto = 44, kw_halt = 45, kw_loop = 46, kw_menu = 47,
                  kw_proc = 48, kw_when = 49, kw_break = 50, kw_color = 51, kw_enddo = 52, kw_endif = 53,
                  kw_until = 54, kw_while = 55, kw_binary = 56, kw_cfgint = 57, kw_cfgstr = 58,
                  kw_chrset = 59, kw_cmdmap = 60, kw_config = 61, kw_elseif = 62, kw_endfor = 63,
                  kw_keydef = 64, kw_length = 65, kw_public = 66, kw_repeat = 67, kw_return = 68,
                  kw_sizeof = 69, kw_string = 70, kw_tabset = 71, kw_datadef = 72, kw_endcase = 73,
                  kw_endloop = 74, kw_forward = 75, kw_helpdef = 76, kw_integer = 77, kw_keyname = 78,
                  kw_menubar = 79, kw_constant = 80, kw_continue = 81, kw_endwhile = 82, kw_register = 83,
                  kw_endconfig = 84, kw_otherwise = 85, kw_protected = 86;
}  // namespace tok

struct Token {
    char text[token_capacity + 1] = {};
    int32_t length = 0;
    int32_t code = 0;
    int32_t value = 0;
    diagnostics::Position position;
    int32_t debug_file = 0;
};

// A lexical error held back while a condition's look-ahead token is read: reported only when
// the text after the condition is compiled.
struct HeldError {
    bool present = false;
    int32_t code = 0;
    diagnostics::Position at;
    char message[64] = {};
};

struct LexerState {
    Token token;
    bool holding = false;  // lexical errors of skipped-mode reading are held instead of dropped
    HeldError held;
    Token saved;           // the token put aside by the ":" and 1 injection
    int32_t injection = 0; // 0 none, 2 an integer literal 1 comes next, 1 the saved token comes next
    bool detour = false;   // an injection waits or hooks are set: next_token takes its slower way
    bool skipping = false; // conditional text is being skipped: no lexical errors
    bool name_check = true;// invalid characters and unknown named constants are reported
};

extern LexerState lexer_state;

// Invalid characters and unknown named constants are reported only outside conditions and skipped text.
inline bool checking_names() { return lexer_state.name_check && !lexer_state.skipping; }
void reset_lexer();

inline Token& token() { return lexer_state.token; }

// Fills the keyword table; run once before the first token.
void build_keyword_table();
// Adds or removes the keyword `defined`, which exists only while an `#if` condition is evaluated.
void set_defined_keyword(bool present);
// The keyword of a code, or nullptr.
const char* keyword_name(int32_t code);

// The current token is the identifier `word`, in any letter case (words such as "to" and "times"
// that the grammar reads without making them keywords).
bool token_is_word(const char* word);

// Advances to the next token and returns its code.
int32_t next_token();
// Sets `detour` again after the hooks have changed.
void update_detour();

// Puts the current token aside and makes the stream read ":" 1 before it, so that s[i] reads as s[i:1].
void inject_colon_one();

// Reads a key text up to ">" after the key-literal token, "<" or "<="; leaves a key-literal token.
void read_key_literal();
// Reads the name right after a "#" (no blank between) into an identifier token; empty when none.
void read_directive_name();
// Reads the rest of the line after a "$" into the token text.
void read_rest_of_line();
// Reads at most max-1 characters of a line into `buffer` and consumes the line end; returns the
// length, or -1 at the end of the source.
int32_t read_line(char* buffer, int32_t max);
// Decodes one character of a character-set text; negative for an invalid escape.
int32_t decode_escape(const char*& cursor, const char* end);

// The number syntax shared by literals, the -d option and numeric key codes: decimal, "0x" prefix,
// "h" and "b" suffixes. Returns how many characters were used; the text is a number when that is all of it.
int32_t convert_number(const char* text, int32_t length, int32_t& value);

// The expect operations: advance past the expected token or report what was missing (fatal).
void expect(int32_t code, const char* description);
void expect_identifier(const char* description);
void expect_punctuation(int32_t code);
void expect_keyword(int32_t code);
// The current identifier must name a declared symbol of `kind`; returns it and advances.
const symbols::Symbol* expect_named_type(int32_t kind, const char* description);

}  // namespace qbx::source
