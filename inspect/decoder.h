// Reading a compiled macro file back: its header, texts, key tables, publics, the code with every
// instruction decoded, the data blocks that sit between the bodies, and the debugger information.
// Everything is checked against the file's size before it is read; a damaged file gives the offset
// where it went wrong and a message, never a read past its end.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "bytecode/file_layout.h"
#include "bytecode/opcodes.h"

namespace qbx::inspect {

enum class Form {
    stand_alone,    // macro header, kind 0
    configuration,  // the configuration area, kind 1, then texts, key tables and code (no publics)
    interface,      // a configuration header of kind 5, then key tables, publics and code
    settings,       // the configuration area alone (kind 1, nothing behind it)
    debug_only,     // the debugger information alone, written beside the C binding files
};

struct Section {
    uint16_t size = 0;
    int32_t offset = 0;
};

struct Header {
    Form form = Form::stand_alone;
    uint16_t version = 0;
    uint8_t kind = 0;
    int32_t hooks[bytecode::hook_count] = {-1, -1, -1, -1};  // Main, WhenLoaded, WhenPurged, MainMenu
    Section sections[bytecode::section_count];
    uint16_t text_total = 0;       // stand-alone form: text block and packed text together
    uint16_t text_block = 0;       // stand-alone form: the text block alone
    int32_t key_assignments = -1;  // configuration and interface forms
    int32_t prompt_keys = -1;
    std::string source_path;       // interface form
};

// A list of strings in packed form, unpacked.
struct PackedText {
    uint32_t length = 0;  // bytes the packed form takes
    std::vector<std::string> strings;
};

struct KeyBinding {
    uint16_t first = 0;
    uint16_t second = 0;  // the second key of a two-key sequence, 0 for a single key
    uint32_t value = 0;   // a command number below 256, or a body's code offset plus 256
};

struct KeyTable {
    uint32_t offset = 0;  // within the key-table section: where its length word lies
    uint32_t length = 0;
    bool keydef = false;  // false: the global key table
    std::vector<KeyBinding> bindings;
};

struct Public {
    uint16_t code_offset = 0;  // 0xFFFF: the proc was never defined
    uint8_t kind = 0;  // bytecode::public_kind
    std::string name;
};

struct Instruction {
    uint32_t offset = 0;     // in the code section
    uint32_t length = 0;
    bool command = false;    // a builtin command number rather than an opcode
    int32_t number = 0;      // the opcode, or the command number
    int32_t operand = 0;     // the first operand, sign-extended where its shape is signed
    int32_t operand2 = 0;    // the capacity byte of PUSHBUF and PUSHCSTR
    int32_t target = -1;     // jumps, LOOPB, calls and menu calls: the code offset they lead to
    std::string text;        // LDLITSTR: the string's bytes
};

// A menu data block's items, enough to name what each runs.
struct MenuItem {
    uint32_t flags = 0;
    std::string text;
    std::string help;
    int32_t state = -1;    // code offset of the state expression
    int32_t value = -1;    // code offset of the value expression
    int32_t binding = -1;  // binding value of its command
    int32_t key_hint = -1; // code offset of its key hint
};

struct Menu {
    uint16_t flags = 0;
    uint8_t width = 0;
    std::string name;
    std::string title;
    int32_t history = -1;  // code offset of the history expression
    std::vector<MenuItem> items;
};

struct CommandMap {
    int32_t routines[5] = {-1, -1, -1, -1, -1};  // default, prologue, epilogue, startup, cleanup
    uint16_t flags = 0;
    int32_t keydef_word = -1;
    std::vector<uint8_t> commands;
    std::vector<uint16_t> bindings;
};

enum class BlockKind {
    code,      // instructions, from an entry point to where every path has ended
    menu,      // a menu data block
    help,      // a help definition: header, title, packed text
    text,      // packed text: a data definition, or the key-assignment help's lines
    key_hint,  // a key hint: a compact key name and its NUL
    data,      // bytes that no entry point and no reference reaches: variables, tables, unreached code
};

struct Block {
    BlockKind kind = BlockKind::data;
    uint32_t offset = 0;  // in the code section
    uint32_t length = 0;
    std::string name;     // a proc's or menu's name where the file gives it; a key hint's text
    std::vector<Instruction> instructions;  // code
    Menu menu;                               // menu
    PackedText text;                         // help, text
    std::string title;                       // help
};

struct DebugFile {
    int32_t number = 0;
    uint32_t date = 0, time = 0;  // DOS date and time of the source's last modification
    std::string name;
};

// `end` is the offset of the proc's last byte (its final RET), inside the proc.
struct DebugProc {
    int32_t file = 0, sequence = 0, address = 0, end = 0, variables = 0, first_variable = 0, type = 0, kind = 0;
    std::string name;
};

struct DebugVariable {
    int32_t file = 0;
    int32_t address = 0;
    int32_t type = 0, size = 0;
    std::string name;
};

// Line records come in the order the compiler made them, which is not the order of their offsets: a
// proc's own first line is recorded when its body is closed.
struct DebugLine {
    int32_t file = 0, offset = 0, line = 0;
};

struct DebugInfo {
    bool present = false;
    uint32_t offset = 0;  // in the file
    std::vector<DebugFile> files;
    std::vector<DebugProc> procs;
    std::vector<DebugVariable> variables;
    std::vector<DebugLine> lines;
};

struct MacroFile {
    Header header;
    uint32_t text_offset = 0;        // in the file
    std::string text_block;
    PackedText packed;
    uint32_t key_section_offset = 0; // in the file
    std::vector<KeyTable> key_tables;
    std::vector<Public> publics;
    uint32_t code_offset = 0;        // in the file
    std::vector<uint8_t> code;
    std::vector<Block> blocks;       // in code order, covering the code section without gap or overlap
    DebugInfo debug;
};

struct DecodeError {
    uint32_t offset = 0;  // in the file
    std::string message;
};

// Decodes a compiled macro file or a separate interface file. False with `error` filled when the file
// is damaged; `out` then holds what was read before.
bool decode(std::span<const uint8_t> file, MacroFile& out, DecodeError& error);

// The one instruction at `at` of a code section. False when the byte there is no opcode or the
// instruction runs past the end.
bool decode_instruction(std::span<const uint8_t> code, uint32_t at, Instruction& out);

// The mnemonic of an opcode, or nullptr for a byte that is none.
inline const char* mnemonic(int32_t opcode) {
    return opcode >= 0 && opcode < 256 ? bytecode::opcodes[static_cast<size_t>(opcode)].mnemonic : nullptr;
}

}  // namespace qbx::inspect
