/*
 * Turns numbers and raw bytes into printable text, compares names and loads a file into memory.
 * The hexadecimal helpers are layered: one routine makes the digits, and the prefixed form, the
 * string escapes and the damage message all build on it. No state is kept between calls.
 */
#include "inspect/text.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qbx::inspect {

namespace {
constexpr char digit_chars[] = "0123456789ABCDEF";
}

std::string hex_digits(uint32_t value, int digits) {
    std::string out;
    // Testing after the first digit lets zero still give "0". Digits come lowest first and go in
    // at the front: 0x1A2 grows as "2", "A2", "1A2", then is padded to "01A2" for four digits.
    // Longer values are not cut.
    do {
        out.insert(out.begin(), digit_chars[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    if (static_cast<int>(out.size()) < digits) out.insert(0, static_cast<size_t>(digits) - out.size(), '0');
    return out;
}

std::string hex(uint32_t value, int digits) { return "0x" + hex_digits(value, digits); }

std::string escaped(std::string_view bytes, const char* prefix, int digits) {
    std::string out = "\"";
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (b >= 0x20 && b < 0x7F) {
                out += c;
            } else {
                out += prefix;
                out += hex_digits(b, digits);
            }
        }
    }
    out += '"';
    return out;
}

std::string quoted(std::string_view bytes) { return escaped(bytes, "\\x", 2); }

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Only a to z are folded, whatever the locale, so bytes above 0x7F must match exactly.
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

bool read_file(const std::string& name, std::vector<uint8_t>& bytes, std::string& problem) {
    std::error_code error;
    // With an error code this does not throw. A missing file counts as no directory and goes on to
    // the open, which reports the reason.
    if (std::filesystem::is_directory(name, error)) {
        problem = "is a directory";
        return false;
    }
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        problem = std::strerror(errno);
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        problem = "read error";
        return false;
    }
    return true;
}

std::string damage_text(uint32_t offset, const std::string& message) {
    return "damaged at offset " + hex(offset) + ": " + message;
}

}  // namespace qbx::inspect
