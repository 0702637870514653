// Directives and text lines, read inside the token stream. Skipped text is still tokenised, with its
// lexical errors silenced, so that only directive names are looked at.
#include "source/preprocessor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "codegen/expressions.h"
#include "declarations/declarations.h"
#include "diagnostics/diagnostics.h"
#include "output/macro_file.h"
#include "source/files.h"
#include "source/lexer.h"
#include "symbols/symbols.h"

namespace qbx::source {

PreprocessorState preprocessor_state;

void reset_preprocessor() { preprocessor_state = PreprocessorState{}; }

namespace {

using diagnostics::format;

// The directives, in table order.
enum Directive {
    d_include, d_define, d_ifdef, d_ifndef, d_ifexist, d_ifnexist, d_if, d_else, d_endif, d_error, d_warning,
    d_warn, d_message, d_unknown
};

constexpr const char* directive_names[] = {"include", "define", "ifdef",   "ifndef", "ifexist", "ifnexist", "if",
                                           "else",    "endif",  "error",   "warning", "warn",   "message"};

Directive directive_of(const char* name) {
    for (int i = 0; i < d_unknown; ++i)
        if (symbols::compare_names(name, directive_names[i]) == 0) return static_cast<Directive>(i);
    return d_unknown;
}

int32_t current() { return token().code; }

// Restores a lexer flag when the directive is done, also after a fatal stop.
struct FlagGuard {
    bool& flag;
    bool saved;
    FlagGuard(bool& f, bool value) : flag(f), saved(f) { flag = value; }
    ~FlagGuard() { flag = saved; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;
};

// A file name: a string literal, or "[" string literal "]" for a name in the main source's
// directory. The "]" stays current.
std::string file_name() {
    bool bracket = false;
    if (current() == tok::lbracket) {
        next_token();
        bracket = true;
    }
    if (current() != tok::string_literal) diagnostics::report_here(322, "filename expected");
    std::string name;
    if (bracket) {
        const std::string main = source_file_name(0);
        const size_t slash = main.find_last_of("/\\");  // either separator
        if (slash != std::string::npos) name = main.substr(0, slash + 1);
    }
    name.append(token().text, static_cast<size_t>(token().length));
    if (name.size() >= static_cast<size_t>(name_capacity)) refuse_long_name(name.c_str());
    if (bracket) {
        next_token();
        if (current() != tok::rbracket) diagnostics::report_here(336, format("%s expected", {"']'"}));
    }
    return name;
}

// Skips conditional text up to the matching "#endif", or with `else_stop` up to an "#else" of the
// same level, whose branch is then compiled.
void skip(bool else_stop, diagnostics::Position started) {
    const FlagGuard skipping(lexer_state.skipping, true);
    // The first token of the compiled text after the section is read as compiled text.
    auto stop = [&] {
        lexer_state.skipping = skipping.saved;
        next_token();
    };
    ++preprocessor_state.depth;
    int32_t level = 1;
    for (;;) {
        if (current() == tok::end_of_file) {
            const ReaderState& r = source_state.reader;
            diagnostics::report(326, {r.file_number, r.line, r.column},
                                format("Unexpected end of file in %s started at (%d,%d)",
                                       {"'#if'", started.line, started.column}));
            return;
        }
        if (current() != tok::hash) {
            next_token();
            continue;
        }
        next_token();
        switch (directive_of(token().text)) {
        case d_ifdef:
        case d_ifndef:
        case d_ifexist:
        case d_ifnexist:
        case d_if: ++level; break;
        case d_else:
            if (else_stop && level == 1) {
                stop();
                return;
            }
            break;
        case d_endif:
            if (--level == 0) {
                --preprocessor_state.depth;
                stop();
                return;
            }
            break;
        case d_unknown:
            diagnostics::report_here(323, format("Unknown compiler directive '#%s'", {token().text}));
            break;
        default: break;  // include, define, error, warning, warn, message: nothing while skipping
        }
    }
}

// The branch decided by a condition: compiled, or skipped up to its "#else" or "#endif".
void decide(bool condition, diagnostics::Position at) {
    if (condition) {
        next_token();  // compiled text: read with every check
        ++preprocessor_state.depth;
    } else {
        const FlagGuard names(lexer_state.name_check, false);
        skip(true, at);
    }
}

void conditional_if(diagnostics::Position at) {
    set_defined_keyword(true);
    next_token();
    const FlagGuard names(lexer_state.name_check, false);
    int32_t value = 0;
    {
        // The expression reads one token past its end, the first of the conditional text. Its
        // lexical errors are held until it is known whether that text is compiled.
        const FlagGuard skipping(lexer_state.skipping, true);
        const FlagGuard holding(lexer_state.holding, true);
        lexer_state.held = HeldError{};
        value = codegen::constant_numeric_expression();
        set_defined_keyword(false);
    }
    HeldError held = lexer_state.held;
    lexer_state.held = HeldError{};
    const bool in_look_ahead = held.present && held.at.file == token().position.file &&
                               held.at.line == token().position.line &&
                               held.at.column == token().position.column;
    if (held.present && (!in_look_ahead || value != 0)) diagnostics::report(held.code, held.at, held.message);
    if (value != 0) {
        ++preprocessor_state.depth;
    } else {
        skip(true, at);
    }
}

void switch_warning() {
    next_token();
    const int index = diagnostics::find_warning_name(token().text);
    if (index == 0) {
        diagnostics::report_here(229, format("Unknown warning parameter '%s'", {token().text}));
        // The switch that follows is read past, so that compilation goes on after the directive.
        next_token();
        codegen::constant_numeric_expression();
        return;
    }
    next_token();
    diagnostics::set_warning(index, codegen::constant_numeric_expression() != 0);
}

// `error`, `warn` and `message`: the token after the name is the text.
void user_message(int code, const char* pattern) {
    next_token();
    diagnostics::report_here(code, format(pattern, {token().text}));
    next_token();
}

}  // namespace

void handle_directive() {
    const diagnostics::Position at = token().position;
    read_directive_name();
    switch (directive_of(token().text)) {
    case d_include: {
        next_token();
        const diagnostics::Position name_at = token().position;
        const std::string name = file_name();
        open_source_file(&name_at, name.c_str());
        next_token();
        break;
    }
    case d_define:
        next_token();
        declarations::declare_constants(true);
        break;
    case d_ifdef:
    case d_ifndef: {
        const bool wanted = directive_of(token().text) == d_ifdef;
        next_token();
        const bool marking = symbols::symbol_state.mark_used;
        symbols::symbol_state.mark_used = false;
        const bool found = current() == tok::identifier && symbols::lookup_qualified(true) != nullptr;
        symbols::symbol_state.mark_used = marking;
        decide(found == wanted, at);
        break;
    }
    case d_ifexist:
    case d_ifnexist: {
        const bool wanted = directive_of(token().text) == d_ifexist;
        next_token();
        const std::string name = file_name();
        decide(exists(name.c_str()) == wanted, at);
        break;
    }
    case d_if: conditional_if(at); break;
    case d_else:
        skip(false, at);
        if (preprocessor_state.depth < 1) {
            diagnostics::report(323, at, "No #if directive");
        } else {
            --preprocessor_state.depth;
        }
        break;
    case d_endif:
        if (preprocessor_state.depth < 1) {
            diagnostics::report(323, at, "Unmatched #if/#endif directives");
        } else {
            --preprocessor_state.depth;
        }
        next_token();
        break;
    case d_error: user_message(350, "Error directive: %s"); break;
    case d_warning: switch_warning(); break;
    case d_warn: user_message(109, "Warn directive: %s"); break;
    case d_message: user_message(7, "Message directive: %s"); break;
    case d_unknown:
        diagnostics::report(7, at, format("Unknown compiler directive '#%s'", {token().text}));
        break;
    }
}

void handle_text_line() {
    const diagnostics::Position at = token().position;
    read_rest_of_line();
    const Token& t = token();
    output::OutputState& o = output::output_state;
    if (!o.has_text_block) {
        o.has_text_block = true;
        o.text_block_length = std::min(t.length, output::text_block_capacity);
        std::memcpy(o.text_block, t.text, static_cast<size_t>(o.text_block_length));
        if (t.length > output::text_block_capacity) diagnostics::report(105, at, "String truncated");
    } else {
        const int32_t length = std::min(t.length, text_line_limit);
        o.text_lines.emplace_back(t.text, static_cast<size_t>(length));
        if (t.length > text_line_limit) diagnostics::report(105, at, "String truncated");
    }
    next_token();
}

void check_conditionals_closed() {
    if (preprocessor_state.depth != 0) diagnostics::report_here(323, "Unmatched #if/#endif directives");
}

}  // namespace qbx::source
