/*
 * Checks how symbols are declared, found and dropped, working on the shared symbol, lexer and
 * diagnostics state that the fixture resets before each test. A scope keeps its records in two
 * ways at once: a list in order of declaration and a binary tree in name order, and the tests walk
 * both. Lookup prefers the local scope to the global one, and ending a scope empties the local
 * one. Declarations take their name and position from the current token, which is either set by
 * hand or read from a small temporary source file. Fatal reports arrive as exceptions unless
 * lenient mode lets them return.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "source/files.h"
#include "source/lexer.h"
#include "symbols/symbols.h"
#include "symbols/upper_case.h"

namespace {

namespace diag = qbx::diagnostics;
namespace src = qbx::source;
namespace sym = qbx::symbols;

// Fresh diagnostics, source and symbol state; the console output of each test is captured.
class SymbolTable : public testing::Test {
protected:
    // The resets come first and the capture last, so the captured text starts with what the test
    // itself causes.
    void SetUp() override {
        diag::reset();
        diag::diagnostics_state.quiet = true;
        src::reset_files();
        src::reset_lexer();
        sym::reset();
        testing::internal::CaptureStdout();
        capturing = true;
    }
    // Failure messages raised while the output was captured are shown with it.
    void TearDown() override {
        // Ends the capture if the test did not. Google Test allows one stdout capture at a time,
        // so an open one would break the next test.
        printed();
        if (HasFailure()) std::fputs(output.c_str(), stdout);
    }

    // The first call ends the capture and keeps the text, and later calls return that same text.
    // Anything printed after the first call is therefore missing from it, so call this once the
    // output of interest has been made.
    const std::string& printed() {
        if (capturing) {
            output = testing::internal::GetCapturedStdout();
            capturing = false;
        }
        return output;
    }

    // Makes the current token by hand, always in file 0. Passing another code lets a test offer a
    // reserved word where a name is expected.
    static void set_token(const char* text, int32_t line, int32_t column, int32_t code = src::tok::identifier) {
        src::Token& token = src::token();
        std::snprintf(token.text, sizeof token.text, "%s", text);
        token.length = static_cast<int32_t>(std::strlen(text));
        token.code = code;
        token.position = diag::Position{0, line, column};
    }

    static sym::Symbol* declare(sym::Scope& scope, const char* name, int opts = 0) {
        bool existed = false;
        return sym::declare_symbol(diag::Position{0, 1, 1}, opts, scope, name, existed);
    }

    // True while stdout is being captured. It keeps printed() from ending a capture twice.
    bool capturing = false;
    std::string output;
};

// For the operations that read further tokens: the current token comes from a small source file.
class SymbolTableWithSource : public SymbolTable {
protected:
    // The keyword table is built after the base class has reset the lexer and before a test reads
    // its first token.
    void SetUp() override {
        SymbolTable::SetUp();
        src::build_keyword_table();
    }
    // The source is closed before it is removed, since some platforms refuse to delete an open
    // file. The base class goes last because it ends the capture and shows the output of a failed
    // test.
    void TearDown() override {
        src::close_all();
        if (!path.empty()) std::remove(path.c_str());
        SymbolTable::TearDown();
    }

    // Opens `text` as the main source and reads its first token.
    void read_source(const char* text) {
        // The running test's name is part of the file name, so two tests of this fixture do not
        // write to the same file.
        path = testing::TempDir() + "symbol_table_" +
               testing::UnitTest::GetInstance()->current_test_info()->name() + ".s";
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes the file before it is opened as source. Binary mode keeps the text byte for
        // byte.
        std::ofstream(path, std::ios::binary) << text;
        src::open_source_file(nullptr, path.c_str());
        src::next_token();
    }

    // Stays empty until read_source runs, which tells TearDown whether there is a file to remove.
    std::string path;
};

TEST_F(SymbolTable, ResetLeavesTheConstantsThenTheHooksInDeclarationOrder) {
    // One global and one local are added before a second reset, to show that it drops earlier
    // records and rebuilds the predefined ones, rather than adding to what is there.
    declare(sym::symbol_state.global, "Extra", sym::options::global);
    declare(sym::symbol_state.local, "Temp");
    sym::reset();

    struct Row {
        const char* name;
        int32_t kind;
        uint32_t type;
        uint32_t flags;
        int32_t value;
    };
    // The order matters, because the loop below follows the declaration list in step with these
    // rows. The codes are written as plain numbers, so a change to a named code in the header
    // shows up here.
    const Row rows[] = {
        {"False", 10, 0x11, 0x1F, 0},
        {"Off", 10, 0x11, 0x1F, 0},
        {"On", 10, 0x11, 0x1F, 1},
        {"True", 10, 0x11, 0x1F, 1},
        {"MaxInt", 10, 0x12, 0x1F, 2147483647},
        {"MinInt", 10, 0x12, 0x1F, INT32_MIN},
        {"MaxLineLen", 10, 0x12, 0x1F, 32000},
        {"MaxStringLen", 10, 0x12, 0x1F, 255},
        {"QBX_INVOKED", 10, 0x12, 0x1F, 1},
        {"EDITOR_VERSION", 10, 0x12, 0x1F, 0x4500},
        {"_UI_MACRO_", 10, 0x12, 0x1F, 0},
        {"INTERNAL_VERSION", 10, 0x12, 0x1F, 12404},
        {"WIN32", 10, 0x12, 0x1F, 1},
        {"WIN32CONSOLE", 10, 0x12, 0x1F, 1},
        {"Main", 2, 0x00, 0x01, 0},
        {"WhenLoaded", 2, 0x00, 0x01, 0},
        {"WhenPurged", 2, 0x00, 0x01, 0},
        {"MainMenu", 7, 0x12, 0x01, 0},
    };
    const sym::Symbol* record = sym::symbol_state.global.first;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Ends the test when the list is shorter than the table, before the record is read.
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->name, row.name);
        EXPECT_EQ(record->kind, row.kind);
        EXPECT_EQ(record->type, row.type);
        EXPECT_EQ(record->flags, row.flags);
        EXPECT_EQ(record->value, row.value);
        EXPECT_TRUE(record->isGlobal);
        EXPECT_EQ(record->address, -1);
        EXPECT_EQ(record->size, 0);
        EXPECT_EQ(record->declared.file, 0);
        EXPECT_EQ(record->declared.line, 0);
        EXPECT_EQ(record->declared.column, 0);
        record = record->next;
    }
    // After the last expected row the list must end, so a record added to the predefined set needs
    // a row here too.
    EXPECT_EQ(record, nullptr);
    // The std::string makes this a comparison of text. Two plain char pointers would be compared
    // by address.
    EXPECT_EQ(sym::symbol_state.global.last->name, std::string("MainMenu"));
    EXPECT_EQ(sym::symbol_state.local.first, nullptr);
    EXPECT_EQ(sym::symbol_state.local.root, nullptr);

    const char* hooks[] = {"Main", "WhenLoaded", "WhenPurged", "MainMenu"};
    // The hook array must point at the last four records of the list in the same order, so that an
    // index selects the hook of that name.
    for (int i = 0; i < sym::hook_count; ++i) {
        ASSERT_NE(sym::symbol_state.hooks[i], nullptr);
        EXPECT_STREQ(sym::symbol_state.hooks[i]->name, hooks[i]);
    }
    ASSERT_NE(sym::symbol_state.ui_macro, nullptr);
    EXPECT_STREQ(sym::symbol_state.ui_macro->name, "_UI_MACRO_");
    EXPECT_EQ(sym::lookup_symbol("Extra"), nullptr);
    EXPECT_EQ(sym::lookup_symbol("Temp"), nullptr);
}

// Comparison works on upper-cased bytes, which decides where characters between the two letter
// ranges fall. The tree's order rests on it.
TEST(CompareNames, OrdersUpperCasedUnsignedBytesWithAPrefixFirst) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"abc", "abd", -1},
        {"abd", "abc", 1},
        {"ab", "abc", -1},   // a prefix comes first
        {"abc", "ab", 1},
        {"a_", "aZ", 1},     // '_' 0x5F after 'Z' 0x5A
        {"aZ", "a_", -1},
        {"az", "a[", -1},    // 'z' is compared as 'Z' 0x5A, before '[' 0x5B
        {"a\xE9", "az", 1},  // bytes above 0x7F are unsigned and stay as they are
        {"MaxInt", "MAXINT", 0},
        {"abc", "aBc", 0},
        {"", "a", -1},
    };
    for (const Case& c : cases) {
        const int result = sym::compare_names(c.a, c.b);
        // Just the sign of the result is promised, so it is reduced to -1, 0 or 1: a result of 7
        // gives 1 - 0 = 1, and -7 gives 0 - 1 = -1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << '"' << c.a << "\" vs \"" << c.b << '"';
    }
}

// Eight characters upper-cased at once agree with upper_case on every byte value in every place.
TEST(CompareNames, UpperCasingAWordAgreesWithEachOfItsBytes) {
    // Every byte value is tried in every place, which makes 8 * 256 = 2048 words with eight bytes
    // checked in each.
    for (int place = 0; place < 8; ++place) {
        for (int c = 0; c < 256; ++c) {
            // The other bytes hold letters of both cases and a byte above 0x7F.
            uint64_t word = 0x61'7A'41'5A'E1'7B'60'40u;
            // Among the filler bytes are 0x60 and 0x7B, the direct neighbours of 'a' and 'z', and
            // 0x40, the one before 'A'. An off-by-one in a range test would change one of them.
            const int shift = 8 * place;
            // Clears the chosen byte and puts c there. For place 2 the shift is 16, so bits 16 to
            // 23 are replaced and the other seven bytes stay.
            word = (word & ~(uint64_t{0xFF} << shift)) | (static_cast<uint64_t>(c) << shift);
            const uint64_t upper = sym::upper_case_word(word);
            // The bytes around the chosen one are checked too, since word-wide arithmetic could
            // carry from one byte into the next.
            for (int i = 0; i < 8; ++i) {
                const auto byte = static_cast<unsigned char>(word >> (8 * i));
                ASSERT_EQ(static_cast<unsigned char>(upper >> (8 * i)), sym::upper_case(byte))
                    << "byte " << c << " in place " << place << ", checked at " << i;
            }
        }
    }
}

// Records live in chunks: those of a body stay where they are while the body grows past a chunk, and
// after the body the next one's records are built afresh in the same places.
TEST_F(SymbolTable, LocalRecordsKeepTheirPlacesAndComeBackFresh) {
    std::vector<sym::Symbol*> records;
    for (int i = 0; i < 150; ++i) {
        const std::string name = "local" + std::to_string(i);
        sym::Symbol* record = declare(sym::symbol_state.local, name.c_str());
        // With both flags set the end of the scope has no usage note to give, which the total of 0
        // at the end relies on. Flags, address and kind also serve as leftovers that a reused
        // record must not show.
        record->flags = sym::flag::Used | sym::flag::Written;
        record->address = i;
        record->kind = sym::kind::data;
        records.push_back(record);
    }
    // All records are checked after the last declaration, so one that moved or was overwritten
    // during growth is noticed. The upper-case spelling sends each search through the name
    // comparison.
    for (int i = 0; i < 150; ++i) {
        const std::string name = "LOCAL" + std::to_string(i);
        EXPECT_EQ(sym::lookup_symbol(name.c_str()), records[static_cast<size_t>(i)]) << name;
        EXPECT_EQ(records[static_cast<size_t>(i)]->address, i);
    }
    sym::end_scope(false);

    sym::Symbol* fresh = declare(sym::symbol_state.local, "again");
    EXPECT_EQ(fresh, records[0]);  // the chunk is kept
    EXPECT_STREQ(fresh->name, "again");
    EXPECT_EQ(fresh->flags, 0u);
    EXPECT_EQ(fresh->address, -1);
    EXPECT_EQ(fresh->kind, 0);
    EXPECT_EQ(fresh->left, nullptr);
    EXPECT_EQ(fresh->next, nullptr);
    // The old records may still lie in the kept chunk, but they must no longer be reachable from
    // the scope.
    EXPECT_EQ(sym::lookup_symbol("local7"), nullptr);
    EXPECT_EQ(diag::diagnostics_state.total, 0);
}

TEST_F(SymbolTable, NamesDifferingOnlyInCaseAreOneSymbolWithTheFirstSpelling) {
    sym::Symbol* first = declare(sym::symbol_state.global, "CamelCase", sym::options::global);
    bool existed = false;
    sym::Symbol* again = sym::declare_symbol(diag::Position{0, 2, 1}, sym::options::global | sym::options::existing,
                                             sym::symbol_state.global, "CAMELcase", existed);
    EXPECT_TRUE(existed);
    EXPECT_EQ(again, first);
    EXPECT_STREQ(first->name, "CamelCase");
    EXPECT_EQ(first->declared.line, 1);  // returned unchanged
    EXPECT_EQ(sym::find_symbol(sym::symbol_state.global, "camelcase"), first);
    // Predefined names follow the same rule: any case finds them, and the record keeps its
    // declared spelling.
    const sym::Symbol* max_int = sym::lookup_symbol("MAXINT");
    ASSERT_NE(max_int, nullptr);
    EXPECT_STREQ(max_int->name, "MaxInt");
    EXPECT_EQ(diag::diagnostics_state.total, 0);
}

// Finding a record and marking it are separate: the switch changes the flags, not the result. The
// record starts with no flags, so the first lookup must leave them at 0.
TEST_F(SymbolTable, LookupMarksUsedOnlyWhileTheSwitchIsOn) {
    sym::Symbol* record = declare(sym::symbol_state.global, "Counter", sym::options::global);
    sym::symbol_state.mark_used = false;
    EXPECT_EQ(sym::lookup_symbol("counter"), record);
    EXPECT_EQ(record->flags, 0u);
    sym::symbol_state.mark_used = true;
    EXPECT_EQ(sym::lookup_symbol("counter"), record);
    EXPECT_EQ(record->flags, sym::flag::Used);
}

TEST_F(SymbolTable, ALocalShadowsAGlobalOfTheSameNameUntilTheBodyEnds) {
    set_token("Count", 1, 9);
    sym::Symbol* global = sym::declare_name(true);
    set_token("count", 5, 9);
    // The same name in the other scope is not a duplicate, so this makes a new record instead of
    // reporting one.
    sym::Symbol* local = sym::declare_name(false);
    ASSERT_NE(global, local);
    EXPECT_TRUE(global->isGlobal);
    EXPECT_FALSE(local->isGlobal);
    EXPECT_EQ(local->declared.line, 5);
    EXPECT_EQ(local->address, -1);
    EXPECT_EQ(sym::lookup_symbol("COUNT"), local);
    local->flags = sym::flag::Used | sym::flag::Written;  // no usage notes to count

    sym::end_scope(false);
    // The global record was hidden, not replaced, so the same lookup reaches it again once the
    // local scope is empty.
    EXPECT_EQ(sym::lookup_symbol("COUNT"), global);
    EXPECT_EQ(sym::symbol_state.local.root, nullptr);
    EXPECT_EQ(sym::symbol_state.local.first, nullptr);
    EXPECT_EQ(sym::symbol_state.local.last, nullptr);
    EXPECT_EQ(diag::diagnostics_state.total, 0);
}

TEST_F(SymbolTable, TheSameLocalNameInTwoBodiesIsAccepted) {
    set_token("Index", 3, 11);
    // Flagged as used and written so that end_scope prints no note that would raise the total.
    sym::declare_name(false)->flags = sym::flag::Used | sym::flag::Written;
    sym::end_scope(false);
    set_token("Index", 9, 11);
    sym::Symbol* second = sym::declare_name(false);
    EXPECT_EQ(second->declared.line, 9);
    EXPECT_EQ(sym::symbol_state.local.first, second);
    EXPECT_EQ(diag::diagnostics_state.total, 0);
}

TEST_F(SymbolTable, TwoLocalsOfOneNameAreFatalAtTheSecondDeclaration) {
    set_token("Count", 2, 5);
    sym::declare_name(false);
    set_token("Count", 3, 7);
    EXPECT_THROW(sym::declare_name(false), diag::FatalStop);
    EXPECT_NE(printed().find("Error   2327  (3,7)      duplicate identifier 'Count'"), std::string::npos) << printed();
    EXPECT_EQ(diag::diagnostics_state.exit_status, 2);
}

TEST_F(SymbolTable, AReservedWordInPlaceOfANameIsFatal) {
    // The last argument replaces the default identifier code, which is what makes the token a
    // reserved word. The text alone does not decide it.
    set_token("integer", 4, 2, 77);
    EXPECT_THROW(sym::declare_name(false), diag::FatalStop);
    EXPECT_NE(printed().find("2342  (4,2)      Reserved keyword 'integer'"), std::string::npos) << printed();
}

TEST_F(SymbolTable, AReservedWordStillGetsARecordWhenTheReportReturns) {
    // In lenient mode the report is counted and returns instead of throwing, so the declaration
    // must go on and still yield a usable record.
    diag::diagnostics_state.lenient = true;
    set_token("integer", 4, 2, 77);
    sym::Symbol* record = sym::declare_name(true);
    EXPECT_EQ(diag::diagnostics_state.errors, 1);
    EXPECT_EQ(sym::find_symbol(sym::symbol_state.global, "INTEGER"), record);
}

TEST_F(SymbolTable, EveryNameDeclaredInScrambledOrderIsFoundAndTheTreeIsInNameOrder) {
    const char* names[] = {"Mango", "apple", "Zebra", "_tmp", "kiwi",  "Banana", "a_",    "aZ",  "a1",   "cherry",
                           "Apple2", "x",    "MANGO2", "m",   "b_c",   "date",   "Eel",   "fig", "Grape", "h_"};
    sym::Scope& scope = sym::symbol_state.local;
    for (const char* name : names) declare(scope, name);

    for (const char* name : names) {
        std::string shouted(name);
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF.
        for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const sym::Symbol* record = sym::find_symbol(scope, shouted.c_str());
        ASSERT_NE(record, nullptr) << name;
        EXPECT_STREQ(record->name, name);
    }
    // These lie close to declared names: "Mang" is a prefix of "Mango", "_" of "_tmp", and
    // "apple3" would follow "Apple2". A search that accepted a prefix or stopped too early would
    // find one.
    for (const char* missing : {"Mang", "zz", "_", "a0", "apple3", "B"}) {
        EXPECT_EQ(sym::find_symbol(scope, missing), nullptr) << missing;
    }

    // In-order walk of the tree: every name after the one before it.
    std::vector<const sym::Symbol*> stack;
    std::vector<std::string> walked;
    // Goes left as far as possible while stacking records, then takes the top one, notes its name
    // and turns to its right subtree. It ends when there is neither a current record nor a stacked
    // one.
    for (const sym::Symbol* at = scope.root; at != nullptr || !stack.empty();) {
        if (at != nullptr) {
            stack.push_back(at);
            at = at->left;
        } else {
            at = stack.back();
            stack.pop_back();
            walked.emplace_back(at->name);
            at = at->right;
        }
    }
    // A record lost from the tree would leave the rest in order, so the count is checked first.
    ASSERT_EQ(walked.size(), std::size(names));
    for (size_t i = 1; i < walked.size(); ++i) {
        // Strictly less, so equal neighbours fail too. The walk begins a1, apple, Apple2, aZ, a_,
        // because after the shared 'A' come '1' 0x31, 'P' 0x50, 'Z' 0x5A and '_' 0x5F. For the
        // same reason _tmp comes last, after Zebra.
        EXPECT_LT(sym::compare_names(walked[i - 1].c_str(), walked[i].c_str()), 0) << walked[i - 1] << " " << walked[i];
    }

    // The declaration list keeps the order of declaration.
    const sym::Symbol* record = scope.first;
    for (const char* name : names) {
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->name, name);
        record = record->next;
    }
    EXPECT_EQ(record, nullptr);
}

TEST_F(SymbolTable, ARegisterRecordHoldsTenConsecutiveIntegerMembers) {
    set_token("Reg", 6, 10);
    sym::Symbol* reg = sym::declare_register(true);
    EXPECT_EQ(reg->kind, sym::kind::data);
    EXPECT_EQ(reg->type, 0x100u);
    // Ten members at four bytes each give 40.
    EXPECT_EQ(reg->size, 40);
    EXPECT_TRUE(reg->isGlobal);
    ASSERT_NE(reg->members, nullptr);

    const char* members[] = {"flags", "ax", "bx", "cx", "dx", "si", "di", "bp", "es", "ds"};
    const sym::Symbol* member = reg->members->first;
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(members[i]);
        ASSERT_NE(member, nullptr);
        EXPECT_STREQ(member->name, members[i]);
        // Members lie one after another in list order: flags at 0, ax at 4, and so on up to ds at
        // 36.
        EXPECT_EQ(member->address, 4 * i);
        EXPECT_EQ(member->kind, sym::kind::data);
        EXPECT_EQ(member->type, 0x12u);
        EXPECT_EQ(member->flags, 0x1Eu);
        EXPECT_EQ(member->parent, reg);
        EXPECT_TRUE(member->isGlobal);
        member = member->next;
    }
    EXPECT_EQ(member, nullptr);
    // The members form a scope of their own, searched like any other and without regard to case.
    const sym::Symbol* ax = sym::find_symbol(*reg->members, "AX");
    ASSERT_NE(ax, nullptr);
    EXPECT_EQ(ax->address, 4);

    // A local register goes with its body; the global one and its members stay.
    set_token("Local", 7, 10);
    sym::Symbol* local = sym::declare_register(false);
    EXPECT_FALSE(local->isGlobal);
    ASSERT_NE(local->members, nullptr);
    EXPECT_FALSE(local->members->first->isGlobal);
    sym::end_scope(false);
    EXPECT_EQ(sym::lookup_symbol("Local"), nullptr);
    // Member scopes of local registers are tracked separately, and that list has to be emptied
    // along with the local scope.
    EXPECT_TRUE(sym::symbol_state.local_member_scopes.empty());
    EXPECT_EQ(sym::lookup_symbol("Reg"), reg);
    const sym::Symbol* ds = sym::find_symbol(*reg->members, "ds");
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(ds->address, 36);
}

TEST_F(SymbolTable, ACommandLineConstantIsAnIntegerConstantWithoutPosition) {
    sym::declare_command_line_constant("DEBUG_LEVEL", 3);
    const sym::Symbol* record = sym::lookup_symbol("Debug_Level");
    ASSERT_NE(record, nullptr);
    // The record is appended to the global list, after the predefined ones.
    EXPECT_EQ(record, sym::symbol_state.global.last);
    EXPECT_EQ(record->kind, sym::kind::data);
    EXPECT_EQ(record->type, 0x12u);
    EXPECT_EQ(record->flags, 0x1Fu);
    EXPECT_EQ(record->value, 3);
    // False although the record stands in the global scope's list, so this field does not tell
    // which scope holds a record.
    EXPECT_FALSE(record->isGlobal);
    EXPECT_EQ(record->declared.file, -1);
    EXPECT_EQ(record->declared.line, -1);
    EXPECT_EQ(record->declared.column, -1);
}

TEST_F(SymbolTable, ACommandLineConstantNamedLikeAPredefinedOneIsFatal) {
    EXPECT_THROW(sym::declare_command_line_constant("MaxInt", 5), diag::FatalStop);
    // The constant comes from no source text, so the report shows the position -1,-1.
    EXPECT_NE(printed().find("2327  (-1,-1)    duplicate identifier 'MaxInt'"), std::string::npos) << printed();
}

TEST_F(SymbolTable, ACommandLineConstantOverwritesTheExistingRecordWhenTheReportReturns) {
    diag::diagnostics_state.lenient = true;
    sym::Symbol* max_int = sym::lookup_symbol("MaxInt");
    ASSERT_NE(max_int, nullptr);
    // The existing record is reused: its value goes from 2147483647 to 5. Nothing is appended, so
    // MainMenu is still the last of the list.
    sym::declare_command_line_constant("MaxInt", 5);
    EXPECT_EQ(diag::diagnostics_state.errors, 1);
    EXPECT_EQ(sym::lookup_symbol("MaxInt"), max_int);
    EXPECT_EQ(max_int->value, 5);
    EXPECT_EQ(max_int->type, 0x12u);
    EXPECT_EQ(max_int->flags, 0x1Fu);
    EXPECT_EQ(sym::symbol_state.global.last->name, std::string("MainMenu"));
}

TEST_F(SymbolTableWithSource, AQualifiedNameFindsARegisterMember) {
    read_source("Reg.ax Reg.zz Reg ;");
    // Takes its name from the current token, the first "Reg", and leaves that token in place, so
    // the lookup below starts from it.
    sym::Symbol* reg = sym::declare_register(true);
    // With the switch off, a plain lookup leaves the flags alone. The flags expected on the record
    // below therefore come from the qualified lookup itself.
    sym::symbol_state.mark_used = false;

    const sym::Symbol* ax = sym::lookup_qualified(true);
    ASSERT_NE(ax, nullptr);
    EXPECT_STREQ(ax->name, "ax");
    EXPECT_EQ(ax->parent, reg);
    EXPECT_STREQ(src::token().text, "ax");  // the member name is left as the current token
    EXPECT_EQ(reg->flags, sym::flag::Used | sym::flag::Assigned);

    // Steps from the member name to the next "Reg".
    src::next_token();
    // A missing member gives null without a report, and the current token is still moved on to it.
    // The caller can name it in a message of its own.
    EXPECT_EQ(sym::lookup_qualified(true), nullptr);  // Reg.zz
    EXPECT_STREQ(src::token().text, "zz");

    src::next_token();
    // With no dot after the name, the record itself is returned and the token stays where it was.
    EXPECT_EQ(sym::lookup_qualified(false), reg);
    EXPECT_STREQ(src::token().text, "Reg");
    EXPECT_EQ(diag::diagnostics_state.total, 0);
}

TEST_F(SymbolTableWithSource, DefiningMainAsAProcWithoutResultIsSilent) {
    read_source("Main ;");
    sym::Symbol* main = sym::declare_definition(sym::type::none, sym::kind::proc);
    // Main exists from the reset on, so defining it fills in the predeclared hook record instead
    // of making a new one.
    EXPECT_EQ(main, sym::symbol_state.hooks[sym::hook::main]);
    // Unlike declare_name, this reads on past the name, so the caller continues at the token after
    // it.
    EXPECT_EQ(src::token().code, src::tok::semicolon);
    EXPECT_EQ(main->declared.line, 1);
    EXPECT_EQ(main->declared.column, 1);
    EXPECT_EQ(diag::diagnostics_state.total, 0);
}

TEST_F(SymbolTableWithSource, DefiningMainAsAnIntegerProcIsAnErrorThatGoesOn) {
    read_source("Main ;");
    sym::Symbol* main = sym::declare_definition(sym::type::integer, sym::kind::proc);
    // The mismatch is reported but does not throw. The same record is returned and the token is
    // moved on, so compilation can continue.
    EXPECT_EQ(main, sym::symbol_state.hooks[sym::hook::main]);
    EXPECT_EQ(src::token().code, src::tok::semicolon);
    EXPECT_EQ(diag::diagnostics_state.errors, 1);
    EXPECT_NE(printed().find("Error   2217  (1,1)      Error in redeclaration of 'Main'"), std::string::npos)
        << printed();
}

TEST_F(SymbolTableWithSource, ForwardDeclarationsAroundTheDefinitionAreSilent) {
    // The three names start at columns 1, 9 and 17, which is how the checks below tell which
    // occurrence set the position.
    read_source("Later ; Later ; Later ;");
    sym::symbol_state.compiling_forward = true;
    sym::symbol_state.compiling_public = true;
    sym::Symbol* forward = sym::declare_definition(sym::type::string, sym::kind::proc);
    EXPECT_EQ(forward->kind, sym::kind::proc);
    EXPECT_EQ(forward->type, 0x28u);
    EXPECT_EQ(forward->flags, sym::flag::Public);
    EXPECT_TRUE(forward->isGlobal);

    sym::symbol_state.compiling_forward = false;
    sym::symbol_state.compiling_public = false;
    // The previous call stopped at the semicolon, so one step brings up the next "Later".
    src::next_token();
    EXPECT_EQ(sym::declare_definition(sym::type::string, sym::kind::proc), forward);
    EXPECT_EQ(forward->declared.column, 9);  // moved to the definition
    forward->flags |= sym::flag::Assigned;   // its body was compiled

    // A forward declaration after the definition neither complains nor moves the position.
    sym::symbol_state.compiling_forward = true;
    src::next_token();
    EXPECT_EQ(sym::declare_definition(sym::type::string, sym::kind::proc), forward);
    EXPECT_EQ(forward->declared.column, 9);
    EXPECT_EQ(diag::diagnostics_state.total, 0);
}

TEST_F(SymbolTableWithSource, TwoDefinitionsOfOneProcAreFatalAtTheSecond) {
    read_source("Twice ; Twice ;");
    sym::Symbol* first = sym::declare_definition(sym::type::none, sym::kind::proc);
    first->flags |= sym::flag::Assigned;  // its body was compiled
    src::next_token();
    // The name starts at column 9, and that is the position reported. Assigned was set by hand
    // above because no body is compiled in this test.
    EXPECT_THROW(sym::declare_definition(sym::type::none, sym::kind::proc), diag::FatalStop);
    EXPECT_NE(printed().find("Error   2327  (1,9)      duplicate identifier 'Twice'"), std::string::npos)
        << printed();
}

}  // namespace
