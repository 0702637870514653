// The builtin rows against the code the editor's own compiler emits. The data file holds, for every
// builtin that macro files compiled by that compiler call, the command number they carry, how many
// arguments the sources write, and how the compiled code passes each position (the literal it passes
// for a position the source left out); no source text. Every row is called with each argument count
// its sources write, and the compiled call is decoded: its command number and the instructions that
// pass each position must be the ones the file shows.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bytecode/opcodes.h"
#include "inspect/decoder.h"
#include "symbols/vocabulary.h"
#include "tests/support/compile_fixture.h"

namespace qbx::test {
namespace {

using namespace bytecode::op;

// How a position is passed: the form letters of the data file ("l", "f255", "p@", ...), and the
// literal passed for it where the source leaves it out ("0", "\"\"").
struct Position {
    std::string form;
    std::string omitted_value;
};

struct Row {
    std::string name;
    int command = 0;
    int passed = 0;                   // the argument count most calls pass
    std::vector<int> written;         // the counts the sources write
    std::map<int, Position> written_forms;  // by position, the form most written calls show
    std::map<int, Position> omitted;  // by position, the form and literal of left-out arguments
};

// "2:48 3:25" or "1:p*3,v*2" items, split at their separator.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, separator);)
        if (!item.empty()) out.push_back(item);
    return out;
}

// The most frequent of "x*count" alternatives: its text and count.
std::pair<std::string, int> most_frequent(const std::string& alternatives) {
    std::pair<std::string, int> best{"", 0};
    for (const std::string& a : split(alternatives, ',')) {
        const size_t star = a.rfind('*');
        const int n = std::stoi(a.substr(star + 1));
        if (n > best.second) best = {a.substr(0, star), n};
    }
    return best;
}

std::vector<Row> read_rows() {
    std::ifstream in(std::string(QBX_TEST_DATA) + "/compiled-rows.tsv");
    std::vector<Row> rows;
    std::vector<std::string> columns;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
        if (columns.empty()) {
            columns = f;
            continue;
        }
        f.resize(columns.size());
        std::map<std::string, std::string> c;
        for (size_t i = 0; i < columns.size(); ++i) c[columns[i]] = f[i];
        if (c["kind"] != "builtin") continue;
        Row r;
        r.name = c["name"];
        r.command = std::stoi(c["real_command"]);
        int most_calls = 0;
        for (const std::string& item : split(c["args_passed"], ' ')) {
            const size_t colon = item.find(':');
            const int n = std::stoi(item.substr(colon + 1));
            if (n > most_calls) most_calls = n, r.passed = std::stoi(item.substr(0, colon));
        }
        for (const std::string& item : split(c["args_written"], ' '))
            r.written.push_back(std::stoi(item.substr(0, item.find(':'))));
        for (const std::string& item : split(c["forms"], ' ')) {
            const size_t colon = item.find(':');
            r.written_forms[std::stoi(item.substr(0, colon))].form = most_frequent(item.substr(colon + 1)).first;
        }
        for (const std::string& item : split(c["defaults"], ' ')) {
            const size_t colon = item.find(':');
            const std::string value = most_frequent(item.substr(colon + 1)).first;  // form=literal
            const size_t equals = value.find('=');
            r.omitted[std::stoi(item.substr(0, colon))] = Position{value.substr(0, equals), value.substr(equals + 1)};
        }
        rows.push_back(r);
    }
    return rows;
}

const symbols::Builtin* row_named(const std::string& name) {
    for (const symbols::Builtin& b : symbols::builtins)
        if (name == b.name) return &b;
    return nullptr;
}

// Every kind of name an argument may be, declared once; sv's capacity is what a reference passes.
const char* const declarations =
    "integer iv\n"
    "string sv[40]\n"
    "register rr\n"
    "keydef KD\nend\n"
    "cmdmap CM\n  [Up] Down()\nend\n"
    "datadef DD\n  \"a\"\nend\n"
    "helpdef HD\n  \"a\"\nend\n"
    "menu MN()\n  \"a\", Up()\nend\n"
    "proc PR()\nend\n";
