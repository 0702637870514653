// What the command line asks of a run: the driver fills it in, and the phases that behave differently
// for it read it here.
#pragma once

namespace qbx::source {

struct Options {
    bool burn_in = false;
    bool separate_files = false;
    bool map_file = false;
    bool debug_info = false;
    bool no_prompt = false;
    bool show_usage = false;
    bool show_help = false;     // --help: the usage text, exit status 0
    bool show_version = false;  // --version
    bool c_export = false;
    bool config_less = false;
    bool alternate_burn = false;
};

}  // namespace qbx::source
