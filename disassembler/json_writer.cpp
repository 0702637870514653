/*
 * Builds JSON text in `out`, with a stack of open containers that decides commas, line breaks and
 * indentation. Every key, value and opening bracket first goes through separate(), which looks at
 * the innermost level. Calls must nest properly, since close() pops whatever level is on top and
 * trusts the caller for the bracket.
 */
#include "disassembler/json_writer.h"

#include "disassembler/text.h"

namespace qbx::disassembler {

namespace {

// Before a value or a key: the comma and the line break or blank that separate it from the one before.
void separate(JsonWriter& j) {
    // The key already wrote its separator, so its value follows directly. Clearing the flag makes
    // the next key separate again.
    if (j.after_key) {
        j.after_key = false;
        return;
    }
    // The outermost value has nothing before it.
    if (j.levels.empty()) return;
    JsonWriter::Level& level = j.levels.back();
    if (!level.first) j.out += ',';
    if (level.inline_) {
        if (!level.first) j.out += ' ';
    } else {
        j.out += '\n';
        j.out.append(2 * j.levels.size(), ' ');
    }
    level.first = false;
}

void open(JsonWriter& j, char bracket, bool inline_) {
    separate(j);
    j.out += bracket;
    // Inside a one-line container everything stays on its line.
    const bool outer_inline = !j.levels.empty() && j.levels.back().inline_;
    j.levels.push_back(JsonWriter::Level{true, inline_ || outer_inline});
}

void close(JsonWriter& j, char bracket) {
    // Copied before the pop, after which the stack's size gives the parent's indentation for the
    // closing bracket.
    const JsonWriter::Level level = j.levels.back();
    j.levels.pop_back();
    // An empty container stays closed up, as {} or [].
    if (!level.inline_ && !level.first) {
        j.out += '\n';
        j.out.append(2 * j.levels.size(), ' ');
    }
    j.out += bracket;
    if (j.levels.empty()) j.out += '\n';
}

}  // namespace

void begin_object(JsonWriter& j, bool inline_) { open(j, '{', inline_); }
void end_object(JsonWriter& j) { close(j, '}'); }
void begin_array(JsonWriter& j, bool inline_) { open(j, '[', inline_); }
void end_array(JsonWriter& j) { close(j, ']'); }

void key(JsonWriter& j, std::string_view name) {
    separate(j);
    j.out += json_string(name);
    j.out += ": ";
    j.after_key = true;
}

void number(JsonWriter& j, int64_t value) {
    separate(j);
    j.out += std::to_string(value);
}

void string(JsonWriter& j, std::string_view bytes) {
    separate(j);
    j.out += json_string(bytes);
}

void boolean(JsonWriter& j, bool value) {
    separate(j);
    j.out += value ? "true" : "false";
}

void null(JsonWriter& j) {
    separate(j);
    j.out += "null";
}

void number_member(JsonWriter& j, std::string_view name, int64_t value) {
    key(j, name);
    number(j, value);
}

void string_member(JsonWriter& j, std::string_view name, std::string_view bytes) {
    key(j, name);
    string(j, bytes);
}

void boolean_member(JsonWriter& j, std::string_view name, bool value) {
    key(j, name);
    boolean(j, value);
}

std::string json_string(std::string_view bytes) { return escaped(bytes, "\\u", 4); }

}  // namespace qbx::disassembler
