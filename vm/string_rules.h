// What the string instructions and string commands compute, on plain strings: positions are 1-based,
// a string holds at most 255 characters, comparisons are on unsigned bytes.
//
//   substring(s, start, length)     the characters at positions start .. start + length - 1 that exist;
//                                   positions below 1 or past the end simply do not exist (SUBSTR,
//                                   SubStr, the one-character index s[i]).
//   replace(dest, start, length, v) dest[1 .. p - 1] + v + dest[start + length ..], where p is start
//                                   limited to 1 .. length of dest + 1: the characters of
//                                   start .. start + length - 1 that exist are removed and v takes the
//                                   place of the first of them (STSUBSTR, STSUBSTRV).
//   compare(a, b)                   -1, 0 or 1, byte by byte; a proper prefix is smaller.
//   number_text(v, base)            base 10 (and any base outside 2 .. 36, 0 included): signed decimal;
//                                   bases 2 .. 36: the unsigned 32-bit value, digits then upper-case
//                                   letters (Str, the value of a format item).
//   padded(text, width, fill)       width > 0: fill on the left up to width; width < 0: fill on the
//                                   right up to -width; the text itself is never cut.
//   parse_number(text, base)        leading blanks, an optional sign, then the longest run of digits of
//                                   the base (letters of either case from 10 on); base 2 .. 36, any
//                                   other base counts as 10; no digits give 0; the value wraps in 32 bits
//                                   (Val).
//   left(s, n), right(s, n)         the first or last n characters; n <= 0 gives the empty string.
//   position(needle, haystack)      1-based start of the first occurrence; 0 when there is none or the
//                                   needle is empty (Pos).
//   insert(what, into, at)          `into` with `what` put before its character `at`, which is limited to
//                                   1 .. length + 1 (InsStr: the inserted string comes first, like
//                                   Pos's needle).
//   erase(s, start, count)          s without the characters of start .. start + count - 1 that exist
//                                   (DelStr).
//   trim_left/right/both            without the leading and/or trailing blanks (character 32 only).
//   upper, lower                    ASCII letters only.
//   compare_folded(a, b)            compare() after ASCII lower-casing both (CmpiStr).
// Results longer than 255 characters are cut by the store that receives them, never here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bytecode/text_rules.h"

namespace qbx::vm {

std::string substring(std::string_view s, int64_t start, int64_t length);
std::string replace(std::string_view dest, int64_t start, int64_t length, std::string_view value);
// Shared with the compiler's constant folding, so that folded and computed values agree.
inline int32_t compare(std::string_view a, std::string_view b) { return bytecode::compare_texts(a, b); }
using bytecode::number_text;
std::string padded(std::string text, int32_t width, char fill);
int32_t parse_number(std::string_view text, int32_t base);
std::string left(std::string_view s, int64_t n);
std::string right(std::string_view s, int64_t n);
int32_t position(std::string_view needle, std::string_view haystack);
std::string insert(std::string_view what, std::string_view into, int64_t at);
std::string erase(std::string_view s, int64_t start, int64_t count);
std::string trim_left(std::string_view s);
std::string trim_right(std::string_view s);
std::string trim_both(std::string_view s);
std::string upper(std::string_view s);
std::string lower(std::string_view s);
int32_t compare_folded(std::string_view a, std::string_view b);

}  // namespace qbx::vm
