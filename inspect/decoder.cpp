// The decoder: the file's parts in the order they were written, then the code section walked from
// every entry point the file names, the data blocks those entries lead to, and the rest as data.
#include "inspect/decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>

#include "bytecode/byte_order.h"
#include "bytecode/data_blocks.h"

namespace qbx::inspect {

namespace {

using bytecode::Operands;
namespace op = bytecode::op;
namespace key_table = bytecode::key_table;
namespace menu_flag = bytecode::menu_flag;
namespace menu_header = bytecode::menu_header;
namespace menu_item = bytecode::menu_item;
namespace item_flag = bytecode::item_flag;
namespace packed_text = bytecode::packed_text;
namespace debug_record = bytecode::debug_record;

// What stops a decode: where and why. Thrown by the bounded readers, caught by decode().
struct Failure {
    // Counted from the start of the file, or of the span given to the public decode_instruction,
    // because the readers add the base of their view.
    uint32_t offset;
    std::string message;
};

[[noreturn]] void fail(uint32_t offset, std::string message) { throw Failure{offset, std::move(message)}; }

// A bounded view of some bytes of the file; `base` is where they start in the file, for messages.
struct Bytes {
    std::span<const uint8_t> data;
    uint32_t base = 0;
    const char* what = "file";

    // The test on `at` comes first so that the subtraction cannot wrap: in a view of 10 bytes,
    // need(8, 3) fails because only 2 are left, and need(10, 0) passes. The reported offset is
    // held to the end of the view.
    void need(uint32_t at, uint32_t count) const {
        if (at > data.size() || count > data.size() - at)
            fail(base + std::min<uint32_t>(at, static_cast<uint32_t>(data.size())),
                 std::string(what) + " ends before the " + std::to_string(count) + " bytes read here");
    }
    uint8_t u8(uint32_t at) const {
        need(at, 1);
        return data[at];
    }
    uint16_t u16(uint32_t at) const {
        need(at, 2);
        return bytecode::get16(data.data() + at);
    }
    int16_t s16(uint32_t at) const { return static_cast<int16_t>(u16(at)); }
    uint32_t u32(uint32_t at) const {
        need(at, 4);
        return bytecode::get32(data.data() + at);
    }
    int32_t s32(uint32_t at) const { return static_cast<int32_t>(u32(at)); }
    std::string text(uint32_t at, uint32_t count) const {
        need(at, count);
        return std::string(reinterpret_cast<const char*>(data.data() + at), count);
    }
    // Offsets in the new view start at 0 again, while its base keeps the position in the file, so
    // messages from nested readers still give file offsets.
    Bytes part(uint32_t at, uint32_t count, const char* name) const {
        need(at, count);
        return Bytes{data.subspan(at, count), base + at, name};
    }
};

// ---- Packed text ----------------------------------------------------------------------------------

struct Nibbles {
    const Bytes& bytes;
    uint32_t start;     // of the nibble stream
    uint32_t next = 0;  // nibbles read

