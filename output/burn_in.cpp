// Burn-in and the separate interface files. The editor executable carries a configuration area of
// its own somewhere inside its bytes (found by the area marker); burning in rewrites that area's
// values in place and appends the interface block after the executable's original end. When that
// cannot be done, or the settings ask for it, the interface block and the configuration area go into
// "oxeui.dat" and "oxecfg.dat" beside the editor instead.
//
// Nothing on disk is changed in place: every new file is written in full under a fresh work name in
// the target's directory, and only then takes the target's place.
#include "output/burn_in.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "bytecode/byte_order.h"
#include "codegen/code_buffer.h"
#include "diagnostics/diagnostics.h"
#include "output/macro_file.h"
#include "platform/platform.h"
#include "source/files.h"
#include "symbols/config_vars.h"

namespace qbx::output {

namespace {

using bytecode::get16;
using bytecode::get32;
using bytecode::put16;
using bytecode::put32;

using diagnostics::format;

using bytecode::area_marker;
using bytecode::configuration_values_size;
namespace editor_field = bytecode::editor_field;

// GuiStartupFlags bits that make the editor load its interface from the separate files, so that they
// must be written even when burning in succeeds.
constexpr int gui_startup_flags_number = 60;
constexpr uint8_t separate_files_flags = 0x04 | 0x10 | 0x80;

// The read count of the file layer is 32 bits; a larger executable cannot be held.
constexpr int64_t longest_editor = 0x7FFFFFFF;

constexpr int work_name_tries = 16;
constexpr const char* interface_file_name = "oxeui.dat";
constexpr const char* settings_file_name = "oxecfg.dat";

// What one installation works with.
struct Install {
    int32_t interface_length = 0;
    uint32_t random = 0;  // the work-name generator, seeded from the process id
    platform::DosTime now;
};

// 0 when the source compiled to no key tables beyond the empty global one, no public records and no
// code: then there is no interface block to install.
int32_t interface_length() {
    const OutputState& o = output_state;
    if (o.sections[0].size == 0 && o.publics_length == publics_head_size && o.sections[2].size == 0) return 0;
    return o.sections[2].offset + o.sections[2].size;
}

// The next value, 0 to 32767, of the work-name generator.
uint32_t next_random(Install& in) {
    in.random = in.random * 214013u + 2531011u;
    return (in.random >> 16) & 0x7FFF;
}

// A fresh work name in `directory`: the product of two random values in lower-case hexadecimal, and
// the extension.
void work_name(Install& in, const char* directory, const char* extension, char* out) {
    const uint32_t first = next_random(in);
    const uint32_t product = first * next_random(in);
    char digits[16];
    char* end = std::to_chars(digits, digits + sizeof digits, product, 16).ptr;
    std::string name = directory;
    name.append(digits, static_cast<size_t>(end - digits));
    name += extension;
    if (name.size() >= static_cast<size_t>(source::name_capacity)) source::refuse_long_name(name.c_str());
    std::memcpy(out, name.c_str(), name.size() + 1);
}

// Creates a work file that did not exist before, opens it in a slot for writing and marks it
// delete-on-close; -1 when no fresh name could be created.
int create_work_file(Install& in, const char* directory, const char* extension) {
    char name[source::name_capacity];
    for (int i = 0; i < work_name_tries; ++i) {
        work_name(in, directory, extension, name);
        const int created = platform::create_new_file(name);
        if (created < 0) continue;
        platform::close_file(created);
        const int file = source::open(source::Mode::update, name);
        if (file < 0) {
            platform::delete_file(name);
            return -1;
        }
        source::source_state.slots[file].delete_on_close = true;
        return file;
    }
    diagnostics::report_without_position(339, "Cannot create work file");
    return -1;
}

// Closes the files an installation step opened and gives their slots back.
void release(int saved_top, int a, int b = -1) {
    if (b >= 0) source::close(b);
    if (a >= 0) source::close(a);
    source::source_state.top = saved_top;
}

// The finished, closed work file takes the place of `existing`, under the name `target` (the same
// file, the letter case of `target`). The replacement is one step of the file system, so that when it
// fails, as it does on Windows while the editor runs and its file is locked, the old file stays whole
// where it was; the work file is then removed and the failure reported.
bool replace_file(const char* existing, const char* target, const char* work) {
    platform::copy_permissions(existing, work);  // the replacement keeps the old file's permissions
    if (!platform::replace_file(work, existing)) {
        platform::delete_file(work);
        diagnostics::report_without_position(311, format("Error renaming '%s' to '%s'", {work, existing}));
        return false;
    }
    // Only the letter case can differ; a failure leaves the new content under the old spelling.
    if (std::strcmp(existing, target) != 0) platform::rename_file(existing, target);
    return true;
}

// ---- The source path field ------------------------------------------------------------------------

bool same_path_char(char a, char b) {
    if (platform::is_separator(a) && platform::is_separator(b)) return true;
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b + 32);
    return a == b;
}

// The home directory without a trailing separator; empty when none is known.
std::string home_directory() {
    std::string home;
    if (const char* profile = platform::get_environment("USERPROFILE"); profile != nullptr) {
        home = profile;
    } else {
        const char* drive = platform::get_environment("HOMEDRIVE");
        const char* path = platform::get_environment("HOMEPATH");
        if (drive != nullptr) home = drive;
        if (path != nullptr) home += path;
        if (drive == nullptr && path == nullptr) {
            const char* host_home = platform::fallback_home();
            if (host_home != nullptr) home = host_home;
        }
    }
    while (!home.empty() && platform::is_separator(home.back())) home.pop_back();
    return home;
}

// A name under the home directory is recorded with "~" in its place, so that the editor finds the
// interface's source on another machine or under another user.
void replace_home(std::string& name) {
    const std::string home = home_directory();
    if (home.empty() || name.size() < home.size()) return;
    for (size_t i = 0; i < home.size(); ++i)
        if (!same_path_char(name[i], home[i])) return;
    // Only the home directory itself, not a longer name that begins like it.
    if (name.size() > home.size() && !platform::is_separator(name[home.size()])) return;
    name.replace(0, home.size(), "~");
}

// An interface built unattended in a numbered directory (one per version) is recorded as kept in
// the "ui" directory beside it.
void use_ui_directory(std::string& name) {
    size_t last = name.size();
    while (last > 0 && !platform::is_separator(name[last - 1])) --last;
    if (last == 0) return;
    --last;  // the separator before the file name
    size_t start = last;
    while (start > 0 && !platform::is_separator(name[start - 1])) --start;
    if (start == last || name[start] < '0' || name[start] > '9') return;
    std::string changed = name;
    changed.replace(start, last - start, "ui");
    if (changed.size() < static_cast<size_t>(editor_field::source_path_size)) name = changed;
}

void fill_source_path(uint8_t* field, const OutputRequest& request) {
    std::string name = request.source_name;
    replace_home(name);
    if (diagnostics::diagnostics_state.quiet && request.no_prompt) use_ui_directory(name);
    const size_t length = std::min(name.size(), static_cast<size_t>(editor_field::source_path_size - 1));
    std::memset(field, 0, editor_field::source_path_size);
    std::memcpy(field, name.data(), length);
}

// ---- The interface block --------------------------------------------------------------------------

// Writes the configuration header (kind 5, the source path filled) and the key-table, publics and code
// sections; the bytes written, or 0 when a write failed.
int32_t write_interface_block(int file, const OutputRequest& request) {
    OutputState& o = output_state;
    o.configuration_area[header_offset::kind] = kind_byte::initial;
    fill_source_path(o.configuration_area + editor_field::source_path, request);
    const int32_t key_size = o.sections[0].size;
    const int32_t publics_size = o.sections[2].offset - o.sections[1].offset;
    const int32_t code_size = o.sections[2].size;
    if (key_size > static_cast<int32_t>(o.key_tables.size()) || publics_size > publics_limit ||
        code_size > codegen::code_position()) {
        diagnostics::internal_error("Interface sections out of range");
        return 0;
    }
    if (!source::write(configuration_header_size, o.configuration_area, file) ||
        !source::write(key_size, o.key_tables.data(), file) || !source::write(publics_size, o.publics, file) ||
        !source::write(code_size, codegen::buffer().data, file))
        return 0;
    return configuration_header_size + key_size + publics_size + code_size;
}

// ---- Burning into the editor executable -----------------------------------------------------------

// Reads the whole open file into `image`.
bool read_whole_file(int file, std::vector<uint8_t>& image) {
    const int64_t length = source::seek(2, 0, file);
    if (length < 0 || source::seek(0, 0, file) < 0) return false;
    if (length > longest_editor) {
        diagnostics::report_without_position(304, "Out of Memory");
        return false;
    }
    try {
        image.resize(static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
        diagnostics::report_without_position(304, "Out of Memory");
        return false;
    }
    const int32_t count = static_cast<int32_t>(length);
    return count == 0 || source::read(count, image.data(), file) == count;
}

// Runs at the lenient level: a failure is printed as a warning and the attempt returns false.
bool burn_attempt(Install& in, const OutputRequest& request) {
    const OutputState& o = output_state;
    in.now = platform::current_dos_time();
    if (in.now.date == 0) {  // no valid date has day 0
        diagnostics::report_without_position(300, "Unknown error getting current time-of-day");
        return false;
    }

    if (request.find_editor != nullptr) request.find_editor();
    const char* editor_name = request.editor_name;
    diagnostics::progress_line("");
    diagnostics::progress_line(format("Burning configuration into file '%s'", {editor_name}));
    const int saved_top = source::source_state.top;
    const int editor = source::open(source::Mode::update, editor_name);
    if (editor < 0) return false;

    std::vector<uint8_t> image;
    if (!read_whole_file(editor, image)) {
        release(saved_top, editor);
        return false;
    }
    const size_t length = image.size();

    // The first marker followed by a whole configuration area.
    const auto marker = std::search(image.begin(), image.end(), std::begin(area_marker), std::end(area_marker));
    const size_t area_offset = static_cast<size_t>(marker - image.begin());
    if (marker == image.end() || length - area_offset < static_cast<size_t>(configuration_area_size)) {
        diagnostics::report_without_position(320, "Configuration area not found");
        release(saved_top, editor);
        return false;
    }
    uint8_t* area = image.data() + area_offset;
    if (get16(area + bytecode::header_offset::version) != format_version) {
        diagnostics::report_without_position(321, "Version number mismatch");
        release(saved_top, editor);
        throw diagnostics::FatalStop{};  // another editor version: separate files would not fit it either
    }

    uint32_t pre_burn_length = get32(area + editor_field::pre_burn_length);
    if (pre_burn_length == 0) {
        pre_burn_length = static_cast<uint32_t>(length);
        put32(area + editor_field::pre_burn_length, pre_burn_length);
    }
    if (o.configuration) {
        put16(area + editor_field::config_date, in.now.date);
        put16(area + editor_field::config_time, in.now.time);
        area[header_offset::kind] =
            request.alternate_burn ? kind_byte::alternate_burn : kind_byte::initial;
        std::memcpy(area + configuration_header_size, o.configuration_area + configuration_header_size,
                    configuration_values_size);
    }
    if (in.interface_length == 0 && !o.configuration) {  // nothing to burn
        release(saved_top, editor);
        return false;
    }
    // The interface replaces everything after the recorded length, which must hold the area and lie
    // within the file.
    if (in.interface_length != 0 &&
        (pre_burn_length > length || pre_burn_length < area_offset + static_cast<size_t>(configuration_area_size))) {
        diagnostics::report_without_position(320, "Configuration area not found");
        release(saved_top, editor);
        return false;
    }

    char directory[source::name_capacity];
    source::directory_part(editor_name, directory);
    const int work = create_work_file(in, directory, ".exe");
    if (work < 0) {
        release(saved_top, editor);
        return false;
    }
    bool written = false;
    if (in.interface_length == 0) {
        // A configuration alone: an interface appended earlier stays.
        written = source::write(static_cast<int32_t>(length), image.data(), work);
    } else {
        put16(area + editor_field::interface_date, in.now.date);
        put16(area + editor_field::interface_time, in.now.time);
        put32(area + editor_field::interface_length,
              static_cast<uint32_t>(in.interface_length + configuration_header_size));
        written = source::write(static_cast<int32_t>(pre_burn_length), image.data(), work) &&
                  write_interface_block(work, request) != 0;
    }
    if (!written) {
        release(saved_top, editor, work);  // the work file is still marked: closing deletes it
        return false;
    }

    source::FileSlot& work_slot = source::source_state.slots[work];
    work_slot.delete_on_close = false;
    char work_file[source::name_capacity];
    std::memcpy(work_file, work_slot.name, sizeof work_file);
    if (!source::close(work) || !source::close(editor)) {
        platform::delete_file(work_file);
        release(saved_top, editor);
        return false;
    }
    source::source_state.top = saved_top;
    if (!replace_file(editor_name, editor_name, work_file)) return false;
    diagnostics::progress_line("Installation successful! Interface burned into editor.");
    return true;
}

// ---- The separate files ---------------------------------------------------------------------------

// Writes "oxecfg.dat" (the configuration area, kind 1) or "oxeui.dat" (the interface block) into the
// editor's directory; an existing file is replaced through a work file. Runs at the normal level, so
// a failure of the file layer ends the run.
bool write_separate_file(Install& in, const OutputRequest& request, bool settings) {
    OutputState& o = output_state;
    char directory[source::name_capacity];
    source::directory_part(request.editor_name, directory);
    std::string target = directory;
    target += settings ? settings_file_name : interface_file_name;
    if (target.size() >= static_cast<size_t>(source::name_capacity)) source::refuse_long_name(target.c_str());
    diagnostics::progress_line(format(
        settings ? "Creating separate settings files '%s'" : "Creating separate user-interface file '%s'",
        {target.c_str()}));

    std::string on_disk;
    const bool existed = platform::find_ordinary_file(target, &on_disk);
    const int saved_top = source::source_state.top;
    const int file = existed ? create_work_file(in, directory, ".mac") : source::create(source::Mode::create, target.c_str());
    if (file < 0) return false;
    source::FileSlot& slot = source::source_state.slots[file];
    slot.delete_on_close = true;
    bool written = false;
    if (settings) {
        o.configuration_area[header_offset::kind] = kind_byte::configuration;
        written = source::write(configuration_area_size, o.configuration_area, file);
    } else {
        written = write_interface_block(file, request) != 0;
    }
    if (!written) {
        release(saved_top, file);
        return false;
    }
    slot.delete_on_close = false;
    char written_name[source::name_capacity];
    std::memcpy(written_name, slot.name, sizeof written_name);
    const bool closed = source::close(file);
    source::source_state.top = saved_top;
    if (!closed) {
        if (existed) platform::delete_file(written_name);
        return false;
    }
    if (!existed) return true;
    const std::string existing = std::string(directory) + on_disk;
    return replace_file(existing.c_str(), target.c_str(), written_name);
}

// Whether to write the separate files after burning in failed (or was not asked for).
bool wants_separate_files(bool separate_files, bool no_prompt) {
    if (separate_files) return true;
    if (no_prompt) return false;
    constexpr int answer_capacity = 8;
    char answer[answer_capacity + 1];
    diagnostics::ask("Create separate automatically-loaded interface file(s) instead? [Y/N] ", answer,
                     answer_capacity);
    return answer[0] == 'Y' || answer[0] == 'y';
}

}  // namespace

OutputResult install(const OutputRequest& request) {
    const OutputState& o = output_state;
    bool separate_files = request.separate_files;
    bool no_prompt = request.no_prompt;
    Install in;
    in.random = static_cast<uint32_t>(platform::process_id());
    in.interface_length = interface_length();

    bool burned = false;
    if (!separate_files) {
        bool& lenient = diagnostics::diagnostics_state.lenient;
        const bool previous = lenient;
        lenient = true;
        try {
            burned = burn_attempt(in, request);
        } catch (...) {
            lenient = previous;
            throw;
        }
        lenient = previous;
    }

    const bool forced =
        (o.configuration_area[symbols::config_int_slot_offset(gui_startup_flags_number)] & separate_files_flags) != 0;
    if (forced) separate_files = no_prompt = true;

    bool installed = burned;
    if (!burned || forced) {
        if (!separate_files) diagnostics::write_line_at_line_start("Unable to burn in interface - continuing...");
        if (wants_separate_files(separate_files, no_prompt)) {
            bool written = true;
            if (in.interface_length != 0) written = write_separate_file(in, request, false);
            if (written && o.configuration) written = write_separate_file(in, request, true);
            if (written) {
                diagnostics::progress_line("Installation successful! Separate interface file(s) created.");
                installed = true;
            }
        }
    }
    if (!installed)
        diagnostics::report_without_position(
            228, format("Error burning in configuration in '%s'", {request.editor_name}));
    return OutputResult{installed, forced};
}

}  // namespace qbx::output
