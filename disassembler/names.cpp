// The builtin table is the compiler's data file, included here on its own so that the disassembler
// needs none of the compiler's code. An index from number to row is built at compile time.
#include "disassembler/names.h"

#include <array>
#include <cstdint>

#include "bytecode/opcodes.h"
#include "symbols/vocabulary.h"

namespace qbx::disassembler {

namespace vocabulary {
using symbols::Builtin;
using symbols::builtin_count;
#include "symbols/builtins.inc"
}  // namespace vocabulary

namespace {

// Numbers the compiler emits without a builtin row of their own.
struct ExtraName {
    int32_t number;
    const char* name;
};
namespace cmd = bytecode::command;
constexpr ExtraName extra_names[] = {
    {cmd::abs, "Abs"},
    {cmd::write, "Write"},
    {cmd::write_line, "WriteLine"},
    {cmd::query_int, "QueryInt"},
    {cmd::query_str, "QueryStr"},
    {cmd::set_int, "SetInt"},
    {cmd::set_str, "SetStr"},
    {cmd::toggle_int, "ToggleInt"},
    {cmd::str, "Str"},
    {cmd::format_str_item, "FormatStrItem"},
    {cmd::format_int_item, "FormatIntItem"},
    {cmd::format_field4, "FormatField4"},
    {cmd::format_field3, "FormatField3"},
    {cmd::key_name, "KeyName"},
    {cmd::chr_set, "ChrSet"},
};

// Every number a command byte pair can hold: prefixes 248..255 give up to (255 - 247) * 256 + 255.
constexpr int32_t number_limit = (255 - bytecode::op::command_prefix_base) * 256 + 256;

constexpr bool is_variant(const char* name) {
    const char* end = name;
    while (*end != 0) ++end;
    return end != name && end[-1] == '+';
}

// Per number: the name it is listed under, nullptr for none.
constexpr std::array<const char*, number_limit> make_index() {
    std::array<const char*, number_limit> index{};
    for (const ExtraName& e : extra_names) index[static_cast<size_t>(e.number)] = e.name;
    for (const vocabulary::Builtin& row : vocabulary::builtins) {
        if (row.command <= 0 || row.command >= number_limit) continue;
        const char*& slot = index[static_cast<size_t>(row.command)];
        if (slot == nullptr || (is_variant(slot) && !is_variant(row.name))) slot = row.name;
    }
    return index;
}

constexpr std::array<const char*, number_limit> names_by_number = make_index();

static_assert(std::string_view(names_by_number[335]) == "Message");
static_assert(std::string_view(names_by_number[cmd::format_str_item]) == "FormatStrItem");

}  // namespace

std::string_view command_name(int32_t number) {
    if (number <= 0 || number >= number_limit) return {};
    const char* name = names_by_number[static_cast<size_t>(number)];
    return name != nullptr ? std::string_view(name) : std::string_view();
}

std::string command_text(int32_t number) {
    const std::string_view name = command_name(number);
    return name.empty() ? "cmd " + std::to_string(number) : std::string(name);
}

}  // namespace qbx::disassembler