    // The low half of a byte comes first: 0x41 yields 1, then 4. byte() takes its first nibble as
    // the high half, so the same two nibbles read as one value give 0x14.
    int read() {
        const uint8_t b = bytes.u8(start + next / 2);
        const int n = (next % 2 == 0) ? (b & 0x0F) : (b >> 4);
        ++next;
        return n;
    }
    int byte() {
        // The first read needs a statement of its own: within one expression the two operands of |
        // could be evaluated in either order, which would swap the halves.
        const int high = read();
        return high << 4 | read();
    }
};

// Reads a 16-bit string count, the table of frequent characters, and then one stream of nibbles
// that holds a length byte and the codes of each string. A string may start in the middle of a
// byte; only the end of the whole stream is rounded up. Earlier contents of `text.strings` are
// dropped.
void unpack_at(const Bytes& bytes, uint32_t at, PackedText& text) {
    const uint16_t count = bytes.u16(at);
    bytes.need(at + 2, bytecode::frequent_table_size);
    const uint8_t* table = bytes.data.data() + at + 2;
    Nibbles n{bytes, at + 2 + bytecode::frequent_table_size};
    text.strings.clear();
    for (uint16_t i = 0; i < count; ++i) {
        const int length = n.byte();
        std::string s;
        while (static_cast<int>(s.size()) < length) {
            int code = n.read();
            int repeat = 1;
            if (code == packed_text::run) {
                // The run nibble counts from the shortest run, so 0 stands for shortest_run
                // copies. The code after it says what is repeated, and it may be an escape but not
                // another run.
                repeat = n.read() + packed_text::shortest_run;
                code = n.read();
                if (code == packed_text::run) fail(bytes.base + n.start + n.next / 2, "a run of runs in packed text");
            }
            // An escape is followed by the character itself as two nibbles; another code is an
            // index into the table of frequent characters.
            const int c = code == packed_text::escape ? n.byte() : table[code];
            // Checked before appending, so that a run may end exactly at the stated length but not
            // beyond it. The loop therefore ends with a string of just that length.
            if (static_cast<int>(s.size()) + repeat > length)
                fail(bytes.base + n.start + n.next / 2, "a packed string runs past its length");
            s.append(static_cast<size_t>(repeat), static_cast<char>(c));
        }
        text.strings.push_back(std::move(s));
    }
    // An odd number of nibbles leaves half a byte over, which still counts: 7 nibbles take 4
    // bytes. Callers rely on this length to claim the bytes or to compare it with the space the
    // text should fill.
    text.length = 2 + bytecode::frequent_table_size + (n.next + 1) / 2;
}

// ---- Header ---------------------------------------------------------------------------------------

void read_sections(const Bytes& f, Header& h, int count) {
    // An entry is a 16-bit size followed by a signed 32-bit offset. The caller must have checked
    // that the header is long enough for its kind, or the failure comes from the single read
    // instead.
    for (int i = 0; i < count; ++i) {
        const uint32_t at = bytecode::header_offset::sections + static_cast<uint32_t>(i) * bytecode::section_entry_size;
        h.sections[i] = Section{f.u16(at), f.s32(at + 2)};
    }
}

void read_header(const Bytes& f, Header& h) {
    // memcmp below reads the bytes directly, without the bounds check that u8 and u16 make, so the
    // size has to be established first. How much more header there must be depends on the kind
    // byte and is checked in the switch.
    f.need(0, bytecode::common_start_size);
    if (std::memcmp(f.data.data(), bytecode::area_marker, bytecode::area_marker_size) != 0)
        fail(0, "not a compiled macro file: no area marker");
    h.version = f.u16(bytecode::header_offset::version);
    if (h.version != bytecode::format_version)
        fail(bytecode::header_offset::version, "version " + std::to_string(h.version) + ", not " +
                                                   std::to_string(bytecode::format_version));
    h.kind = f.u8(bytecode::header_offset::kind);
    for (int i = 0; i < bytecode::hook_count; ++i)
        h.hooks[i] = f.s32(bytecode::header_offset::hooks + 4 * static_cast<uint32_t>(i));
    switch (h.kind) {
    case bytecode::kind_byte::stand_alone:
        h.form = Form::stand_alone;
        f.need(0, bytecode::macro_header_size);
        read_sections(f, h, 3);
        h.text_total = f.u16(bytecode::header_offset::text_total);
        h.text_block = f.u16(bytecode::header_offset::text_block);
        // read_file takes the first text_block bytes of the texts as the plain block and the
        // remainder as packed text, so the block may not exceed the total.
        if (h.text_block > h.text_total)
            fail(bytecode::header_offset::text_block, "the text block is longer than all texts together");
        break;
    case bytecode::kind_byte::configuration:
    case bytecode::kind_byte::initial: {
        // The configuration kind covers two forms told apart by size alone: a file of exactly the
        // area's size holds only settings, a longer one has sections behind the area, and a
        // shorter one fails in need().
        const bool whole_area = h.kind == bytecode::kind_byte::configuration;
        f.need(0, whole_area ? bytecode::configuration_area_size : bytecode::configuration_header_size);
        h.form = !whole_area ? Form::interface
                 : f.data.size() == bytecode::configuration_area_size ? Form::settings
                                                                       : Form::configuration;
        read_sections(f, h, bytecode::section_count);
        h.key_assignments = f.s32(bytecode::header_offset::key_assignments);
        h.prompt_keys = f.s32(bytecode::header_offset::prompt_keys);
        const std::string path = f.text(bytecode::editor_field::source_path, bytecode::editor_field::source_path_size);
        // The field has a fixed size and the path ends at its first NUL. Without a NUL, find
        // returns npos and substr takes the whole field.
        h.source_path = path.substr(0, path.find('\0'));
        break;
    }
    case bytecode::kind_byte::debug_section: h.form = Form::debug_only; break;
    default: fail(bytecode::header_offset::kind, "unknown kind byte " + std::to_string(h.kind));
    }
}

// ---- Key tables and publics ------------------------------------------------------------------------

// One list of a key table body at `at` (relative to the body): its keys, and for prefix keys the
// sub-lists they lead to.
void read_key_list(const Bytes& body, uint32_t at, uint16_t prefix, std::vector<KeyBinding>& out, bool top) {
    // A list is a counted label, a 16-bit count n, n key codes of 16 bits, then n values of 32
    // bits. With a label of 3 bytes at offset 0 and n = 2, the count lies at 4, the codes at 6 and
    // the values at 10.
    const uint8_t label = body.u8(at);
    at += 1 + label;
    const uint16_t n = body.u16(at);
    const uint32_t codes = at + 2;
    const uint32_t values = codes + 2u * n;
    // The values lie behind the codes, so this one check covers both arrays before the loop
    // starts.
    body.need(values, 4u * n);
    for (uint16_t i = 0; i < n; ++i) {
        const uint16_t code = body.u16(codes + 2u * i);
        const uint32_t value = body.u32(values + 4u * i);
        // With this bit set, the rest of the value is the offset of another list in the same body.
        // Only the top list may hold such values, which also means that a sub-list leading back to
        // itself ends in a failure and not in endless recursion.
        if ((value & key_table::sub_table_bit) != 0) {
            if (!top) fail(body.base + values + 4u * i, "a key sub-table inside a sub-table");
            read_key_list(body, value & key_table::sub_table_mask, code, out, false);
        } else {
            // A single key is stored as the first code with 0 as the second; a key from a sub-list
            // has the prefix key first and its own code second.
            out.push_back(top ? KeyBinding{code, 0, value} : KeyBinding{prefix, code, value});
        }
    }
}

void read_key_tables(const Bytes& s, std::vector<KeyTable>& tables) {
    const uint16_t count = s.u16(0);
    uint32_t at = 2;
    for (uint16_t i = 0; i < count; ++i) {
        KeyTable t;
        t.offset = at;
        // One word holds both the keydef flag and the table's length. The length includes the
        // head, so the body is that much shorter.
        const uint16_t word = s.u16(at);
        t.keydef = (word & key_table::keydef_bit) != 0;
        t.length = word & key_table::length_mask;
        constexpr uint32_t head = key_table::head_size;
        if (t.length < head) fail(s.base + at, "a key table shorter than its head");
        const Bytes body = s.part(at + head, t.length - head, "key table");
        // A table without keys holds one empty list: no label, no count (four zero bytes).
        const bool empty = t.length == head + 4 && body.u32(0) == 0;
        // A table that is only a head has no list either, and trying to read one would fail at the
        // first byte.
        if (t.length > head && !empty) read_key_list(body, 0, 0, t.bindings, true);
        at += t.length;
        tables.push_back(std::move(t));
    }
    // The count and the table lengths must end exactly at the section's end; anything left over or
    // missing means that they do not belong together.
    if (at != s.data.size()) fail(s.base + at, "the key tables do not fill their section");
}

void read_publics(const Bytes& s, std::vector<Public>& publics) {
    const uint16_t length = s.u16(0);
    const uint16_t count = s.u16(2);
    if (length != s.data.size()) fail(s.base, "the publics head gives another length than the section table");
    uint32_t at = bytecode::publics_head_size;
    for (uint16_t i = 0; i < count; ++i) {
        // The length field leaves out the first counted_from bytes of its record. That is why they
        // are subtracted when it is compared with the name's length, and added again to reach the
        // next record.
        const uint16_t record = s.u16(at + bytecode::public_record::length);
        Public p;
        p.code_offset = s.u16(at + bytecode::public_record::code_offset);
        p.kind = s.u8(at + bytecode::public_record::kind);
        const uint8_t name = s.u8(at + bytecode::public_record::name_length);
        constexpr uint32_t counted_from = bytecode::public_record::counted_from;
        if (record != name + bytecode::public_record::name - counted_from)
            fail(s.base + at, "a public record whose length does not fit its name");
        p.name = s.text(at + bytecode::public_record::name, name);
        publics.push_back(std::move(p));
        at += record + counted_from;
    }
    if (at != s.data.size()) fail(s.base + at, "the public records do not fill their section");
}

// ---- Debugger information ------------------------------------------------------------------------

// A fixed-width hexadecimal field padded with blanks on the left; asterisks where the value did not fit.
int32_t hex_field(const std::string& record, size_t& at, size_t width, uint32_t where) {
    if (record.size() < at + width) fail(where, "a debugger record shorter than its fields");
    uint32_t value = 0;
    bool digits = false;
    for (size_t i = at; i < at + width; ++i) {
        const char c = record[i];
        // Blanks are padding only before the first digit, so "  1f" gives 31; a later blank falls
        // through to the failure below. A field of blanks alone gives 0.
        if (c == ' ' && !digits) continue;
        if (c == '*') {
            // A field of asterisks comes back as -1, which read_debug refuses for its record
            // counts and read_code skips for a proc's address.
            value = 0xFFFFFFFFu;
            digits = true;
            continue;
        }
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) fail(where, "a debugger record with a field that is not hexadecimal");
        value = value << 4 | static_cast<uint32_t>(d);
        digits = true;
    }
    at += width;
    return static_cast<int32_t>(value);
}

// The hexadecimal fields of a record, in order; `at` moves past them, to the name where there is one.
template <size_t N>
std::array<int32_t, N> read_fields(const std::string& record, const debug_record::Field (&fields)[N], size_t& at,
                                   uint32_t where) {
    std::array<int32_t, N> values{};
    for (size_t i = 0; i < N; ++i) values[i] = hex_field(record, at, fields[i].width, where);
    return values;
}

void read_debug(const Bytes& f, uint32_t at, DebugInfo& d) {
    d.present = true;
    d.offset = at;
    f.need(at, bytecode::debug_header_size);
    if (std::memcmp(f.data.data() + at, bytecode::area_marker, bytecode::area_marker_size) != 0 ||
        f.u8(at + bytecode::header_offset::kind) != bytecode::kind_byte::debug_section)
        fail(at, "bytes after the code that are no debug section");
    at += bytecode::debug_header_size;
    // The records are split off before any is interpreted, because the summary's counts are
    // checked against their total and the line records are located from the end.
    std::vector<std::pair<uint32_t, std::string>> records;
    // The debug section reaches to the end of the file, so a last record cut short fails in
    // text().
    while (at < f.data.size()) {
        const uint8_t length = f.u8(at);
        records.emplace_back(at, f.text(at + 1, length));
        at += 1u + length;
    }
    if (records.empty()) fail(at, "a debug section without its summary");
    size_t p = 0;
    // The two variable counts play no part in the reading: variable records are whatever lies
    // between the procs and the lines.
    const auto [procs, local_count, global_count, lines, files] =
        read_fields(records[0].second, debug_record::summary, p, records[0].first);
    // Negative counts are ruled out first, since the casts would turn them into huge numbers. With
    // 2 procs, 5 lines and 1 file there must be at least 9 records, the summary included.
    if (procs < 0 || lines < 0 || files < 0 ||
        static_cast<size_t>(procs) + static_cast<size_t>(lines) + static_cast<size_t>(files) + 1 > records.size())
        fail(records[0].first, "the debug summary counts more records than there are");
    // The index runs on through all four loops, so their order is the order in the file: files,
    // procs, variables, lines.
    size_t r = 1;
    for (int32_t i = 0; i < files; ++i, ++r) {
        const auto& [where, text] = records[r];
        size_t q = 0;
        const auto [number, date, time] = read_fields(text, debug_record::file, q, where);
        d.files.push_back(DebugFile{number, static_cast<uint32_t>(date), static_cast<uint32_t>(time), text.substr(q)});
    }
    for (int32_t i = 0; i < procs; ++i, ++r) {
        const auto& [where, text] = records[r];
        size_t q = 0;
        const auto fields = read_fields(text, debug_record::proc, q, where);
        DebugProc proc;
        proc.file = fields[0];
        proc.sequence = fields[1];
        proc.address = fields[2];
        proc.end = fields[3];
        proc.variables = fields[4];
        proc.first_variable = fields[5];
        proc.type = fields[6];
        proc.kind = fields[7];
        proc.name = text.substr(q);
        d.procs.push_back(std::move(proc));
    }
    // Of 20 records with 5 lines, the lines are records 15 to 19, and those from the end of the
    // procs up to 14 are variables. The check on the summary ensures that this index is not before
    // the end of the procs.
    const size_t first_line = records.size() - static_cast<size_t>(lines);
    for (; r < first_line; ++r) {
        const auto& [where, text] = records[r];
        size_t q = 0;
        const auto [file, address, type, size] = read_fields(text, debug_record::variable, q, where);
        d.variables.push_back(DebugVariable{file, address, type, size, text.substr(q)});
    }
    for (; r < records.size(); ++r) {
        const auto& [where, text] = records[r];
        size_t q = 0;
        const auto [file, offset, line] = read_fields(text, debug_record::line, q, where);
        // Line records carry no name, so any text behind the three fields shows that this is
        // another kind of record or that the counts are off.
        if (q != text.size()) fail(where, "a line record with more than its three fields");
        d.lines.push_back(DebugLine{file, offset, line});
    }
}

// ---- The code section ---------------------------------------------------------------------------

// What the walk has found: each byte's owner, the instructions, and the data blocks.
struct Walk {
    // Held by reference: the view must outlive the walk.
    const Bytes& code;
    std::vector<int32_t> owner;             // per byte: the offset of the instruction or block that holds it, -1
    std::map<uint32_t, Instruction> instructions;
    std::map<uint32_t, Block> data_blocks;  // menus, help and text blocks, key hints
    // Filled by enter() only. Jump targets go straight to `pending`, so a jump within a body does
    // not split that body into two blocks.
    std::set<uint32_t> entries;             // where code blocks start
    // Offsets still to be walked. Calls and menus add to this list where they could have recursed,
    // so a long chain of calls does not deepen the stack.
    std::vector<uint32_t> pending;
    // While a literal is tried as the offset of a body: the instructions this trial decoded.
    bool trial = false;
    // Kept apart from `instructions` so that a trial can tell its own loops from code that was
    // there before.
    std::set<uint32_t> fresh;

