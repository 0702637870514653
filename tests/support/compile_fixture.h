// Shared fixture of the tests that compile whole sources in this process: each case writes a source
// into a fresh directory, runs the compiler on it as the command line would, and keeps what it
// printed, its exit status and the compiled file it left.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codegen/code_buffer.h"
#include "driver/driver.h"
#include "platform/platform.h"
#include "tests/support/code_text.h"
#include "tests/support/decode_check.h"

namespace qbx::test {

struct Compiled {
    int status = -1;
    std::string printed;              // the console output, banner excluded (-q)
    bool written = false;             // a compiled file exists afterwards
    std::vector<uint8_t> file;        // its bytes
    std::vector<uint8_t> code;        // the code buffer as the compilation left it
};

class CompileTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("qbx-compile-" + std::to_string(platform::process_id()) + "-" + std::to_string(++serial));
        std::filesystem::create_directories(dir_);
    }

    void TearDown() override {
        driver::reset_all();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // The full name as the compiler prints it: separators in the host's form.
    std::string path_of(const std::string& name) const {
        return (dir_ / std::filesystem::path(name).make_preferred()).string();
    }

    void write_file(const std::string& name, std::string_view content) {
        std::ofstream out(path_of(name), std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }

    // Compiles `source` saved under `name` (".si" sources compile in system mode), with `options`
    // placed before the source name.
    Compiled compile(std::string_view source, const std::string& name = "main.s",
                     std::vector<std::string> options = {}) {
        write_file(name, source);
        const std::string stem = name.substr(0, name.rfind('.'));
        std::vector<std::string> words = {"qbx32", "-!", "-q"};
        words.insert(words.end(), options.begin(), options.end());
        words.push_back(path_of(name));
        std::vector<const char*> argv;
        for (const std::string& w : words) argv.push_back(w.c_str());

        Compiled result;
        ::testing::internal::CaptureStdout();
        result.status = driver::run(static_cast<int>(argv.size()), argv.data());
        result.printed = ::testing::internal::GetCapturedStdout();
        const codegen::CodeBuffer& b = codegen::buffer();
        if (b.data != nullptr) result.code.assign(b.data, b.data + b.position);
        const std::string output = path_of(stem + ".mac");
        result.written = std::filesystem::exists(output);
        if (result.written) {
            std::ifstream in(output, std::ios::binary);
            result.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            expect_decodes(result.file);
        }
        return result;
    }

    // The whole content of a file of the temporary directory.
    std::string read_text(const std::string& name) const {
        std::ifstream in(path_of(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Compiles `source`, which must succeed (warnings allowed), and returns its code section.
    std::vector<uint8_t> code_of(const std::string& source, const std::string& name = "main.s",
                                 std::vector<std::string> options = {}) {
        SCOPED_TRACE(source);
        Compiled c = compile(source, name, std::move(options));
        EXPECT_LE(c.status, 1) << c.printed;
        EXPECT_TRUE(c.written) << c.printed;
        return c.code;
    }

    // Compiles `source`, which must succeed, and compares all the code it leaves with `parts`.
    void expect_code(const std::string& source, std::initializer_list<CodePart> parts,
                     const std::string& name = "main.s", std::vector<std::string> options = {}) {
        SCOPED_TRACE(source);
        expect_listing(code_of(source, name, std::move(options)), parts);
    }

    // The same, for code that is instructions only.
    void expect_code(const std::string& source, std::string_view text, const std::string& name = "main.s",
                     std::vector<std::string> options = {}) {
        expect_code(source, {listing(text)}, name, std::move(options));
    }

    std::filesystem::path dir_;
};

// Expected code written as its parts, one after the other.
inline std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Little-endian byte helpers for expected images.
inline void append16(std::vector<uint8_t>& out, int32_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

inline void append32(std::vector<uint8_t>& out, int32_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((bits >> (8 * i)) & 0xFF));
}

// Byte by byte: a range insert of chars into a byte vector trips a false bounds warning of g++ 12.
inline void append_text(std::vector<uint8_t>& out, std::string_view text) {
    for (char c : text) out.push_back(static_cast<uint8_t>(c));
}

// 32-bit values one after the other, as global integers lie in the code.
inline std::vector<uint8_t> words(std::initializer_list<int32_t> values) {
    std::vector<uint8_t> out;
    for (int32_t v : values) append32(out, v);
    return out;
}

inline void append_zeros(std::vector<uint8_t>& out, int count) { out.insert(out.end(), static_cast<size_t>(count), 0); }

}  // namespace qbx::test