constexpr int declared_capacity = 40;

// What a source writes at a position: what the form says (a variable where a reference is passed,
// a string where a string is copied or passed by value), else what the row's argument list asks.
std::string argument_for(const std::string& form, uint32_t type) {
    if (form == "r" || form == "v") return "sv";
    if (form.back() == '@') return "iv";
    if (form == "x") return (type & 0x800) != 0 ? "sv" : "\"ab\"";
    if (form == "s" || form[0] == 'f' || form[0] == 'c') return "\"ab\"";
    switch (type) {
    case 0x24: return "\"c\"";
    case 0x28: return "\"ab\"";
    case 0xC28: return "sv";
    case 0xC12: case 0x800: return "iv";
    case 0x42: return "PR";
    case 0x100: return "rr";
    case 0x3000: return "KD";
    case 0x4000: return "CM";
    case 0x5000: case 0x5C12: return "MN";
    case 0x6000: return "DD";
    case 0x7000: return "HD";
    default: return "2";
    }
}

// The instructions that pass a position's value, in order, as "MNEMONIC" or "MNEMONIC operand".
std::vector<std::string> passing(const std::string& form_with_suffix) {
    const std::string form = form_with_suffix.back() == '@' ? form_with_suffix.substr(0, form_with_suffix.size() - 1)
                                                            : form_with_suffix;
    const std::string capacity = "LDLITINTB " + std::to_string(declared_capacity);
    if (form == "b") return {"PUSHBYTE"};
    if (form == "w") return {"PUSHINT"};
    if (form == "l") return {"PUSHLONG"};
    if (form == "s") return {"PUSHSTR"};
    if (form == "p") return {"PUSH"};
    if (form == "r") return {"PUSHLONG", capacity, "PUSHINT"};
    if (form == "v") return {"PUSH", capacity, "PUSH"};
    if (form == "x") return {"INC", "INC", "PUSHLONG"};
    if (form == "a") return {};
    if (form[0] == 'f') return {"PUSHBUF " + form.substr(1)};
    if (form[0] == 'c') return {"PUSHCSTR " + form.substr(1)};
    ADD_FAILURE() << "unknown form " << form;
    return {};
}

// An instruction as `passing` writes it: the capacity of PUSHBUF and PUSHCSTR, the value of a
// small literal that stands for a capacity.
std::string shown(const inspect::Instruction& in) {
    if (in.command) return "command " + std::to_string(in.number);
    const std::string mnemonic = bytecode::opcodes[static_cast<uint8_t>(in.number)].mnemonic;
    if (in.number == PUSHBUF || in.number == PUSHCSTR) return mnemonic + " " + std::to_string(in.operand2);
    if (in.number == LDLITINTB) return mnemonic + " " + std::to_string(in.operand);
    return mnemonic;
}

// The literal a left-out position passes, as the data file writes it: 0, -1, 255 or "". (One call of
// GetProfileInt shows 5 for its left-out third argument, against the rule every other omitted integer
// follows; its 0 is not checked.)
std::string literal_of(const inspect::Instruction& in) {
    if (in.command) return "?";
    switch (in.number) {
    case LDLITINT0: return "0";
    case LDLITINT1: return "1";
    case LDLITINTB:
    case LDLITINT: return std::to_string(in.operand);
    case LDLITSTR: return "\"" + in.text + "\"";
    default: return "?";
    }
}

