// Usage analysis at the end of a scope, and the choice and order of the public entries.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "codegen/code_buffer.h"
#include "declarations/declarations.h"
#include "diagnostics/diagnostics.h"
#include "output/debug_info.h"
#include "output/macro_file.h"
#include "output/map_file.h"
#include "source/hooks.h"
#include "symbols/symbols.h"

namespace qbx::symbols {

namespace {

// Declared ahead because the two functions call each other: a register record met in one scope
// sends the walk into its member scope.
void examine(const Scope& scope);

// Nothing is described to the debugger while a forward or dll declaration is read.
bool recording_debug() {
    return output::debug_state.on && !symbol_state.compiling_forward &&
           !declarations::declaration_state.dll_declaration;
}

void examine_record(const Symbol& record) {
    // Predefined constants and hooks carry Constant, so they draw no message here.
    if ((record.flags & flag::Constant) == 0 && !symbol_state.compiling_forward) {
        const bool used = (record.flags & flag::Used) != 0;
        const bool assigned = (record.flags & flag::Assigned) != 0;
        // Three outcomes: data with Assigned but not Used gives 2, any other record without Used
        // gives 1, and Used without Assigned gives 224. An unused proc that has its body thus gets
        // 1, not 2. Register members are created with both flags set and pass silently.
        if (!used || !assigned) {
            char name[2 * name_capacity];
            full_name(record, name);
            if (!used && assigned && record.kind == kind::data) {
                diagnostics::report(2, record.declared,
                                    diagnostics::format("'%fs' is assigned a value but never used", {name}));
            } else if (!used) {
                diagnostics::report(1, record.declared,
                                    diagnostics::format("'%fs' declared but never used", {name}));
            } else {
                diagnostics::report(224, record.declared,
                                    diagnostics::format("'%fs' declared but not defined", {name}));
            }
        }
    }
    // The record itself gets no debugger entry; its members, being data, each reach the branch
    // below with their own address.
    if (record.type == type::register_record && record.members != nullptr) {
        examine(*record.members);
    } else if (record.kind == kind::data && (record.flags & flag::Constant) == 0 && recording_debug()) {
        char name[2 * name_capacity];
        full_name(record, name);
        output::record_debug_variable(record.fileNo, record.isGlobal ? 0 : output::debug_state.owner, record.type,
                                      record.address, record.size, name);
    }
}

void examine(const Scope& scope) {
    // Follows the declaration list, not the tree: the global scope's tree stays empty, and
    // messages come out in declaration order.
    for (const Symbol* record = scope.first; record != nullptr; record = record->next) examine_record(*record);
}

}  // namespace

// The longest result just fits: 65 characters, the dot, 65 more and the terminating zero make 132,
// which is 2 * name_capacity.
void full_name(const Symbol& record, char (&out)[2 * name_capacity]) {
    if (record.parent != nullptr) {
        std::snprintf(out, sizeof out, "%s.%s", record.parent->name, record.name);
    } else {
        std::snprintf(out, sizeof out, "%s", record.name);
    }
}

void end_scope(bool global) {
    // Called before anything is examined or emptied, so the hook still sees the scope's full list.
    if (source::hook_state.hooks.scope_end != nullptr)
        source::hook_state.hooks.scope_end(global ? symbol_state.global : symbol_state.local, global);
    if (global) {
        examine(symbol_state.global);
        output::close_publics_section();
        if (output::debug_state.on) output::record_closing_variable();
        return;
    }
    examine(symbol_state.local);
    // The links must go along with the pool: the next body's records are built in the same chunks,
    // so a kept list would run into them. Pointers to local records do not outlive this call.
    symbol_state.local = Scope{};
    empty_pool(symbol_state.local_records);
    symbol_state.local_member_scopes.clear();
}

void collect_publics() {
    const Symbol* main_hook = symbol_state.hooks[hook::main];
    if (codegen::codegen_state.body_started || codegen::buffer().last_opcode != -1) {
        output::add_public_record(output::public_kind::main_entry, main_hook != nullptr ? main_hook->address : -1,
                                  "++main++");
    }
    // In name order: the global scope keeps its records in declaration order, sorted here.
    std::vector<const Symbol*> publics;
    // The main hook is left out even if it is Public, since its entry is the one made above under
    // a fixed name.
    for (const Symbol* record = symbol_state.global.first; record != nullptr; record = record->next)
        if ((record->flags & flag::Public) != 0 && record != main_hook) publics.push_back(record);
    // Case is ignored and "_" follows the letters, so Alpha, beta, Zeta, _x is the resulting
    // order. Names are unique within the scope, so an unstable sort still gives one fixed order.
    std::sort(publics.begin(), publics.end(),
              [](const Symbol* a, const Symbol* b) { return compare_names(a->name, b->name) < 0; });
    for (const Symbol* record : publics) {
        // Protected only selects the kind of entry; a record without Public was already passed
        // over.
        const uint8_t kind_of_entry = (record->flags & flag::Protected) != 0 ? output::public_kind::protected_entry
                                                                           : output::public_kind::plain;
        output::add_public_record(kind_of_entry, record->address, record->name);
    }
    output::set_map_total(output::map_category::publics, output::output_state.publics_length);
}

}  // namespace qbx::symbols
