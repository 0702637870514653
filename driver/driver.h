// The compiler driver: options, run modes, the phases of a compilation, file naming and the end.
#pragma once

#include <cstdint>
#include <string>

#include "output/macro_file.h"
#include "source/files.h"
#include "source/hooks.h"

namespace qbx::driver {

constexpr int name_capacity = 255;          // file-name buffers: 254 characters and a terminating zero
constexpr int define_list_capacity = 256;   // the -d options passed on to child compilations


using source::Options;

struct DriverState {
    char source_name[name_capacity] = {};
    char output_name[name_capacity] = {};
    char map_name[name_capacity] = {};
    char editor_name[name_capacity] = {};
    char header_name[name_capacity] = {};
    char define_list[define_list_capacity] = {};
    std::string not_passed_on;  // the options a batch does not give its children, as written
    const char* default_stem = "vw";
    int stem_index = 0;
    bool source_opened = false;
    bool output_opened = false;
    bool ending = false;  // the end sequence runs at most once
};

extern DriverState driver_state;
// Resets every subsystem's state, so that one process can run many compilations.
void reset_all();

// What the end of this compilation is to write, from the options and names of the run.
output::OutputRequest output_request();

// Runs the compiler on a command line (argv[0] is the program) and returns the exit status.
int run(int argc, const char* const* argv);

// A check: one source read through the end-of-source checks, with the hooks of a tool that runs the
// front end in its own process (source/hooks.h). Nothing is printed and no file is written.
struct CheckRequest {
    const char* source_name = "";          // a full name
    source::Hooks hooks;
    const char* const* defines = nullptr;  // "NAME" or "NAME=VALUE", as the -d option takes them
    int define_count = 0;
};
struct CheckResult {
    int exit_status = 0;
    bool stopped = false;  // a fatal error ended the reading
};
CheckResult check(const CheckRequest& request);
// The tokens of the main source alone, read by the lexer without compiling them: for the token hook
// when a check stops early. Lexical errors go to the diagnostic hook and do not stop the reading.
CheckResult scan(const CheckRequest& request);
// The reading phases of check, after the start.
CheckResult check_source(const char* name);
// Copies a file name into its buffer; a name that does not fit is refused, never cut.
void copy_name(char* buffer, const char* name);

// ---- File names -------------------------------------------------------------------------------
// Rewrites `name` in place as a full path; see file_names.cpp. False when the result would not fit.
bool resolve(bool force, const char* extension, const char* base, char* name);
void resolve_source_name();
void resolve_output_names();
void resolve_map_name();
void resolve_editor_name();
// The editor executable to burn into: the name given, resolved; when none was given, the default stem
// and then each stem of the search list in turn, until one names an existing file (else the last).
void find_editor_name();
// The directory part of a name (up to its last separator of either kind), every separator in the
// preferred form; writes into `out`.
void remove_quotes(char* name);

// ---- Batch compilation -------------------------------------------------------------------------
// What the children of a batch came to: files compiled (at most warnings), files that failed (errors,
// or no child could run), and the worst exit status among them.
struct BatchTally {
    int compiled = 0;
    int failed = 0;
    int worst = 0;
};
// Counts one child by its exit status.
void count_child(BatchTally& tally, int status);
// The option that selects the diagnostic form in use (children of a batch print in it too).
const char* diagnostic_form_option();
// Raises the process's exit status to `status` when that is worse.
void raise_exit_status(int status);

}  // namespace qbx::driver
