// qbxdis: lists what a compiled macro file holds.
#include <iostream>
#include <string>
#include <vector>

#include "disassembler/command_line.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = qbx::disassembler::run(args, std::cout, std::cerr);
    std::cout.flush();
    return status;
}
