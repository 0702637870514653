/*
 * Turns a decoded macro file into a text listing, gathered in one string by a Writer that all the
 * steps share. listing() finds the names in the code and sorts the line records, then writes the
 * parts about the whole file and after them the blocks in their stored order. The sort must come
 * before the first block, because write_source_lines() finds its records by binary search. Offsets
 * that may be absent are signed and are tested for a negative value before they are cast for
 * printing.
 */
#include "disassembler/listing.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "bytecode/opcodes.h"
#include "bytecode/data_blocks.h"
#include "bytecode/file_layout.h"
#include "disassembler/descriptions.h"
#include "disassembler/names.h"
#include "disassembler/text.h"
#include "inspect/code_printer.h"

namespace qbx::disassembler {

namespace {

using inspect::Block;
using inspect::BlockKind;
using inspect::Instruction;

constexpr size_t bytes_per_line = 8;     // of an instruction's raw bytes; more go on further lines
constexpr size_t dump_width = 16;        // bytes a line of a data block's dump
constexpr size_t mnemonic_width = 10;    // the operation's column before the operands
constexpr size_t field_width = 17;       // the header's names
constexpr size_t offset_width = 6;       // four hex digits and two blanks begin every code line

// Where the column after `count` bytes in hex begins: two blanks after the widest line of bytes.
constexpr size_t after_bytes(size_t count) { return offset_width + 3 * count + 1; }

// The first three members are references, so the file, sources and options must outlive the
// Writer. The names and lines are its own; the lines are a copy so that they can be sorted while
// the file stays const.
struct Writer {
    const inspect::MacroFile& file;
    const Sources& sources;
    const ListingOptions& options;
    CodeNames names;
    std::vector<inspect::DebugLine> lines;  // by offset, then file and line
    std::string out;
};

// Each call ends its line, so an empty text gives a blank line.
void line(Writer& w, std::string_view text) {
    w.out += text;
    w.out += '\n';
}

// Text that already reaches the width is left uncut, and what follows it then starts further
// right.
void pad(std::string& text, size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
}

// The name is taken by value because it is changed here. The indent of two is added to the width,
// so values begin at column 19: "version" becomes 2 blanks, 7 letters and 10 blanks.
void field(Writer& w, std::string name, std::string_view value) {
    name.insert(0, "  ");
    pad(name, field_width + 2);
    line(w, name + std::string(value));
}

// A code offset and the name of what lies there, if the file gives one.
std::string code_reference(const CodeNames& names, uint32_t offset) {
    std::string text = hex(offset);
    const std::string_view name = name_at(names, offset);
    if (!name.empty()) text += " (" + std::string(name) + ")";
    return text;
}

// What a key or a menu item runs: a command, or a body given by its offset plus the body base.
std::string binding_text(const CodeNames& names, uint32_t value) {
    constexpr uint32_t base = bytecode::body_base;
    // The test also guards the subtraction below, which is unsigned and would wrap for a smaller
    // value. A value equal to the base is a body at offset 0.
    if (value < base) return command_text(static_cast<int32_t>(value));
    return "body at " + code_reference(names, value - base);
}

// ---- The parts before the code ------------------------------------------------------------------

void write_header(Writer& w) {
    const inspect::Header& h = w.file.header;
    line(w, "header");
    field(w, "form", form_name(h.form));
    field(w, "version", std::to_string(h.version));
    field(w, "kind", std::to_string(h.kind));
    // For a debug-only file the header ends here, with no hooks, sections or table offsets listed.
    if (h.form == inspect::Form::debug_only) return;
    for (int i = 0; i < hooks_in(h); ++i) {
        const int32_t hook = h.hooks[i];
        field(w, std::string("hook ") + hook_names[i],
              hook < 0 ? std::string("none") : code_reference(w.names, static_cast<uint32_t>(hook)));
    }
    for (int i = 0; i < sections_in(h); ++i) {
        const inspect::Section& s = h.sections[i];
        field(w, section_names[i],
              std::to_string(s.size) + " bytes at " + hex(static_cast<uint32_t>(s.offset)));
    }
    // Stand-alone files carry text sizes in bytes; the remaining forms carry the offsets of two
    // tables, either of which may be absent.
    if (h.form == inspect::Form::stand_alone) {
        field(w, "text total", std::to_string(h.text_total) + " bytes");
        field(w, "text block", std::to_string(h.text_block) + " bytes");
    } else {
        field(w, "KeyAssignments",
              h.key_assignments < 0 ? std::string("none") : hex(static_cast<uint32_t>(h.key_assignments)));
        field(w, "PromptKeys", h.prompt_keys < 0 ? std::string("none") : hex(static_cast<uint32_t>(h.prompt_keys)));
    }
    if (h.form == inspect::Form::interface) field(w, "source path", quoted(h.source_path));
}

void write_texts(Writer& w) {
    const inspect::MacroFile& f = w.file;
    // The blank line is written inside the test, so a part that is empty leaves neither a heading
    // nor a gap.
    if (!f.text_block.empty()) {
        line(w, "");
        line(w, "text block, " + std::to_string(f.text_block.size()) + " bytes");
        line(w, "  " + quoted(f.text_block));
    }
    // The length decides and not the number of strings, so packed text that yielded no strings is
    // still reported, as "0 strings".
    if (f.packed.length > 0) {
        line(w, "");
        const size_t count = f.packed.strings.size();
        line(w, "packed text, " + std::to_string(f.packed.length) + " bytes, " + std::to_string(count) +
                    (count == 1 ? " string" : " strings"));
        for (const std::string& s : f.packed.strings) line(w, "  " + quoted(s));
    }
}

void write_key_tables(Writer& w) {
    for (const inspect::KeyTable& t : w.file.key_tables) {
        line(w, "");
        line(w, "key table " + hex(t.offset) + ", " + std::to_string(t.length) + " bytes, " +
                    (t.keydef ? "keydef" : "global"));
        for (const inspect::KeyBinding& k : t.bindings) {
            // Six blanks stand in for a second key of zero, so that what the binding runs keeps
            // its column.
            std::string text = "  " + hex(k.first) + " " + (k.second != 0 ? hex(k.second) : std::string(6, ' '));
            line(w, text + "  " + binding_text(w.names, k.value));
        }
    }
}

void write_publics(Writer& w) {
    if (w.file.publics.empty()) return;
    line(w, "");
    line(w, "publics");
    for (const inspect::Public& p : w.file.publics) {
        std::string text = "  " + public_kind_name(p.kind);
        // The kind takes 13 columns with its indent and the offset 9, so names begin at column 24
        // after two more blanks.
        pad(text, 13);
        // "undefined" is nine letters long, which is just the width the offset is padded to.
        std::string offset = p.code_offset == bytecode::absent_offset16 ? std::string("undefined") : hex(p.code_offset);
        pad(offset, 9);
        line(w, text + offset + "  " + p.name);
    }
}

// The debugger information's own records; its line records show as source lines in the code.
void write_debug(Writer& w) {
    const inspect::DebugInfo& d = w.file.debug;
    if (!d.present) return;
    line(w, "");
    line(w, "debug information at " + hex(d.offset) + ", " + std::to_string(d.lines.size()) + " line records");
    for (const inspect::DebugFile& f : d.files) line(w, "  file " + std::to_string(f.number) + "  " + f.name);
    for (const inspect::DebugProc& p : d.procs)
        line(w, "  proc " + p.name + "  " + hex(static_cast<uint32_t>(p.address)) + " to " +
                    hex(static_cast<uint32_t>(p.end)) + ", file " + std::to_string(p.file));
    for (const inspect::DebugVariable& v : d.variables)
        line(w, "  variable " + v.name + "  address " + std::to_string(v.address) + ", type " +
                    hex(static_cast<uint32_t>(v.type)) + ", size " + std::to_string(v.size) + ", file " +
                    std::to_string(v.file));
}

// ---- Source lines ---------------------------------------------------------------------------------

// The line records for code offsets from `first` up to (not including) `end`, each as a comment with
// the source text when the file was read.
void write_source_lines(Writer& w, uint32_t first, uint32_t end) {
    // Compares by offset alone, the first key of the sort, which is enough for the search to land
    // on the first record at or past `first`.
    const auto by_offset = [](const inspect::DebugLine& l, int64_t offset) { return l.offset < offset; };
    auto i = std::lower_bound(w.lines.begin(), w.lines.end(), static_cast<int64_t>(first), by_offset);
    const inspect::DebugLine* previous = nullptr;
    for (; i != w.lines.end() && i->offset < static_cast<int64_t>(end); ++i) {
        if (previous != nullptr && previous->file == i->file && previous->line == i->line) continue;
        previous = &*i;
        std::string name;
        // The name comes from the source that was read, else from the file's debug record, else it
        // is the bare number, as in "file 3".
        if (const SourceFile* f = source_file(w.sources, i->file)) {
            name = f->name;
        } else {
            name = "file " + std::to_string(i->file);
            for (const inspect::DebugFile& d : w.file.debug.files)
                if (d.number == i->file) name = base_name(d.name);
        }
        std::string text = "; " + name + ":" + std::to_string(i->line) + ":";
        const std::string* source = source_line(w.sources, i->file, i->line);
        // Without a source, or when its line is blank, the comment still gives the file and the
        // line number.
        if (source != nullptr && !source->empty()) text += " " + *source;
        line(w, text);
    }
}

// ---- Blocks -----------------------------------------------------------------------------------------

std::string byte_column(const std::vector<uint8_t>& code, uint32_t from, size_t count) {
    // Blanks go between the bytes and not after the last, so n bytes take 3n - 1 columns. Bytes
    // past the end of the code are left out.
    std::string text;
    for (size_t i = 0; i < count && from + i < code.size(); ++i) {
        if (i > 0) text += ' ';
        text += hex_digits(code[from + i], 2);
    }
    return text;
}

void write_instruction(Writer& w, const Instruction& in) {
    // The order is label, source lines, instruction, so a jump's label stands above the source
    // that it leads to.
    if (w.names.labels.count(in.offset) != 0) line(w, inspect::label(in.offset) + ":");
    // The range covers all bytes of the instruction, so a record that points into its middle is
    // shown too. The end is excluded, which keeps a record at the next instruction's offset for
    // that one.
    write_source_lines(w, in.offset, in.offset + in.length);
    std::string text = hex_digits(in.offset, 4) + "  ";
    if (w.options.hex) {
        text += byte_column(w.file.code, in.offset, std::min<size_t>(in.length, bytes_per_line));
        // Pads to column 31 for 8 bytes: 6 for the offset, 23 for the bytes and 2 blanks. Short
        // instructions thus keep their text in the same column as long ones.
        pad(text, after_bytes(bytes_per_line));
    }
    line(w, text + inspect::instruction_text(in, {&w.names.procs, &w.names.menus}, mnemonic_width));
    if (!w.options.hex) return;
    // Bytes that did not fit go on lines of their own under their own offsets. An instruction of
    // 20 bytes shows 8 on its first line, then 8 at offset + 8 and 4 at offset + 16.
    for (uint32_t rest = static_cast<uint32_t>(bytes_per_line); rest < in.length; rest += bytes_per_line) {
        const uint32_t at = in.offset + rest;
        const size_t count = std::min<size_t>(in.length - rest, bytes_per_line);
        line(w, hex_digits(at, 4) + "  " + byte_column(w.file.code, at, count));
    }
}

// Each line has the offset, up to 16 bytes in hex and the same bytes as characters. A block of 20
// bytes gives a line of 16 and a line of 4.
void write_dump(Writer& w, const Block& b) {
    for (uint32_t at = b.offset; at < b.offset + b.length; at += dump_width) {
        const size_t count = std::min<size_t>(dump_width, b.offset + b.length - at);
        std::string text = hex_digits(at, 4) + "  " + byte_column(w.file.code, at, count);
        // Brings the characters to column 55 even on a short last line.
        pad(text, after_bytes(dump_width));
        for (size_t i = 0; i < count && at + i < w.file.code.size(); ++i) {
            const uint8_t c = w.file.code[at + i];
            // Only 0x20 to 0x7E are shown as they are. A dot for each other byte keeps one
            // character per byte and stops control bytes from breaking the line.
            text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
        }
        line(w, text);
    }
}

// Absent offsets, bindings and help are left out of the text here, so an item's line holds only
// what the item has.
void write_menu(Writer& w, const inspect::Menu& m) {
    line(w, "  name " + quoted(m.name) + ", title " + quoted(m.title) + ", flags " + hex(m.flags) + ", width " +
                std::to_string(m.width));
    if (m.history >= 0) line(w, "  history at " + code_reference(w.names, static_cast<uint32_t>(m.history)));
    for (const inspect::MenuItem& item : m.items) {
        std::string text = "  item " + quoted(item.text) + ", flags " + hex(item.flags, 8);
        if (item.binding >= 0) text += ", runs " + binding_text(w.names, static_cast<uint32_t>(item.binding));
        if (item.value >= 0) text += ", value at " + code_reference(w.names, static_cast<uint32_t>(item.value));
        if (item.state >= 0) text += ", state at " + code_reference(w.names, static_cast<uint32_t>(item.state));
        if (item.key_hint >= 0) text += ", key hint at " + hex(static_cast<uint32_t>(item.key_hint));
        if (!item.help.empty()) text += ", help " + quoted(item.help);
        line(w, text);
    }
}

void write_block(Writer& w, const Block& b) {
    std::string heading = "== " + std::string(block_kind_name(b.kind)) + " " + hex(b.offset) + ", " +
                          std::to_string(b.length) + " bytes";
    std::string_view name = b.name;
    // A code block without a name of its own takes the one known for its offset. Other kinds stay
    // unnamed.
    if (name.empty() && b.kind == BlockKind::code) name = name_at(w.names, b.offset);
    if (!name.empty() && b.kind != BlockKind::key_hint) heading += ": " + std::string(name);
    line(w, heading);
    // Code returns early because write_instruction() puts the source lines above each instruction;
    // going on would print them a second time.
    if (b.kind == BlockKind::code) {
        for (const Instruction& in : b.instructions) write_instruction(w, in);
        return;
    }
    // Other blocks have no instructions to hang source lines on, so all the lines recorded for
    // their range come together above the content.
    write_source_lines(w, b.offset, b.offset + b.length);
    switch (b.kind) {
    case BlockKind::menu: write_menu(w, b.menu); break;
    // A help block prints its title and then goes on into the text case for its strings.
    case BlockKind::help:
        line(w, "  title " + quoted(b.title));
        [[fallthrough]];
    case BlockKind::text:
        for (const std::string& s : b.text.strings) line(w, "  " + quoted(s));
        break;
    case BlockKind::key_hint: line(w, "  " + quoted(key_hint_text(w.file, b))); break;
    // Code blocks have returned above, so in practice only data reaches the dump.
    case BlockKind::code:
    case BlockKind::data: write_dump(w, b); break;
    }
}

}  // namespace

std::string listing(const inspect::MacroFile& file, const Sources& sources, const ListingOptions& options) {
    // The values follow the order of Writer's members, so a member added or moved there has to be
    // matched here.
    Writer w{file, sources, options, name_code(file), file.debug.lines, {}};
    // Sorting by file and line within an offset puts equal records next to each other, which the
    // check for repeats in write_source_lines() needs.
    std::stable_sort(w.lines.begin(), w.lines.end(), [](const inspect::DebugLine& a, const inspect::DebugLine& b) {
        if (a.offset != b.offset) return a.offset < b.offset;
        if (a.file != b.file) return a.file < b.file;
        return a.line < b.line;
    });
    if (!options.only) {
        write_header(w);
        write_texts(w);
        write_key_tables(w);
        write_publics(w);
        write_debug(w);
    }
    bool first = true;
    for (const Block& b : file.blocks) {
        if (options.only && !covers(*options.only, b)) continue;
        // A blank line goes before each block, except before the first one of a range, where
        // nothing has been written yet.
        if (!first || !options.only) line(w, "");
        first = false;
        write_block(w, b);
    }
    return w.out;
}

}  // namespace qbx::disassembler
