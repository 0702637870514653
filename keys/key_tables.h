// Key tables and command maps: key assignments and key definitions bind keys to code; after the
// compilation the bindings are laid out as the key-table section of the compiled file. A command map
// binds builtin command numbers to replacement code in a data block of the code buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "bytecode/data_blocks.h"

#include "diagnostics/diagnostics.h"
#include "keys/key_names.h"

namespace qbx::symbols {
struct Symbol;
}

namespace qbx::keys {

constexpr int32_t key_section_limit = bytecode::key_table::section_limit;  // bytes of the whole key-table section
constexpr int32_t command_map_limit = 64;    // entries of one command map

// What a key, a command-map entry or a menu item runs: a builtin command number below 256, or the
// code offset of a body plus 256. A prefix key (the first of two-key sequences) holds
// `prefix_value` in memory only.
namespace binding {
constexpr int32_t body_base = bytecode::body_base;
constexpr int32_t prefix_value = 254;
}  // namespace binding

// One key of a key tree. The entries of every list of every tree live in one pool and are linked
// by their indexes there; -1 ends a list.
struct KeyNode {
    int32_t next = -1;         // next entry of the same list
    int32_t sub = -1;          // a prefix key: the first entry of its list of second keys
    uint16_t code = 0;         // the key code
    int32_t value = 0;         // binding value
    int32_t count = 0;         // entries of the list; kept in its first entry
    int32_t body_length = 0;   // bytes of the key's own body; 0 when it has none in the code buffer
};

struct KeyTableState {
    std::vector<KeyNode> nodes;  // every key tree's entries
    int32_t current = -1;        // first entry of the tree that key assignments go to (-1: empty)
};

extern KeyTableState key_table_state;
// Forgets every key tree; the next compilation starts with an empty global tree.
void reset_key_tables();

// Two keys of a sequence; `second` is no_key for a single key.
struct KeySequence {
    uint16_t first = no_key;
    uint16_t second = no_key;
};

// ---- Key assignments ------------------------------------------------------------------------------
// Reads the key literal that is current, and a second one on the same line; the token after them
// becomes current. False when a key is unknown or a third key follows (each reported).
bool read_key_sequence(KeySequence& keys);
// HelpLine in any shift state: its body is a text, not statements.
bool is_help_line_key(uint16_t code);

// The binding value of the body that end_body has just closed. A body that only runs one builtin
// command, or only calls a proc already placed, is removed and the value names that command or proc.
// `kept` tells whether the body is still in the code buffer.
int32_t binding_value_of_last_body(bool& kept);
// Enters the body just closed into the current key tree under `keys`; `at` is where the first key
// literal stands. A key already bound to other code keeps its binding: the new body is dropped
// with a warning.
void bind(const KeySequence& keys, diagnostics::Position at);

// A keydef block starts its own tree and hands back the tree in use, to be restored by
// end_key_tree; end_key_tree returns the keydef's finished tree as the value its symbol keeps.
int32_t begin_key_tree();
int32_t end_key_tree(int32_t saved);

// The word `end` that closes a keydef or cmdmap block; the block's name may follow on the same line.
void expect_block_end(const char* name);

// ---- Command maps and the key-table section -------------------------------------------------------
// `cmdmap` at top level, its keyword current.
void compile_cmdmap();
// Once, after the last source line: builds the key-table section and gives every keydef its offset.
void build_key_tables();

// ---- Key hints ------------------------------------------------------------------------------------
// Finds the key, or the pair of keys, that runs the same code as a menu item: in the tree of
// `keydef`, or in the global tree when it is nullptr. With `body_length` 0 (the item's body was
// removed) a key with the same binding value matches; otherwise a key whose own body has that
// length and the same bytes as the body at `value` - 256. Lists are searched in order, the second
// keys of a prefix before the keys after it; the first match wins.
bool find_key(const symbols::Symbol* keydef, int32_t value, int32_t body_length, KeySequence& found);

}  // namespace qbx::keys
