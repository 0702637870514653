// Shared fixture of the source tests: a fresh compiler state, a temporary directory for the sources,
// and helpers that capture what a diagnostic prints.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "driver/driver.h"
#include "platform/platform.h"
#include "source/files.h"
#include "source/lexer.h"
#include "tests/support/capture.h"

namespace qbx::source::test {

class SourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver::reset_all();
        build_keyword_table();
        // The banner counts as printed, so that captured output holds only the diagnostic lines.
        diagnostics::diagnostics_state.quiet = true;
        static int serial = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("qbx-source-" + std::to_string(platform::process_id()) + "-" + std::to_string(++serial));
        std::filesystem::create_directories(dir_);
    }

    void TearDown() override {
        driver::reset_all();  // closes whatever a fatal stop left open
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Writes `content` byte for byte into a file of the temporary directory; returns its path.
    std::string write_file(const std::string& name, std::string_view content) {
        std::string path = (dir_ / name).string();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        return path;
    }

    std::string path_of(const std::string& name) const { return (dir_ / name).string(); }

    // Writes `content` as the main source and opens it.
    void open_main(std::string_view content) {
        main_path_ = write_file("main.s", content);
        open_source_file(nullptr, main_path_.c_str());
    }

    // Starts afresh (a fresh compiler state) with `content` as the main source: one case of a table.
    void restart(std::string_view content) {
        driver::reset_all();
        diagnostics::diagnostics_state.quiet = true;
        open_main(content);
    }

    // Codes of every token up to and including the end of file (at most `limit` tokens).
    static std::vector<int32_t> codes_to_end(size_t limit = 10000) {
        std::vector<int32_t> codes;
        while (codes.size() < limit) {
            codes.push_back(next_token());
            if (codes.back() == tok::end_of_file) break;
        }
        return codes;
    }

    static diagnostics::Position position() { return token().position; }

    // Reads the next token and checks that it is the identifier `text` at `at`.
    static ::testing::AssertionResult next_identifier_at(const char* text, diagnostics::Position at) {
        int32_t code = next_token();
        const diagnostics::Position& p = token().position;
        if (code == tok::identifier && std::string_view(token().text) == text && p.file == at.file &&
            p.line == at.line && p.column == at.column)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "expected identifier " << text << " at (" << at.file << "," << at.line << "," << at.column
               << "), got code " << code << " '" << token().text << "' at (" << p.file << "," << p.line << ","
               << p.column << ")";
    }

    std::filesystem::path dir_;
    std::string main_path_;
};

using qbx::test::capture;
using qbx::test::fatal_output;
using qbx::test::printed_by;

}  // namespace qbx::source::test

// Positions compare field by field in the assertions.
namespace qbx::diagnostics {
inline bool operator==(const Position& a, const Position& b) {
    return a.file == b.file && a.line == b.line && a.column == b.column;
}
inline void PrintTo(const Position& p, std::ostream* os) {
    *os << "file " << p.file << " (" << p.line << "," << p.column << ")";
}
}  // namespace qbx::diagnostics
