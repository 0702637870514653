// The console line of one diagnostic, as the tests expect it: the severity word, the printed number,
// the position and the message.
#pragma once

#include <cstdio>
#include <string>

namespace qbx::test {

inline std::string diagnostic_line(int code, int line, int column, const std::string& message) {
    const char* word = code < 100 ? "Note" : code < 200 ? "Warning" : "Error";
    const int number = code < 100 ? code : code < 200 ? 1000 + code : 2000 + code;
    char position[32];
    std::snprintf(position, sizeof position, "(%d,%d)", line, column);
    char head[64];
    std::snprintf(head, sizeof head, "%-8s%04d  %-11s", word, number, position);
    return head + message + "\n";
}

}  // namespace qbx::test
