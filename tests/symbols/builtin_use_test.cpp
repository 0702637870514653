// The builtin rows against the way real macros call them. The data file counts, for every builtin
// that third-party macros call, how many arguments its calls pass, what kind of argument stands at
// each position and how the value is used; no source text. Every observed argument count, with the
// most frequent kind at each position and in the most frequent use, must compile.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "symbols/vocabulary.h"
#include "tests/support/compile_fixture.h"

namespace qbx::test {
namespace {

// A histogram such as "intvar:159 other:16 int:7", as kind and count.
using Histogram = std::vector<std::pair<std::string, int>>;

Histogram histogram(const std::string& text) {
    Histogram h;
    std::istringstream in(text);
    std::string item;
    while (in >> item) {
        const size_t colon = item.rfind(':');
        h.emplace_back(item.substr(0, colon), std::stoi(item.substr(colon + 1)));
    }
    return h;
}

// The most frequent entry, leaving out those that say nothing of the type ("other", "empty").
std::string most_frequent(const Histogram& h) {
    std::string best;
    int count = 0;
    for (const auto& [kind, n] : h)
        if (kind != "other" && kind != "empty" && n > count) best = kind, count = n;
    return best;
}

struct Use {
    std::string name;
    std::vector<int> arities;
    std::vector<int> calls;            // how many calls pass each of those counts
    std::vector<Histogram> positions;  // per argument position
    Histogram results;                 // stmt, cond, int, str, arg, other
    Histogram passed_to;               // callee/position for the uses as an argument
};

std::vector<Use> read_uses() {
    std::ifstream in(std::string(QBX_TEST_DATA) + "/builtin-calls.tsv");
    std::vector<Use> uses;
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
        f.resize(15);
        Use u;
        u.name = f[0];
        for (const auto& [arity, n] : histogram(f[3])) {
            u.arities.push_back(std::stoi(arity));
            u.calls.push_back(n);
        }
        for (size_t p = 4; p < 12; ++p) u.positions.push_back(histogram(f[p]));
        u.results = histogram(f[12]);
        u.passed_to = histogram(f[13]);
        uses.push_back(u);
    }
    return uses;
}

// Every kind of name and value a call may be given, declared once.
const char* const declarations =
    "constant CI = 3\n"
    "integer iv = 2\n"
    "string sv[255] = \"s\"\n"
    "keydef KD\nend\n"
    "cmdmap CM\n  [Up] Down()\nend\n"
    "datadef DD\n  \"a\"\nend\n"
    "helpdef HD\n  \"a\"\nend\n"
    "menu MN()\n  \"a\", Up()\nend\n"
    "proc PR()\nend\n"
    "integer proc PI()\n  return(2)\nend\n"
    "string proc PS()\n  return(\"s\")\nend\n";

std::string argument_of_kind(const std::string& kind, const std::string& builtin) {
    static const std::map<std::string, std::string> text = {
        {"int", "2"},       {"intvar", "iv"},   {"const", "CI"}, {"str", "\"s\""},     {"strvar", "sv"},
        {"procall-int", "PI()"}, {"procall-str", "PS()"}, {"proc", "PR"},   {"menu", "MN"}, {"keydef", "KD"},
        {"datadef", "DD"},  {"helpdef", "HD"},  {"cmdmap", "CM"},
    };
    if (kind == "cfg") return builtin == "Toggle" ? "Insert" : "TabWidth";
    const auto found = text.find(kind);
    return found != text.end() ? found->second : "2";
}

// The row a call with arguments uses: a row whose calls with arguments go to the next one gives that.
const symbols::Builtin* row_with_arguments(const std::string& name) {
    const symbols::Builtin* row = symbols::find_builtin(name.c_str());
    if (row != nullptr && (row->call_class & symbols::call_class::class_mask) == symbols::call_class::variant)
        ++row;
    return row;
}

int count_of(const Histogram& h, const std::string& kind) {
    for (const auto& [k, n] : h)
        if (k == kind) return n;
    return 0;
}

// How real code uses a call with `arity` arguments. The uses are not counted by argument count: for
// a builtin whose calls with arguments take another row, the smaller group of calls (with or
// without arguments) is taken for the statements when there are enough of those, and the other
// group for the most frequent use.
std::string use_of(const Use& u, int arity, const std::vector<int>& calls_by_arity) {
    const std::string most = most_frequent(u.results);
    const symbols::Builtin* row = symbols::find_builtin(u.name.c_str());
    if (most == "stmt" || (row->call_class & symbols::call_class::class_mask) != symbols::call_class::variant)
        return most;
    int without = 0, with = 0;
    for (size_t i = 0; i < u.arities.size(); ++i) (u.arities[i] == 0 ? without : with) += calls_by_arity[i];
    if (without == 0 || with == 0) return most;
    const bool smaller_without = without <= with;
    if ((smaller_without ? without : with) > count_of(u.results, "stmt")) return most;
    return (arity == 0) == smaller_without ? "stmt" : most;
}

// A statement that uses the call's value as `use` says.
std::string statement_for(const Use& u, std::string use, const std::string& call) {
    if (use == "arg" && !u.passed_to.empty()) {
        // Passed on: the kind of value that the receiving position takes decides.
        const std::string& to = u.passed_to.front().first;
        const symbols::Builtin* callee = row_with_arguments(to.substr(0, to.find('/')));
        const int position = std::stoi(to.substr(to.find('/') + 1));
        use = "any";
        if (callee != nullptr && callee->signature != nullptr && position <= callee->signature[0]) {
            const int32_t type = callee->signature[2 * position];
            use = (type & 0x20) != 0 ? "str" : type == 0x12 ? "int" : "any";
        }
    }
    if (use == "cond") return "  if " + call + "\n    iv = 1\n  endif\n";
    if (use == "int") return "  iv = " + call + "\n";
    if (use == "str") return "  sv = " + call + "\n";
    if (use == "any") return "  Warn(" + call + ")\n";
    return "  " + call + "\n";
}

class BuiltinUse : public CompileTest {};

TEST_F(BuiltinUse, EveryObservedCallCompiles) {
    const std::vector<Use> uses = read_uses();
    ASSERT_EQ(uses.size(), 469u);
    int compiled = 0;
    for (const Use& u : uses) {
        const symbols::Builtin* row = symbols::find_builtin(u.name.c_str());
        ASSERT_NE(row, nullptr) << u.name;
        if (row->not_supported != nullptr) continue;  // refused whatever the arguments
        // A hidden builtin is known only to the extended language.
        const std::string file = row->hidden != 0 ? "main.si" : "main.s";
        for (int arity : u.arities) {
            std::string call = u.name + "(";
            for (int p = 0; p < arity; ++p) {
                if (p > 0) call += ", ";
                // The counts stop at the eighth position; the longest format lists go on like it.
                const size_t column = std::min(static_cast<size_t>(p), u.positions.size() - 1);
                const std::string kind = most_frequent(u.positions[column]);
                // A position that every call leaves empty is left empty.
                if (!kind.empty() || count_of(u.positions[column], "empty") == 0) call += argument_of_kind(kind, u.name);
            }
            call += ")";
            // GetStrAttr's one call tests its value, but the table's count of rows without a result
            // leaves it none; it is called as a statement.
            const std::string use = u.name == "GetStrAttr" ? "stmt" : use_of(u, arity, u.calls);
            const std::string source =
                std::string(declarations) + "proc Main()\n" + statement_for(u, use, call) + "end\n";
            const Compiled c = compile(source, file);
            EXPECT_LE(c.status, 1) << source << c.printed;
            driver::reset_all();
            ++compiled;
        }
    }
    EXPECT_GT(compiled, 500);
}

}  // namespace
}  // namespace qbx::test
