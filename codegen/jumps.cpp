// Labels, jumps and fixups: the two fixup tables and their placeholders, the jump emitter with its
// NOT-folding and threading, the shortening and compaction of a body's jumps, the references to other
// bodies, labels with goto, and the targets of break and continue.
#include "codegen/jumps.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "bytecode/byte_order.h"
#include "codegen/code_buffer.h"
#include "codegen/opcodes.h"
#include "output/debug_info.h"
#include "source/lexer.h"
#include "symbols/symbols.h"

namespace qbx::codegen {

JumpState jump_state;

namespace {

constexpr int32_t table_growth = 64;
constexpr int64_t long_reach = 32767;  // what a 16-bit displacement reaches either way
constexpr int64_t short_lowest = -128, short_highest = 127;
constexpr int32_t jump_length = 3;  // opcode and 16-bit displacement
constexpr const char* range_message = "Range of loop or goto > 32k, please reduce size";

bool is_long_jump(int32_t code) { return code >= op::JMP && code <= op::JZ; }
bool is_short_jump(int32_t code) { return code >= op::JMPS && code <= op::JZS; }
bool is_jump(int32_t code) { return code >= op::JMP && code <= op::JZS; }
// The short form sits three numbers above the long one.
constexpr int32_t short_offset = op::JMPS - op::JMP;

// JZ for JNZ and JNZ for JZ; JMP has no opposite.
int32_t opposite(int32_t kind) {
    if (kind == op::JZ) return op::JNZ;
    if (kind == op::JNZ) return op::JZ;
    return -1;
}

// Offsets and placeholders are 32-bit; their differences are taken in 64 bits so that a
// placeholder near the lowest value cannot overflow.
int64_t difference(int32_t a, int32_t b) { return static_cast<int64_t>(a) - static_cast<int64_t>(b); }
int64_t distance(int32_t a, int32_t b) {
    const int64_t d = difference(a, b);
    return d < 0 ? -d : d;
}

int32_t take_placeholder(FixupTable& table) {
    const int64_t next = static_cast<int64_t>(table.next_placeholder) - 1;
    if (next >= 0 || next < INT32_MIN) {
        diagnostics::report_without_position(337, "Fixup table overflow");
        throw diagnostics::FatalStop{};  // not reached: code 337 is fatal
    }
    table.next_placeholder = static_cast<int32_t>(next);
    return table.next_placeholder;
}

void retarget(FixupTable& table, int32_t placeholder, int32_t position) {
    for (int32_t i = 0; i < table.used; ++i) {
        Fixup& e = table.entries[static_cast<size_t>(i)];
        if (e.active && e.destination == placeholder) e.destination = position;
    }
}

void drop_in(FixupTable& table, int32_t from, int32_t to) {
    for (int32_t i = 0; i < table.used; ++i) {
        Fixup& e = table.entries[static_cast<size_t>(i)];
        if (e.active && e.origin > from && e.origin < to) e.active = false;
    }
}

void report_undefined(const Fixup& e) {
    diagnostics::report_without_position(
        225, diagnostics::format("Undefined Fixup  Origin: %d   Destination: %d", {e.origin, e.destination}));
}

[[noreturn]] void invalid_jump(const Fixup& e) {
    diagnostics::report(348, e.at, "Invalid jump");
    throw diagnostics::FatalStop{};  // not reached: code 348 is fatal
}

// Reports every active jump of the body that is out of order, still aimed at a placeholder, or whose
// operand does not lie inside the body after the previous one; the compaction walk relies on all
// three. True when nothing was reported.
bool body_order_holds(const FixupTable& table, int32_t start, int32_t end) {
    bool holds = true;
    int64_t previous = INT64_MIN;
    for (int32_t i = 0; i < table.used; ++i) {
        const Fixup& e = table.entries[static_cast<size_t>(i)];
        if (!e.active || e.origin < 0) continue;
        const bool outside = e.origin < static_cast<int64_t>(start) + 1 || difference(end, e.origin) < 2;
        if (e.origin < previous + jump_length || e.destination < 0 || outside) {
            report_undefined(e);
            holds = false;
        }
        previous = e.origin;
    }
    return holds;
}

[[noreturn]] void type_mismatch() {
    diagnostics::report_here(302, "type mismatch error");
    throw diagnostics::FatalStop{};  // not reached: code 302 is fatal
}

}  // namespace

void reset_jumps() { jump_state = JumpState{}; }

void begin_body_fixups() {
    FixupTable& local = jump_state.local;
    local.used = 0;
    local.next_placeholder = FixupTable{}.next_placeholder;
    jump_state.break_target = no_target;
    jump_state.continue_target = no_target;
    jump_state.global_body_first = jump_state.global.used;
}

FixupTable& current_table() {
    return symbols::symbol_state.scope_state == symbols::construct::top_level ? jump_state.global
                                                                               : jump_state.local;
}

int32_t new_placeholder() { return take_placeholder(jump_state.local); }

namespace {

// Out of line: the table grows seldom, and the entry that add_fixup makes stays cheap without it.
[[gnu::noinline]] void grow(FixupTable& table) {
    const size_t allocated = table.entries.size();
    table.entries.reserve(allocated + table_growth);
    table.entries.resize(allocated + table_growth);
}

}  // namespace

int32_t add_fixup(int32_t destination, int32_t origin, int32_t kind, FixupTable& table) {
    if (destination == new_destination) destination = take_placeholder(table);
    if (static_cast<size_t>(table.used) >= table.entries.size()) grow(table);
    table.entries[static_cast<size_t>(table.used)] =
        Fixup{true, kind, origin, destination, source::token().position};
    ++table.used;
    return destination;
}

int32_t emit_jump(bool fold_not, int32_t destination, uint8_t kind) {
    const int32_t before = code_position();
    if (destination > 0 && distance(destination, before) > long_reach) diagnostics::internal_error(range_message);

    if (jump_state.plain_jumps) {
        emit_opcode(kind);
        const int32_t recorded = add_fixup(destination, code_position(), kind, current_table());
        emit_word(2);
        return recorded;
    }

    uint8_t opcode = kind;
    if (fold_not && kind != op::JMP && last_opcode() == op::NOT) {
        // NOT followed by a conditional jump is the opposite jump without the NOT.
        undo_last_opcode();
        opcode = static_cast<uint8_t>(opposite(kind));
        if (destination >= 0 && destination >= code_position()) --destination;
    }
    emit_opcode(opcode);
    // The entry keeps the kind that was asked for; the opcode byte tells what was emitted.
    const int32_t recorded = add_fixup(destination, code_position(), kind, current_table());
    emit_word(2);

    // Jumps that land on this one: the same test (or any test, when this one always jumps) goes on
    // to its destination; the opposite test falls through it.
    const int32_t after = code_position();
    FixupTable& local = jump_state.local;
    for (int32_t i = 0; i < local.used; ++i) {
        Fixup& e = local.entries[static_cast<size_t>(i)];
        if (!e.active || e.destination != before) continue;
        if (e.kind == kind || kind == op::JMP)
            e.destination = recorded;
        else if (e.kind == opposite(kind))
            e.destination = after;
    }
    return recorded;
}

void place_target(int32_t placeholder, int32_t position) {
    retarget(jump_state.local, placeholder, position);
    forget_last_opcode();
}

void place_global_target(int32_t placeholder, int32_t position) {
    retarget(jump_state.global, placeholder, position);
    forget_last_opcode();
}

namespace {

void shift_entries(FixupTable& table, int32_t from, int32_t amount, int32_t after) {
    for (int32_t i = from; i < table.used; ++i) {
        Fixup& e = table.entries[static_cast<size_t>(i)];
        if (!e.active) continue;
        if (e.origin > after) e.origin = static_cast<int32_t>(static_cast<int64_t>(e.origin) + amount);
        if (e.destination > after)
            e.destination = static_cast<int32_t>(static_cast<int64_t>(e.destination) + amount);
    }
}

}  // namespace

void shift_fixups(FixupTable& table, int32_t amount, int32_t after) { shift_entries(table, 0, amount, after); }

void shift_body_fixups(int32_t amount, int32_t after) {
    output::shift_debug_lines(amount, after);
    shift_entries(jump_state.local, 0, amount, after);
    const int32_t first = std::min(jump_state.global_body_first, jump_state.global.used);
    shift_entries(jump_state.global, first, amount, after);
}

void drop_stretch(int32_t from, int32_t to) {
    drop_in(jump_state.local, from, to);
    drop_in(jump_state.global, from, to);
}

void remove_last_fixup() {
    FixupTable& table = current_table();
    if (table.used <= 0) {
        diagnostics::internal_error("Fixup error");
        return;
    }
    --table.used;
}

bool is_target(int32_t position) {
    const FixupTable& local = jump_state.local;
    for (int32_t i = 0; i < local.used; ++i) {
        const Fixup& e = local.entries[static_cast<size_t>(i)];
        if (e.active && e.destination == position) return true;
    }
    return false;
}

void resolve_body() {
    if (diagnostics::diagnostics_state.errors > 0) return;
    FixupTable& local = jump_state.local;
    const int32_t start = codegen_state.body_start;
    const int32_t end = code_position();

    for (int32_t i = 0; i < local.used; ++i) {
        const Fixup& e = local.entries[static_cast<size_t>(i)];
        if (e.active && e.origin >= 0 && is_jump(e.kind) && distance(e.destination, e.origin) > long_reach) {
            diagnostics::report(347, e.at, range_message);
            return;  // only a lenient report gets here
        }
    }
    if (!body_order_holds(local, start, end)) return;

    // Shortening, in table order (which is origin order): each short jump loses its second
    // displacement byte, so everything after its operand moves down by one. The decisions are
    // made in the coordinates of the moment, worked out from the removals so far; every entry and
    // line record is then moved once, by the number of removed bytes before it.
    uint8_t* data = buffer().data;
    std::vector<int32_t>& shortened_at = jump_state.removed;  // original origins of the short jumps, ascending
    shortened_at.clear();
    auto shortened_at_before = [&](int64_t position) {
        return static_cast<int32_t>(std::upper_bound(shortened_at.begin(), shortened_at.end(), position - 1,
                                                     [](int64_t p, int32_t r) { return p < r; }) -
                                    shortened_at.begin());
    };
    for (int32_t i = 0; i < local.used; ++i) {
        Fixup& e = local.entries[static_cast<size_t>(i)];
        if (!e.active || e.origin < 0) continue;
        const int64_t origin_now = static_cast<int64_t>(e.origin) - static_cast<int64_t>(shortened_at.size());
        // Every short jump so far lies before this one: a forward jump needs no search.
        const int64_t shortened_before_destination =
            e.destination >= e.origin ? static_cast<int64_t>(shortened_at.size()) : shortened_at_before(e.destination);
        const int64_t destination_now = static_cast<int64_t>(e.destination) - shortened_before_destination;
        const int64_t displacement = destination_now - origin_now;
        if (displacement < short_lowest || displacement > short_highest) continue;
        // The opcode as emitted: a folded NOT turned the recorded kind into its opposite.
        if (!is_long_jump(e.kind) || !is_long_jump(data[e.origin - 1])) invalid_jump(e);
        e.kind += short_offset;
        shortened_at.push_back(e.origin);
    }
    if (!shortened_at.empty()) {
        auto move = [&](int32_t& position) { position -= shortened_at_before(position); };
        // The count before `position` found from `near`, the count of a position close by, in a few
        // steps along shortened_at, or else by the search.
        auto count_near = [&](size_t near, int32_t position) {
            for (int step = 0; step < 4; ++step) {
                if (near < shortened_at.size() && shortened_at[near] < position) ++near;
                else if (near > 0 && shortened_at[near - 1] >= position) --near;
                else return static_cast<int32_t>(near);
            }
            return shortened_at_before(position);
        };
        auto move_table = [&](FixupTable& table, int32_t from) {
            // The active origins ascend (body_order_holds), so their counts come from one walk
            // along shortened_at; a jump mostly lands within a few short jumps of itself.
            size_t before_origin = 0;
            for (int32_t i = from; i < table.used; ++i) {
                Fixup& e = table.entries[static_cast<size_t>(i)];
                if (!e.active) continue;
                if (e.origin < 0) {
                    if (e.destination >= 0) move(e.destination);
                    continue;
                }
                before_origin = static_cast<size_t>(count_near(before_origin, e.origin));
                if (e.destination >= 0) e.destination -= count_near(before_origin, e.destination);
                e.origin -= static_cast<int32_t>(before_origin);
            }
        };
        move_table(local, 0);
        move_table(jump_state.global, std::min(jump_state.global_body_first, jump_state.global.used));
        output::move_debug_lines(move);
    }

    // One forward walk: `read` in the old coordinates, `write` in the new ones.
    int32_t read = start;
    int32_t write = start;
    int32_t removed = 0;
    for (int32_t i = 0; i < local.used; ++i) {
        const Fixup& e = local.entries[static_cast<size_t>(i)];
        if (!e.active || e.origin < 0) continue;
        const int32_t origin = e.origin;
        const int32_t old_origin = origin + removed;
        const int64_t displacement = difference(e.destination, origin);
        if (is_short_jump(e.kind)) {
            std::memmove(data + write, data + read, static_cast<size_t>(old_origin + 1 - read));
            write = origin + 1;
            read = old_origin + 2;
            data[origin - 1] = static_cast<uint8_t>(data[origin - 1] + short_offset);
            data[origin] = static_cast<uint8_t>(static_cast<uint32_t>(displacement) & 0xFF);
            ++removed;
        } else {
            bytecode::put16(data + old_origin, displacement);
        }
    }
    std::memmove(data + write, data + read, static_cast<size_t>(end - read));
    buffer().position = end - removed;
    // The offset of the last opcode no longer holds once bytes have moved.
    if (removed > 0) forget_last_opcode();
}

void resolve_references() {
    if (diagnostics::diagnostics_state.errors > 0) return;
    FixupTable& global = jump_state.global;
    const int32_t end = code_position();
    bool holds = true;
    int32_t previous = INT32_MIN;
    for (int32_t i = 0; i < global.used; ++i) {
        const Fixup& e = global.entries[static_cast<size_t>(i)];
        if (!e.active || e.origin < 0) continue;
        if (e.origin < previous || e.destination < 0 || difference(end, e.origin) < 2) {
            report_undefined(e);
            holds = false;
        }
        previous = e.origin;
    }
    if (!holds) return;
    for (int32_t i = 0; i < global.used; ++i) {
        const Fixup& e = global.entries[static_cast<size_t>(i)];
        if (e.active && e.origin >= 0) bytecode::put16(buffer().data + e.origin, e.destination);
    }
}

void emit_body_reference_word(symbols::Symbol& target, bool direct) {
    if (direct && (target.flags & symbols::flag::Initialized) != 0) {
        emit_word(target.address);
        return;
    }
    const int32_t recorded = add_fixup(target.address, code_position(), body_reference_kind, jump_state.global);
    target.address = recorded;  // a new placeholder stands for the body until it is defined
    emit_word(recorded);
}

void compile_goto() {
    source::next_token();
    const source::Token& name = source::token();
    if (name.code != source::tok::identifier) {
        source::expect_identifier("label");
        return;  // only a lenient report gets here
    }
    symbols::Scope& local = symbols::symbol_state.local;
    symbols::Symbol* label = symbols::find_symbol(local, name.text);
    if (label != nullptr && label->kind != symbols::kind::label) type_mismatch();
    if (label != nullptr) {
        emit_jump(false, label->address, op::JMP);
    } else {
        bool existed = false;
        label = symbols::declare_symbol(name.position, 0, local, name.text, existed);
        label->kind = symbols::kind::label;
        label->type = symbols::type::none;
        label->flags = symbols::flag::Used;
        label->address = emit_jump(false, new_destination, op::JMP);
    }
    source::expect_identifier("label");
    jump_state.exit_seen = true;
}

void define_label() {
    const source::Token& name = source::token();
    define_label_at(name.text, name.position);
}

void define_label_at(const char* name, diagnostics::Position at) {
    symbols::SymbolState& symbols_now = symbols::symbol_state;
    // Defining a label is not a use of it.
    const bool mark_used = symbols_now.mark_used;
    symbols_now.mark_used = false;
    symbols::Symbol* label = symbols::find_symbol(symbols_now.local, name);
    symbols_now.mark_used = mark_used;

    if (label != nullptr && label->kind != symbols::kind::label) type_mismatch();
    if (label != nullptr && (label->flags & symbols::flag::Initialized) != 0) {
        diagnostics::report(214, at, diagnostics::format("duplicate label '%s'", {name}));
        return;
    }
    const int32_t here = code_position();
    if (label != nullptr) {
        place_target(label->address, here);
        label->flags |= symbols::flag::Written;
    } else {
        bool existed = false;
        label = symbols::declare_symbol(at, 0, symbols_now.local, name, existed);
        label->kind = symbols::kind::label;
        label->type = symbols::type::none;
        label->flags = symbols::flag::Written;
        // A later goto may come back here: no peephole may reach across.
        forget_last_opcode();
    }
    label->address = here;
}

LoopTargets enter_loop(int32_t top) {
    const LoopTargets saved{jump_state.break_target, jump_state.continue_target};
    jump_state.continue_target = top;
    jump_state.break_target = new_placeholder();
    return saved;
}

void leave_loop(const LoopTargets& saved) {
    place_target(jump_state.break_target, code_position());
    jump_state.break_target = saved.break_target;
    jump_state.continue_target = saved.continue_target;
}

}  // namespace qbx::codegen
