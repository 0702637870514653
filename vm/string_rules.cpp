// The string rules listed in string_rules.h. Positions arrive as 64-bit values so that start + length
// never wraps, whatever 32-bit values the program passed.
#include "vm/string_rules.h"

#include <algorithm>

#include "bytecode/integer_rules.h"

namespace qbx::vm {

namespace {

int64_t size_of(std::string_view s) { return static_cast<int64_t>(s.size()); }

// The characters at positions from .. to (1-based, inclusive) that exist.
std::string_view existing(std::string_view s, int64_t from, int64_t to) {
    // Both ends are limited before substr sees them, since substr throws when its start is past
    // the end. For "abc", 0 .. 2 becomes 1 .. 2 and gives "ab"; an empty string has to = 0 and
    // gives nothing.
    from = std::max<int64_t>(from, 1);
    to = std::min(to, size_of(s));
    if (from > to) return {};
    return s.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1));
}

char lower_char(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper_char(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The value of a digit character, or 36 for a character that is no digit in any base.
int32_t digit_value(char c) {
    // The 36 returned at the end fails the test against every base up to 36, so it stops the digit
    // loop of parse_number without a special case.
    if (c >= '0' && c <= '9') return c - '0';
    const char l = lower_char(c);
    if (l >= 'a' && l <= 'z') return l - 'a' + 10;
    return 36;
}

}  // namespace

std::string substring(std::string_view s, int64_t start, int64_t length) {
    if (length <= 0) return {};
    // For "hello", start 4 and length 5 ask for 4 .. 8 and give "lo"; start 0 and length 2 ask for
    // 0 .. 1 and give "h".
    return std::string(existing(s, start, start + length - 1));
}

std::string replace(std::string_view dest, int64_t start, int64_t length, std::string_view value) {
    const int64_t p = std::clamp<int64_t>(start, 1, size_of(dest) + 1);
    // The tail never begins before p, so no character of dest is copied twice. With "abcdef",
    // start 3, length 2 and "X", p is 3 and rest is 5: "ab" + "X" + "ef". With start -1 and length
    // 3, p is 1 and rest is 2, so only "a" goes.
    const int64_t rest = std::max(p, start + std::max<int64_t>(length, 0));
    std::string out(existing(dest, 1, p - 1));
    out += value;
    out += existing(dest, rest, size_of(dest));
    return out;
}

std::string padded(std::string text, int32_t width, char fill) {
    const int64_t w = width;
    // Negated in 64 bits, because the lowest 32-bit width has no positive 32-bit counterpart.
    const int64_t wanted = w < 0 ? -w : w;
    // Anything beyond 255 characters is cut by the store that takes the text.
    const int64_t missing = std::min<int64_t>(wanted, 256) - size_of(text);
    if (missing <= 0) return text;
    const std::string pad(static_cast<size_t>(missing), fill);
    // Width 0 has returned above. "7" with fill '0' becomes "007" for width 3 and "700" for -3.
    return w > 0 ? pad + text : text + pad;
}

int32_t parse_number(std::string_view text, int32_t base) {
    if (base < 2 || base > 36) base = 10;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    // One sign is consumed, whichever it is; a second sign or a blank after it is no digit, so
    // "--5" gives 0.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int32_t value = 0;
    for (; i < text.size() && digit_value(text[i]) < base; ++i)
        value = bytecode::add(bytecode::mul(value, base), digit_value(text[i]));
    // The sign is applied last: " -12x" builds 1, then 12, stops at x and gives -12.
    return negative ? bytecode::neg(value) : value;
}

std::string left(std::string_view s, int64_t n) { return std::string(existing(s, 1, n)); }

std::string right(std::string_view s, int64_t n) {
    if (n <= 0) return {};
    // An n above the length puts the start below 1, which existing() limits, so the whole string
    // comes back.
    return std::string(existing(s, size_of(s) - n + 1, size_of(s)));
}

int32_t position(std::string_view needle, std::string_view haystack) {
    // find would report an empty needle at index 0, which would come out as position 1.
    if (needle.empty()) return 0;
    const size_t found = haystack.find(needle);
    return found == std::string_view::npos ? 0 : static_cast<int32_t>(found) + 1;
}

std::string insert(std::string_view what, std::string_view into, int64_t at) {
    // Length 0 removes nothing: "X" into "abc" at 2 gives "aXbc", and at 9 it is appended.
    return replace(into, at, 0, what);
}

std::string erase(std::string_view s, int64_t start, int64_t count) { return replace(s, start, count, {}); }

std::string trim_left(std::string_view s) {
    const size_t first = s.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : std::string(s.substr(first));
}

std::string trim_right(std::string_view s) {
    const size_t last = s.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string() : std::string(s.substr(0, last + 1));
}

std::string trim_both(std::string_view s) { return trim_right(trim_left(s)); }

std::string upper(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), upper_char);
    return out;
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), lower_char);
    return out;
}

// Folding to lower case decides where the characters between 'Z' and 'a' sort: '_' (95) comes
// before every letter, which upper case would reverse.
int32_t compare_folded(std::string_view a, std::string_view b) { return compare(lower(a), lower(b)); }

}  // namespace qbx::vm
