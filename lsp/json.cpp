// The JSON reader and writer of the protocol: RFC 8259 text, strings as UTF-8 with \uXXXX escapes
// (surrogate pairs joined, lone surrogates read as U+FFFD), numbers as doubles.
#include "lsp/json.h"

#include "lsp/text.h"

#include <charconv>
#include <cmath>

namespace qbx::lsp::json {

namespace {

// Turns JSON text into a tree of Values and writes such text back. Reading is a recursive descent
// over one string_view: value() looks at one character and calls string(), number(), word() or
// itself, all moving the same offset, and a failing step returns false up through its callers to
// parse(). Writing appends to one string and keeps a stack of flags, one per open object or array,
// from which the commas are decided. Calls to the writer must therefore nest properly, with a key
// before the value of a member. A lookup that finds nothing refers to null_value.
const Value null_value;

struct Reader {
    std::string_view text;
    size_t at = 0;
    std::string error;

    // Returns false so that a caller can fail and return in one statement. The first reason is
    // kept, with the byte offset where the reader stood.
    bool fail(const char* why) {
        if (error.empty()) error = std::string(why) + " at offset " + std::to_string(at);
        return false;
    }
    void blanks() {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
            ++at;
    }
    // Near the end of the text substr gives a shorter piece, so a cut word such as "tru" compares
    // unequal and nothing is read past the end. What follows is the caller's concern: "truex"
    // passes here and fails at the x.
    bool word(std::string_view w) {
        if (text.substr(at, w.size()) != w) return fail("unknown word");
        at += w.size();
        return true;
    }
    bool value(Value& v, int depth);
    bool string(std::string& out);
    bool number(Value& v);
    bool hex4(uint32_t& code);
};

constexpr uint32_t replacement = 0xFFFD;

// Four digits in either case: "00e9" gives 0xE9. The length is tested first so that the loop can
// index freely.
bool Reader::hex4(uint32_t& code) {
    if (at + 4 > text.size()) return fail("short \\u escape");
    code = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = text[at++];
        uint32_t d = 0;
        if (c >= '0' && c <= '9') d = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') d = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') d = static_cast<uint32_t>(c - 'A' + 10);
        else return fail("bad \\u escape");
        code = code * 16 + d;
    }
    return true;
}

// Entered with the offset on the opening quote, left just after the closing one. Decoded text is
// appended, so out must come in empty.
bool Reader::string(std::string& out) {
    ++at;  // the opening quote
    for (;;) {
        if (at >= text.size()) return fail("unterminated string");
        // Unsigned, because where char is signed the bytes of a UTF-8 sequence would be negative
        // and pass for control characters.
        const auto c = static_cast<unsigned char>(text[at]);
        if (c == '"') {
            ++at;
            return true;
        }
        if (c < 0x20) return fail("control character in string");
        if (c != '\\') {
            // Runs of plain characters are copied at once.
            size_t end = at + 1;
            while (end < text.size() && text[end] != '"' && text[end] != '\\' &&
                   static_cast<unsigned char>(text[end]) >= 0x20)
                ++end;
            out.append(text.substr(at, end - at));
            at = end;
            continue;
        }
        if (++at >= text.size()) return fail("unterminated escape");
        const char e = text[at++];
        switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            uint32_t code = 0;
            if (!hex4(code)) return false;
            if (code >= 0xD800 && code <= 0xDBFF) {
                // A high surrogate takes the low one that must follow it.
                uint32_t low = 0;
                if (text.substr(at, 2) == "\\u") {
                    const size_t back = at;
                    at += 2;
                    if (!hex4(low)) return false;
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. Each
                        // half carries ten bits.
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    } else {
                        code = replacement;
                        at = back;  // the escape after it is read on its own
                    }
                } else {
                    code = replacement;
                }
            } else if (code >= 0xDC00 && code <= 0xDFFF) {
                code = replacement;
            }
            append_utf8(out, code);
            break;
        }
        default: return fail("unknown escape");
        }
    }
}

