// The entry: start-up, the command line, the run modes and the end of the process.
#include "driver/driver.h"

#include <cstring>
#include <string>

#include "codegen/calls.h"
#include "codegen/code_buffer.h"
#include "codegen/expressions.h"
#include "codegen/jumps.h"
#include "declarations/declarations.h"
#include "declarations/procedures.h"
#include "diagnostics/diagnostics.h"
#include "keys/key_tables.h"
#include "keys/menus.h"
#include "output/debug_info.h"
#include "output/macro_file.h"
#include "output/map_file.h"
#include "platform/platform.h"
#include "source/files.h"
#include "source/lexer.h"
#include "source/preprocessor.h"
#include "symbols/symbols.h"
#include "symbols/vocabulary.h"

namespace qbx::driver {

using diagnostics::format;

DriverState driver_state;

void compile();       // compile.cpp
void end_process();   // compile.cpp
void run_batch(const char* own_path);  // batch.cpp

void reset_all() {
    diagnostics::reset();
    source::reset_files();
    source::reset_lexer();
    source::reset_preprocessor();
    symbols::reset();
    codegen::reset_codegen();
    codegen::reset_calls();
    codegen::reset_expressions();
    codegen::reset_jumps();
    declarations::reset_declarations();
    declarations::reset_procedures();
    output::reset_output();
    output::reset_map();
    keys::reset_key_tables();
    keys::reset_menus();
    output::reset_debug_info();
    source::reset_hooks();
    driver_state = DriverState{};
}

void raise_exit_status(int status) {
    int& exit_status = diagnostics::diagnostics_state.exit_status;
    if (exit_status < status) exit_status = status;
}

void copy_name(char* buffer, const char* name) {
    if (std::strlen(name) >= static_cast<size_t>(name_capacity)) source::refuse_long_name(name);
    std::strcpy(buffer, name);
}

namespace {

constexpr int answer_capacity = 253;  // characters of an answer to a question
constexpr int choice_capacity = 9;    // characters of the menu choice
constexpr int define_name_limit = 65; // characters of a -d name that count

enum class RunMode { usage, help, version, batch, menu, compile, quit };

constexpr const char* usage_lines[] = {
    "",
    "Syntax:  QBX32 [options] <source> [<macro>]",
    "",
    "source      - Macro source or interface filename.",
    "              If standalone macro, default extension is '.s'",
    "              If burning in a new configuration, default extension is '.ui'",
    "macro       - Optional macro filename. Default is <source> with .mac extension",
    "",
    "                               Options",
    "",
    "-b[Editor]  - Burn-in new interface into the editor",
    "              [Editor] is optional filename of OXE executable",
    "              Default is 'vc32.exe'",
    "-s[Path]    - Same as -b, except the interface is written to disk",
    "              [Path] is optional path of where to write the interface",
    "-m[Mapfile] - Generate map file",
    "              [Mapfile] is optional name of map file",
    "              Default is <source> with '.map' extension",
    "-dSym[=Val] - Define symbol Sym and optionally define to constant value Val",
    "-v          - Generate macro debugger information",
    "-!          - No prompting",
    "-? or /?    - Show Syntax",
    "--help      - Show Syntax; exit status 0",
    "--version   - Show the version; exit status 0",
    "--diagnostics=gnu   - For editors: FILE:LINE:COLUMN: lines on standard error",
    "--diagnostics=json  - For scripts: one JSON object a line on standard error",
    "--diagnostics=plain - The default form, on standard output",
};

void print_usage() {
    for (const char* line : usage_lines) diagnostics::write_line_at_line_start(line);
}

// An argument is an option when it starts with "-", or with "/" as the host's rule allows (on POSIX
// an absolute path is a file name).
bool is_option(const char* arg) {
    if (arg[0] == '-') return true;
    return platform::slash_starts_option(arg);
}

// -dSym[=Val]: declares Sym as an integer constant and remembers the option for child compilations.
bool define_symbol(const char* text) {
    char name[define_name_limit + 1];
    int n = 0;
    const char* p = text;
    for (; *p != 0 && *p != '='; ++p)
        if (n < define_name_limit) name[n++] = *p;
    name[n] = 0;
    if (n == 0) return false;

    int32_t value = 1;
    if (*p == '=') {
        const char* digits = p + 1;
        int32_t length = static_cast<int32_t>(std::strlen(digits));
        if (source::convert_number(digits, length, value) != length)
            diagnostics::report(205, {diagnostics::diagnostics_state.last_file, 0, 0}, "invalid number");
    }
    symbols::declare_command_line_constant(name, value);

    char* list = driver_state.define_list;
    size_t used = std::strlen(list);
    size_t needed = 3 + std::strlen(text);  // a blank, "-d" and the option's text
    if (used + needed >= static_cast<size_t>(define_list_capacity)) return false;
    std::strcat(list, " -d");
    std::strcat(list, text);
    return true;
}

constexpr struct {
    const char* option;
    diagnostics::Form form;
} diagnostic_forms[] = {
    {"--diagnostics=plain", diagnostics::Form::plain},
    {"--diagnostics=gnu", diagnostics::Form::gnu},
    {"--diagnostics=json", diagnostics::Form::json},
};

}  // namespace

const char* diagnostic_form_option() {
    for (const auto& row : diagnostic_forms)
        if (row.form == diagnostics::diagnostics_state.form) return row.option;
    return diagnostic_forms[0].option;
}

namespace {

// Sets the diagnostic form an argument names; false when it names none.
bool set_diagnostic_form(const char* arg) {
    for (const auto& row : diagnostic_forms) {
        if (std::strcmp(arg, row.option) != 0) continue;
        diagnostics::diagnostics_state.form = row.form;
        return true;
    }
    return false;
}

// Long options are our own additions; none changes what a command line of single letters means.
bool handle_long_option(const char* arg) {
    Options& o = source::source_state.options;
    if (std::strcmp(arg, "--help") == 0) o.show_help = true;
    else if (std::strcmp(arg, "--version") == 0) o.show_version = true;
    else return set_diagnostic_form(arg);
    return true;
}

// Remembers an option that a batch does not pass on to the compilation of each file.
void not_for_children(const char* arg) {
    std::string& list = driver_state.not_passed_on;
    if (!list.empty()) list += ' ';
    list += arg;
}

// Handles one option; false when it is not valid.
bool handle_option(const char* arg) {
    Options& o = source::source_state.options;
    char letter = arg[1];
    if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter + 32);
    const char* value = letter != 0 ? arg + 2 : arg + 1;
    // -d reaches every child of a batch and -q is always given to them; -! and -x change nothing in
    // a compilation that asks no question.
    if (letter != 0 && std::strchr("bsmviac~", letter) != nullptr) not_for_children(arg);
    switch (letter) {
    case '!': o.no_prompt = true; return true;
    case '?': o.show_usage = true; return true;
    case 'b':
        o.burn_in = true;
        if (*value != 0) copy_name(driver_state.editor_name, value);
        return true;
    case 's':
        o.burn_in = o.separate_files = true;
        if (*value != 0) copy_name(driver_state.editor_name, value);
        return true;
    case 'm':
        o.map_file = true;
        if (*value != 0) copy_name(driver_state.map_name, value);
        return true;
    case 'd': return define_symbol(value);
    case 'v': o.debug_info = true; return true;
    case 'q': diagnostics::diagnostics_state.quiet = true; return true;
    case 'i': source::source_state.keep_system_mode = true; return true;
    case 'a': o.c_export = true; return true;
    case 'c': o.config_less = true; return true;
    case 'x': return true;
    case '~': o.alternate_burn = true; return true;
    case '-': return handle_long_option(arg);
    default: return false;
    }
}

// Options may stand before and after the source name: the first other argument is the source, the
// second the output name, a third is too many. The diagnostic form holds for the whole run, so that
// a problem with an option written before it is reported in that form too.
RunMode read_command_line(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) set_diagnostic_form(argv[i]);
    const Options& o = source::source_state.options;
    int names = 0;
    for (int i = 1; i < argc; ++i) {
        if (!is_option(argv[i])) {
            if (names == 2) {
                diagnostics::write_line_at_line_start("Too many parameters");
                return RunMode::usage;
            }
            copy_name(names++ == 0 ? driver_state.source_name : driver_state.output_name, argv[i]);
            continue;
        }
        if (!handle_option(argv[i])) {
            diagnostics::report_without_position(201, format("Invalid option '%s'\n", {argv[i]}));
            return RunMode::usage;
        }
        if (o.show_usage) return RunMode::usage;
        if (o.show_help) return RunMode::help;
        if (o.show_version) return RunMode::version;
    }
    if (driver_state.source_name[0] == 0) {
        if (argc <= 1) return RunMode::menu;
        diagnostics::write_line_at_line_start("No source file specified");
        return RunMode::usage;
    }
    remove_quotes(driver_state.source_name);
    remove_quotes(driver_state.output_name);
    remove_quotes(driver_state.map_name);
    remove_quotes(driver_state.editor_name);
    const char* source = driver_state.source_name;
    if (source[0] == '@' || std::strpbrk(source, "*?") != nullptr) return RunMode::batch;
    return RunMode::compile;
}

