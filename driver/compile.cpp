// One compilation, phase by phase in its fixed order, and the end of the process.
#include <cstring>

#include "codegen/code_buffer.h"
#include "codegen/jumps.h"
#include "declarations/declarations.h"
#include "diagnostics/diagnostics.h"
#include "driver/driver.h"
#include "keys/key_tables.h"
#include "keys/menus.h"
#include "output/c_binding.h"
#include "output/debug_info.h"
#include "output/macro_file.h"
#include "output/map_file.h"
#include "platform/platform.h"
#include "source/files.h"
#include "source/lexer.h"
#include "symbols/symbols.h"

namespace qbx::driver {

namespace {

// Opens the main source under its resolved name and prints its "File: " line.
void open_main_source() {
    resolve_source_name();
    source::source_state.main_source = source::open_source_file(nullptr, driver_state.source_name);
    driver_state.source_opened = true;
    diagnostics::progress_line("");
    diagnostics::progress_text(diagnostics::format("File: %s", {driver_state.source_name}));
    diagnostics::diagnostics_state.last_file = 0;
}

}  // namespace

// After the last source line: publics, key tables, the unused-name check of the global scope,
// global fixups and menu key hints.
void end_of_source() {
    symbols::symbol_state.scope_state = symbols::construct::top_level;
    symbols::collect_publics();
    keys::build_key_tables();
    symbols::end_scope(true);
    codegen::resolve_references();
    keys::finish_menus();
}

// The phases of one compilation, always in this order. The byte code, the output files, the map file
// and the key tables join the sequence at the places named below as their subsystems arrive.
void compile() {
    DriverState& d = driver_state;
    if (source::source_state.options.burn_in || source::source_state.options.separate_files) symbols::symbol_state.ui_macro->value = 1;
    codegen::create_code_buffer();
    output::debug_state.on = source::source_state.options.debug_info;
    open_main_source();
    resolve_output_names();
    resolve_map_name();
    if (source::source_state.options.map_file) output::create_map_file(d.map_name);
    // Under the C binding export no publics are collected and menus are declared public as they are read.
    output::output_state.c_export = source::source_state.options.c_export;
    declarations::compile_unit();
    end_of_source();
    output::keep_map_file();

    // Output: the C binding files or the compiled macro file (or burn-in), the map summary and the
    // debugger information.
    if (source::source_state.options.c_export) {
        // Runs after errors too (not fatal ones); both files then stay, the C file as the output.
        if (output::write_c_binding(d.output_name, d.header_name)) d.output_opened = true;
        // The macro debugger still needs its records in system mode: a compiled file that holds
        // only them, under the output name with ".mac".
        if (source::source_state.system_mode && source::source_state.options.debug_info) {
            char debug_name[name_capacity];
            std::memcpy(debug_name, d.output_name, sizeof debug_name);
            if (!resolve(true, ".mac", d.source_name, debug_name)) source::refuse_long_name(debug_name);
            output::write_debug_only_file(debug_name);
        }
    }
    output::write_map_summary(source::source_state.system_mode);
    if (!source::source_state.options.c_export) {
        const output::OutputResult result = output::finish_output(output_request());
        if (result.written) d.output_opened = true;
        if (result.separate_files) source::source_state.options.separate_files = source::source_state.options.no_prompt = true;
    }
}

output::OutputRequest output_request() {
    DriverState& d = driver_state;
    const Options& options = source::source_state.options;
    output::OutputRequest request;
    request.name = d.output_name;
    request.burn_in = options.burn_in || options.separate_files;
    request.separate_files = options.separate_files;
    request.no_prompt = options.no_prompt;
    request.alternate_burn = options.alternate_burn;
    request.source_name = d.source_name;
    request.editor_name = d.editor_name;
    request.find_editor = find_editor_name;
    return request;
}

CheckResult check_source(const char* name) {
    CheckResult result;
    try {
        copy_name(driver_state.source_name, name);
        codegen::create_code_buffer();
        source::source_state.main_source = source::open_source_file(nullptr, driver_state.source_name);
        driver_state.source_opened = true;
        declarations::compile_unit();
        end_of_source();
    } catch (const diagnostics::FatalStop&) {
        result.stopped = true;
    }
    source::finish_hooks();
    try {
        source::close_all();
    } catch (const diagnostics::FatalStop&) {
    }
    source::reset_hooks();
    result.exit_status = diagnostics::diagnostics_state.exit_status;
    return result;
}

// The end sequence: runs once, also after a fatal error.
void end_process() {
    DriverState& d = driver_state;
    if (d.ending) return;
    d.ending = true;
    try {
        source::close_all();
    } catch (const diagnostics::FatalStop&) {
    }
    try {
        // A stale output of an unsuccessful compilation must not survive it.
        if (diagnostics::diagnostics_state.exit_status >= 2 && d.source_opened && !d.output_opened &&
            !source::source_state.options.burn_in && d.output_name[0] != 0)
            source::delete_file(d.output_name);
    } catch (const diagnostics::FatalStop&) {
    }
    if (diagnostics::diagnostics_state.open_line) {
        diagnostics::end_line();
        diagnostics::diagnostics_state.open_line = false;
    }
    platform::flush_stdout();
}

}  // namespace qbx::driver
