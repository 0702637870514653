// An index from command number to row, built at compile time.
#include "inspect/commands.h"

#include <array>
#include <string_view>

#include "bytecode/opcodes.h"
#include "symbols/builtin_rows.h"

namespace qbx::inspect {

namespace {

namespace cmd = bytecode::command;

// The arguments the compiler passes to the commands it emits on its own: a format item its value and
// its width (in ACC), `str` the value and the base.
namespace pass = bytecode::pass;
namespace type_code = bytecode::type_code;
constexpr auto integer = static_cast<int32_t>(type_code::integer), string = static_cast<int32_t>(type_code::string);
constexpr int32_t sig_format_string[] = {2, 0, string, pass::string_value, integer, pass::accumulator};
constexpr int32_t sig_format_integer[] = {2, 0, integer, pass::long_value, integer, pass::accumulator};
constexpr uint8_t string_capacity = 255;

// Numbers the compiler emits without a row of their own (the accessors' rows emit no number).
constexpr CommandRow extra_rows[] = {
    {"Abs", type_code::integer, 0, nullptr, true},
    {"Write", 0, 0, nullptr, true},
    {"WriteLine", 0, 0, nullptr, true},
    {"QueryInt", type_code::integer, 0, nullptr, true},
    {"QueryStr", type_code::string, string_capacity, nullptr, true},
    {"SetInt", type_code::integer, 0, nullptr, true},
    {"SetStr", type_code::string, string_capacity, nullptr, true},
    {"ToggleInt", type_code::integer, 0, nullptr, true},
    {"FormatStrItem", 0, 0, sig_format_string, true},
    {"FormatIntItem", 0, 0, sig_format_integer, true},
    {"FormatField4", 0, 0, nullptr, true},
    {"FormatField3", 0, 0, nullptr, true},
};
constexpr int32_t extra_numbers[] = {cmd::abs,           cmd::write,           cmd::write_line,    cmd::query_int,
                                     cmd::query_str,     cmd::set_int,         cmd::set_str,       cmd::toggle_int,
                                     cmd::format_str_item, cmd::format_int_item, cmd::format_field4, cmd::format_field3};
static_assert(std::size(extra_rows) == std::size(extra_numbers));

// Every number a command byte pair can hold: prefixes 248..255 give up to (255 - 247) * 256 + 255.
constexpr int32_t number_limit = (255 - bytecode::op::command_prefix_base) * 256 + 256;

constexpr bool is_variant(const char* name) {
    const std::string_view n(name);
    return !n.empty() && n.back() == '+';
}

struct Index {
    std::array<CommandRow, number_limit> rows{};
    std::array<bool, number_limit> present{};
};

constexpr Index make_index() {
    Index index;
    for (const symbols::Builtin& b : symbols::builtins) {
        if (b.command <= 0 || b.command >= number_limit) continue;
        const auto n = static_cast<size_t>(b.command);
        if (index.present[n] && !(is_variant(index.rows[n].name) && !is_variant(b.name))) continue;
        index.rows[n] = CommandRow{b.name, b.result_type, b.result_capacity, b.signature, b.confirmed};
        index.present[n] = true;
    }
    for (size_t i = 0; i < std::size(extra_rows); ++i) {
        const auto n = static_cast<size_t>(extra_numbers[i]);
        index.rows[n] = extra_rows[i];
        index.present[n] = true;
    }
    return index;
}

constexpr Index index = make_index();

constexpr std::string_view name_of(int32_t number) { return index.rows[static_cast<size_t>(number)].name; }
// Shared numbers go to the row without "+"; the compiler's own numbers keep their names.
static_assert(name_of(593) == "FFisDir" && name_of(1056) == "lRead" && name_of(346) == "AbandonFile+" &&
              name_of(cmd::str) == "Str" && name_of(cmd::key_name) == "KeyName" && name_of(cmd::chr_set) == "ChrSet");

}  // namespace

const CommandRow* command_row(int32_t number) {
    if (number <= 0 || number >= number_limit) return nullptr;
    const auto n = static_cast<size_t>(number);
    return index.present[n] ? &index.rows[n] : nullptr;
}

}  // namespace qbx::inspect