// Asks a question that offers the current value; an empty answer keeps it. False when nothing was entered.
bool ask_with_default(const char* question, char* value) {
    const char* text = value[0] != 0 ? format("%s[%s] ", {question, value}) : question;
    char answer[answer_capacity + 1];
    if (!diagnostics::ask(text, answer, answer_capacity)) return false;
    copy_name(value, answer);
    return true;
}

// The three-choice menu shown when the compiler is started without arguments.
RunMode run_menu() {
    for (;;) {
        diagnostics::write_line_at_line_start("B - Burnin/Configure editor");
        diagnostics::write_line_at_line_start("C - Compile stand-alone Macro");
        diagnostics::write_line_at_line_start("? - Show command-line parameters");
        diagnostics::write_line_at_line_start("");
        char choice[choice_capacity + 1] = "?";
        if (!source::source_state.options.no_prompt && !diagnostics::ask("Choice: ", choice, choice_capacity))
            return RunMode::quit;
        diagnostics::write_line_at_line_start("");
        switch (choice[0]) {
        case '?': return RunMode::usage;
        case 'b':
        case 'B':
            source::source_state.options.burn_in = true;
            if (!ask_with_default("Filename of interface file: ", driver_state.source_name)) return RunMode::quit;
            resolve_editor_name();
            ask_with_default("Filename of The Trevalon Editor:  ", driver_state.editor_name);
            resolve_editor_name();
            return RunMode::compile;
        case 'c':
        case 'C':
            if (!ask_with_default("Name of source file to compile: ", driver_state.source_name))
                return RunMode::quit;
            return RunMode::compile;
        default: break;
        }
    }
}

