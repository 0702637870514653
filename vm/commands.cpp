// Taking a command's arguments, carrying out the commands listed in commands.h and leaving their
// results where the compiled code expects them.
#include "vm/commands.h"

#include "bytecode/opcodes.h"
#include "vm/format_items.h"
#include "vm/string_rules.h"

namespace qbx::vm {

namespace {

namespace cmd = bytecode::command;

constexpr int32_t may_be_empty = 0x8000;
constexpr int32_t fresh_copy = 0x4000;
// From this number on a command leaves a string result in ACC instead of filling a temporary.
constexpr int32_t result_in_acc = 1024;

Value take_pending(Machine& m, bool want_string, const char* name) {
    if (m.pending.empty()) throw Fault{std::string("missing argument of '") + name + "'"};
    Argument a = std::move(m.pending.back());
    m.pending.pop_back();
    if (a.is_string != want_string) throw Fault{std::string("wrong kind of argument passed to '") + name + "'"};
    return Value{a.is_string, a.number, std::move(a.text)};
}

Value integer(int32_t v) { return Value{false, v, {}}; }
Value text(std::string s) { return Value{true, 0, std::move(s)}; }

int32_t character(const Value& v) { return v.number & 0xFF; }
bool is_upper(int32_t c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(int32_t c) { return c >= 'a' && c <= 'z'; }
bool is_digit(int32_t c) { return c >= '0' && c <= '9'; }
bool is_hex(int32_t c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The commands of the switch in evaluate, besides those run_command handles itself.
constexpr int32_t carried_out[] = {cmd::str, 778, 774, 782, 789, 786, 803, 784, 801, 785, 791,
                                   777, 775, 478, 745, 747, 753, 755, 758, 763, 765};

bool available(int32_t number) {
    for (int32_t n : carried_out)
        if (n == number) return true;
    return false;
}

// The result of command `number`, one of carried_out, from its arguments.
void evaluate(int32_t number, const std::vector<Value>& a, Value& r) {
    switch (number) {
    case cmd::str: r = text(number_text(a[0].number, a[1].number)); return;
    case 778: r = integer(parse_number(a[0].text, a[1].number)); return;                   // Val
    case 774: r = text(substring(a[0].text, a[1].number, a[2].number)); return;           // SubStr
    case 782: r = text(left(a[0].text, a[1].number)); return;                             // LeftStr
    case 789: r = text(right(a[0].text, a[1].number)); return;                            // RightStr
    case 786: r = integer(position(a[0].text, a[1].text)); return;                         // Pos
    case 803: r = text(upper(a[0].text)); return;                                         // Upper+
    case 784: r = text(lower(a[0].text)); return;                                         // Lower+
    case 801: r = text(trim_both(a[0].text)); return;                                     // Trim
    case 785: r = text(trim_left(a[0].text)); return;                                     // LTrim
    case 791: r = text(trim_right(a[0].text)); return;                                    // RTrim
    case 777: r = text(insert(a[0].text, a[1].text, a[2].number)); return;                // InsStr
    case 775: r = text(erase(a[0].text, a[1].number, a[2].number)); return;               // DelStr
    case 478: r = integer(compare_folded(a[0].text, a[1].text)); return;                   // CmpiStr
    case 745: r = integer(is_upper(character(a[0])) || is_lower(character(a[0]))); return; // isAlpha+
    case 747: {                                                                                // isAlphaNum+
        const int32_t c = character(a[0]);
        r = integer(is_upper(c) || is_lower(c) || is_digit(c));
        return;
    }
    case 753: r = integer(is_digit(character(a[0]))); return;                              // isDigit+
    case 755: r = integer(is_hex(character(a[0]))); return;                                // isHexDigit+
    case 758: r = integer(is_lower(character(a[0]))); return;                              // isLower+
    case 763: r = integer(is_upper(character(a[0]))); return;                              // isUpper+
    case 765: r = integer(character(a[0]) == ' ' || character(a[0]) == '\t'); return;     // isWhite+
    default: return;
    }
}

}  // namespace

std::vector<Value> take_arguments(Machine& m, const CommandRow& row) {
    if (row.signature == nullptr) return {};
    const int32_t count = row.signature[0];
    std::vector<Value> args(static_cast<size_t>(count));
    for (int32_t i = count - 1; i >= 0; --i) {
        const int32_t mode = row.signature[3 + 2 * i] & ~may_be_empty;
        Value& v = args[static_cast<size_t>(i)];
        if ((mode & fresh_copy) != 0) {
            v = take_pending(m, true, row.name);
            continue;
        }
        switch (mode) {
        case 1: v = integer(m.acc); break;
        case 2:
        case 3:
        case 4:
        case 11: v = take_pending(m, false, row.name); break;
        case 5:
        case 6: v = take_pending(m, true, row.name); break;
        case 7:
        case 8:
        case 14:
        case 15: v = integer(pop(m)); break;
        case 16: {
            pop(m);  // the capacity, on top of the address
            v = integer(pop(m));
            break;
        }
        default: throw Fault{std::string("argument of '") + row.name + "' passed in a way the interpreter lacks"};
        }
    }
    return args;
}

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
    if (number == cmd::format_str_item || number == cmd::format_int_item) {
        format_item(m, *row, number == cmd::format_str_item);
        return;
    }
    if (!available(number)) throw Fault{"'" + std::string(row->name) + "' is not available in the interpreter"};
    const std::vector<Value> args = take_arguments(m, *row);
    Value result;
    evaluate(number, args, result);
    if (row->result_type == type::string) {
        if (number >= result_in_acc) {
            m.acc = static_cast<int32_t>(scratch_string(m, result.text));
        } else {
            const auto temporary = static_cast<uint32_t>(pop(m));
            write_string(m, temporary, result.text, row->result_capacity);
            m.acc = static_cast<int32_t>(temporary);
        }
    } else if (row->result_type != 0) {
        m.acc = result.number;
    }
}

}  // namespace qbx::vm
