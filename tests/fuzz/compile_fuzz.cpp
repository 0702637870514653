// A fuzz entry: compiles a source held in memory, the way a user's run would, in one process.
// Build with -DQBX_FUZZ=ON and clang++; run with -close_fd_mask=1 to keep the console quiet.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/driver.h"

namespace {

std::string source_path() {
    static std::string path = [] {
        char directory[] = "/tmp/qbx32-fuzz-XXXXXX";
        if (mkdtemp(directory) == nullptr) std::abort();
        return std::string(directory) + "/fuzz.s";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = source_path();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    const char* argv[] = {"qbx32", "-q", "-!", path.c_str()};
    qbx::driver::run(4, argv);
    return 0;
}
