// Compiling a source in this process and running what the compiler wrote with the interpreter.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "inspect/decoder.h"
#include "tests/support/compile_fixture.h"
#include "vm/vm.h"

namespace qbx::test {

// A source and the output its Main prints, worked out by hand.
struct ProgramCase {
    const char* name;
    const char* source;
    const char* output;
};

class RunTest : public CompileTest {
protected:
    // Compiles `source` saved as `name` (".si": system mode) and runs `entry` ("" = Main).
    vm::RunResult run_source(const std::string& source, std::string& output, const std::string& name = "main.s",
                             const vm::Options& options = {}, std::string_view entry = "") {
        const Compiled c = compile(source, name);
        EXPECT_LE(c.status, 1) << c.printed;
        inspect::MacroFile file;
        inspect::DecodeError error;
        if (!c.written || !inspect::decode(c.file, file, error)) {
            ADD_FAILURE() << "not compiled: " << c.printed << error.message;
            return {};
        }
        return vm::run(file, entry, output, options);
    }

    // The output of a run that must end cleanly.
    std::string output_of(const std::string& source, const std::string& name = "main.s") {
        std::string output;
        const vm::RunResult r = run_source(source, output, name);
        EXPECT_TRUE(r.ok) << r.message << " at offset " << r.offset;
        return output;
    }

    void expect_outputs(std::initializer_list<ProgramCase> cases, const std::string& name = "main.s") {
        for (const ProgramCase& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(output_of(c.source, name), c.output) << c.source;
        }
    }
};

}  // namespace qbx::test
