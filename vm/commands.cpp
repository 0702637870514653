// Taking a command's arguments, carrying out the commands listed in commands.h and leaving their
// results where the compiled code expects them.
#include "vm/commands.h"

#include <string_view>

#include "bytecode/opcodes.h"
#include "vm/format_items.h"
#include "vm/string_rules.h"

namespace qbx::vm {

namespace {

namespace cmd = bytecode::command;

namespace pass = bytecode::pass;
constexpr int32_t result_in_acc = cmd::result_in_acc;
constexpr uint32_t string_class = bytecode::type_code::string_class;

// Pops the argument passed last, so a caller with several parameters must ask for the last one
// first. The kind check matters because both fields are copied: a string passed by PUSHSTR also
// carries its address in number, which would otherwise pass for an integer.
Value take_pending(Machine& m, bool want_string, const char* name) {
    if (m.pending.empty()) throw Fault{std::string("missing argument of '") + name + "'"};
    Argument a = std::move(m.pending.back());
    m.pending.pop_back();
    if (a.is_string != want_string) throw Fault{std::string("wrong kind of argument passed to '") + name + "'"};
    return Value{a.is_string, a.number, std::move(a.text)};
}

Value integer(int32_t v) { return Value{false, v, {}}; }
Value text(std::string s) { return Value{true, 0, std::move(s)}; }

// The character a one-character test looks at: the first of a string (0 for an empty one), or the
// low byte of a number.
int32_t character(const Value& v) {
    if (!v.is_string) return v.number & 0xFF;
    // Without the cast, a byte such as 0xE4 would come out negative where char is signed, while
    // the same character given as a number yields 228.
    return v.text.empty() ? 0 : static_cast<unsigned char>(v.text[0]);
}
// Written-out ranges keep these tests independent of the C locale; codes from 128 up fall in none
// of them.
bool is_upper(int32_t c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(int32_t c) { return c >= 'a' && c <= 'z'; }
bool is_digit(int32_t c) { return c >= '0' && c <= '9'; }
bool is_hex(int32_t c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

using Arguments = std::vector<Value>;

// A command the interpreter carries out: the name of its row, and what it makes of its arguments.
struct Handler {
    const char* name;
    // Handlers index their arguments without a check, so the row must list at least as many as the
    // handler reads, in the same order and of the same kind.
    Value (*run)(const Arguments& a);
};

// Each name must equal the row's name to the letter, a trailing + included. An entry that matches
// no row is never reached.
constexpr Handler handlers[] = {
    {"Str", [](const Arguments& a) { return text(number_text(a[0].number, a[1].number)); }},
    {"Val", [](const Arguments& a) { return integer(parse_number(a[0].text, a[1].number)); }},
    {"SubStr", [](const Arguments& a) { return text(substring(a[0].text, a[1].number, a[2].number)); }},
    {"LeftStr", [](const Arguments& a) { return text(left(a[0].text, a[1].number)); }},
    {"RightStr", [](const Arguments& a) { return text(right(a[0].text, a[1].number)); }},
    {"Pos", [](const Arguments& a) { return integer(position(a[0].text, a[1].text)); }},
    {"Upper+", [](const Arguments& a) { return text(upper(a[0].text)); }},
    {"Lower+", [](const Arguments& a) { return text(lower(a[0].text)); }},
    {"Trim", [](const Arguments& a) { return text(trim_both(a[0].text)); }},
    {"LTrim", [](const Arguments& a) { return text(trim_left(a[0].text)); }},
    {"RTrim", [](const Arguments& a) { return text(trim_right(a[0].text)); }},
    {"InsStr", [](const Arguments& a) { return text(insert(a[0].text, a[1].text, a[2].number)); }},
    {"DelStr", [](const Arguments& a) { return text(erase(a[0].text, a[1].number, a[2].number)); }},
    {"CmpiStr", [](const Arguments& a) { return integer(compare_folded(a[0].text, a[1].text)); }},
    {"isAlpha+", [](const Arguments& a) { return integer(is_upper(character(a[0])) || is_lower(character(a[0]))); }},
    {"isAlphaNum+",
     [](const Arguments& a) {
         const int32_t c = character(a[0]);
         return integer(is_upper(c) || is_lower(c) || is_digit(c));
     }},
    {"isDigit+", [](const Arguments& a) { return integer(is_digit(character(a[0]))); }},
    {"isHexDigit+", [](const Arguments& a) { return integer(is_hex(character(a[0]))); }},
    {"isLower+", [](const Arguments& a) { return integer(is_lower(character(a[0]))); }},
    {"isUpper+", [](const Arguments& a) { return integer(is_upper(character(a[0]))); }},
    {"isWhite+", [](const Arguments& a) { return integer(character(a[0]) == ' ' || character(a[0]) == '\t'); }},
};

const Handler* handler_of(const CommandRow& row) {
    // The string_view makes == compare characters; two plain char pointers would compare
    // addresses.
    for (const Handler& h : handlers)
        if (std::string_view(h.name) == row.name) return &h;
    return nullptr;
}

// A value taken from ACC or the evaluation stack: a string argument is passed as its address.
Value word_argument(Machine& m, int32_t word, uint32_t type) {
    // The class is tested as a bit, so a type code may carry other bits and still count as a
    // string.
    if ((type & string_class) == 0) return integer(word);
    return text(read_string(m, static_cast<uint32_t>(word)));
}

}  // namespace

// Walks the parameters from last to first, since both the pending arguments and the evaluation
// stack give up the latest value first, while each value is stored at its own index. The caller
// therefore sees them in list order.
std::vector<Value> take_arguments(Machine& m, const CommandRow& row) {
    if (row.signature == nullptr) return {};
    const int32_t count = row.signature[0];
    std::vector<Value> args(static_cast<size_t>(count));
    for (int32_t i = count - 1; i >= 0; --i) {
        // Type and mode sit in pairs from index 2 on: parameter 0 uses entries 2 and 3, parameter
        // 2 of SubStr entries 6 and 7.
        const auto type = static_cast<uint32_t>(row.signature[2 + 2 * i]);
        // This flag is removed because the switch compares whole mode values and would send a
        // flagged mode to the fault.
        const int32_t mode = row.signature[3 + 2 * i] & ~pass::may_be_empty;
        Value& v = args[static_cast<size_t>(i)];
        // Tested as a bit ahead of the switch, so whatever else the mode contains, the argument is
        // a pending string.
        if ((mode & pass::fresh_copy) != 0) {
            v = take_pending(m, true, row.name);
            continue;
        }
        switch (mode) {
        case pass::accumulator: v = word_argument(m, m.acc, type); break;
        case pass::byte:
        case pass::word:
        case pass::long_value:
        case pass::first_character: v = take_pending(m, false, row.name); break;
        case pass::string_value:
        case pass::c_string: v = take_pending(m, true, row.name); break;
        case pass::push:
        case pass::push_string:
        case pass::push_var_integer:
        case pass::push_string_param: v = word_argument(m, pop(m), type); break;
        case pass::address_and_capacity: {
            pop(m);  // the capacity, on top of the address
            v = word_argument(m, pop(m), type);
            break;
        }
        default: throw Fault{std::string("argument of '") + row.name + "' passed in a way the interpreter lacks"};
        }
    }
    return args;
}

// Tries three routes in turn: commands that work straight from ACC and need no row, format items,
// then the handler table. A number that none of them covers ends in a fault.
void run_command(Machine& m, int32_t number) {
    switch (number) {
    case cmd::write: write_text(m, read_string(m, static_cast<uint32_t>(m.acc))); return;
    case cmd::write_line: end_line(m); return;
    case 334:  // Warn
    case 335:  // Message
        write_line(m, read_string(m, static_cast<uint32_t>(m.acc)));
        return;
    case cmd::format_field3:
    case cmd::format_field4: format_field(m, number); return;
    default: break;
    }
    const CommandRow* row = command_row(number);
    if (row == nullptr) throw Fault{"unknown command " + std::to_string(number)};
    // Format items must branch off before the handler lookup: they depend on the fill and base
    // kept in the machine, and a handler sees only its arguments.
    if (number == cmd::format_str_item || number == cmd::format_int_item) {
        format_item(m, *row, number == cmd::format_str_item);
        return;
    }
    const Handler* handler = handler_of(*row);
    if (handler == nullptr) throw Fault{"'" + std::string(row->name) + "' is not available in the interpreter"};
    // All arguments have to be taken before the result is stored, because the address of the
    // result temporary lies beneath them on the evaluation stack. The result owns its text, so
    // overwriting the temporary cannot disturb it.
    const Value result = handler->run(take_arguments(m, *row));
    if (row->result_type == type::string) {
        if (number >= result_in_acc) {
            m.acc = static_cast<int32_t>(scratch_string(m, result.text));
        } else {
            // This pop balances the compiler's push of the temporary; leaving it out would shift
            // every later pop of the surrounding expression by one word.
            const auto temporary = static_cast<uint32_t>(pop(m));
            write_string(m, temporary, result.text, row->result_capacity);
            m.acc = static_cast<int32_t>(temporary);
        }
    } else if (row->result_type != 0) {
        // Reached only for a nonzero, non-string result type; with type 0 the handler's value is
        // dropped and ACC keeps its contents.
        m.acc = result.number;
    }
}

}  // namespace qbx::vm
