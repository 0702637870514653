#include "disassembler/code_names.h"

#include <cstddef>
#include <vector>

#include "bytecode/opcodes.h"
#include "inspect/text.h"
#include "bytecode/data_blocks.h"
#include "bytecode/file_layout.h"

namespace qbx::disassembler {

namespace {

constexpr uint16_t undefined = bytecode::absent_offset16;  // a public's offset when its proc was never defined

using inspect::same_name;

bool is_jump(const inspect::Instruction& in) {
    if (in.command) return false;
    const bytecode::Operands shape = bytecode::opcodes[static_cast<size_t>(in.number) & 0xFF].operands;
    return shape == bytecode::Operands::jump_byte || shape == bytecode::Operands::jump_word;
}

void enter(CodeNames& names, int64_t offset) {
    if (offset >= 0) names.entries.insert(static_cast<uint32_t>(offset));
}

// A binding value below the body base is a command; from it on, a body's offset plus the base.
void enter_binding(CodeNames& names, uint32_t value) {
    constexpr uint32_t base = bytecode::body_base;
    if (value >= base) names.entries.insert(value - base);
}

// Whether the block continues the body before it: code that only jumps lead to.
bool continues(const CodeNames& names, const inspect::Block& b) {
    return b.kind == inspect::BlockKind::code && names.entries.count(b.offset) == 0 &&
           names.labels.count(b.offset) != 0;
}

}  // namespace

CodeNames name_code(const inspect::MacroFile& file) {
    CodeNames names;
    // Publics first, the main entry's made-up name only where nothing else names the offset; the
    // debug information's names, as written in the source, replace them.
    for (const inspect::Public& p : file.publics) {
        if (p.code_offset == undefined) continue;
        if (p.kind != bytecode::public_kind::main_entry) names.procs[p.code_offset] = p.name;
    }
    for (const inspect::Public& p : file.publics) {
        if (p.code_offset == undefined) continue;
        if (p.kind == bytecode::public_kind::main_entry) names.procs.emplace(p.code_offset, p.name);
    }
    for (const inspect::DebugProc& p : file.debug.procs)
        if (p.address >= 0) names.procs[static_cast<uint32_t>(p.address)] = p.name;
    for (const auto& [offset, name] : names.procs) names.entries.insert(offset);
    for (const int32_t hook : file.header.hooks) enter(names, hook);
    for (const inspect::KeyTable& t : file.key_tables)
        for (const inspect::KeyBinding& k : t.bindings) enter_binding(names, k.value);
    for (const inspect::Block& b : file.blocks) {
        if (b.kind == inspect::BlockKind::menu) {
            names.menus[b.offset] = b.menu.name;
            enter(names, b.menu.history);
            for (const inspect::MenuItem& item : b.menu.items) {
                enter(names, item.state);
                enter(names, item.value);
                if (item.binding >= 0) enter_binding(names, static_cast<uint32_t>(item.binding));
            }
        }
        for (const inspect::Instruction& in : b.instructions) {
            if (in.target < 0) continue;
            if (is_jump(in)) {
                names.labels.insert(static_cast<uint32_t>(in.target));
            } else {
                enter(names, in.target);
            }
        }
    }
    return names;
}

std::string_view name_at(const CodeNames& names, uint32_t offset) {
    if (auto p = names.procs.find(offset); p != names.procs.end()) return p->second;
    if (auto m = names.menus.find(offset); m != names.menus.end()) return m->second;
    return {};
}

bool find_proc(const inspect::MacroFile& file, std::string_view name, CodeRange& range) {
    for (const inspect::DebugProc& p : file.debug.procs) {
        if (p.address >= 0 && same_name(p.name, name)) {
            range.first = static_cast<uint32_t>(p.address);
            range.last = static_cast<uint32_t>(p.end >= p.address ? p.end : p.address);
            return true;
        }
    }
    // The main entry's public carries a made-up name; it is the proc Main.
    for (const inspect::Public& p : file.publics) {
        if (p.code_offset == undefined) continue;
        if (!same_name(p.name, name) && !(p.kind == bytecode::public_kind::main_entry && same_name("Main", name)))
            continue;
        range.first = range.last = p.code_offset;
        const CodeNames names = name_code(file);
        const std::vector<inspect::Block>& blocks = file.blocks;
        size_t i = 0;
        while (i < blocks.size() && blocks[i].offset != p.code_offset) ++i;
        if (i == blocks.size()) return true;
        range.last = blocks[i].offset + blocks[i].length - 1;
        // Unreached bytes count only when a continuation follows them.
        for (size_t k = i + 1; k < blocks.size(); ++k) {
            if (blocks[k].kind == inspect::BlockKind::data && k + 1 < blocks.size() && continues(names, blocks[k + 1]))
                continue;
            if (!continues(names, blocks[k])) break;
            range.last = blocks[k].offset + blocks[k].length - 1;
        }
        return true;
    }
    return false;
}

}  // namespace qbx::disassembler
