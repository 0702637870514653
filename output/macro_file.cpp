// The compiled macro file: the headers, the publics section and the final write, block by block.
#include "output/macro_file.h"

#include <cstring>

#include "bytecode/byte_order.h"
#include "codegen/code_buffer.h"
#include "declarations/config_defaults.h"
#include "diagnostics/diagnostics.h"
#include "output/burn_in.h"
#include "output/debug_info.h"
#include "source/files.h"
#include "symbols/symbols.h"

namespace qbx::output {

// Holds the blocks of the compiled output in output_state and writes them out once compilation
// ends. reset_output lays down the initial image, add_public_record then appends to the publics
// block, and close_publics_section must follow the last record because it stores the final length
// and count. finish_output completes the headers and either hands over to install or calls
// write_macro_file. The section table has to be computed before that write, which takes the
// key-table length from it.
OutputState output_state;

namespace {

using bytecode::put16;
using bytecode::put32;
namespace public_record = bytecode::public_record;

constexpr uint8_t area_marker[area_marker_size] = {0xFF, 0xFF, 'K', 'w', 'a', 'l', 't'};
// A key-table section that holds only the empty global key table is not written.
constexpr int32_t lone_empty_key_table_size = 10;

void write_block(int32_t length, const void* data, int file) {
    // An empty block makes no write call, so callers can pass optional blocks without testing
    // them.
    if (length > 0) source::write(length, data, file);
}

void copy_hooks(uint8_t* header) {
    for (int i = 0; i < symbols::hook_count; ++i) {
        const symbols::Symbol* hook = symbols::symbol_state.hooks[i];
        // A hook takes four bytes, so hook 2 lies 8 bytes behind the first; -1 marks a hook that
        // has no symbol.
        put32(header + header_offset::hooks + 4 * i, hook != nullptr ? hook->address : -1);
    }
}

void write_macro_file(const OutputRequest& request) {
    OutputState& o = output_state;
    if (source::source_state.open_sources > 0) diagnostics::internal_error("Too many files");

    const int file = source::open(source::Mode::create, request.name);
    source::source_state.output = file;
    // The mark stays until every block is written, so an output file closed before that point is
    // not kept.
    source::source_state.slots[file].delete_on_close = true;
    diagnostics::progress_line(diagnostics::format("Writing output to file '%s'", {request.name}));

    // Packing comes before the headers because the stand-alone header stores the total text
    // length: a block of 20 bytes and 100 packed bytes give 120.
    const Packed packed = pack_strings(o.text_lines);
    const int32_t packed_length = static_cast<int32_t>(packed.bytes.size());
    if (o.configuration) {
        o.configuration_area[header_offset::kind] = kind_byte::configuration;
        write_block(configuration_area_size, o.configuration_area, file);
    } else {
        o.macro_header[header_offset::kind] = kind_byte::stand_alone;
        put16(o.macro_header + header_offset::text_block, o.text_block_length);
        put16(o.macro_header + header_offset::text_total, o.text_block_length + packed_length);
        write_block(macro_header_size, o.macro_header, file);
    }
    write_block(o.text_block_length, o.text_block, file);
    write_block(packed_length, packed.bytes.data(), file);
    // The length comes from the section table, not from the vector, so a lone empty key table is
    // left out here too.
    write_block(o.sections[0].size, o.key_tables.data(), file);
    // Only the stand-alone form carries the publics section.
    if (!o.configuration) write_block(o.publics_length, o.publics, file);
    write_block(codegen::code_position(), codegen::buffer().data, file);
    if (debug_state.on) write_debug_section(file);

    source::source_state.slots[file].delete_on_close = false;
    source::close(file);
    source::source_state.output = -1;
}

}  // namespace

void reset_output() {
    // A fresh state clears every block, so it must come before the area is filled in below.
    output_state = OutputState{};
    uint8_t* area = output_state.configuration_area;
    std::memcpy(area, area_marker, area_marker_size);
    put16(area + area_marker_size, format_version);
    area[header_offset::kind] = kind_byte::initial;
    // -1 stands for "no hook", the same mark that copy_hooks writes.
    for (int i = 0; i < symbols::hook_count; ++i) put32(area + header_offset::hooks + 4 * i, -1);
    put32(area + header_offset::key_assignments, -1);
    put32(area + header_offset::prompt_keys, -1);
    declarations::write_default_config_values(area);
}

void add_public_record(uint8_t kind, int32_t code_offset, const char* name) {
    OutputState& o = output_state;
    if (o.c_export) return;
    const int32_t name_length = static_cast<int32_t>(std::strlen(name));
    // The name is stored without a terminator; its length byte tells where it ends.
    const int32_t record_length = public_record::name + name_length;
    // The test uses >=, so a record that would fill the section exactly to publics_limit is
    // already reported.
    if (o.publics_length + record_length >= publics_limit) diagnostics::report_here(344, "Too many publics");
    uint8_t* record = o.publics + o.publics_length;
    std::memset(record, 0, static_cast<size_t>(record_length));
    // The stored length leaves out the first counted_from bytes, so the distance to the next
    // record is this value plus counted_from.
    put16(record + public_record::length, record_length - public_record::counted_from);
    put16(record + public_record::code_offset, code_offset);
    record[public_record::kind] = kind;
    record[public_record::name_length] = static_cast<uint8_t>(name_length);
    std::memcpy(record + public_record::name, name, static_cast<size_t>(name_length));
    o.publics_length += record_length;
    ++o.publics_count;
}

void close_publics_section() {
    // The length includes the head, because publics_length starts at publics_head_size.
    put16(output_state.publics, output_state.publics_length);
    put16(output_state.publics + 2, output_state.publics_count);
}

void compute_section_table() {
    OutputState& o = output_state;
    const int32_t key_length = static_cast<int32_t>(o.key_tables.size());
    // Sections follow each other without gaps. With 30 bytes of key tables and 50 of publics, the
    // offsets are 0, 30 and 80; with a lone empty key table they are 0, 0 and 50.
    o.sections[0] = {static_cast<uint16_t>(key_length == lone_empty_key_table_size ? 0 : key_length), 0};
    o.sections[1] = {static_cast<uint16_t>(o.publics_length), o.sections[0].size};
    o.sections[2] = {static_cast<uint16_t>(codegen::code_position()), o.sections[1].offset + o.sections[1].size};
    o.sections[3] = {};
    for (int i = 0; i < 4; ++i) {
        // An entry is six bytes: a 16-bit size, then a 32-bit offset. The macro header receives
        // only the first three entries.
        uint8_t* entry = o.configuration_area + header_offset::sections + 6 * i;
        put16(entry, o.sections[i].size);
        put32(entry + 2, o.sections[i].offset);
        if (i < 3) std::memcpy(o.macro_header + header_offset::sections + 6 * i, entry, 6);
    }
}

OutputResult finish_output(const OutputRequest& request) {
    OutputState& o = output_state;
    // After errors nothing is written, and both result flags stay false.
    if (diagnostics::diagnostics_state.errors > 0) return {};
    // The stand-alone header takes its common start from the area; the section table and hooks are
    // then stored into both headers.
    if (!o.configuration) std::memcpy(o.macro_header, o.configuration_area, common_start_size);
    compute_section_table();
    copy_hooks(o.configuration_area);
    copy_hooks(o.macro_header);
    put32(o.configuration_area + header_offset::key_assignments, o.key_assignments_offset);
    put32(o.configuration_area + header_offset::prompt_keys, o.prompt_keys_offset);
    if (request.burn_in) return install(request);
    write_macro_file(request);
    return OutputResult{true, false};
}

}  // namespace qbx::output
