// Expected code written as listing text, one instruction a line as the code printer writes it
// ("LDINTGB 0x0000", "JZS L_0013", "L_0013:", "Message"), with the bytes of data that lies between
// bodies (variables, menu blocks, dll tables) given as bytes. The compiled code is printed and compared
// line by line; on a difference both are shown side by side, the first differing line marked.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "inspect/code_printer.h"
#include "inspect/text.h"

namespace qbx::test {

namespace code_text_detail {

// The line without blanks around it and without its comment: from a ';' outside double quotes on.
inline std::string bare_line(std::string_view line) {
    bool quoted = false;
    size_t end = line.size();
    for (size_t i = 0; i < line.size(); ++i) {
        if (quoted && line[i] == '\\') {
            ++i;
        } else if (line[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && line[i] == ';') {
            end = i;
            break;
        }
    }
    line = line.substr(0, end);
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const size_t last = line.find_last_not_of(" \t\r");
    return std::string(line.substr(first, last - first + 1));
}

constexpr size_t bytes_a_line = 8;

inline bool is_label(const std::string& line) { return !line.empty() && line.back() == ':'; }

// The offset after `count` instructions read from `at`; a byte that starts none counts as one.
inline uint32_t after_instructions(std::span<const uint8_t> code, uint32_t at, size_t count) {
    for (; count > 0 && at < code.size(); --count) {
        inspect::Instruction in;
        at += inspect::decode_instruction(code, at, in) ? in.length : 1;
    }
    return at;
}

// Bytes as lines of at most 8, "bytes 01 02 03".
inline std::vector<std::string> byte_lines(std::span<const uint8_t> bytes) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < bytes.size(); at += bytes_a_line) {
        std::string line = "bytes";
        for (size_t i = at; i < std::min(at + bytes_a_line, bytes.size()); ++i)
            line += " " + inspect::hex_digits(bytes[i], 2);
        lines.push_back(line);
    }
    return lines;
}

}  // namespace code_text_detail

// The compiled lines (`shown` as printed, with their offsets; `actual` as compared) beside the expected
// ones, the first that differs marked.
inline std::string side_by_side(const std::vector<std::string>& shown, const std::vector<std::string>& actual,
                                const std::vector<std::string>& expected) {
    constexpr size_t column = 44;
    std::string out = "  compiled" + std::string(column - 8, ' ') + "expected\n";
    bool marked = false;
    for (size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
        const bool differs = !marked && (i >= actual.size() || i >= expected.size() || actual[i] != expected[i]);
        marked = marked || differs;
        std::string left = i < shown.size() ? shown[i] : "";
        left.resize(std::max(left.size() + 1, column), ' ');
        out += (differs ? "> " : "  ") + left + (i < expected.size() ? expected[i] : "") + "\n";
    }
    return out;
}

// One stretch of expected code: instructions as listing lines, or bytes of data.
struct CodePart {
    bool instructions = true;
    std::vector<std::string> lines;
    std::vector<uint8_t> bytes;
};

// Listing text: one instruction or label a line; indentation, blank lines and comments (from a ';'
// outside quotes on) do not count.
inline CodePart listing(std::string_view text) {
    CodePart part;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        std::string line = code_text_detail::bare_line(text.substr(0, end));
        if (!line.empty()) part.lines.push_back(std::move(line));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return part;
}

// Bytes that lie in the code but are no instructions.
inline CodePart data_bytes(std::vector<uint8_t> bytes) {
    CodePart part;
    part.instructions = false;
    part.bytes = std::move(bytes);
    return part;
}

// Compares `code` from its first byte to its last with `parts`, one after the other. A listing part
// takes as many instructions as it has instruction lines, the last part everything left; labels and
// jump targets count from the start of `code`.
inline void expect_listing(std::span<const uint8_t> code, std::initializer_list<CodePart> parts) {
    using namespace code_text_detail;
    std::vector<std::string> expected, actual, shown;  // shown: the actual lines with their offsets
    auto add_bytes = [&](uint32_t from, uint32_t to) {
        for (const std::string& line : byte_lines(code.subspan(from, to - from))) {
            actual.push_back(line);
            shown.push_back(inspect::hex_digits(from, 4) + "  " + line);
            from = std::min(from + static_cast<uint32_t>(bytes_a_line), to);
        }
    };
    uint32_t at = 0;
    const auto size = static_cast<uint32_t>(code.size());
    for (const CodePart* part = parts.begin(); part != parts.end(); ++part) {
        if (!part->instructions) {
            const std::vector<std::string> lines = byte_lines(part->bytes);
            expected.insert(expected.end(), lines.begin(), lines.end());
            const uint32_t end = std::min(size, at + static_cast<uint32_t>(part->bytes.size()));
            add_bytes(at, end);
            at = end;
            continue;
        }
        expected.insert(expected.end(), part->lines.begin(), part->lines.end());
        const size_t count = static_cast<size_t>(
            std::count_if(part->lines.begin(), part->lines.end(), [](const std::string& l) { return !is_label(l); }));
        const uint32_t end = part + 1 == parts.end() ? size : after_instructions(code, at, count);
        const std::vector<std::string> lines = inspect::code_listing(code.first(end), false, at);
        const std::vector<std::string> numbered = inspect::code_listing(code.first(end), true, at);
        actual.insert(actual.end(), lines.begin(), lines.end());
        shown.insert(shown.end(), numbered.begin(), numbered.end());
        at = end;
    }
    add_bytes(at, size);  // what no part covers
    if (actual != expected) ADD_FAILURE() << "the code differs:\n" << side_by_side(shown, actual, expected);
}

inline void expect_listing(std::span<const uint8_t> code, std::string_view text) {
    expect_listing(code, {listing(text)});
}

// Quib source written indented in a raw string: the line break after the opening quote and the
// indentation common to its lines are taken out, and it ends with the line break of its last line.
inline std::string quib(std::string_view text) {
    if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        lines.push_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    if (!lines.empty() && lines.back().find_first_not_of(' ') == std::string_view::npos) lines.pop_back();
    size_t indent = std::string_view::npos;
    for (std::string_view line : lines)
        if (const size_t first = line.find_first_not_of(' '); first != std::string_view::npos)
            indent = std::min(indent, first);
    std::string out;
    for (std::string_view line : lines) out += std::string(line.substr(std::min(indent, line.size()))) + "\n";
    return out;
}

}  // namespace qbx::test
