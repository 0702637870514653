// qbxrun run as a program: what it prints and its exit status for a clean run (0), a fault (1) and for
// bad usage, unreadable or damaged files and unknown procs (2).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/compile_fixture.h"
#include "tests/support/test_platform.h"

namespace qbx::test {
namespace {

// Starts the qbxrun program itself on compiled macro files and checks its exit status and standard
// output. A test first calls compiled, which writes a .mac file into the fixture's directory, then
// run, which starts the program there and returns both results in a Ran. The order matters, since
// run only passes on the paths it is given.
struct Ran {
    int status = -1;
    std::string out;
};

class Qbxrun : public CompileTest {
protected:
    Ran run(const std::vector<std::string>& args) {
        // The program's own path comes first, as argv[0]; the arguments under test follow it.
        std::vector<std::string> words{QBXRUN_PATH};
        words.insert(words.end(), args.begin(), args.end());
        Ran r;
        r.status = run_program(QBXRUN_PATH, words, dir_.string(), path_of("stdout.txt"));
        std::ifstream in(path_of("stdout.txt"), std::ios::binary);
        for (auto it = std::istreambuf_iterator<char>(in); it != std::istreambuf_iterator<char>(); ++it)
            if (*it != '\r') r.out += *it;
        return r;
    }

    void compiled(const std::string& source, const std::string& name) {
        const Compiled c = compile(source, name);
        // ASSERT needs a function that returns void, and it leaves only this helper: the calling
        // test goes on after a failed compile.
        ASSERT_TRUE(c.written) << c.printed;
    }
};

TEST_F(Qbxrun, RunsTheHelloExample) {
    std::ifstream in(std::string(QBX_EXAMPLES) + "/hello.s", std::ios::binary);
    const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    compiled(source, "hello.s");
    const Ran r = run({path_of("hello.mac")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Hello from Quib (1)\nHello from Quib (2)\n");
}

TEST_F(Qbxrun, RunsAPublicProcByName) {
    compiled("public proc Other()\n  Message(\"other\")\nend\nproc Main()\n  Message(\"main\")\nend\n", "two.s");
    // The lower-case argument finds Other, so the lookup ignores case.
    EXPECT_EQ(run({path_of("two.mac"), "other"}).out, "other\n");
    EXPECT_EQ(run({path_of("two.mac")}).out, "main\n");
}

TEST_F(Qbxrun, AFaultEndsWithStatusOneAfterTheOutput) {
    compiled("proc Main()\n  integer a\n  a = 0\n  Message(\"before\")\n  Message(5 / a)\nend\n", "div.s");
    const Ran r = run({path_of("div.mac")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "before\n");

    compiled("proc Main()\n  loop\n  endloop\nend\n", "loop.s");
    // The loop never ends by itself; reaching the step limit counts as a fault and gives status 1.
    EXPECT_EQ(run({"--steps", "100", path_of("loop.mac")}).status, 1);
}

TEST_F(Qbxrun, TroubleBeforeTheRunGivesStatusTwo) {
    // A good file, so that the calls using it can fail only through their other arguments; the
    // last check confirms that it runs.
    compiled("proc Main()\nend\n", "empty.s");
    write_file("damaged.mac", "no macro file at all");
    const std::vector<std::vector<std::string>> calls = {
        {},
        {"--steps"},
        {"--steps", "x", path_of("empty.mac")},
        {"--bogus", path_of("empty.mac")},
        {path_of("empty.mac"), "Main", "extra"},
        {path_of("missing.mac")},
        {path_of("damaged.mac")},
        {path_of("empty.mac"), "NoSuchProc"},
    };
    for (const std::vector<std::string>& args : calls) {
        const Ran r = run(args);
        // An empty list has no args[0] to use as a label, hence the test.
        EXPECT_EQ(r.status, 2) << (args.empty() ? "(no arguments)" : args[0]);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(run({path_of("empty.mac")}).status, 0);
}

}  // namespace
}  // namespace qbx::test