    // Claiming again from the same start is allowed, but a byte held from another start is not. An
    // instruction of 3 bytes at 10 holds 10 to 12, so a later jump to 11 fails as an overlap. A
    // failure can leave some bytes already marked, which is why a trial restores the whole owner
    // table.
    void claim(uint32_t at, uint32_t length, const char* what) {
        code.need(at, length);
        for (uint32_t i = at; i < at + length; ++i) {
            if (owner[i] >= 0 && owner[i] != static_cast<int32_t>(at))
                fail(code.base + i, std::string(what) + " overlaps what lies at " + std::to_string(owner[i]));
            owner[i] = static_cast<int32_t>(at);
        }
    }
    // The parameter is wider than the offsets so that negative and oversized values reach the
    // check before they are narrowed. `from` is the place of the reference and serves only the
    // message.
    void enter(int64_t at, uint32_t from) {
        if (at < 0 || at >= static_cast<int64_t>(code.data.size()))
            fail(code.base + from, "a code offset outside the code: " + std::to_string(at));
        entries.insert(static_cast<uint32_t>(at));
        pending.push_back(static_cast<uint32_t>(at));
    }
};

// The first byte decides: a low value is itself a command number, a prefix forms the number
// together with the next byte, and anything else is looked up as an opcode. The two command tests
// must come first, as the opcode table is consulted only for what they leave. Failures are thrown,
// and both callers depend on that.
Instruction decode_instruction(const Bytes& code, uint32_t at) {
    Instruction in;
    in.offset = at;
    const uint8_t b = code.u8(at);
    if (b < op::one_byte_command_limit) {
        in.command = true;
        in.number = b;
        in.length = 1;
        return in;
    }
    if (bytecode::is_command_prefix(b)) {
        in.command = true;
        in.number = bytecode::prefixed_command(b, code.u8(at + 1));
        in.length = 2;
        return in;
    }
    const bytecode::Opcode& o = bytecode::opcodes[b];
    if (o.mnemonic == nullptr) fail(code.base + at, "byte " + std::to_string(b) + " is no opcode");
    in.number = b;
    const uint32_t operand_at = at + 1;
    // This is the fixed part only; a string adds the length of its text below.
    in.length = 1 + static_cast<uint32_t>(bytecode::operand_size(o.operands));
    switch (o.operands) {
    case Operands::none: break;
    case Operands::byte:
    case Operands::global_byte: in.operand = code.u8(operand_at); break;
    case Operands::signed_byte:
    case Operands::local_byte: in.operand = static_cast<int8_t>(code.u8(operand_at)); break;
    case Operands::jump_byte:
        in.operand = static_cast<int8_t>(code.u8(operand_at));
        // The distance counts from the operand, not from the end of the instruction: a jump at
        // 0x10 with operand 5 has its operand at 0x11 and leads to 0x16.
        in.target = static_cast<int32_t>(operand_at) + in.operand;
        break;
    case Operands::word:
    case Operands::global_word:
    case Operands::code_word: in.operand = code.u16(operand_at); break;
    case Operands::signed_word:
    case Operands::local_word: in.operand = code.s16(operand_at); break;
    case Operands::jump_word:
        in.operand = code.s16(operand_at);
        in.target = static_cast<int32_t>(operand_at) + in.operand;
        break;
    case Operands::dword: in.operand = code.s32(operand_at); break;
    case Operands::local_capacity:
        in.operand = code.s16(operand_at);
        in.operand2 = code.u8(operand_at + 2);
        break;
    case Operands::string: {
        const uint16_t length = code.u16(operand_at);
        in.text = code.text(operand_at + 2, length);
        in.length += length;
        break;
    }
    }
    // A call's operand is already an offset from the start of the code, so it is the target as it
    // stands, unlike the distance in a jump.
    if (b == op::CALL || b == op::CALLMENU || b == op::CALLMENUS) in.target = in.operand;
    // Whatever length the table gave, no decoded instruction may reach past the view, since
    // callers step on by this length.
    code.need(at, in.length);
    return in;
}

// After these opcodes the following byte need not be code. Other jumps may fall through, so
// walk_code queues their target and also goes on behind them.
bool ends_path(int32_t opcode) {
    return opcode == op::RET || opcode == op::HALT || opcode == op::JMP || opcode == op::JMPS;
}

void walk_code(Walk& w, uint32_t at);

// A key hint: a compact key name and its NUL.
void key_hint(Walk& w, uint32_t at, uint32_t from) {
    // Several menu items may share one hint, and the first visit has already claimed and stored
    // it.
    if (w.data_blocks.count(at) != 0) return;
    const Bytes& c = w.code;
    if (at >= c.data.size()) fail(c.base + from, "a key hint outside the code");
    const auto* start = c.data.data() + at;
    const auto* nul = static_cast<const uint8_t*>(std::memchr(start, 0, c.data.size() - at));
    if (nul == nullptr) fail(c.base + at, "a key hint without its NUL");
    Block b;
    b.kind = BlockKind::key_hint;
    b.offset = at;
    // The NUL belongs to the block, so that it is claimed and not listed as stray data, but it is
    // left out of the name.
    b.length = static_cast<uint32_t>(nul - start) + 1;
    b.name = std::string(reinterpret_cast<const char*>(start), b.length - 1);
    w.claim(at, b.length, "a key hint");
    w.data_blocks[at] = std::move(b);
}

// A binding value: a command number, or a body's offset plus the body base.
void binding(Walk& w, int64_t value, uint32_t from) {
    // A value below the base is a command number and leads to no code. body_base + 0x40 enters the
    // body at 0x40.
    if (value >= bytecode::body_base) w.enter(value - bytecode::body_base, from);
}

// Reads the menu with one running position, because counted strings and optional fields leave
// nothing behind the name at a fixed offset. Bodies the menu refers to are only queued through
// enter(), while key hints are decoded at once. A menu reached a second time returns immediately.
void menu_block(Walk& w, uint32_t at, uint32_t from) {
    if (w.data_blocks.count(at) != 0) return;
    const Bytes& c = w.code;
    if (at >= c.data.size()) fail(c.base + from, "a menu outside the code");
    if (c.u8(at) != menu_header::marker) fail(c.base + at, "a menu call that leads to no menu");
    Block b;
    b.kind = BlockKind::menu;
    b.offset = at;
    Menu& m = b.menu;
    m.flags = c.u16(at + menu_header::flags);
    const uint8_t count = c.u8(at + menu_header::items);
    m.width = c.u8(at + menu_header::width);
    uint32_t p = at + menu_header::size;
    const uint8_t name = c.u8(p);
    m.name = c.text(p + 1, name);
    p += 1u + name;
    const uint8_t title = c.u8(p);
    m.title = c.text(p + 1, title);
    p += 1u + title;
    p += count;                                           // quick keys
    // The quick keys take one byte per item and are skipped unread; a bar has a second set, so 5
    // items take 10 bytes there and 5 elsewhere.
    if ((m.flags & menu_flag::bar) != 0) p += count;      // a menu bar's upper-case quick keys
    if ((m.flags & menu_flag::computed_history) != 0) {
        m.history = c.u16(p);
        w.enter(m.history, p);
        p += 2;
    }
    for (uint8_t i = 0; i < count; ++i) {
        MenuItem item;
        item.flags = c.u32(p);
        p += menu_item::flags_size;
        // The flags alone tell which optional fields an item has, and nothing marks a field that
        // is left out. The order of these tests is therefore the layout itself: a field missed or
        // misplaced would shift everything after it.
        if ((item.flags & item_flag::has_state) != 0) {
            item.state = c.u16(p);
            w.enter(item.state, p);
            p += menu_item::state_size;
        }
        p += menu_item::quick_key_size;
        const uint8_t text = c.u8(p);
        item.text = c.text(p + 1, text);
        p += 1u + text;
        if ((item.flags & item_flag::has_help) != 0) {
            const uint8_t help = c.u8(p);
            item.help = c.text(p + 1, help);
            p += 1u + help;
        }
        if ((item.flags & item_flag::has_value) != 0) {
            item.value = c.u16(p);
            w.enter(item.value, p);
            p += menu_item::value_size;
        }
        if ((item.flags & item_flag::has_command) != 0) {
            item.binding = c.u16(p);
            binding(w, item.binding, p);
            p += menu_item::binding_size;
            // In a menu with key hints, an item with a command has the hint word even when it
            // holds no_key_hint, so the position moves on in both cases.
            if ((m.flags & menu_flag::key_hints) != 0) {
                const uint16_t hint = c.u16(p);
                if (hint != bytecode::no_key_hint) {
                    item.key_hint = hint;
                    key_hint(w, hint, p);
                }
                p += menu_item::hint_size;
            }
        }
        m.items.push_back(std::move(item));
    }
    c.need(at, p - at);
    b.name = m.name;
    b.length = p - at;
    // The length is known only now. The block is stored after the claim has succeeded, so a menu
    // that overlaps something else never gets into data_blocks.
    w.claim(at, b.length, "a menu");
    w.data_blocks[at] = std::move(b);
}

void text_block(Walk& w, uint32_t at, const std::string& name) {
    Block b;
    b.kind = BlockKind::text;
    b.offset = at;
    b.name = name;
    // The length of packed text is not recorded in front of it, so the text must be unpacked to
    // learn how many bytes to claim.
    unpack_at(w.code, at, b.text);
    b.length = b.text.length;
    w.claim(at, b.length, "a text definition");
    w.data_blocks[at] = std::move(b);
}

// Decodes from `at` along every path, following jumps, calls and menu calls.
// A trial body must not run or jump into code decoded before it, nor hold command 0, which no
// compiled body does but zero-filled variables decode to.
bool foreign(const Walk& w, uint32_t at) { return w.trial && w.instructions.count(at) != 0 && w.fresh.count(at) == 0; }

void walk_code(Walk& w, uint32_t at) {
    for (bool first = true;; first = false) {
        // An offset from the list may well be decoded already, and then there is nothing to do;
        // this also lets a tried body call procs known before it. Past the first step, known code
        // means that the walk has run into it, which is refused for a trial.
        if (w.instructions.count(at) != 0) {
            if (!first && foreign(w, at)) fail(w.code.base + at, "a tried body runs into other code");
            return;
        }
        if (at >= w.code.data.size()) fail(w.code.base + at, "code runs past the end of the code section");
        Instruction in = decode_instruction(w.code, at);
        w.claim(at, in.length, "an instruction");
        if (w.trial && in.command && in.number == 0) fail(w.code.base + at, "a tried body holds command 0");
        // Command numbers and opcodes overlap, so commands get -1 here; otherwise command N would
        // be treated as opcode N and might be followed as a jump or a call.
        const int32_t number = in.command ? -1 : in.number;
        const Operands shape = number >= 0 ? bytecode::opcodes[static_cast<size_t>(number)].operands : Operands::none;
        if (number == op::CALL) {
            w.enter(in.target, at);
        } else if (number == op::CALLMENU || number == op::CALLMENUS) {
            menu_block(w, static_cast<uint32_t>(in.target), at);
        } else if (shape == Operands::jump_word || shape == Operands::jump_byte) {
            // Tested while still signed, since a jump backwards past offset 0 would become a large
            // positive number in the cast.
            if (in.target < 0 || in.target >= static_cast<int32_t>(w.code.data.size()))
                fail(w.code.base + at, "a jump outside the code");
            if (foreign(w, static_cast<uint32_t>(in.target))) fail(w.code.base + at, "a tried body jumps into other code");
            w.pending.push_back(static_cast<uint32_t>(in.target));
        }
        const uint32_t next = at + in.length;
        // Noted before any later instruction of the trial is looked at, so that a loop within the
        // tried body counts as its own code and not as foreign.
        if (w.trial) w.fresh.insert(at);
        w.instructions[at] = std::move(in);
        if (number >= 0 && ends_path(number)) return;
        at = next;
    }
}

// Walking adds offsets to the same list, so the loop goes on until no new ones turn up. An offset
// listed twice costs only a lookup the second time.
void walk_pending(Walk& w) {
    while (!w.pending.empty()) {
        const uint32_t at = w.pending.back();
        w.pending.pop_back();
        walk_code(w, at);
    }
}

// A proc passed by name (to Hook, for instance) is reached only through a literal: LDLITINT with its
// offset, passed on as a 16-bit argument. Such a literal that points at bytes nothing else claims is
// tried as the start of a body; the trial is kept only when it decodes as a whole body that stays in
// those bytes, and forgotten otherwise.
void find_referenced_bodies(Walk& w) {
    // An accepted body may itself hold literals that lead to further bodies, so rounds are
    // repeated until one accepts nothing.
    for (bool found = true; found;) {
        found = false;
        // Collected before any trial starts, because a failed trial assigns the whole instruction
        // map anew, which would invalidate an iterator into it.
        std::vector<uint32_t> candidates;
        for (auto i = w.instructions.begin(); i != w.instructions.end(); ++i) {
            const Instruction& in = i->second;
            const auto next = w.instructions.find(in.offset + in.length);
            // The literal must be followed directly by PUSHINT. LDLITINT 0x120 and then PUSHINT
            // makes 0x120 a candidate, provided that it lies in the code and its first byte has no
            // owner yet.
            if (in.command || in.number != op::LDLITINT || next == w.instructions.end() || next->second.command ||
                next->second.number != op::PUSHINT)
                continue;
            if (in.operand >= 0 && in.operand < static_cast<int32_t>(w.code.data.size()) &&
                w.owner[static_cast<size_t>(in.operand)] < 0)
                candidates.push_back(static_cast<uint32_t>(in.operand));
        }
        for (const uint32_t at : candidates) {
            // An earlier trial of this round may have claimed the byte in the meantime, for
            // instance when the same literal occurs twice.
            if (w.owner[at] >= 0) continue;
            // A trial can change all four of these before it fails, so each is copied whole.
            // `pending` needs no copy: it is empty between trials and is simply cleared after a
            // failure.
            const std::vector<int32_t> owner = w.owner;
            const auto instructions = w.instructions;
            const auto data_blocks = w.data_blocks;
            const auto entries = w.entries;
            w.trial = true;
            w.fresh.clear();
            try {
                w.enter(at, at);
                walk_pending(w);
                found = true;
            } catch (const Failure&) {
                // Nothing of the failed trial may remain: leftover owners would block other
                // candidates, and leftover entries would split blocks.
                w.owner = owner;
                w.instructions = instructions;
                w.data_blocks = data_blocks;
                w.entries = entries;
                w.pending.clear();
            }
            w.trial = false;
        }
    }
}

void read_code(const Bytes& code, MacroFile& m) {
    // Every byte starts without an owner; those still at -1 after the walk end up in data blocks.
    Walk w{code, std::vector<int32_t>(code.data.size(), -1), {}, {}, {}, {}, false, {}};
    std::map<uint32_t, std::string> names;
    constexpr uint16_t undefined = bytecode::absent_offset16;
    // A main entry names its offset only if no public has named it before, and another kind of
    // public replaces that name later. So the other name wins in whichever order the two come.
    for (const Public& p : m.publics)
        if (p.code_offset != undefined && (p.kind != bytecode::public_kind::main_entry || names.count(p.code_offset) == 0))
            names[p.code_offset] = p.name;
    // Applied after the publics, so a debugger name replaces a public's name at the same offset. A
    // negative address stands for no place in the code.
    for (const DebugProc& p : m.debug.procs)
        if (p.address >= 0) names[static_cast<uint32_t>(p.address)] = p.name;

    const uint32_t nothing = 0;
    // The first three hooks are procs; the last, MainMenu, is a menu.
    for (int i = 0; i < bytecode::hook_count; ++i) {
        const int32_t hook = m.header.hooks[i];
        if (hook < 0) continue;
        if (i == bytecode::hook_count - 1) {
            if (hook >= static_cast<int32_t>(code.data.size()))
                fail(bytecode::header_offset::hooks + 4 * static_cast<uint32_t>(i), "the main menu lies outside the code");
            menu_block(w, static_cast<uint32_t>(hook), nothing);
        } else {
            w.enter(hook, nothing);
        }
    }
    // Named offsets are entries in their own right, so a proc that nothing calls is still decoded
    // and starts a block of its own.
    for (const auto& [offset, name] : names) w.enter(offset, nothing);
    for (const KeyTable& t : m.key_tables)
        for (const KeyBinding& k : t.bindings) binding(w, k.value, nothing);
    if (m.header.key_assignments >= 0) {
        if (m.header.key_assignments >= static_cast<int32_t>(code.data.size()))
            fail(bytecode::header_offset::key_assignments, "the key-assignment help lies outside the code");
        text_block(w, static_cast<uint32_t>(m.header.key_assignments), "KeyAssignments");
    }
    walk_pending(w);
    // Guesses from literals come last, when everything reachable from known entries has its owner,
    // so they compete only for the bytes left over.
    find_referenced_bodies(w);

    // Blocks in code order: runs of instructions split at every entry, the data blocks, and data for
    // the bytes between them.
    uint32_t at = 0;
    const auto size = static_cast<uint32_t>(code.data.size());
    // Each round makes one block and moves `at` behind it, so the blocks come out in order and
    // cover the code without gaps.
    while (at < size) {
        Block b;
        b.offset = at;
        if (auto d = w.data_blocks.find(at); d != w.data_blocks.end()) {
            b = d->second;
        } else if (auto i = w.instructions.find(at); i != w.instructions.end()) {
            b.kind = BlockKind::code;
            if (auto n = names.find(at); n != names.end()) b.name = n->second;
            uint32_t p = at;
            for (auto j = i; j != w.instructions.end() && j->first == p; ++j) {
                // The run's first offset may be an entry itself, so only a later one ends the run.
                // Without this test, two procs lying next to each other would merge into one block
                // under the first one's name.
                if (p != at && w.entries.count(p) != 0) break;
                b.instructions.push_back(j->second);
                p += j->second.length;
            }
            b.length = p - at;
        } else {
            b.kind = BlockKind::data;
            uint32_t p = at;
            while (p < size && w.owner[p] < 0) ++p;
            b.length = p - at;
        }
        at += b.length;
        m.blocks.push_back(std::move(b));
    }
}

// ---- The whole file -------------------------------------------------------------------------------

// Where the debug section starts: after the code, or `size` when there is none.
uint32_t debug_start(const Bytes& f, uint32_t from) {
    const auto size = static_cast<uint32_t>(f.data.size());
    // No field gives the position, so each offset is tried. The marker alone is not enough, as
    // other kinds of file begin with it too; the kind byte behind it must also match. The loop's
    // limit keeps the direct comparison within the file.
    for (uint32_t at = from; at + bytecode::common_start_size <= size; ++at)
        if (std::memcmp(f.data.data() + at, bytecode::area_marker, bytecode::area_marker_size) == 0 &&
            f.u8(at + bytecode::header_offset::kind) == bytecode::kind_byte::debug_section)
            return at;
    return size;
}

void read_file(const Bytes& f, MacroFile& m) {
    Header& h = m.header;
    read_header(f, h);
    // Files with only settings end with the area itself, so there are no sections, texts or code
    // to look for.
    if (h.form == Form::settings) return;
    if (h.form == Form::debug_only) {
        read_debug(f, 0, m.debug);
        return;
    }
    const auto size = static_cast<uint32_t>(f.data.size());
    const uint32_t keys = h.sections[0].size;
    const uint32_t publics = h.sections[1].size;
    const uint32_t code = h.sections[2].size;
    // These offsets count from the start of the key tables: with 100 bytes of keys and 40 of
    // publics, the second section must be at 100 and the third at 140. The reading below goes by
    // the sizes alone, so the two must agree.
    if (h.sections[1].offset != static_cast<int32_t>(keys) ||
        h.sections[2].offset != static_cast<int32_t>(keys + publics))
        fail(bytecode::header_offset::sections, "the section table's offsets do not follow its sizes");

    uint32_t at = 0;
    uint32_t texts = 0;
    switch (h.form) {
    case Form::stand_alone:
        at = bytecode::macro_header_size;
        texts = h.text_total;
        break;
    case Form::configuration: {
        at = bytecode::configuration_area_size;
        // This form records no length for its texts: they are what the other blocks leave.
        const uint32_t end = debug_start(f, at + keys + code);
        // Tested before the unsigned subtraction, which would wrap. debug_start returns the file's
        // size even when its starting point lies beyond it, so `end` can be too small here. If 350
        // bytes follow the area, with 20 of keys and 300 of code, the texts have 30.
        if (end < at + keys + code) fail(at, "the sections are longer than the file");
        texts = end - at - keys - code;
        break;
    }
    // `texts` stays 0 in this form, so the key tables follow the header directly.
    default: at = bytecode::configuration_header_size; break;
    }

    m.text_offset = at;
    const Bytes text = f.part(at, texts, "texts");
    if (h.form == Form::stand_alone) {
        m.text_block = text.text(0, h.text_block);
        if (texts > h.text_block) {
            unpack_at(text, h.text_block, m.packed);
            if (m.packed.length != texts - h.text_block)
                fail(at + h.text_block + m.packed.length, "the packed text is shorter than its recorded length");
        }
    } else if (texts > 0) {
        // The first text line, then the packed later ones: the split is where the rest unpacks exactly.
        bool split = false;
        // Tries each length of the plain line and keeps the first after which unpacking uses up
        // exactly the rest: of 300 bytes, a line of 40 needs packed text of 260. When the line
        // takes all bytes, nothing is left to unpack and the split holds as it is.
        for (uint32_t block = 0; block <= std::min<uint32_t>(texts, 256) && !split; ++block) {
            PackedText p;
            if (block < texts) {
                try {
                    unpack_at(text, block, p);
                } catch (const Failure&) {
                    // A failure here only rules out this split; the next length may still fit, so
                    // it must not reach decode().
                    continue;
                }
                if (p.length != texts - block) continue;
            }
            m.text_block = text.text(0, block);
            m.packed = std::move(p);
            split = true;
        }
        if (!split) fail(at, "texts that are neither a text line nor packed text");
    }
    at += texts;

    m.key_section_offset = at;
    if (keys > 0) read_key_tables(f.part(at, keys, "key-table section"), m.key_tables);
    at += keys;
    // The length worked out for a configuration's texts leaves no room for publics, so none are
    // read and the code follows the key tables.
    if (h.form != Form::configuration) {
        read_publics(f.part(at, publics, "publics section"), m.publics);
        at += publics;
    }
    m.code_offset = at;
    const Bytes code_bytes = f.part(at, code, "code section");
    m.code.assign(code_bytes.data.begin(), code_bytes.data.end());
    at += code;
    // The debug section lies behind the code but is read first, because read_code takes proc names
    // and entry points from it.
    if (at < size) read_debug(f, at, m.debug);
    read_code(code_bytes, m);
}

}  // namespace

// Wrapping the span in Bytes selects the throwing overload above. When that throws, the assignment
// does not take place, so `out` keeps its old value.
bool decode_instruction(std::span<const uint8_t> code, uint32_t at, Instruction& out) {
    try {
        out = decode_instruction(Bytes{code, 0, "code"}, at);
        return true;
    } catch (const Failure&) {
        return false;
    }
}

bool decode(std::span<const uint8_t> file, MacroFile& out, DecodeError& error) {
    // Clears the result of an earlier call. After a failure `out` holds the parts read up to that
    // point, and `error` is written only then.
    out = MacroFile{};
    try {
        read_file(Bytes{file, 0, "file"}, out);
        return true;
    } catch (const Failure& f) {
        error = DecodeError{f.offset, f.message};
        return false;
    }
}

}  // namespace qbx::inspect
