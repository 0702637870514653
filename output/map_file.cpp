// The map file: written line by line while definitions are completed, the summary at the end. Every
// operation does nothing without -m.
#include "output/map_file.h"

#include <cstdio>
#include <cstring>

#include "diagnostics/diagnostics.h"
#include "source/files.h"
#include "symbols/symbols.h"

namespace qbx::output {

// Keeps a running total per category in map_state and writes text to the slot that create_map_file
// opened. That function also turns `on`, which the other writing and totalling functions test
// first. The header is meant to precede the lines, and the summary must come after the last change
// to the totals. keep_map_file has to be called before the file is closed, or the delete-on-close
// mark set at creation still applies.
MapState map_state;

namespace {

// Indexed by category. The labels share one width so that the names behind them line up.
constexpr const char* labels[map_category::count] = {"Unknown: ", "Label:   ", "Proc:    ", "Binary:  ",
                                                     "Publics: ", "KeyDef:  ", "CmdMap:  ", "Menu:    ",
                                                     "Help:    ", "Data:    ", "Variable:"};
// Categories marked false still collect totals but are neither listed nor added to the grand
// total. The cmdmap entry is not consulted, since write_map_summary decides that one by
// system_mode.
constexpr bool in_summary[map_category::count] = {false, false, true, true, true, true, false,
                                                  true,  true,  true, true};
constexpr size_t name_column = 32;
constexpr size_t longest_name_shown = 65;
// Three dots and this tail together make longest_name_shown characters.
constexpr size_t shown_tail = 62;

void write_text(const char* text, size_t length) {
    if (length > 0) source::write(static_cast<int32_t>(length), text, source::source_state.map);
}

void write_text(const char* text) { write_text(text, std::strlen(text)); }

// The totals wrap like the 16-bit values they are.
int16_t wrap16(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value))); }

void write_number(int32_t value) {
    // The width of 8 is a minimum; the longest 32-bit value takes 11 characters and still fits.
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%8d", value);
    write_text(text, static_cast<size_t>(length));
}

}  // namespace

void reset_map() { map_state = MapState{}; }

void create_map_file(const char* name) {
    source::SourceState& s = source::source_state;
    // Slot 0 lies below the source stack: the top index is lowered for the call and restored.
    const int top = s.top;
    s.top = -1;
    const int slot = source::create(source::Mode::create, name);
    // Restored before the failure test, so the source stack is intact whether or not the file was
    // created.
    s.top = top;
    // On failure `on` stays false, and the compilation goes on without a map.
    if (slot < 0) return;
    s.map = slot;
    s.slots[slot].delete_on_close = true;
    map_state.on = true;
}

void keep_map_file() {
    if (!map_state.on || source::source_state.map < 0) return;
    source::source_state.slots[source::source_state.map].delete_on_close = false;
}

void write_map_header(const char* source_name) {
    if (!map_state.on) return;
    write_text("Map file of: ");
    write_text(source_name);
    write_text("\r\n\r\n");
    write_text("                                               Code   Stack\r\n");
}

void write_map_line(int32_t code_size, int32_t stack_size, const char* name, int category) {
    if (!map_state.on) return;
    // Only the code size is totalled; the stack size is just printed.
    add_to_map_total(category, code_size);
    write_text(labels[category]);
    write_text(symbols::symbol_state.compiling_public ? "*" : " ");
    const size_t length = std::strlen(name);
    // Names up to 32 characters are padded to the column, and those up to 65 are shown whole and
    // push the numbers right. A name of 70 loses its first 8 characters and appears as "..." plus
    // the last 62.
    if (length <= name_column) {
        write_text(name, length);
        write_text("                                ", name_column - length);
    } else if (length <= longest_name_shown) {
        write_text(name, length);
    } else {
        write_text("...");
        write_text(name + length - shown_tail, shown_tail);
    }
    write_number(code_size);
    write_number(stack_size);
    write_text("\r\n");
}

void add_to_map_total(int category, int32_t amount) {
    if (!map_state.on) return;
    int16_t& total = map_state.totals[category];
    // A sum past the 16-bit range wraps: 32000 plus 1000 is stored as -32536.
    total = wrap16(total + amount);
}

void set_map_total(int category, int32_t amount) {
    if (!map_state.on) return;
    // Replaces the total instead of adding, so anything collected for the category before is
    // dropped.
    map_state.totals[category] = wrap16(amount);
}

void write_map_summary(bool system_mode) {
    if (!map_state.on) return;
    write_text("\r\n                         *** Summary ***\r\n\r\n");
    int16_t grand = 0;
    for (int category = 0; category < map_category::count; ++category) {
        const bool listed = category == map_category::cmdmap ? system_mode : in_summary[category];
        if (!listed) continue;
        write_text(labels[category]);
        write_text("                                  ");
        write_number(map_state.totals[category]);
        write_text("\r\n");
        // Only listed categories reach this sum, so the printed total matches the lines above it,
        // within 16-bit wrapping.
        grand = wrap16(grand + map_state.totals[category]);
    }
    write_text("\r\nTotal");
    write_text("                                      ");
    write_number(grand);
    write_text("\r\n");
}

}  // namespace qbx::output
