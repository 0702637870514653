// Usage analysis at the end of a scope and the public entries collected at the end of compilation.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "codegen/code_buffer.h"
#include "codegen/opcodes.h"
#include "diagnostics/diagnostics.h"
#include "driver/driver.h"
#include "output/macro_file.h"
#include "source/lexer.h"
#include "symbols/symbols.h"
#include "tests/support/messages.h"

namespace qbx::symbols {
namespace {

using test::diagnostic_line;

// Resets the whole program state around each test, since these tests touch the symbols, the code
// buffer and the output state together.
class Usage : public ::testing::Test {
protected:
    void SetUp() override {
        driver::reset_all();
        diagnostics::diagnostics_state.quiet = true;
        // Created after the reset, because the tests on public entries start bodies and emit code.
        codegen::create_code_buffer();
    }
    void TearDown() override { driver::reset_all(); }

    // Declares a name and then writes its kind, flags and type directly, which gives a record any
    // state without compiling code for it. The scope's address decides whether the global option
    // is passed.
    static Symbol& add(Scope& scope, const char* name, int line, int column, int32_t kind_code, uint32_t flags,
                       uint32_t type_code = type::integer) {
        bool existed = false;
        Symbol& s = *declare_symbol(diagnostics::Position{0, line, column},
                                    &scope == &symbol_state.global ? options::global : 0, scope, name, existed);
        s.kind = kind_code;
        s.flags = flags;
        s.type = type_code;
        return s;
    }

