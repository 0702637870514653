// Lines, encodings and columns.
#include "lsp/text.h"

#include <algorithm>

#include "diagnostics/diagnostics.h"

namespace qbx::lsp {

namespace {

// The characters 0x80 to 0x9F of Windows code page 1252; the five it leaves out keep their number.
constexpr uint16_t cp1252_high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Latin-1 bytes are their own code points, so only 0x80 to 0x9F under cp1252 needs the table; 0xE9
// is U+00E9 in both.
uint32_t single_byte_char(unsigned char b, Encoding encoding) {
    if (encoding == Encoding::cp1252 && b >= 0x80 && b < 0xA0) return cp1252_high[b - 0x80];
    return b;
}

// The length can't be worked out from the code: a stray byte and a real U+FFFD share a code but
// take 1 and 3 bytes. Callers step by `length`, which is at least 1, so their loops always move
// on.
struct Char {
    uint32_t code;
    uint32_t length;  // bytes
};

// The character at `i`: a UTF-8 sequence, or one byte that is none (read as U+FFFD).
Char utf8_char(std::string_view s, size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return {b0, 1};
    const size_t n = utf8_sequence_length(s, i);
    if (n == 0) return {0xFFFD, 1};
    // The lead byte carries 5, 4 or 3 payload bits for 2, 3 or 4 bytes, and each following byte
    // adds 6. E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    uint32_t code = b0 & (n == 2 ? 0x1Fu : n == 3 ? 0x0Fu : 0x07u);
    for (size_t k = 1; k < n; ++k) code = (code << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
    return {code, static_cast<uint32_t>(n)};
}

Char char_at(std::string_view s, size_t i, Encoding encoding) {
    if (encoding == Encoding::utf8) return utf8_char(s, i);
    return {single_byte_char(static_cast<unsigned char>(s[i]), encoding), 1};
}

uint32_t utf8_length(uint32_t code) { return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4; }

// The client's units of one character; an invalid byte of a UTF-8 source counts as one.
int32_t units_of(Char c, Encoding encoding, Units units) {
    switch (units) {
    // In a single-byte source the client sees the decoded text, so 0xE9 counts as the 2 bytes it
    // takes in UTF-8, not the 1 it takes here.
    case Units::utf8: return static_cast<int32_t>(encoding == Encoding::utf8 ? c.length : utf8_length(c.code));
    // Characters from U+10000 up are a surrogate pair in UTF-16.
    case Units::utf16: return c.code >= 0x10000 ? 2 : 1;
    case Units::utf32: return 1;
    }
    return 1;
}

// Folds ASCII letters only, independent of the locale; other bytes must match exactly.
bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

size_t utf8_sequence_length(std::string_view s, size_t i) {
    if (i >= s.size()) return 0;
    if (static_cast<unsigned char>(s[i]) < 0x80) return 1;
    return diagnostics::utf8_length(s.substr(i));
}

void append_utf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

Encoding encoding_named(std::string_view name) {
    for (const char* n : {"latin1", "iso-8859-1", "iso8859-1", "latin-1"})
        if (same_letters(name, n)) return Encoding::latin1;
    for (const char* n : {"windows-1252", "cp1252", "windows1252", "ansi"})
        if (same_letters(name, n)) return Encoding::cp1252;
    return Encoding::utf8;
}

std::string encode(std::string_view utf8, Encoding encoding) {
    if (encoding == Encoding::utf8) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const Char c = utf8_char(utf8, i);
        // Steps by whole characters, so each one yields exactly one output byte, and each invalid
        // input byte becomes its own "?".
        i += c.length;
        char b = '?';
        // Outside 0x80 to 0x9F both single-byte encodings agree with Unicode below 0x100, so the
        // number is the byte.
        if (c.code < 0x80 || (c.code >= 0xA0 && c.code < 0x100)) {
            b = static_cast<char>(c.code);
        } else if (c.code < 0xA0 && encoding == Encoding::latin1) {
            b = static_cast<char>(c.code);
        } else {
            // Searches the cp1252 table backwards: U+20AC is found at k = 0 and becomes 0x80. For
            // latin1 the code is 0x100 or more here, so nothing matches and the "?" stays.
            for (int k = 0; k < 32; ++k)
                if (single_byte_char(static_cast<unsigned char>(0x80 + k), encoding) == c.code)
                    b = static_cast<char>(0x80 + k);
        }
        out += b;
    }
    return out;
}

std::string decode(std::string_view bytes, Encoding encoding) {
    if (encoding == Encoding::utf8) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    // Every byte value has a character here, so decoding can't fail; the result may outgrow the
    // reserved size, as 0x80 in cp1252 becomes three bytes.
    for (const char b : bytes) append_utf8(out, single_byte_char(static_cast<unsigned char>(b), encoding));
    return out;
}

Lines index_lines(std::string_view text) {
    Lines lines;
    lines.size = static_cast<uint32_t>(text.size());
    lines.starts.push_back(0);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            // Skips the LF of a CR LF pair, which would otherwise count as a second line end. A
            // text that ends in a line end gets an empty last line: "a\r\n" has starts 0 and 3.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.starts.push_back(static_cast<uint32_t>(i + 1));
        } else if (c == '\n') {
            lines.starts.push_back(static_cast<uint32_t>(i + 1));
        }
    }
    return lines;
}

