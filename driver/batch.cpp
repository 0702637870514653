// Batch compilation: a wildcard source or an "@" list file compiles every named file in a child
// compilation of its own, one after the other.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "driver/driver.h"
#include "platform/platform.h"
#include "source/files.h"
#include "source/lexer.h"

namespace qbx::driver {

using diagnostics::format;

namespace {

constexpr int list_line_capacity = 254;  // a list-file line holds at most 253 characters

// The names of a list file, one a line; empty lines are skipped.
void read_list_file(const char* list_name, std::vector<std::string>& names) {
    source::open_source_file(nullptr, list_name);
    char line[list_line_capacity];
    for (;;) {
        int32_t length = source::read_line(line, list_line_capacity);
        if (length < 0) break;
        int32_t c = source::current_char();
        if (length == list_line_capacity - 1 && c != '\n' && c != '\r' && c != source::end_of_source)
            source::refuse_long_name(line);
        if (length > 0) names.emplace_back(line, static_cast<size_t>(length));
    }
}

// The order in which Windows lists the names of a directory: letters compared as upper case (so "_"
// comes after the letters), then byte by byte, so that names differing only in case keep one order.
bool listed_before(const std::string& a, const std::string& b) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    const auto by_upper_case = [&](char x, char y) {
        return static_cast<unsigned char>(upper(x)) < static_cast<unsigned char>(upper(y));
    };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), by_upper_case)) return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), by_upper_case)) return false;
    return a < b;
}

// The names a pattern matches in name order, whatever order the directory holds them in, skipping
// directories and hidden files. A name without "." gets one, so that the child adds no default
// extension.
bool search_directory(const char* pattern, std::vector<std::string>& names) {
    for (const platform::DirectoryEntry& entry : platform::find_files(pattern))
        if (!entry.directory && !entry.hidden) names.push_back(entry.name);
    std::sort(names.begin(), names.end(), listed_before);
    for (std::string& name : names)
        if (name.find('.') == std::string::npos) name += '.';
    return !names.empty();
}

}  // namespace

void run_batch(const char* own_path) {
    DriverState& d = driver_state;
    diagnostics::progress_line("Compiling multiple files...");

    std::vector<std::string> names;
    char directory[name_capacity];
    if (d.source_name[0] == '@') {
        // The list file is opened under its name as given (no default extension); the names in it
        // are taken relative to the list file's directory.
        const char* list_name = d.source_name + 1;
        source::directory_part(list_name, directory);
        read_list_file(list_name, names);
    } else {
        source::directory_part(d.source_name, directory);
        if (!search_directory(d.source_name, names))
            diagnostics::report_without_position(313, format("No files matching: '%s'", {d.source_name}));
    }

    std::vector<std::string> argv;
    argv.emplace_back(own_path);
    for (const char* p = d.define_list; *p != 0;) {
        while (*p == ' ') ++p;
        const char* start = p;
        while (*p != 0 && *p != ' ') ++p;
        if (p > start) argv.emplace_back(start, static_cast<size_t>(p - start));
    }
    if (diagnostics::for_tools()) argv.emplace_back(diagnostic_form_option());
    argv.emplace_back("-q");
    size_t source_entry = argv.size();
    argv.emplace_back();
    if (d.output_name[0] != 0) {
        char output_directory[name_capacity];
        source::directory_part(d.output_name, output_directory);
        argv.emplace_back(output_directory);
    }

    if (!d.not_passed_on.empty())
        diagnostics::write_line_at_line_start(
            format("Options not passed on to the compilation of each file: %s", {d.not_passed_on.c_str()}));

    // The batch ends with the worst status of its children, so that a build script sees a failed
    // file: 2 when one had errors or could not run, else 1 when one warned.
    BatchTally tally;
    for (const std::string& name : names) {
        argv[source_entry] = std::string(directory) + name;
        if (argv[source_entry].size() >= static_cast<size_t>(name_capacity)) source::refuse_long_name(argv[source_entry].c_str());
        platform::flush_stdout();
        int error = 0;
        const int status = platform::run_and_wait(argv, error);
        if (status < 0) {
            char line[name_capacity + 64];
            int length = std::snprintf(line, sizeof line, "error %d on %s\n", error, own_path);
            if (length > static_cast<int>(sizeof line) - 1) length = static_cast<int>(sizeof line) - 1;
            platform::write_stdout(line, static_cast<size_t>(length < 0 ? 0 : length));
            count_child(tally, 2);
            break;
        }
        count_child(tally, status);
    }
    diagnostics::write_line_at_line_start(
        format("%d file%s compiled, %d failed", {tally.compiled, tally.compiled == 1 ? "" : "s", tally.failed}));
    raise_exit_status(tally.worst);
}

void count_child(BatchTally& tally, int status) {
    // A child that died of a signal (128 and above) failed as surely as one with errors.
    const int outcome = status == 0 || status == 1 ? status : 2;
    if (outcome == 2) ++tally.failed;
    else ++tally.compiled;
    if (tally.worst < outcome) tally.worst = outcome;
}

}  // namespace qbx::driver