    // Runs the action with stdout captured and returns what it printed. The action must return
    // normally, since an exception would leave the capture open.
    template <class Action>
    static std::string printed_by(Action&& action) {
        ::testing::internal::CaptureStdout();
        action();
        return ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(Usage, EachRecordGetsTheMessageOfItsFlags) {
    Scope& local = symbol_state.local;
    add(local, "never", 2, 13, kind::data, 0);                               // declared only
    add(local, "written", 3, 13, kind::data, flag::Written);                 // assigned, never read
    add(local, "unset", 4, 13, kind::data, flag::Used);                      // read, never given a value
    add(local, "fine", 5, 13, kind::data, flag::Used | flag::Written);       // nothing to say
    add(local, "k", 6, 14, kind::data, flag::ConstantSet & ~flag::Used);     // constants: never
    add(local, "Lbl", 7, 1, kind::label, flag::Used);                        // jumped to, never placed
    add(local, "P", 8, 6, kind::proc, flag::Written);                        // not data: "declared"
    const std::string printed = printed_by([] { end_scope(false); });
    // Messages come in order of declaration. "written" and "P" carry the same flag but get
    // different texts, because just data can be called assigned.
    EXPECT_EQ(printed, diagnostic_line(1, 2, 13, "'never' declared but never used") +
                           diagnostic_line(2, 3, 13, "'written' is assigned a value but never used") +
                           diagnostic_line(224, 4, 13, "'unset' declared but not defined") +
                           diagnostic_line(224, 7, 1, "'Lbl' declared but not defined") +
                           diagnostic_line(1, 8, 6, "'P' declared but never used"));
    EXPECT_EQ(symbol_state.local.first, nullptr);
    EXPECT_EQ(symbol_state.local.root, nullptr);
    // Message 224 appears twice and accounts for both errors, so messages 1 and 2 are not counted
    // as errors.
    EXPECT_EQ(diagnostics::diagnostics_state.errors, 2);
}

TEST_F(Usage, RegisterMembersAreNamedAfterTheirRecord) {
    source::token().position = diagnostics::Position{0, 3, 10};
    std::snprintf(source::token().text, sizeof source::token().text, "R");
    source::token().code = source::tok::identifier;
    Symbol& record = *declare_register(false);
    // Both flags are set so that the record itself stays silent and the member's message stands
    // alone.
    record.flags = flag::Used | flag::Written;
    // The first member is flags, so the one after it is ax.
    Symbol* ax = record.members->first->next;
    ax->flags = flag::Used;  // members are always used and assigned; this one is made to complain
    // Room for two names, since full_name joins the record's and the member's with a dot.
    char name[2 * name_capacity];
    full_name(*ax, name);
    EXPECT_STREQ(name, "R.ax");
    const std::string printed = printed_by([] { end_scope(false); });
    EXPECT_EQ(printed, diagnostic_line(224, 3, 10, "'R.ax' declared but not defined"));
}

TEST_F(Usage, NotesCanBeSwitchedOffByName) {
    // Switches off one message by its name. The note about "written" must still appear, which
    // shows that the others are unaffected.
    diagnostics::set_warning(diagnostics::find_warning_name("DeclaredButNeverUsed"), false);
    add(symbol_state.local, "never", 2, 13, kind::data, 0);
    add(symbol_state.local, "written", 3, 13, kind::data, flag::Written);
    EXPECT_EQ(printed_by([] { end_scope(false); }),
              diagnostic_line(2, 3, 13, "'written' is assigned a value but never used"));
}

TEST_F(Usage, ForwardDeclarationsGiveNoMessages) {
    // The same flags as "never" in the first test, which would give message 1 if this were not a
    // forward declaration.
    add(symbol_state.local, "param", 2, 13, kind::data, 0);
    symbol_state.compiling_forward = true;
    EXPECT_EQ(printed_by([] { end_scope(false); }), "");
}

TEST_F(Usage, PublicsAreEnteredInNameOrderAfterTheMainEntry) {
    // Names are declared as Zeta, alpha, Mid, and by address they run Mid, alpha, Zeta. Neither is
    // the name order, so the expected result needs a real sort by name.
    Symbol& zeta = add(symbol_state.global, "Zeta", 1, 1, kind::proc, flag::Public | flag::Written);
    zeta.address = 0x30;
    Symbol& alpha = add(symbol_state.global, "alpha", 2, 1, kind::proc, flag::Public | flag::Written);
    alpha.address = 0x20;
    Symbol& guarded =
        add(symbol_state.global, "Mid", 3, 1, kind::proc, flag::Public | flag::Protected | flag::Written);
    guarded.address = 0x10;
    add(symbol_state.global, "hidden", 4, 1, kind::proc, flag::Written);  // not public
    Symbol& main_hook = *symbol_state.hooks[hook::main];
    main_hook.flags |= flag::Public;  // never entered under its own name
    main_hook.address = 0;
    // The main entry is made when there is code, and starting a body is enough for that.
    codegen::begin_body();

    collect_publics();
    output::close_publics_section();
    const output::OutputState& o = output::output_state;
    EXPECT_EQ(o.publics_count, 4);
    // Walk the records: kind, offset and name of each.
    std::vector<std::string> seen;
    // Each record has 14 fixed bytes followed by its name. Byte 4 is the kind, bytes 2 and 3 the
    // offset with the low byte first, and byte 13 the name length. For alpha, address 0x20 reads
    // back as 32, and its five letters make a step of 19 bytes.
    for (int32_t at = output::publics_head_size; at < o.publics_length;) {
        const uint8_t* r = o.publics + at;
        const int length = r[13];
        seen.push_back(std::to_string(r[4]) + ":" + std::to_string(r[2] | r[3] << 8) + ":" +
                       std::string(reinterpret_cast<const char*>(r + 14), static_cast<size_t>(length)));
        at += length + 14;
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1:0:++main++", "0:32:alpha", "2:16:Mid", "0:48:Zeta"}));
}

TEST_F(Usage, TheMainEntryNeedsCode) {
    // Global data alone: no body and no instruction, so no main entry.
    codegen::emit_dword(5);
    collect_publics();
    EXPECT_EQ(output::output_state.publics_count, 0);
    // An instruction outside any body counts; Main never defined gives offset -1.
    codegen::emit_opcode(codegen::op::RET);
    collect_publics();
    // Must hold before the bytes are read, as they belong to the first record.
    ASSERT_EQ(output::output_state.publics_count, 1);
    // The offset field is 16 bits wide, so -1 is stored as 0xFF in both bytes.
    EXPECT_EQ(output::output_state.publics[output::publics_head_size + 2], 0xFF);
    EXPECT_EQ(output::output_state.publics[output::publics_head_size + 3], 0xFF);
}

TEST_F(Usage, NothingIsEnteredForTheBindingExport) {
    // With this set, neither the public alpha nor the started body leads to an entry. Without it
    // the two would give one entry each.
    output::output_state.c_export = true;
    add(symbol_state.global, "alpha", 2, 1, kind::proc, flag::Public | flag::Written);
    codegen::begin_body();
    collect_publics();
    EXPECT_EQ(output::output_state.publics_count, 0);
}

}  // namespace
}  // namespace qbx::symbols