// The offset walks the grammar first, then from_chars converts just that span. After a leading 0
// no more digits are taken: of "01" the 1 is left over, and the caller fails on it.
bool Reader::number(Value& v) {
    // number = [ "-" ] int [ frac ] [ exp ], checked by hand: from_chars would take more forms.
    const size_t start = at;
    auto digits = [&] {
        const size_t from = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        return at > from;
    };
    if (at < text.size() && text[at] == '-') ++at;
    if (at < text.size() && text[at] == '0') {
        ++at;
    } else if (!digits()) {
        return fail("bad number");
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        if (!digits()) return fail("bad fraction");
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (!digits()) return fail("bad exponent");
    }
    // from_chars leaves d untouched when the result is out of range, so 1e999 is accepted and read
    // as 0.
    double d = 0;
    const auto r = std::from_chars(text.data() + start, text.data() + at, d);
    if (r.ec != std::errc{} && r.ec != std::errc::result_out_of_range) return fail("bad number");
    v.kind = Kind::number;
    v.number = d;
    return true;
}

// The outermost value has depth 1. With a limit of 64, 64 nested arrays pass if the innermost is
// empty; an item in it would have depth 65 and fail. The Value must come in fresh, since fields of
// other kinds are not reset.
bool Reader::value(Value& v, int depth) {
    if (depth > depth_limit) return fail("nesting too deep");
    blanks();
    if (at >= text.size()) return fail("value expected");
    const char c = text[at];
    switch (c) {
    case '{': {
        v.kind = Kind::object;
        ++at;
        blanks();
        if (at < text.size() && text[at] == '}') {
            ++at;
            return true;
        }
        for (;;) {
            blanks();
            if (at >= text.size() || text[at] != '"') return fail("member name expected");
            // The reference stays valid through the recursion, which fills m.value and does not
            // grow this vector. A repeated name becomes a second member.
            Member& m = v.members.emplace_back();
            if (!string(m.key)) return false;
            blanks();
            if (at >= text.size() || text[at] != ':') return fail("':' expected");
            ++at;
            if (!value(m.value, depth + 1)) return false;
            blanks();
            // After a comma the loop demands another name, so {"a":1,} is refused.
            if (at < text.size() && text[at] == ',') {
                ++at;
                continue;
            }
            if (at < text.size() && text[at] == '}') {
                ++at;
                return true;
            }
            return fail("',' or '}' expected");
        }
    }
    case '[': {
        v.kind = Kind::array;
        ++at;
        blanks();
        if (at < text.size() && text[at] == ']') {
            ++at;
            return true;
        }
        for (;;) {
            // In [1,] the value after the comma starts at the bracket, which number() refuses.
            if (!value(v.items.emplace_back(), depth + 1)) return false;
            blanks();
            if (at < text.size() && text[at] == ',') {
                ++at;
                continue;
            }
            if (at < text.size() && text[at] == ']') {
                ++at;
                return true;
            }
            return fail("',' or ']' expected");
        }
    }
    case '"': v.kind = Kind::string; return string(v.text);
    case 't': v.kind = Kind::boolean; v.boolean = true; return word("true");
    case 'f': v.kind = Kind::boolean; return word("false");
    case 'n': v.kind = Kind::null; return word("null");
    default: return number(v);
    }
}

}  // namespace

// Searches in written order, so the first of repeated names wins. Anything but an object read by
// parse() has no members, which lets lookups be chained without testing each step: a missing link
// gives null_value, and so does every lookup on that.
const Value& Value::operator[](std::string_view key) const {
    for (const Member& m : members)
        if (m.key == key) return m.value;
    return null_value;
}

int64_t Value::integer(int64_t otherwise) const {
    // Up to 9.0e15, a little below 2^53, doubles hold whole numbers exactly and the cast cannot
    // overflow. The range test is negated so that a NaN fails it too.
    if (kind != Kind::number || !(number >= -9.0e15 && number <= 9.0e15)) return otherwise;
    // 3.0 equals its floor and gives 3; 2.5 has the floor 2 and gives the fallback.
    const double whole = std::floor(number);
    return whole == number ? static_cast<int64_t>(whole) : otherwise;
}