class CompiledRows : public CompileTest {
protected:
    // The instructions of Main, the last body of the file. PUSHLIT0 and PUSHLIT1, which push a
    // literal 0 or 1 in one byte, are read as the literal and the PUSH they stand for.
    std::vector<inspect::Instruction> main_body(const Compiled& c) {
        inspect::MacroFile m;
        inspect::DecodeError error;
        if (!inspect::decode(std::span<const uint8_t>(c.file), m, error)) return {};
        for (auto b = m.blocks.rbegin(); b != m.blocks.rend(); ++b) {
            if (b->kind != inspect::BlockKind::code) continue;
            std::vector<inspect::Instruction> out;
            for (const inspect::Instruction& in : b->instructions) {
                if (!in.command && (in.number == PUSHLIT0 || in.number == PUSHLIT1)) {
                    inspect::Instruction literal = in, push = in;
                    literal.number = in.number == PUSHLIT0 ? LDLITINT0 : LDLITINT1;
                    push.number = PUSH;
                    out.push_back(literal);
                    out.push_back(push);
                } else {
                    out.push_back(in);
                }
            }
            return out;
        }
        return {};
    }
};

TEST_F(CompiledRows, EveryRowPassesItsArgumentsAsTheEditorsCompilerDoes) {
    const std::vector<Row> rows = read_rows();
    ASSERT_EQ(rows.size(), 388u);
    int checked = 0;
    for (const Row& r : rows) {
        const symbols::Builtin* row = row_named(r.name);
        ASSERT_NE(row, nullptr) << r.name;
        EXPECT_EQ(row->command, r.command) << r.name;
        EXPECT_TRUE(row->confirmed) << r.name;
        const bool variant = r.name.back() == '+';
        const std::string called = variant ? r.name.substr(0, r.name.size() - 1) : r.name;
        const bool format_list = (row->call_class & symbols::call_class::class_mask) == symbols::call_class::format_list;
        // A repeatable command's count is written but never passed: only the command is checked.
        const int positions = format_list ? 1 : r.passed;
        for (const int count : r.written) {
            std::string call = called + "(";
            for (int p = 1; p <= count; ++p) {
                const auto written = r.written_forms.find(p);
                const std::string form = written != r.written_forms.end() ? written->second.form : "";
                const uint32_t type = row->signature != nullptr && p <= row->signature[0]
                                          ? static_cast<uint32_t>(row->signature[2 * p])
                                          : 0x12;
                call += (p > 1 ? ", " : "") + argument_for(form.empty() ? "w" : form, format_list ? 0x28 : type);
            }
            call += ")";
            const std::string source = std::string(declarations) + "proc Main()\n  " + call + "\nend\n";
            const Compiled c = compile(source, row->hidden != 0 ? "main.si" : "main.s");
            ASSERT_LE(c.status, 1) << source << c.printed;
            const std::vector<inspect::Instruction> code = main_body(c);
            SCOPED_TRACE(call);

            // The last command of the body is the call's; everything before it, read backwards,
            // passes the positions from the last to the first.
            auto at = code.end();
            while (at != code.begin() && !(at - 1)->command) --at;
            ASSERT_NE(at, code.begin()) << "no command";
            --at;
            EXPECT_EQ(at->number, r.command);
            ++checked;
            if (positions == 0) continue;
            for (int p = positions; p >= 1; --p) {
                const bool left_out = p > count;
                const auto written = r.written_forms.find(p);
                const auto omitted = r.omitted.find(p);
                std::string form;
                if (!left_out && written != r.written_forms.end()) form = written->second.form;
                if (left_out && omitted != r.omitted.end()) form = omitted->second.form;
                if (form.empty()) continue;  // no call showed this position with this count
                const std::vector<std::string> expected = passing(form);
                for (auto e = expected.rbegin(); e != expected.rend(); ++e) {
                    ASSERT_NE(at, code.begin()) << "position " << p;
                    --at;
                    EXPECT_EQ(shown(*at), *e) << "position " << p << " form " << form;
                }
                ASSERT_NE(at, code.begin()) << "position " << p;
                --at;  // the value itself
                if (left_out && !(r.name == "GetProfileInt" && p == 3)) {
                    EXPECT_EQ(literal_of(*at), omitted->second.omitted_value) << "position " << p;
                }
            }
        }
    }
    // One call for each argument count of each row; four rows are seen only run by keys.
    EXPECT_EQ(checked, 444);
}

}  // namespace
}  // namespace qbx::test
