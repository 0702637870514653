/*
 * Turns the kinds found in a decoded macro file into printable words, and tells how much of the
 * header's tables a given form uses. The two name arrays run parallel to the header's fields, and
 * hooks_in and sections_in give how many of their leading entries apply.
 */
#include "disassembler/descriptions.h"

namespace qbx::disassembler {

const char* const hook_names[bytecode::hook_count] = {"Main", "WhenLoaded", "WhenPurged", "MainMenu"};
const char* const section_names[bytecode::section_count] = {"key tables", "publics", "code", "texts"};

const char* form_name(inspect::Form form) {
    switch (form) {
    case inspect::Form::stand_alone: return "stand-alone";
    case inspect::Form::configuration: return "configuration";
    case inspect::Form::interface: return "interface";
    case inspect::Form::settings: return "settings";
    case inspect::Form::debug_only: return "debug only";
    }
    // Reached only by a value outside the enumeration; without a default case, compilers can warn
    // about a form that has no name here.
    return "unknown";
}

const char* block_kind_name(inspect::BlockKind kind) {
    switch (kind) {
    case inspect::BlockKind::code: return "code";
    case inspect::BlockKind::menu: return "menu";
    case inspect::BlockKind::help: return "help";
    case inspect::BlockKind::text: return "text";
    case inspect::BlockKind::key_hint: return "key hint";
    case inspect::BlockKind::data: return "data";
    }
    return "unknown";
}

std::string public_kind_name(uint8_t kind) {
    switch (kind) {
    case bytecode::public_kind::plain: return "plain";
    case bytecode::public_kind::main_entry: return "main";
    case bytecode::public_kind::protected_entry: return "protected";
    // An unlisted kind keeps its number, so 9 gives "kind 9"; this built text is why the result is
    // a std::string and not a literal.
    default: return "kind " + std::to_string(kind);
    }
}

int hooks_in(const inspect::Header& header) {
    return header.form == inspect::Form::debug_only ? 0 : bytecode::hook_count;
}

// The stand-alone header has no entry for its texts: their lengths follow the section table.
int sections_in(const inspect::Header& header) {
    switch (header.form) {
    // Leaving out one entry drops the last of section_names, "texts", so that name must stay at
    // the end.
    case inspect::Form::stand_alone: return bytecode::section_count - 1;
    case inspect::Form::debug_only: return 0;
    default: return bytecode::section_count;
    }
}

std::string key_hint_text(const inspect::MacroFile& file, const inspect::Block& block) {
    std::string text;
    // Stops at the block's end, the code's end or the first NUL, whichever comes first: a block of
    // "A", "b", NUL, NUL gives "Ab", and an offset past the code gives an empty text.
    for (uint32_t at = block.offset; at < block.offset + block.length && at < file.code.size(); ++at) {
        if (file.code[at] == 0) break;
        text += static_cast<char>(file.code[at]);
    }
    return text;
}

}  // namespace qbx::disassembler