void start_up() {
    reset_all();
    source::build_keyword_table();
    if (!platform::stdout_is_terminal()) source::source_state.options.no_prompt = true;
}

}  // namespace

CheckResult check(const CheckRequest& request) {
    start_up();
    source::install_hooks(request.hooks);
    diagnostics::diagnostics_state.silent = true;
    source::source_state.options.no_prompt = true;
    try {
        for (int i = 0; i < request.define_count; ++i) define_symbol(request.defines[i]);
    } catch (const diagnostics::FatalStop&) {
        source::finish_hooks();
        return CheckResult{diagnostics::diagnostics_state.exit_status, true};
    }
    return check_source(request.source_name);
}

CheckResult scan(const CheckRequest& request) {
    start_up();
    source::install_hooks(request.hooks);
    diagnostics::diagnostics_state.silent = true;
    diagnostics::diagnostics_state.lenient = true;
    CheckResult result;
    try {
        copy_name(driver_state.source_name, request.source_name);
        source::open_source_file(nullptr, driver_state.source_name);
        while (source::next_token() != source::tok::end_of_file) {
        }
    } catch (const diagnostics::FatalStop&) {
        result.stopped = true;
    }
    try {
        source::close_all();
    } catch (const diagnostics::FatalStop&) {
    }
    source::reset_hooks();
    return result;
}

int run(int argc, const char* const* argv) {
    start_up();
    try {
        RunMode mode = read_command_line(argc, argv);
        bool from_menu = mode == RunMode::menu;
        if (from_menu) mode = run_menu();
        switch (mode) {
        case RunMode::usage:
            print_usage();
            if (!from_menu) raise_exit_status(2);
            break;
        case RunMode::help: print_usage(); break;
        case RunMode::version: diagnostics::print_version(); break;
        case RunMode::batch: run_batch(platform::own_executable(argc > 0 ? argv[0] : "qbx32").c_str()); break;
        case RunMode::compile: compile(); break;
        case RunMode::menu:
        case RunMode::quit: break;
        }
    } catch (const diagnostics::FatalStop&) {
        // The diagnostic is printed; the end sequence below closes and deletes what is left.
    }
    end_process();
    return diagnostics::diagnostics_state.exit_status;
}

}  // namespace qbx::driver