std::string_view line_text(std::string_view text, const Lines& lines, int32_t line) {
    if (line < 0 || static_cast<size_t>(line) >= lines.starts.size()) return {};
    const size_t start = lines.starts[static_cast<size_t>(line)];
    size_t end = static_cast<size_t>(line) + 1 < lines.starts.size() ? lines.starts[static_cast<size_t>(line) + 1]
                                                                      : text.size();
    while (end > start && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
    return text.substr(start, end - start);
}

int32_t client_column(std::string_view line, int32_t offset, Encoding encoding, Units units) {
    int32_t column = 0;
    size_t i = 0;
    const size_t stop = offset < 0 ? 0 : static_cast<size_t>(offset);
    // A character that starts before the offset counts whole, so an offset inside a sequence gives
    // the column after it. With UTF-16 units, byte 6 of a line holding a 2-byte and then a 4-byte
    // character is column 1 + 2 = 3.
    while (i < stop && i < line.size()) {
        const Char c = char_at(line, i, encoding);
        column += units_of(c, encoding, units);
        i += c.length;
    }
    // Past the end of the line every byte counts as one.
    if (stop > line.size()) column += static_cast<int32_t>(stop - line.size());
    return column;
}

int32_t byte_offset(std::string_view line, int32_t column, Encoding encoding, Units units) {
    int32_t at = 0;
    size_t i = 0;
    while (i < line.size()) {
        const Char c = char_at(line, i, encoding);
        const int32_t n = units_of(c, encoding, units);
        // On that same line, column 2 falls inside the surrogate pair: 1 + 2 > 2 stops the loop at
        // byte 2. A negative column stops at once and gives 0.
        if (at + n > column) break;  // a column inside a character stands for its start
        at += n;
        i += c.length;
    }
    return static_cast<int32_t>(i);
}

uint32_t text_offset(std::string_view text, const Lines& lines, int32_t line, int32_t column, Encoding encoding,
                     Units units) {
    if (line < 0) return 0;
    if (static_cast<size_t>(line) >= lines.starts.size()) return static_cast<uint32_t>(text.size());
    // The line comes without its line end, so a column too large lands before the CR or LF and
    // never in the next line. `lines` must have been indexed from this same text.
    const std::string_view l = line_text(text, lines, line);
    return lines.starts[static_cast<size_t>(line)] + static_cast<uint32_t>(byte_offset(l, column, encoding, units));
}

LineShift shift_lines(std::string_view old_text, std::string_view new_text) {
    const Lines a = index_lines(old_text);
    const Lines b = index_lines(new_text);
    const auto na = static_cast<int32_t>(a.starts.size());
    const auto nb = static_cast<int32_t>(b.starts.size());
    LineShift s;
    // Lines are compared without their line ends, so changing LF to CR LF alone leaves them alike.
    while (s.same_start < na && s.same_start < nb &&
           line_text(old_text, a, s.same_start) == line_text(new_text, b, s.same_start))
        ++s.same_start;
    s.old_end = na;
    s.new_end = nb;
    // The common end may not reach into the common start, or repeated lines would be matched
    // twice. From "a", "a" to "a", "a", "a" the start takes 2 lines, old_end stays 2 and new_end
    // stays 3, so the third line is the inserted one.
    while (s.old_end > s.same_start && s.new_end > s.same_start &&
           line_text(old_text, a, s.old_end - 1) == line_text(new_text, b, s.new_end - 1)) {
        --s.old_end;
        --s.new_end;
    }
    return s;
}

int32_t new_line(const LineShift& s, int32_t line) {
    if (line < s.same_start) return line;
    if (line >= s.old_end) return line - s.old_end + s.new_end;
    return -1;
}

int32_t old_line(const LineShift& s, int32_t line) {
    if (line < s.same_start) return line;
    if (line >= s.new_end) return line - s.new_end + s.old_end;
    return -1;
}

}  // namespace qbx::lsp
