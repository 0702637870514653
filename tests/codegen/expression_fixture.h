// Shared fixture of the expression and operand tests: a fresh compiler inside a proc body with a few
// variables of every kind, and helpers that compile one expression or assignment from source text
// and return the bytes it emitted or compare them with a listing. The code starts at offset 0. Jumps
// are resolved only when a body ends: here a jump's operand still holds the placeholder 2, which
// leads to the next instruction, and the listing shows it so.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "codegen/code_buffer.h"
#include "codegen/expressions.h"
#include "codegen/jumps.h"
#include "diagnostics/diagnostics.h"
#include "driver/driver.h"
#include "platform/platform.h"
#include "source/files.h"
#include "source/lexer.h"
#include "symbols/symbols.h"
#include "symbols/vocabulary.h"
#include "tests/support/capture.h"
#include "tests/support/code_text.h"

namespace qbx::codegen::test {

using Bytes = std::vector<uint8_t>;
using qbx::test::expect_listing;

// The variables every case can use, with their storage:
//   x, y, z   local integers at -4, -8, -12;   u  a local integer never assigned, at -16
//   t         a local string of capacity 10 at -28 (locals total 28 bytes)
//   s         a global string of capacity 10 at data offset 0x40;  g a global integer at 300
//   p         a by-value string parameter at 12;  r a var integer parameter at 16
//   k         the constant 7
constexpr int32_t locals = 28;

class ExpressionTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("qbx-expr-" + std::to_string(platform::process_id()) + "-" + std::to_string(++serial));
        std::filesystem::create_directories(dir_);
        prepare(false);
    }

    void TearDown() override {
        driver::reset_all();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // A fresh state with the variables declared; in system mode when asked.
    void prepare(bool system_mode) {
        driver::reset_all();
        diagnostics::diagnostics_state.quiet = true;
        source::build_keyword_table();
        create_code_buffer();
        system_mode_ = system_mode;
        symbols::symbol_state.scope_state = symbols::construct::proc_body;
        codegen_state.locals_size = locals;
        begin_body();
        begin_body_fixups();
        using namespace symbols;
        add("x", false, -4, type::integer, flag::Written);
        add("y", false, -8, type::integer, flag::Written);
        add("z", false, -12, type::integer, flag::Written);
        add("u", false, -16, type::integer, 0);
        add("t", false, -28, type::string, flag::Written).size = 10;
        add("s", true, 0x40, type::string, flag::Written).size = 10;
        add("g", true, 300, type::integer, flag::Written);
        add("p", false, 12, type::string_value_param, flag::Written).size = 255;
        add("r", false, 16, type::var_integer, flag::Written);
        symbols::Symbol& k = add("k", true, -1, type::integer, flag::ConstantSet);
        k.value = 7;
    }

    symbols::Symbol& add(const char* name, bool global, int32_t address, uint32_t type_code, uint32_t flags) {
        bool existed = false;
        symbols::Scope& scope = global ? symbols::symbol_state.global : symbols::symbol_state.local;
        symbols::Symbol& s = *symbols::declare_symbol(diagnostics::Position{0, 1, 1},
                                                      global ? symbols::options::global : 0, scope, name, existed);
        s.kind = symbols::kind::data;
        s.type = type_code;
        s.flags = flags;
        s.address = address;
        return s;
    }

    // Starts afresh with `text` as the source and reads its first token.
    void open(std::string_view text) {
        const std::string path = (dir_ / ("case" + std::to_string(++cases_) + ".s")).string();
        {
            std::ofstream out(path, std::ios::binary);
            out << text << "\n";
        }
        prepare(system_mode_);
        source::open_source_file(nullptr, path.c_str());
        source::source_state.system_mode = system_mode_;
        source::next_token();
    }

    // Compiles `text` as one expression; returns the bytes emitted and fills `result`.
    Bytes compile(std::string_view text, Operand* result = nullptr) {
        open(text);
        const int32_t start = code_position();
        Operand o;
        expression(o);
        if (result != nullptr) *result = o;
        return Bytes(buffer().data + start, buffer().data + code_position());
    }

    // Compiles `text` as one expression and compares its code with the listing `expected`.
    void expect_code(std::string_view text, std::string_view expected, Operand* result = nullptr) {
        SCOPED_TRACE(text);
        expect_listing(compile(text, result), expected);
    }

    // The code emitted since `start`, compared with the listing `expected`.
    void expect_emitted(int32_t start, std::string_view expected) {
        expect_listing(Bytes(buffer().data + start, buffer().data + code_position()), expected);
    }

    // Compiles `text` as an assignment to `target` (the text starts after the target's name).
    Bytes assign(const char* target, std::string_view text) {
        open(text);
        const int32_t start = code_position();
        symbols::symbol_state.mark_used = false;
        symbols::Symbol* s = symbols::lookup_symbol(target);
        symbols::symbol_state.mark_used = true;
        compile_assignment(*s, false);
        return Bytes(buffer().data + start, buffer().data + code_position());
    }

    template <class Action>
    static std::string fatal(Action&& action) {
        return qbx::test::fatal_output(action);
    }

    template <class Action>
    static std::string printed_by(Action&& action) {
        return qbx::test::printed_by(action);
    }

    std::filesystem::path dir_;
    int cases_ = 0;
    bool system_mode_ = false;
};

}  // namespace qbx::codegen::test
