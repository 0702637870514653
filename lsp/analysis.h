// One analysis: a source read by the compiler's front end through its hooks, and everything the
// server answers from: the files read, the diagnostics, every name with what it stands for, the
// constructs, the tokens and the scopes at one position.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "diagnostics/diagnostics.h"

namespace qbx::lsp {

using diagnostics::Position;

// A place in the source as the compiler counts: file number, line and byte column from 1.
struct Span {
    int32_t file = 0;
    int32_t line = 0;
    int32_t column = 0;
    int32_t end_column = 0;  // exclusive
};

struct FileRecord {
    std::string name;        // full name
    int32_t includer = -1;   // file number of the source whose #include opened it
    Span include;            // the file name in that #include
};

struct DiagnosticRecord {
    int32_t code = 0;
    int32_t severity = 0;  // source::severity
    Position at;
    int32_t length = 0;
    std::string message;
};

// What a declared name is, copied from its record while the record lived.
struct Entity {
    std::string name;      // as first declared, with "record." before a register member
    int32_t kind = 0;      // symbols::kind
    uint32_t type = 0;
    uint32_t flags = 0;
    int32_t value = 0;
    int32_t size = 0;
    int32_t count = 0;
    int32_t address = 0;
    bool global = false;
    bool predefined = false;          // declared before the first source line
    Position declared;                // where it is declared (for a proc, where it is defined)
    std::vector<int32_t> signature;   // a proc's argument list: n, 0, then n (type, mode) pairs
    int32_t owner = -1;               // the proc a local or parameter belongs to
};

namespace target {
constexpr int32_t entity = 0, builtin = 1, config_var = 2, named_constant = 3;
}

// One name in the source and what it stands for.
struct Occurrence {
    Span at;
    int32_t what = 0;        // target::
    int32_t index = 0;       // entity, builtin row or configuration-variable row; a named constant's value
    int32_t role = 0;        // source::role
};

struct ConstructRecord {
    int32_t kind = 0;  // source::construct_kind
    std::string name;
    Position start;
    Position end;
};

struct TokenRecord {
    int32_t code = 0;
    Span at;
    bool skipped = false;
};

// The names visible at one position, as the compiler's scopes held them there.
struct Visible {
    bool taken = false;
    int32_t construct = 0;                 // symbols::construct
    std::vector<Entity> locals;            // parameters and locals
    std::vector<Entity> globals;
};

struct Analysis {
    std::vector<FileRecord> files;  // by file number; 0 is the main source
    std::vector<DiagnosticRecord> diagnostics;
    std::vector<Entity> entities;
    std::vector<Occurrence> occurrences;
    std::vector<ConstructRecord> constructs;
    std::vector<TokenRecord> tokens;
    Visible visible;
    bool stopped = false;      // a fatal error ended the reading
    bool system_mode = false;  // the main source is a .si source
    // The texts read, by file number (overlays as they were, disk files as read), for positions.
    std::vector<std::string> texts;

    // The file number of a name (compared as name_key does), or -1.
    int32_t file_of(const std::string& name) const;
};

// What a check reads.
struct AnalysisRequest {
    std::string main_name;                           // full name of the main source
    std::map<std::string, std::string> overlays;     // by name_key: texts held in memory
    std::string base_directory;
    std::vector<std::string> defines;
    bool want_tokens = true;
    // Where the scopes are wanted: file number, line and column from 1; line 0 for nowhere.
    Position visible_at;
};

Analysis analyse(const AnalysisRequest& request);

// The tokens of one source alone, read by the lexer without compiling (for an outline when the
// compilation stops early).
std::vector<TokenRecord> scan_tokens(const std::string& name, const std::string& text);

}  // namespace qbx::lsp
