// Directives and text lines: handled inside the token stream wherever a parser meets "#" or, at top
// level, "$". Includes, constant definitions, conditional compilation with skipping, warning
// switches and user messages.
#pragma once

#include <cstdint>

namespace qbx::source {

// Longest text of a later "$" line: its length is stored in one byte.
constexpr int32_t text_line_limit = 255;

struct PreprocessorState {
    int32_t depth = 0;  // open conditional sections being compiled
};

extern PreprocessorState preprocessor_state;
void reset_preprocessor();

// With "#" current: consumes the directive; the token after it (or after the skipped section) is
// current afterwards. An unknown directive leaves its name current.
void handle_directive();
// With "$" current: the rest of the line becomes the text block or one of the packed text lines.
void handle_text_line();
// At the end of the main source: every conditional section must be closed.
void check_conditionals_closed();

}  // namespace qbx::source
