// JSON for the protocol: a value tree read from a message, and a writer that builds messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qbx::lsp::json {

enum class Kind : uint8_t { null, boolean, number, string, array, object };

struct Member;

struct Value {
    Kind kind = Kind::null;
    bool boolean = false;
    double number = 0;
    std::string text;             // a string
    std::vector<Value> items;     // an array
    std::vector<Member> members;  // an object, in the order written

    // The member of that name, or a null value (also when this is no object).
    const Value& operator[](std::string_view key) const;
    bool is_null() const { return kind == Kind::null; }
    bool is_string() const { return kind == Kind::string; }
    bool is_number() const { return kind == Kind::number; }
    bool is_object() const { return kind == Kind::object; }
    bool is_array() const { return kind == Kind::array; }
    // The number as an integer when it is one that fits, else `otherwise`.
    int64_t integer(int64_t otherwise = 0) const;
    std::string_view string(std::string_view otherwise = {}) const;
    bool flag(bool otherwise = false) const { return kind == Kind::boolean ? boolean : otherwise; }
};

struct Member {
    std::string key;
    Value value;
};

// Nesting deeper than this is refused: a reader of messages must not be driven into deep recursion.
constexpr int depth_limit = 64;

// Reads one JSON text (a value with blanks around it). False with a reason in `error` when the text
// is not JSON or nests too deep.
bool parse(std::string_view text, Value& out, std::string& error);

// Builds JSON text: members and items are separated as they are added.
struct Writer {
    std::string out;
    std::vector<bool> first;  // per open object or array: nothing written in it yet

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    void key(std::string_view name);
    void string(std::string_view text);
    void number(int64_t n);
    void boolean(bool b);
    void null();
    // Text that is JSON already (a value read from a message and written back).
    void raw(std::string_view json);
    void value(const Value& v);
};

// A string as JSON: quotes, escapes, and every byte that is not well-formed UTF-8 as U+FFFD.
void append_string(std::string& out, std::string_view text);

}  // namespace qbx::lsp::json
