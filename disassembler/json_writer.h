// A small JSON writer: objects and arrays written in order, strings escaped, indented two spaces a
// level; a container opened as `inline_` stays on one line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qbx::disassembler {

struct JsonWriter {
    struct Level {
        bool first = true;
        bool inline_ = false;
    };
    std::string out;
    std::vector<Level> levels;
    bool after_key = false;
};

void begin_object(JsonWriter& j, bool inline_ = false);
void end_object(JsonWriter& j);
void begin_array(JsonWriter& j, bool inline_ = false);
void end_array(JsonWriter& j);

// The key of the next member of the current object.
void key(JsonWriter& j, std::string_view name);

// Values, named by type so that no conversion picks the wrong one.
void number(JsonWriter& j, int64_t value);
void string(JsonWriter& j, std::string_view bytes);
void boolean(JsonWriter& j, bool value);
void null(JsonWriter& j);

// Text from the file is bytes: printable ASCII stays, the quote, the backslash and control bytes are
// escaped, and every byte from 0x80 up is written as the code point of the same number (\u0080 to
// \u00FF), so that the output is always valid JSON and the bytes can be recovered.
std::string json_string(std::string_view bytes);

// Members with their values in one call.
void number_member(JsonWriter& j, std::string_view name, int64_t value);
void string_member(JsonWriter& j, std::string_view name, std::string_view bytes);
void boolean_member(JsonWriter& j, std::string_view name, bool value);

}  // namespace qbx::disassembler
