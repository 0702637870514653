// The lexer. Every character has a class; every class has a handler and a default token code. The
// handlers read straight from the source reader into the one token record.
#include "source/lexer.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "output/debug_info.h"
#include "source/files.h"
#include "source/hooks.h"
#include "symbols/hash.h"
#include "symbols/symbols.h"
#include "symbols/upper_case.h"
#include "symbols/vocabulary.h"

namespace qbx::source {

using diagnostics::format;

LexerState lexer_state;

namespace {

// ---- Keywords ---------------------------------------------------------------------------------

struct Keyword {
    const char* name;
    int32_t code;
};

constexpr Keyword keywords[] = {
    {"not", 5},        {"mod", 6},        {"shr", 11},       {"shl", 12},        {"in", 22},
    {"and", 23},       {"or", 24},        {"by", 28},        {"do", 29},         {"if", 30},
    {"abs", 31},       {"asc", 32},       {"chr", 33},       {"dll", 34},        {"end", 35},
    {"for", 36},       {"iif", 37},       {"max", 38},       {"min", 39},        {"str", 40},
    {"var", 41},       {"case", 42},      {"else", 43},      {"goto", 44},       {"halt", 45},
    {"loop", 46},      {"menu", 47},      {"proc", 48},      {"when", 49},       {"break", 50},
    {"color", 51},     {"enddo", 52},     {"endif", 53},     {"until", 54},      {"while", 55},
    {"binary", 56},    {"cfgint", 57},    {"cfgstr", 58},    {"chrset", 59},     {"cmdmap", 60},
    {"config", 61},    {"elseif", 62},    {"endfor", 63},    {"keydef", 64},     {"length", 65},
    {"public", 66},    {"repeat", 67},    {"return", 68},    {"sizeof", 69},     {"string", 70},
    {"tabset", 71},    {"datadef", 72},   {"endcase", 73},   {"endloop", 74},    {"forward", 75},
    {"helpdef", 76},   {"integer", 77},   {"keyname", 78},   {"menubar", 79},    {"constant", 80},
    {"continue", 81},  {"endwhile", 82},  {"register", 83},  {"endconfig", 84},  {"otherwise", 85},
    {"protected", 86},
};
static_assert(sizeof keywords / sizeof keywords[0] == 66, "the keyword table has 66 rows");

constexpr char defined_keyword[] = "defined";

// The keyword table is filled once and never changes but for `defined`, so it outlives resets.
hash::Table* keyword_table = nullptr;
// For each first character (either case), bit n is set when some keyword of n characters starts
// with it. Built with the table; `defined` counts although it is a keyword only inside #if.
uint32_t keyword_shapes[256] = {};

// ---- Character classes ------------------------------------------------------------------------

enum Class : uint8_t {
    c_ampersand, c_equal, c_invalid, c_caret, c_comma, c_digit, c_hash, c_dollar, c_dot, c_greater,
    c_letter, c_colon, c_lbracket, c_lparen, c_less, c_minus, c_plus, c_quote, c_rbracket, c_rparen,
    c_semicolon, c_blank, c_tilde, c_bar, c_star, c_slash, c_end, c_line_end, class_count
};

constexpr int32_t no_token = -1;

// The token each class gives as a single character.
constexpr int32_t default_code[class_count] = {
    tok::ampersand, tok::assign,  no_token,     tok::caret,    tok::comma,      tok::integer_literal,
    tok::hash,      tok::dollar,  tok::dot,     tok::greater,  tok::identifier, tok::colon,
    tok::lbracket,  tok::lparen,  tok::less,    tok::minus,    tok::plus,       tok::string_literal,
    tok::rbracket,  tok::rparen,  tok::semicolon, no_token,    tok::tilde,      tok::bar,
    tok::star,      tok::slash,   tok::end_of_file, no_token,
};

struct ClassTable {
    uint8_t of[end_of_source + 1];
};

constexpr ClassTable make_class_table() {
    ClassTable t{};
    for (int c = 0; c <= end_of_source; ++c) t.of[c] = c_invalid;
    t.of[static_cast<unsigned char>('&')] = c_ampersand;
    t.of[static_cast<unsigned char>('=')] = c_equal;
    t.of[static_cast<unsigned char>('^')] = c_caret;
    t.of[static_cast<unsigned char>(',')] = c_comma;
    for (int c = '0'; c <= '9'; ++c) t.of[c] = c_digit;
    t.of[static_cast<unsigned char>('#')] = c_hash;
    t.of[static_cast<unsigned char>('$')] = c_dollar;
    t.of[static_cast<unsigned char>('.')] = c_dot;
    t.of[static_cast<unsigned char>('>')] = c_greater;
    for (int c = 'A'; c <= 'Z'; ++c) t.of[c] = c_letter;
    for (int c = 'a'; c <= 'z'; ++c) t.of[c] = c_letter;
    t.of[static_cast<unsigned char>('_')] = c_letter;
    t.of[static_cast<unsigned char>(':')] = c_colon;
    t.of[static_cast<unsigned char>('[')] = c_lbracket;
    t.of[static_cast<unsigned char>('(')] = c_lparen;
    t.of[static_cast<unsigned char>('<')] = c_less;
    t.of[static_cast<unsigned char>('-')] = c_minus;
    t.of[static_cast<unsigned char>('+')] = c_plus;
    t.of[static_cast<unsigned char>('"')] = c_quote;
    t.of[static_cast<unsigned char>('\'')] = c_quote;
    t.of[static_cast<unsigned char>(']')] = c_rbracket;
    t.of[static_cast<unsigned char>(')')] = c_rparen;
    t.of[static_cast<unsigned char>(';')] = c_semicolon;
    t.of[static_cast<unsigned char>('\t')] = c_blank;
    t.of[static_cast<unsigned char>('\f')] = c_blank;
    t.of[26] = c_blank;
    t.of[static_cast<unsigned char>(' ')] = c_blank;
    t.of[static_cast<unsigned char>('~')] = c_tilde;
    t.of[static_cast<unsigned char>('|')] = c_bar;
    t.of[static_cast<unsigned char>('*')] = c_star;
    t.of[static_cast<unsigned char>('/')] = c_slash;
    t.of[end_of_source] = c_end;
    t.of[static_cast<unsigned char>('\n')] = c_line_end;
    t.of[static_cast<unsigned char>('\r')] = c_line_end;
    return t;
}

constexpr ClassTable classes = make_class_table();

inline uint8_t class_of(int32_t c) { return classes.of[c]; }

// For every character its upper-case form when it is a name character (a letter, a digit or "_"),
// else 0: the name readers test, copy and fold a character with this one lookup.
struct NameTable {
    unsigned char of[end_of_source + 1];
};

constexpr NameTable make_name_table() {
    NameTable t{};
    for (int c = 0; c < end_of_source; ++c)
        if (classes.of[c] == c_letter || classes.of[c] == c_digit) t.of[c] = symbols::upper_table.of[c];
    return t;
}

constexpr NameTable name_table = make_name_table();

inline bool is_name_char(int32_t c) { return name_table.of[c] != 0; }

// Skips blanks. A run inside the buffer is skipped in one loop, which the zero after the buffer's
// characters ends; a refill or the end of a file takes read_char's way.
void skip_blanks() {
    ReaderState& r = source_state.reader;
    while (class_of(r.current) == c_blank) {
        if (r.position < r.length) {
            const unsigned char* b = r.buffer;
            const int32_t first = r.position;
            int32_t p = first;
            while (class_of(b[p]) == c_blank) ++p;
            if (p < r.length) {  // b[p] is the character after the blanks
                r.current = b[p];
                r.position = p + 1;
                r.column += p + 1 - first;
                return;
            }
            r.column += p - first;  // blanks up to the end of the buffer
            r.position = p;
        }
        read_char();
    }
}

// ---- Helpers ----------------------------------------------------------------------------------

void set_text(char c) {
    Token& t = lexer_state.token;
    t.text[0] = c;
    t.text[1] = 0;
    t.length = 1;
}

// Ends a line: CR, LF and CR LF each count once. A line end that runs into the end of an include
// file is not counted for the includer, which resumes mid-line.
void line_end() {
    ReaderState& r = source_state.reader;
    int32_t file = r.file_number;
    int32_t c = r.current;
    if (c == '\r') {
        c = read_char();
        if (source_state.reader.file_number != file) return;
    }
    if (c == '\n') {
        read_char();
        if (source_state.reader.file_number != file) return;
    }
    ReaderState& now = source_state.reader;
    ++now.line;
    now.line_start = true;
    now.column = 1;
}

// ---- Handlers: each leaves a token in the record, or returns false after a comment ------------

using Handler = bool (*)(int32_t c);

bool single(int32_t c) {
    set_text(static_cast<char>(c));
    lexer_state.token.code = default_code[class_of(c)];
    read_char();
    return true;
}

// A one-character operator that may pair with `second` into `pair_code`; only the first character is kept.
bool maybe_pair(int32_t c, int32_t second, int32_t pair_code) {
    set_text(static_cast<char>(c));
    lexer_state.token.code = default_code[class_of(c)];
    if (read_char() == second) {
        lexer_state.token.code = pair_code;
        read_char();
    }
    return true;
}

bool on_equal(int32_t c) { return maybe_pair(c, '=', tok::equal_equal); }
bool on_greater(int32_t c) { return maybe_pair(c, '=', tok::greater_equal); }
bool on_dot(int32_t c) { return maybe_pair(c, '.', tok::dot_dot); }

bool on_less(int32_t c) {
    Token& t = lexer_state.token;
    set_text(static_cast<char>(c));
    bool at_line_start = source_state.reader.line_start;
    int32_t next = read_char();
    if (at_line_start) {
        t.code = tok::key_literal;  // the caller reads the key text
    } else if (next == '=') {
        t.code = tok::less_equal;
        read_char();
    } else if (next == '>') {
        t.code = tok::not_equal;
        read_char();
    } else {
        t.code = tok::less;
    }
    return true;
}

bool on_invalid(int32_t c) {
    Token& t = lexer_state.token;
    set_text(static_cast<char>(c));
    t.code = tok::invalid;
    if (checking_names())
        diagnostics::report_here(346, format("Invalid character '%s' (0x%x)", {t.text, c}));
    read_char();
    return true;
}

bool on_end(int32_t) {
    Token& t = lexer_state.token;
    t.text[0] = 0;
    t.length = 0;
    t.code = tok::end_of_file;
    return true;
}

bool is_declared_constant(const char* name) {
    symbols::SymbolState& s = symbols::symbol_state;
    bool mark = s.mark_used;
    s.mark_used = false;
    const symbols::Symbol* hit = symbols::lookup_symbol(name);
    s.mark_used = mark;
    return hit != nullptr && hit->kind == symbols::kind::data && (hit->flags & symbols::flag::Constant) != 0;
}

// A name between underscores that no declared constant has: the token is a named constant's number.
// Out of line, as such names are few, so that the identifier reader stays small.
[[gnu::noinline]] bool named_constant_token() {
    Token& t = lexer_state.token;
    if (is_declared_constant(t.text)) return false;
    t.value = symbols::find_named_constant();
    t.code = tok::integer_literal;
    if (hook_state.active) note_named_constant(t.value);
    return true;
}

// Reads a run of name characters into the token text from `c` (one of them) on, keeping the first
// `limit`, and hands the upper-case form of every kept character to `keep`, so that a reader can hash
// or convert the text while it copies it. Returns the length kept. The run is read straight from the
// buffer, where the zero after the buffer's characters ends it; read_char's way past a refill, or past
// the end of an include file, lets it go on.
template <typename Keep>
int32_t read_name_chars(int32_t c, int32_t limit, Keep keep) {
    Token& t = lexer_state.token;
    ReaderState& r = source_state.reader;
    char* out = t.text;
    char* const full = t.text + limit;
    *out++ = static_cast<char>(c);
    keep(name_table.of[c]);
    for (;;) {
        const unsigned char* const b = r.buffer;
        const unsigned char* s = b + r.position;
        for (unsigned char u; out != full && (u = name_table.of[*s]) != 0; ++s) {
            *out++ = static_cast<char>(*s);
            keep(u);
        }
        while (name_table.of[*s] != 0) ++s;  // characters past the limit are dropped
        const auto p = static_cast<int32_t>(s - b);
        r.column += p - r.position;
        if (p < r.length) {  // *s is the character after the name
            r.current = *s;
            r.position = p + 1;
            ++r.column;
            break;
        }
        r.position = p;
        c = read_char();
        if (!is_name_char(c)) break;
        if (out != full) {
            *out++ = static_cast<char>(c);
            keep(name_table.of[c]);
        }
    }
    *out = 0;
    return static_cast<int32_t>(out - t.text);
}

// identifier = letter { letter | digit }; 64 characters count, the rest are dropped. The name is
// hashed as the keyword table hashes (upper-cased) while it is read, so a keyword is found without
// another pass over it.
inline bool on_letter(int32_t c) {
    Token& t = lexer_state.token;
    uint32_t h = hash::hash_seed;
    const int32_t n = read_name_chars(c, identifier_limit, [&h](unsigned char u) { h = hash::hash_step(h, u); });
    t.length = n;
    t.value = 0;
    if (t.text[0] == '_' && t.text[n - 1] == '_' && named_constant_token()) return true;
    // Most names have no keyword of their first letter and length: those skip the table.
    const uint32_t shapes = keyword_shapes[static_cast<unsigned char>(t.text[0])];
    if (n >= 32 || (shapes & (1u << n)) == 0) {
        t.code = tok::identifier;
        return true;
    }
    const hash::Entry* e = hash::hash_find_hashed(t.text, h, keyword_table);
    t.code = e != nullptr ? e->value.u.integer : tok::identifier;
    return true;
}

// A lexical error: reported, or while text is skipped dropped, or held while a condition's
// look-ahead is read.
void lexical_error(int code, const char* message) {
    LexerState& l = lexer_state;
    if (!l.skipping) {
        diagnostics::report_here(code, message);
        return;
    }
    if (l.holding && !l.held.present) {
        l.held.present = true;
        l.held.code = code;
        l.held.at = l.token.position;
        std::snprintf(l.held.message, sizeof l.held.message, "%s", message);
    }
}

// integer = digit { letter | digit }, converted by the number syntax.
bool on_digit(int32_t c) {
    Token& t = lexer_state.token;
    t.code = tok::integer_literal;
    t.length = 0;
    const ReaderState& r = source_state.reader;
    if (r.position < r.length && !is_name_char(r.buffer[r.position])) {
        // A single digit, the most frequent literal.
        t.text[0] = static_cast<char>(c);
        t.text[1] = 0;
        t.value = c - '0';
        read_char();
        return true;
    }
    // Plain decimal digits, the usual literal, are converted while they are read; a letter anywhere
    // sends the text to the full number syntax, which gives the same value for plain digits.
    bool plain = true;
    uint32_t decimal = 0;
    const int32_t n = read_name_chars(c, number_text_limit, [&plain, &decimal](unsigned char u) {
        plain = plain && u <= '9';
        decimal = decimal * 10 + (u - '0');
    });
    int32_t value = static_cast<int32_t>(decimal);
    const int32_t used = plain ? n : convert_number(t.text, n, value);
    t.value = value;
    if (used != n) lexical_error(205, "invalid number");
    return true;
}

// string = quote { character } quote, with the same quote at both ends and no escapes.
bool on_quote(int32_t quote) {
    Token& t = lexer_state.token;
    int32_t n = 0;
    int32_t c = read_char();
    for (;;) {
        if (c == quote) {
            read_char();
            break;
        }
        if (c == '\n' || c == '\r' || c == end_of_source) {
            lexical_error(330, "String not terminated");
            break;  // skipped text: the line end ends the string and is handled as usual
        }
        if (n < token_capacity - 1) {
            t.text[n++] = static_cast<char>(c);
        } else {
            lexical_error(330, "String not terminated");
        }
        c = read_char();
    }
    t.text[n] = 0;
    t.length = n;
    t.code = tok::string_literal;
    return true;
}

// "/*" block comment "*/", "//" line comment, or the division operator.
bool on_slash(int32_t c) {
    Token& t = lexer_state.token;
    int32_t next = read_char();
    if (next == '*') {
        const ReaderState& start = source_state.reader;
        int32_t line = start.line;
        int32_t column = start.column;
        c = read_char();
        for (;;) {
            if (c == end_of_source) {
                const ReaderState& r = source_state.reader;
                diagnostics::report(326, {r.file_number, r.line, r.column},
                                    format("Unexpected end of file in %s started at (%d,%d)",
                                           {"comment", line, column}));
                return false;
            }
            if (c == '*') {
                c = read_char();
                if (c == '/') {
                    read_char();
                    return false;
                }
                continue;
            }
            if (c == '\n' || c == '\r') {
                line_end();
                c = current_char();
                continue;
            }
            c = read_char();
        }
    }
    if (next == '/') {
        // The rest of the line: the buffer is searched for the line end, refilled as needed.
        ReaderState& r = source_state.reader;
        while (next != '\n' && next != '\r' && next != end_of_source) {
            const unsigned char* b = r.buffer;
            const int32_t first = r.position;
            const auto* from = b + first;
            const auto count = static_cast<size_t>(r.length - first);
            const auto* line_feed = static_cast<const unsigned char*>(std::memchr(from, '\n', count));
            const size_t before = line_feed != nullptr ? static_cast<size_t>(line_feed - from) : count;
            const auto* carriage = static_cast<const unsigned char*>(std::memchr(from, '\r', before));
            const auto stop = static_cast<int32_t>(carriage != nullptr ? carriage - from : static_cast<ptrdiff_t>(before));
            r.column += stop;
            r.position = first + stop;
            next = read_char();  // the line end itself, or a refill
        }
        return false;
    }
    set_text(static_cast<char>(c));
    t.code = tok::slash;
    return true;
}

constexpr Handler handlers[class_count] = {
    single,     on_equal,  on_invalid, single,   single,     on_digit, single,   single,
    on_dot,     on_greater, on_letter, single,   single,     single,   on_less,  single,
    single,     on_quote,  single,     single,   single,     nullptr,  single,   single,
    single,     on_slash,  on_end,     nullptr,
};

}  // namespace

void reset_lexer() {
    lexer_state.token = Token{};
    lexer_state.saved = Token{};
    lexer_state.injection = 0;
    update_detour();
    lexer_state.skipping = false;
    lexer_state.holding = false;
    lexer_state.held = HeldError{};
    lexer_state.name_check = true;
    if (keyword_table != nullptr) set_defined_keyword(false);
}

namespace {

void note_keyword_shape(const char* name) {
    const size_t length = std::strlen(name);
    const auto first = static_cast<unsigned char>(name[0]);
    const uint32_t bit = length < 32 ? 1u << length : 0u;
    keyword_shapes[first | 0x20] |= bit;
    keyword_shapes[first & ~0x20u] |= bit;
}

}  // namespace

void build_keyword_table() {
    if (keyword_table != nullptr) return;
    keyword_table = hash::hash_create(hash::case_insensitive, 0);
    for (const Keyword& k : keywords) {
        hash::hash_set(&k.code, hash::integer, k.name, hash::owned_string, keyword_table);
        note_keyword_shape(k.name);
    }
    note_keyword_shape(defined_keyword);
}

void set_defined_keyword(bool present) {
    if (present) {
        int32_t code = tok::kw_defined;
        hash::hash_set(&code, hash::integer, defined_keyword, hash::owned_string, keyword_table);
    } else {
        hash::hash_remove(defined_keyword, hash::owned_string, keyword_table);
    }
}

const char* keyword_name(int32_t code) {
    for (const Keyword& k : keywords)
        if (k.code == code) return k.name;
    return nullptr;
}

namespace {

// Reads the next token from the source.
inline void read_token(Token& t) {
    for (;;) {
        int32_t c = current_char();
        uint8_t cls = class_of(c);
        if (cls == c_blank) {
            skip_blanks();
            continue;
        }
        if (cls == c_line_end) {
            line_end();
            continue;
        }
        const ReaderState& r = source_state.reader;
        t.position = {r.file_number, r.line, r.column};
        t.debug_file = output::debug_state.current;
        // Names, the most frequent tokens, are read without the call through the table.
        if (cls == c_letter) {
            on_letter(c);
            return;
        }
        if (handlers[cls](c)) return;
    }
}

// The tokens of an injection, and every token while hooks are set.
[[gnu::noinline]] void take_detour(LexerState& l) {
    Token& t = l.token;
    if (l.injection == 2) {
        t.code = tok::integer_literal;
        t.value = 1;
        t.length = 0;
        l.injection = 1;
    } else if (l.injection == 1) {
        t = l.saved;
        l.injection = 0;
    } else {
        read_token(t);
        after_token();
    }
    l.detour = l.injection != 0 || hook_state.active;
}

}  // namespace

void update_detour() {
    LexerState& l = lexer_state;
    l.detour = l.injection != 0 || hook_state.active;
}

int32_t next_token() {
    LexerState& l = lexer_state;
    Token& t = l.token;
    if (l.detour) [[unlikely]] {
        take_detour(l);
    } else {
        read_token(t);
    }
    source_state.reader.line_start = false;
    return t.code;
}

bool token_is_word(const char* word) {
    const Token& t = lexer_state.token;
    return t.code == tok::identifier && symbols::compare_names(t.text, word) == 0;
}

void inject_colon_one() {
    LexerState& l = lexer_state;
    l.saved = l.token;
    l.injection = 2;
    l.detour = true;
    l.token.code = tok::colon;
}

void read_key_literal() {
    Token& t = lexer_state.token;
    int32_t n = 0;
    if (t.code == tok::less_equal) t.text[n++] = '=';
    int32_t c = current_char();
    while (c != '>' || n == 0) {
        if (c == '\n' || c == '\r' || c == end_of_source || n >= token_capacity - 1)
            diagnostics::report_here(331, "Key not closed");
        t.text[n++] = static_cast<char>(c);
        c = read_char();
    }
    read_char();
    t.text[n] = 0;
    t.length = n;
    t.code = tok::key_literal;
    token_grown();
}

void read_directive_name() {
    Token& t = lexer_state.token;
    const ReaderState& r = source_state.reader;
    t.position = {r.file_number, r.line, r.column};
    const int32_t c = current_char();
    t.length = is_name_char(c) ? read_name_chars(c, identifier_limit, [](unsigned char) {}) : 0;
    t.text[t.length] = 0;
    t.code = tok::identifier;
    t.value = 0;
    token_grown();
}

void read_rest_of_line() {
    Token& t = lexer_state.token;
    int32_t c = current_char();
    if (c != '\n' && c != '\r' && c != end_of_source) c = read_char();
    int32_t n = 0;
    while (c != '\n' && c != '\r' && c != end_of_source) {
        if (n < token_capacity) t.text[n++] = static_cast<char>(c);
        c = read_char();
    }
    t.text[n] = 0;
    t.length = n;
    token_grown();
}

int32_t read_line(char* buffer, int32_t max) {
    int32_t c = current_char();
    if (c == end_of_source) return -1;
    int32_t n = 0;
    while (c != '\n' && c != '\r' && c != end_of_source && n < max - 1) {
        buffer[n++] = static_cast<char>(c);
        c = read_char();
    }
    buffer[n] = 0;
    if (c == '\n' || c == '\r') line_end();
    return n;
}

// escape = "\" ( "d" ddd | "x" hh | "o" ooo | control-letter | any character )
int32_t decode_escape(const char*& cursor, const char* end) {
    if (cursor >= end) return -1;
    unsigned char c = static_cast<unsigned char>(*cursor++);
    if (c != '\\') return c;
    if (cursor >= end) return -1;  // a backslash as the last character
    unsigned char letter = static_cast<unsigned char>(*cursor++);
    unsigned char lower = (letter >= 'A' && letter <= 'Z') ? static_cast<unsigned char>(letter + 32) : letter;
    // Places 1 to 3 are the number escapes, 4 to 7 fillers; a control letter gives its place minus one.
    static constexpr char letters[] = "dxoxxxxabtnvfr";
    const char* found = lower != 0 ? std::strchr(letters, lower) : nullptr;
    int32_t place = found != nullptr ? static_cast<int32_t>(found - letters) + 1 : 0;
    if (place >= 8) return place - 1;
    if (place < 1 || place > 3) return letter;

    static constexpr int32_t radix_of[] = {0, 10, 16, 8};
    static constexpr int32_t digits_of[] = {0, 3, 2, 3};
    int32_t value = 0;
    for (int32_t i = 0; i < digits_of[place]; ++i) {
        if (cursor >= end) return -1;
        char d = *cursor;
        int32_t v = (d >= '0' && d <= '9')   ? d - '0'
                    : (d >= 'a' && d <= 'f') ? d - 'a' + 10
                    : (d >= 'A' && d <= 'F') ? d - 'A' + 10
                                             : 99;
        if (v >= radix_of[place]) return -1;
        value = value * radix_of[place] + v;
        ++cursor;
    }
    return value;
}

// ---- Expect operations ------------------------------------------------------------------------

void expect(int32_t code, const char* description) {
    if (lexer_state.token.code == code) {
        next_token();
        return;
    }
    diagnostics::report_here(336, format("%s expected", {description}));
}

void expect_identifier(const char* description) {
    if (lexer_state.token.code == tok::identifier) {
        next_token();
        return;
    }
    diagnostics::report_here(336, format("%s identifier expected", {description}));
}

void expect_punctuation(int32_t code) {
    if (lexer_state.token.code == code) {
        next_token();
        return;
    }
    // The lowest character whose class gives the token.
    int32_t character = 0;
    for (int32_t c = 0; c < end_of_source; ++c) {
        if (default_code[class_of(c)] == code) {
            character = c;
            break;
        }
    }
    diagnostics::report_here(336, format("'%c' expected", {character}));
}

void expect_keyword(int32_t code) {
    if (lexer_state.token.code == code) {
        next_token();
        return;
    }
    const char* name = keyword_name(code);
    if (name == nullptr) {
        diagnostics::internal_error("Unknown keyword");
        return;
    }
    diagnostics::report_here(336, format("'%s' keyword expected", {name}));
}

const symbols::Symbol* expect_named_type(int32_t kind, const char* description) {
    const symbols::Symbol* found = lexer_state.token.code == tok::identifier
                                       ? symbols::lookup_symbol(lexer_state.token.text)
                                       : nullptr;
    if (found == nullptr || found->kind != kind) {
        diagnostics::report_here(336, format("'%s' type expected", {description}));
        return nullptr;
    }
    next_token();
    return found;
}

}  // namespace qbx::source
