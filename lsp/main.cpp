// qbxls: the language server for Quib sources, over standard input and output; `--check FILE` runs
// every feature over one file and prints the results.
#include <cstring>
#include <string>

#include "lsp/server.h"
#include "platform/platform.h"

namespace {

constexpr char usage[] =
    "Usage: qbxls            serve the Language Server Protocol on standard input and output\n"
    "       qbxls --check FILE   run every feature over FILE and print the results\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace qbx;
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0) {
        std::string out;
        const int status = lsp::check_file(argv[2], out);
        platform::write_stdout(out.data(), out.size());
        platform::flush_stdout();
        return status;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        platform::write_stdout(usage, sizeof usage - 1);
        platform::flush_stdout();
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--stdio") != 0) {
        platform::write_stderr(usage, sizeof usage - 1);
        return 2;
    }
    return lsp::serve();
}