std::string_view Value::string(std::string_view otherwise) const {
    return kind == Kind::string ? std::string_view(text) : otherwise;
}

// On failure out may hold the part of the tree read so far. On success error is left as it was.
bool parse(std::string_view text, Value& out, std::string& error) {
    Reader r;
    r.text = text;
    out = Value{};
    if (!r.value(out, 1)) {
        error = r.error;
        return false;
    }
    r.blanks();
    if (r.at != text.size()) {
        error = "text after the value at offset " + std::to_string(r.at);
        return false;
    }
    return true;
}

// ---- Writer ---------------------------------------------------------------------------------------

void append_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    // Each path moves i itself: by one byte, or by the whole length of a UTF-8 sequence, which
    // must not be split.
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else if (const size_t n = utf8_sequence_length(text, i); n > 0) {
                out.append(text.substr(i, n));
                i += n;
                continue;
            } else {
                out += "\xEF\xBF\xBD";  // U+FFFD
            }
        }
        ++i;
    }
    out += '"';
}

namespace {

// Called before anything is added at the place of an item. In [1,2] the 1 finds the flag true,
// writes no comma and clears it; the 2 finds it false and writes one. Outside any object or array
// there is no flag and no comma.
void separate(Writer& w) {
    if (w.first.empty()) return;
    if (!w.first.back()) w.out += ',';
    w.first.back() = false;
}

}  // namespace

// The comma belongs to the parent, so it is settled before the new object's own flag is pushed on
// top.
void Writer::begin_object() {
    separate(*this);
    out += '{';
    first.push_back(true);
}

// Needs an open object, since the stack must not be empty. The parent's flag was cleared at the
// beginning, so its next item gets a comma.
void Writer::end_object() {
    out += '}';
    first.pop_back();
}

void Writer::begin_array() {
    separate(*this);
    out += '[';
    first.push_back(true);
}

void Writer::end_array() {
    out += ']';
    first.pop_back();
}

// Valid inside an open object, as the flag on top is changed.
void Writer::key(std::string_view name) {
    separate(*this);
    append_string(out, name);
    out += ':';
    first.back() = true;  // the value that follows takes no comma
}

void Writer::string(std::string_view text) {
    separate(*this);
    append_string(out, text);
}

void Writer::number(int64_t n) {
    separate(*this);
    out += std::to_string(n);
}

void Writer::boolean(bool b) {
    separate(*this);
    out += b ? "true" : "false";
}

void Writer::null() {
    separate(*this);
    out += "null";
}

// The text is copied unchecked; it has to be one complete value, or the message around it breaks.
void Writer::raw(std::string_view json) {
    separate(*this);
    out.append(json);
}

void Writer::value(const Value& v) {
    switch (v.kind) {
    case Kind::null: null(); break;
    case Kind::boolean: boolean(v.boolean); break;
    case Kind::number: {
        // integer() yields nothing beyond 9.0e15 either way, so INT64_MIN can stand for "not a
        // whole number". 3.0 is written as 3, while 0.5 goes through to_chars.
        const int64_t whole = v.integer(INT64_MIN);
        if (whole != INT64_MIN) {
            number(whole);
        } else {
            separate(*this);
            // The shortest form that reads back as the same double takes at most 24 characters, as
            // in -1.7976931348623157e+308, so the buffer cannot run out.
            char buffer[32];
            const auto r = std::to_chars(buffer, buffer + sizeof buffer, v.number);
            out.append(buffer, r.ptr);
        }
        break;
    }
    case Kind::string: string(v.text); break;
    case Kind::array:
        begin_array();
        for (const Value& item : v.items) value(item);
        end_array();
        break;
    case Kind::object:
        begin_object();
        for (const Member& m : v.members) {
            key(m.key);
            value(m.value);
        }
        end_object();
        break;
    }
}

}  // namespace qbx::lsp::json
