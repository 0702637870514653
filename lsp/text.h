// The text of a document: lines as the compiler counts them (CR, LF and CR LF each end one), the
// source encoding the compiler reads, and columns as the client counts them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qbx::lsp {

// How the client counts the characters of a line (the negotiated position encoding).
enum class Units : uint8_t { utf8, utf16, utf32 };

// The encoding of the bytes the compiler reads. The client always sends and receives UTF-8 text.
enum class Encoding : uint8_t { utf8, latin1, cp1252 };

// The encoding a setting names ("utf-8", "latin1", "windows-1252", ...), utf8 when unknown.
Encoding encoding_named(std::string_view name);

// Text from the client (UTF-8) in a source encoding; characters it lacks become "?".
std::string encode(std::string_view utf8, Encoding encoding);
// Bytes in a source encoding as UTF-8 (invalid UTF-8 is kept byte for byte).
std::string decode(std::string_view bytes, Encoding encoding);

// The length of the well-formed UTF-8 sequence at `i`, 0 when none starts there.
size_t utf8_sequence_length(std::string_view s, size_t i);
// Appends a code point as UTF-8.
void append_utf8(std::string& out, uint32_t code);

// Where each line starts in a text.
struct Lines {
    std::vector<uint32_t> starts;  // byte offset of each line; always at least one
    uint32_t size = 0;             // of the whole text
};
Lines index_lines(std::string_view text);
// The bytes of line `line` (0-based) without its line end; "" past the end.
std::string_view line_text(std::string_view text, const Lines& lines, int32_t line);

// The client's column of byte `offset` of a line.
int32_t client_column(std::string_view line, int32_t offset, Encoding encoding, Units units);
// The byte offset in a line of the client's column `column`; past the end, the line's length.
int32_t byte_offset(std::string_view line, int32_t column, Encoding encoding, Units units);

// A position of the client (0-based line, column in its units) as a byte offset into the text.
uint32_t text_offset(std::string_view text, const Lines& lines, int32_t line, int32_t column, Encoding encoding,
                     Units units);

// How the lines of a text moved when it was edited, from the lines before and after the edit that
// stayed alike (the common start and the common end).
struct LineShift {
    int32_t same_start = 0;   // lines 0 .. same_start-1 are unchanged
    int32_t old_end = 0;      // old lines from here on are the new lines from new_end on
    int32_t new_end = 0;
};
LineShift shift_lines(std::string_view old_text, std::string_view new_text);
// The new line of an old one, or -1 when it was changed; and the other way.
int32_t new_line(const LineShift& s, int32_t old_line);
int32_t old_line(const LineShift& s, int32_t new_line);

}  // namespace qbx::lsp
