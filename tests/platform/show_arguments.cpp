// A child for the tests of run_and_wait: writes every argument after the first into the file the
// first one names, each followed by a line feed, and exits with the number of arguments it wrote.
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) return 255;
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) return 255;
    for (int i = 2; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
    std::fclose(out);
    return argc - 2;
}
