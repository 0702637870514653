// Key tables: the key sequence of an assignment, the binding value of a key's body, the key trees
// with their duplicate rule, the key-table section laid down from the trees at the end of the
// compilation, and the search that finds a key for a menu item.
#include "keys/key_tables.h"

#include <cstring>

#include "bytecode/byte_order.h"
#include "codegen/code_buffer.h"
#include "codegen/jumps.h"
#include "codegen/opcodes.h"
#include "output/macro_file.h"
#include "output/map_file.h"
#include "source/lexer.h"
#include "symbols/symbols.h"

namespace qbx::keys {

namespace tok = source::tok;
using diagnostics::Position;
using symbols::Symbol;

KeyTableState key_table_state;

void reset_key_tables() { key_table_state = KeyTableState{}; }

namespace {

using bytecode::put16;
using bytecode::put32;

constexpr int too_many_keys_code = 216;
constexpr int unknown_key_code = 213;
constexpr int duplicate_key_code = 106;
constexpr uint16_t help_line_key = bit::named | 14;
constexpr int32_t call_body_length = 4;     // CALL, its word, RET
constexpr int32_t command_body_length = 2;  // a one-byte command, RET
constexpr int32_t empty_body_size = 4;      // the body of a key table without keys
constexpr int32_t table_head_size = bytecode::key_table::head_size;
constexpr uint16_t keydef_table_bit = bytecode::key_table::keydef_bit;
constexpr uint32_t sub_table_bit = bytecode::key_table::sub_table_bit;

// The key trees belong to the compilation whose key-table section they fill: the section is
// reserved on first use, so an empty reservation means a new compilation has begun and the trees of
// an earlier one are gone.
KeyTableState& state() {
    std::vector<uint8_t>& section = output::output_state.key_tables;
    if (section.capacity() == 0) {
        reset_key_tables();
        section.reserve(static_cast<size_t>(key_section_limit));
    }
    return key_table_state;
}

// Tree heads as a keydef symbol keeps them in `value`: 0 for an empty tree, else the index of the
// first entry plus one (a keydef that was only declared ahead still has 0).
int32_t tree_to_value(int32_t head) { return head + 1; }
int32_t value_to_tree(int32_t value) { return value - 1; }

bool same_line(const Position& a, const Position& b) { return a.file == b.file && a.line == b.line; }
bool same_place(const Position& a, const Position& b) { return same_line(a, b) && a.column == b.column; }

// ---- Key sequences -------------------------------------------------------------------------------

bool starts_key(int32_t code) { return code == tok::key_literal || code == tok::less || code == tok::less_equal; }

// Reads one key literal; the token after it becomes current.
bool read_one_key(uint16_t& code) {
    source::read_key_literal();
    const source::Token& t = source::token();
    const Position at = t.position;
    if (keys::parse_key_text(t.text, t.length, code)) {
        source::next_token();
        return true;
    }
    // A text of blanks only is refused without a message and without reading on.
    if (same_place(t.position, at) && t.code == tok::key_literal) {
        diagnostics::report_here(unknown_key_code, diagnostics::format("unknown key <%s>", {t.text}));
        source::next_token();
    }
    code = no_key;
    return false;
}

// ---- Key trees -----------------------------------------------------------------------------------

// Appends an entry to the list that starts at `head` (-1 for an empty list); returns its index and
// the list's new head.
int32_t append(int32_t& head, uint16_t code, int32_t value, int32_t body_length) {
    std::vector<KeyNode>& nodes = key_table_state.nodes;
    const int32_t index = static_cast<int32_t>(nodes.size());
    KeyNode added;
    added.code = code;
    added.value = value;
    added.body_length = body_length;
    nodes.push_back(added);
    if (head < 0) {
        head = index;
    } else {
        int32_t last = head;
        while (nodes[static_cast<size_t>(last)].next >= 0) last = nodes[static_cast<size_t>(last)].next;
        nodes[static_cast<size_t>(last)].next = index;
    }
    ++nodes[static_cast<size_t>(head)].count;
    return index;
}

int32_t find_in(int32_t head, uint16_t code) {
    const std::vector<KeyNode>& nodes = key_table_state.nodes;
    for (int32_t i = head; i >= 0; i = nodes[static_cast<size_t>(i)].next)
        if (nodes[static_cast<size_t>(i)].code == code) return i;
    return -1;
}

// Binds `code` in the list at `head`: a new entry, or the entry that already holds the same value.
// False when the key holds another value.
bool enter(int32_t& head, uint16_t code, int32_t value, int32_t body_length) {
    const int32_t found = find_in(head, code);
    if (found >= 0) return key_table_state.nodes[static_cast<size_t>(found)].value == value;
    append(head, code, value, body_length);
    return true;
}

void remove_body(int32_t start, int32_t end) {
    codegen::reset_to(start);
    codegen::drop_stretch(start, end);
}


// ---- The key-table section -----------------------------------------------------------------------

struct Section {
    uint8_t* data = nullptr;
    int32_t end = 0;
    int32_t tables = 0;
};

// Takes `size` bytes at the end of the section; a section that would reach its limit is full.
uint8_t* take(Section& s, int32_t size) {
    if (static_cast<int64_t>(s.end) + size >= key_section_limit)
        diagnostics::report_without_position(304, "Out of Memory");
    uint8_t* at = s.data + s.end;
    std::memset(at, 0, static_cast<size_t>(size));
    s.end += size;
    return at;
}

// The body of a list: a label, the count, the key codes, the values; the lists of second keys
// follow, each labelled with the compact name of its prefix key. `base` is where the top-level body
// of the table begins; sub-tables are addressed from there.
void write_body(Section& s, int32_t head, int32_t base, uint16_t prefix) {
    if (head < 0) {
        take(s, empty_body_size);
        return;
    }
    const std::vector<KeyNode>& nodes = key_table_state.nodes;
    char label[compact_pair_capacity] = {};
    int32_t label_length = 0;
    if (prefix != no_key && compact_pair_name(prefix, no_key, label, compact_pair_capacity) > 0)
        label_length = static_cast<int32_t>(std::strlen(label)) + 1;
    const int32_t count = nodes[static_cast<size_t>(head)].count;
    const int32_t size = 1 + label_length + 2 + count * (2 + 4);
    const int32_t at = s.end;
    take(s, size);
    s.data[at] = static_cast<uint8_t>(label_length);
    std::memcpy(s.data + at + 1, label, static_cast<size_t>(label_length));
    put16(s.data + at + 1 + label_length, count);
    const int32_t codes = at + 1 + label_length + 2;
    const int32_t values = codes + 2 * count;
    int32_t n = 0;
    for (int32_t i = head; i >= 0; i = nodes[static_cast<size_t>(i)].next, ++n) {
        const KeyNode& node = nodes[static_cast<size_t>(i)];
        put16(s.data + codes + 2 * n, node.code);
        if (node.sub >= 0) {
            put32(s.data + values + 4 * n, sub_table_bit | static_cast<uint32_t>(s.end - base));
            write_body(s, node.sub, base, node.code);
        } else {
            put32(s.data + values + 4 * n, static_cast<uint32_t>(node.value));
        }
    }
}

// One key table: its head, then its body. Returns the table's offset in the section.
int32_t write_table(Section& s, int32_t head, bool keydef) {
    ++s.tables;
    const int32_t at = s.end;
    take(s, table_head_size);
    write_body(s, head, s.end, no_key);
    const int32_t length = s.end - at;
    put16(s.data + at, keydef ? (length | keydef_table_bit) : length);
    put16(s.data + at + 2, 0);
    return at;
}

// ---- Key lookup ----------------------------------------------------------------------------------

bool runs_same_code(const KeyNode& node, int32_t value, int32_t body_length) {
    if (body_length == 0) return node.value == value;
    if (node.body_length != body_length || node.value < binding::body_base || value < binding::body_base)
        return false;
    const codegen::CodeBuffer& b = codegen::buffer();
    const int32_t mine = node.value - binding::body_base;
    const int32_t theirs = value - binding::body_base;
    if (mine + body_length > b.position || theirs + body_length > b.position) return false;
    return std::memcmp(b.data + mine, b.data + theirs, static_cast<size_t>(body_length)) == 0;
}

bool search(int32_t head, int32_t value, int32_t body_length, KeySequence& found) {
    const std::vector<KeyNode>& nodes = key_table_state.nodes;
    for (int32_t i = head; i >= 0; i = nodes[static_cast<size_t>(i)].next) {
        const KeyNode& node = nodes[static_cast<size_t>(i)];
        if (node.sub >= 0) {
            for (int32_t j = node.sub; j >= 0; j = nodes[static_cast<size_t>(j)].next) {
                if (!runs_same_code(nodes[static_cast<size_t>(j)], value, body_length)) continue;
                found = KeySequence{node.code, nodes[static_cast<size_t>(j)].code};
                return true;
            }
        } else if (runs_same_code(node, value, body_length)) {
            found = KeySequence{node.code, no_key};
            return true;
        }
    }
    return false;
}

}  // namespace

// ---- Key assignments ------------------------------------------------------------------------------

bool read_key_sequence(KeySequence& keys) {
    state();
    const Position at = source::token().position;
    keys = KeySequence{};
    bool ok = read_one_key(keys.first);
    if (!starts_key(source::token().code) || !same_line(source::token().position, at)) return ok;
    ok = read_one_key(keys.second) && ok;
    bool reported = false;
    while (starts_key(source::token().code) && same_line(source::token().position, at)) {
        if (!reported) diagnostics::report_here(too_many_keys_code, "Too many keys in definition");
        reported = true;
        ok = false;
        uint16_t ignored = no_key;
        read_one_key(ignored);
    }
    return ok;
}

bool is_help_line_key(uint16_t code) {
    return code != no_key && static_cast<uint16_t>(code & ~bit::shift_state) == help_line_key;
}

int32_t binding_value_of_last_body(bool& kept) {
    const int32_t start = codegen::codegen_state.body_start;
    const int32_t length = codegen::codegen_state.body_length;
    const uint8_t* body = codegen::buffer().data + start;
    kept = false;
    if (length == command_body_length && body[0] < codegen::op::one_byte_command_limit) {
        const int32_t command = body[0];
        remove_body(start, start + length);
        return command;
    }
    if (length == call_body_length && body[0] == codegen::op::CALL) {
        const auto target = static_cast<int16_t>(bytecode::get16(body + 1));
        if (target >= 0) {
            remove_body(start, start + length);
            return target + binding::body_base;
        }
    }
    kept = true;
    return start + binding::body_base;
}

void bind(const KeySequence& keys, Position at) {
    KeyTableState& s = state();
    const int32_t start = codegen::codegen_state.body_start;
    const int32_t length = codegen::codegen_state.body_length;
    if (length <= 1) return;  // nothing but the closing RET
    bool kept = false;
    const int32_t value = binding_value_of_last_body(kept);
    const int32_t own_length = kept ? length : 0;

    bool bound = false;
    if (keys.second == no_key) {
        bound = enter(s.current, keys.first, value, own_length);
    } else {
        int32_t prefix = find_in(s.current, keys.first);
        if (prefix < 0) prefix = append(s.current, keys.first, binding::prefix_value, 0);
        if (s.nodes[static_cast<size_t>(prefix)].value == binding::prefix_value) {
            // The list head may move while the entry is appended: work on a copy.
            int32_t sub = s.nodes[static_cast<size_t>(prefix)].sub;
            bound = enter(sub, keys.second, value, own_length);
            s.nodes[static_cast<size_t>(prefix)].sub = sub;
        }
    }
    if (bound) return;
    diagnostics::report(duplicate_key_code, at, "Duplicate key defined... ignored");
    if (kept) remove_body(start, start + length);
}

int32_t begin_key_tree() {
    KeyTableState& s = state();
    const int32_t saved = s.current;
    s.current = -1;
    return saved;
}

int32_t end_key_tree(int32_t saved) {
    KeyTableState& s = state();
    const int32_t finished = s.current;
    s.current = saved;
    return tree_to_value(finished);
}

void expect_block_end(const char* name) {
    const Position at = source::token().position;
    source::expect_keyword(tok::kw_end);
    const source::Token& t = source::token();
    if (t.code == tok::identifier && same_line(t.position, at)) {
        if (symbols::compare_names(t.text, name) != 0)
            diagnostics::report_here(336, diagnostics::format("identifier '%s' expected", {name}));
        source::next_token();
    }
}

// ---- The key-table section -------------------------------------------------------------------------

void build_key_tables() {
    KeyTableState& s = state();
    std::vector<uint8_t>& bytes = output::output_state.key_tables;
    bytes.assign(static_cast<size_t>(key_section_limit), 0);  // within the reservation
    Section section{bytes.data(), 2, 0};

    write_table(section, s.current, false);
    output::write_map_line(section.end, 0, "unnamed", output::map_category::keydef);

    for (Symbol* k = symbols::symbol_state.global.first; k != nullptr; k = k->next) {
        if (k->kind != symbols::kind::keydef) continue;
        const int32_t before = section.end;
        const int32_t offset = write_table(section, value_to_tree(k->value), true);
        // References made so far wait on the keydef's placeholder.
        if (k->address < 0) codegen::place_global_target(k->address, offset);
        k->address = offset;
        if (symbols::compare_names(k->name, "PromptKeys") == 0) {
            output::output_state.prompt_keys_offset = offset;
            k->flags |= symbols::flag::Used;
        }
        k->flags |= symbols::flag::Initialized;
        output::write_map_line(section.end - before, 0, k->name, output::map_category::keydef);
    }
    put16(section.data, section.tables);
    bytes.resize(static_cast<size_t>(section.end));
}

bool find_key(const Symbol* keydef, int32_t value, int32_t body_length, KeySequence& found) {
    const KeyTableState& s = state();
    const int32_t head = keydef != nullptr ? value_to_tree(keydef->value) : s.current;
    return search(head, value, body_length, found);
}

}  // namespace qbx::keys
