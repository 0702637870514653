/*
 * Turns a decoded macro file into one JSON object by walking its records in a fixed order and
 * handing each to a JsonWriter. The names found for the code are worked out once in json_listing()
 * and passed down to the parts that refer to code offsets. Calls on the writer are the output:
 * their order is the order of the members, each key must be followed by exactly one value, and
 * each begin needs its end on every path. Absent data shows in two ways, as an explicit null for
 * offsets and as a missing member for names.
 */
#include "disassembler/json.h"

#include <cstddef>
#include <string_view>

#include "bytecode/opcodes.h"
#include "bytecode/data_blocks.h"
#include "bytecode/file_layout.h"
#include "disassembler/descriptions.h"
#include "disassembler/json_writer.h"
#include "disassembler/names.h"
#include "disassembler/text.h"

namespace qbx::disassembler {

namespace {

using inspect::Block;
using inspect::BlockKind;
using inspect::Instruction;

// A word of the listing as a JSON identifier: "stand-alone" and "key hint" become "stand_alone" and
// "key_hint".
std::string identifier(std::string_view words) {
    // Works on a copy, because the view cannot be written through. Each blank or hyphen is
    // replaced one for one, so the length stays the same.
    std::string text(words);
    for (char& c : text)
        if (c == ' ' || c == '-') c = '_';
    return text;
}

// A code offset, or null for the -1 that stands for none.
void offset_member(JsonWriter& j, std::string_view name, int64_t offset) {
    // The key is written before the test, so the member is there in both cases and both branches
    // owe it exactly one value. Any negative offset counts as none.
    key(j, name);
    if (offset < 0) {
        null(j);
    } else {
        number(j, offset);
    }
}

// Leaves the member out when the value is empty, where offset_member() would write null. A script
// has to take a missing name as "no name known".
void name_member(JsonWriter& j, std::string_view name, std::string_view value) {
    if (!value.empty()) string_member(j, name, value);
}

// Two digits a byte with nothing between them. The loop stops at the end of the code, so the text
// can be shorter than asked for: three bytes wanted where two are left give four digits.
std::string hex_bytes(const std::vector<uint8_t>& code, uint32_t from, uint32_t count) {
    std::string text;
    for (uint32_t i = 0; i < count && from + i < code.size(); ++i) text += hex_digits(code[from + i], 2);
    return text;
}

// What a key or menu item runs: a command below the body base, else a body at the value less the base.
void binding(JsonWriter& j, const CodeNames& names, uint32_t value) {
    constexpr uint32_t base = bytecode::body_base;
    begin_object(j, true);
    // The raw value is written whichever way it is read below. A value equal to the base is a body
    // at offset 0, and base + 16 is a body at offset 16.
    number_member(j, "value", value);
    if (value < base) {
        number_member(j, "command", value);
        name_member(j, "name", command_name(static_cast<int32_t>(value)));
        // Written only when true, so a missing "assumed" means false.
        if (command_assumed(static_cast<int32_t>(value))) boolean_member(j, "assumed", true);
    } else {
        number_member(j, "body", value - base);
        name_member(j, "name", name_at(names, value - base));
    }
    end_object(j);
}

// Which members follow the sections depends on the form of the file, so a script should look at
// "form" before it expects them.
void write_header(JsonWriter& j, const inspect::MacroFile& file, const CodeNames& names) {
    const inspect::Header& h = file.header;
    key(j, "header");
    begin_object(j);
    string_member(j, "form", identifier(form_name(h.form)));
    number_member(j, "version", h.version);
    number_member(j, "kind", h.kind);
    key(j, "hooks");
    begin_array(j);
    // The index ties each hook name to its entry in the header, so the order of hook_names must
    // match that of h.hooks. The section loop below relies on section_names in the same way.
    for (int i = 0; i < hooks_in(h); ++i) {
        begin_object(j, true);
        string_member(j, "hook", hook_names[i]);
        offset_member(j, "offset", h.hooks[i]);
        // The sign is tested before the cast: -1 as a uint32_t would be 4294967295 and would be
        // looked up as if it were an offset.
        if (h.hooks[i] >= 0) name_member(j, "name", name_at(names, static_cast<uint32_t>(h.hooks[i])));
        end_object(j);
    }
    end_array(j);
    key(j, "sections");
    begin_array(j);
    for (int i = 0; i < sections_in(h); ++i) {
        begin_object(j, true);
        string_member(j, "section", identifier(section_names[i]));
        number_member(j, "size", h.sections[i].size);
        number_member(j, "offset", h.sections[i].offset);
        end_object(j);
    }
    end_array(j);
    // A stand-alone file has the two text sizes, the other forms have the two table offsets, and a
    // debug-only file gets neither pair.
    if (h.form == inspect::Form::stand_alone) {
        number_member(j, "text_total", h.text_total);
        number_member(j, "text_block", h.text_block);
    } else if (h.form != inspect::Form::debug_only) {
        offset_member(j, "key_assignments", h.key_assignments);
        offset_member(j, "prompt_keys", h.prompt_keys);
    }
    if (h.form == inspect::Form::interface) string_member(j, "source_path", h.source_path);
    end_object(j);
}

// Writes its own key, so it may only be called directly inside an object. Packed text, help blocks
// and text blocks share it, which gives them the same "strings" member.
void strings(JsonWriter& j, const std::vector<std::string>& list) {
    key(j, "strings");
    begin_array(j);
    for (const std::string& s : list) string(j, s);
    end_array(j);
}

// Both members are written even when they are empty, so scripts find them in every file. The text
// listing drops empty ones instead.
void write_texts(JsonWriter& j, const inspect::MacroFile& file) {
    string_member(j, "text_block", file.text_block);
    key(j, "packed_text");
    begin_object(j);
    number_member(j, "length", file.packed.length);
    strings(j, file.packed.strings);
    end_object(j);
}

void write_key_tables(JsonWriter& j, const inspect::MacroFile& file, const CodeNames& names) {
    key(j, "key_tables");
    begin_array(j);
    for (const inspect::KeyTable& t : file.key_tables) {
        begin_object(j);
        number_member(j, "offset", t.offset);
        number_member(j, "length", t.length);
        boolean_member(j, "keydef", t.keydef);
        key(j, "bindings");
        begin_array(j);
        // Each binding is an inline object, which keeps it on one line together with the object
        // that binding() nests under "runs".
        for (const inspect::KeyBinding& k : t.bindings) {
            begin_object(j, true);
            number_member(j, "first", k.first);
            number_member(j, "second", k.second);
            key(j, "runs");
            binding(j, names, k.value);
            end_object(j);
        }
        end_array(j);
        end_object(j);
    }
    end_array(j);
}

void write_publics(JsonWriter& j, const inspect::MacroFile& file) {
    key(j, "publics");
    begin_array(j);
    for (const inspect::Public& p : file.publics) {
        begin_object(j, true);
        string_member(j, "kind", identifier(public_kind_name(p.kind)));
        // The 16-bit marker for an absent offset is turned into -1, which offset_member() writes
        // as null. Passed on unchanged it would look like a real offset.
        offset_member(j, "offset", p.code_offset == bytecode::absent_offset16 ? -1 : int64_t{p.code_offset});
        string_member(j, "name", p.name);
        end_object(j);
    }
    end_array(j);
}

// Writes one of two shapes: a builtin command with its number and name, or an opcode with its
// mnemonic, operands and perhaps a target. Both begin with the offset and the raw bytes.
void write_instruction(JsonWriter& j, const inspect::MacroFile& file, const CodeNames& names, const Instruction& in) {
    begin_object(j, true);
    number_member(j, "offset", in.offset);
    string_member(j, "bytes", hex_bytes(file.code, in.offset, in.length));
    // Here in.number is a command number and not an index into the opcode table, so this case must
    // return before the lookup below. The object is closed first to keep the writer's levels
    // balanced.
    if (in.command) {
        number_member(j, "command", in.number);
        name_member(j, "name", command_name(in.number));
        if (command_assumed(in.number)) boolean_member(j, "assumed", true);
        end_object(j);
        return;
    }
    const auto opcode = static_cast<uint8_t>(in.number);
    string_member(j, "mnemonic", bytecode::opcodes[opcode].mnemonic);
    key(j, "operands");
    begin_array(j);
    // The operands are an array for every opcode: empty for none, two numbers for local_capacity,
    // and one element otherwise. Scripts can loop over it without knowing the opcode.
    switch (bytecode::opcodes[opcode].operands) {
    case bytecode::Operands::none: break;
    case bytecode::Operands::string: string(j, in.text); break;
    case bytecode::Operands::local_capacity:
        number(j, in.operand);
        number(j, in.operand2);
        break;
    default: number(j, in.operand); break;
    }
    end_array(j);
    // A negative target means the instruction has none. The name of what lies there is added only
    // for the three calls; other opcodes with a target give just the offset.
    if (in.target >= 0) {
        number_member(j, "target", in.target);
        if (opcode == bytecode::op::CALL || opcode == bytecode::op::CALLMENU || opcode == bytecode::op::CALLMENUS)
            name_member(j, "name", name_at(names, static_cast<uint32_t>(in.target)));
    }
    end_object(j);
}

void write_menu(JsonWriter& j, const CodeNames& names, const inspect::Menu& m) {
    key(j, "menu");
    begin_object(j);
    number_member(j, "flags", m.flags);
    number_member(j, "width", m.width);
    string_member(j, "name", m.name);
    string_member(j, "title", m.title);
    offset_member(j, "history", m.history);
    key(j, "items");
    begin_array(j);
    for (const inspect::MenuItem& item : m.items) {
        begin_object(j, true);
        string_member(j, "text", item.text);
        number_member(j, "flags", item.flags);
        key(j, "runs");
        // A negative binding means that the item runs nothing. The null is needed because the key
        // "runs" is already written and must get a value.
        if (item.binding >= 0) {
            binding(j, names, static_cast<uint32_t>(item.binding));
        } else {
            null(j);
        }
        offset_member(j, "value", item.value);
        offset_member(j, "state", item.state);
        offset_member(j, "key_hint", item.key_hint);
        string_member(j, "help", item.help);
        end_object(j);
    }
    end_array(j);
    end_object(j);
}

// The members common to all blocks come first, then those of the block's kind. Scripts can use
// "kind" to tell which ones to expect.
void write_block(JsonWriter& j, const inspect::MacroFile& file, const CodeNames& names, const Block& b) {
    begin_object(j);
    string_member(j, "kind", identifier(block_kind_name(b.kind)));
    number_member(j, "offset", b.offset);
    number_member(j, "length", b.length);
    // A key hint gets no "name" member; its content goes under "text" below.
    if (b.kind != BlockKind::key_hint) name_member(j, "name", b.name);
    switch (b.kind) {
    case BlockKind::code:
        key(j, "instructions");
        begin_array(j);
        for (const Instruction& in : b.instructions) write_instruction(j, file, names, in);
        end_array(j);
        break;
    case BlockKind::menu: write_menu(j, names, b.menu); break;
    // A help block is a title plus the same "strings" member that a text block has.
    case BlockKind::help:
        string_member(j, "title", b.title);
        strings(j, b.text.strings);
        break;
    case BlockKind::text: strings(j, b.text.strings); break;
    case BlockKind::key_hint: string_member(j, "text", key_hint_text(file, b)); break;
    case BlockKind::data: string_member(j, "bytes", hex_bytes(file.code, b.offset, b.length)); break;
    }
    end_object(j);
}

// Written even when the file has no debugger information, with "present" telling the cases apart.
// The records stay in flat arrays in the order they were decoded, and lines are not sorted as they
// are for the text listing.
void write_debug(JsonWriter& j, const inspect::DebugInfo& d) {
    key(j, "debug");
    begin_object(j);
    boolean_member(j, "present", d.present);
    number_member(j, "offset", d.offset);
    key(j, "files");
    begin_array(j);
    for (const inspect::DebugFile& f : d.files) {
        begin_object(j, true);
        number_member(j, "number", f.number);
        number_member(j, "date", f.date);
        number_member(j, "time", f.time);
        string_member(j, "name", f.name);
        end_object(j);
    }
    end_array(j);
    key(j, "procs");
    begin_array(j);
    for (const inspect::DebugProc& p : d.procs) {
        begin_object(j, true);
        string_member(j, "name", p.name);
        number_member(j, "file", p.file);
        number_member(j, "sequence", p.sequence);
        number_member(j, "address", p.address);
        number_member(j, "end", p.end);
        number_member(j, "variables", p.variables);
        number_member(j, "first_variable", p.first_variable);
        number_member(j, "type", p.type);
        number_member(j, "kind", p.kind);
        end_object(j);
    }
    end_array(j);
    key(j, "variables");
    begin_array(j);
    for (const inspect::DebugVariable& v : d.variables) {
        begin_object(j, true);
        string_member(j, "name", v.name);
        number_member(j, "file", v.file);
        number_member(j, "address", v.address);
        number_member(j, "type", v.type);
        number_member(j, "size", v.size);
        end_object(j);
    }
    end_array(j);
    key(j, "lines");
    begin_array(j);
    for (const inspect::DebugLine& l : d.lines) {
        begin_object(j, true);
        number_member(j, "file", l.file);
        number_member(j, "offset", l.offset);
        number_member(j, "line", l.line);
        end_object(j);
    }
    end_array(j);
    end_object(j);
}

}  // namespace

std::string json_listing(const inspect::MacroFile& file, const std::optional<CodeRange>& only) {
    const CodeNames names = name_code(file);
    JsonWriter j;
    begin_object(j);
    write_header(j, file, names);
    write_texts(j, file);
    write_key_tables(j, file, names);
    write_publics(j, file);
    key(j, "blocks");
    begin_array(j);
    // The range limits only the blocks. Header, texts, key tables, publics and debug records are
    // written in full with or without it.
    for (const Block& b : file.blocks)
        if (!only || covers(*only, b)) write_block(j, file, names, b);
    end_array(j);
    write_debug(j, file.debug);
    end_object(j);
    // The text is complete only now: closing the outermost object also adds the final line break.
    return j.out;
}

}  // namespace qbx::disassembler
