// The C binding export: the code buffer followed by the key-table section, seen as one run of bytes
// and cut into named byte-array members. The header declares the structure, the C file initialises
// it byte by byte.
#include "output/c_binding.h"

#include <algorithm>

#include "codegen/code_buffer.h"
#include "diagnostics/diagnostics.h"
#include "output/debug_info.h"
#include "output/macro_file.h"
#include "source/files.h"
#include "symbols/symbols.h"

namespace qbx::output {

namespace {

constexpr size_t line_limit = 70;  // a byte line is ended once it grows past this many characters

struct Texts {
    std::string c;
    std::string h;
    size_t line = 0;  // characters of the open byte line; 0 when none is open
};

void append_byte(std::string& out, uint8_t value) {
    constexpr char digits[] = "0123456789abcdef";
    out += "0x";
    out += digits[value >> 4];
    out += digits[value & 0x0F];
}

// The member's bytes as lines of twelve. With `ends_block`, the block's last byte ends its line
// without the comma that a full line carries.
void append_bytes(Texts& t, std::span<const uint8_t> bytes, size_t from, size_t to, bool ends_block) {
    for (size_t i = from; i < to; ++i) {
        t.c += t.line == 0 ? "  " : ", ";
        append_byte(t.c, bytes[i]);
        t.line += 6;
        if (ends_block && i + 1 == bytes.size()) {
            t.c += "\r\n";
            t.line = 0;
        } else if (t.line > line_limit) {
            t.c += ", \r\n";
            t.line = 0;
        }
    }
}

// One block of the run: the leading member `first`, then a member at each cut.
void append_block(Texts& t, const char* first, std::span<const uint8_t> bytes, std::vector<BindingCut>& cuts,
                  bool ends_lines) {
    std::stable_sort(cuts.begin(), cuts.end(),
                     [](const BindingCut& a, const BindingCut& b) { return a.offset < b.offset; });
    const size_t end = bytes.size();
    t.h += "    unsigned char ";
    t.h += first;
    size_t current = 0;
    for (size_t i = 0; i <= cuts.size(); ++i) {
        const size_t boundary =
            i < cuts.size() ? std::clamp(static_cast<size_t>(std::max(cuts[i].offset, 0)), current, end) : end;
        t.h += "[" + std::to_string(boundary - current) + "];\r\n";
        t.c += "{\r\n";
        append_bytes(t, bytes, current, boundary, ends_lines);
        if (t.line > 0) t.c += "\r\n";
        t.line = 0;
        t.c += "},\r\n";
        if (i < cuts.size()) {
            t.h += "    unsigned char ";
            t.h += cuts[i].name;
        }
        current = boundary;
    }
}

// Creates an output file marked delete-on-close; -1 when it could not be created (reported).
int create_unfinished(const char* name) {
    const int slot = source::create(source::Mode::create, name);
    if (slot >= 0) source::source_state.slots[slot].delete_on_close = true;
    return slot;
}

void finish(int slot) {
    source::source_state.slots[slot].delete_on_close = false;
    source::close(slot);
}

}  // namespace

BindingTexts format_c_binding(std::span<const uint8_t> code, std::span<const uint8_t> key_section,
                              std::vector<BindingCut> code_cuts, std::vector<BindingCut> key_cuts) {
    Texts t;
    t.c = "#include \"../local.h\"\r\n#include \"bind.h\"\r\n\r\nBindStuff bind_stuff = {\r\n";
    t.h = "typedef struct {\r\n";
    append_block(t, "BuiltInMacroBase", code, code_cuts, true);
    append_block(t, "KeyDefBase", key_section, key_cuts, false);
    t.c += "};\r\n";
    t.h += "} BindStuff;\r\n\r\nextern BindStuff bind_stuff;\r\n";
    return {std::move(t.c), std::move(t.h)};
}

bool write_c_binding(const char* c_name, const char* header_name) {
    OutputState& o = output_state;
    compute_section_table();

    // Public entries (procs, and menus while the export is on) and keydef tables, in declaration
    // order; a name without a place yet has no bytes of its own.
    std::vector<BindingCut> code_cuts, key_cuts;
    for (const symbols::Symbol* s = symbols::symbol_state.global.first; s != nullptr; s = s->next) {
        if (s->address < 0) continue;
        if ((s->flags & symbols::flag::Public) != 0) code_cuts.push_back({s->name, s->address});
        if (s->kind == symbols::kind::keydef) key_cuts.push_back({s->name, s->address});
    }
    const codegen::CodeBuffer& buffer = codegen::buffer();
    const std::span<const uint8_t> code(buffer.data, buffer.data != nullptr ? static_cast<size_t>(buffer.position) : 0);
    const std::span<const uint8_t> keys(o.key_tables.data(),
                                        std::min(static_cast<size_t>(o.sections[0].size), o.key_tables.size()));
    const BindingTexts texts = format_c_binding(code, keys, std::move(code_cuts), std::move(key_cuts));

    diagnostics::progress_line(diagnostics::format("Writing output to file '%s'", {c_name}));
    source::SourceState& files = source::source_state;
    files.output = create_unfinished(c_name);
    if (files.output < 0) return false;
    files.c_header = create_unfinished(header_name);
    if (files.c_header < 0) return false;
    if (!source::write(static_cast<int32_t>(texts.c_file.size()), texts.c_file.data(), files.output) ||
        !source::write(static_cast<int32_t>(texts.header.size()), texts.header.data(), files.c_header))
        return false;
    finish(files.c_header);
    finish(files.output);
    files.c_header = files.output = -1;
    return true;
}

void write_debug_only_file(const char* name) {
    source::SourceState& files = source::source_state;
    const int slot = source::open(source::Mode::create, name);
    if (slot < 0) return;
    files.output = slot;
    files.slots[slot].delete_on_close = true;
    diagnostics::progress_line(diagnostics::format("Writing output to file '%s'", {name}));
    write_debug_section(slot);
    finish(slot);
    files.output = -1;
}

}  // namespace qbx::output
