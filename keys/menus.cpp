// Menus and menu bars: the header options (shared with help definitions), the items with their quick
// keys, commands, value fields, close modes and help texts, the menu data block laid down after the
// item bodies, and the key hints added once the key tables exist.
#include "keys/menus.h"

#include <cstring>
#include <vector>

#include "codegen/calls.h"
#include "codegen/code_buffer.h"
#include "codegen/expressions.h"
#include "codegen/jumps.h"
#include "codegen/opcodes.h"
#include "declarations/procedures.h"
#include "diagnostics/diagnostics.h"
#include "keys/key_tables.h"
#include "output/macro_file.h"
#include "output/map_file.h"
#include "source/hooks.h"
#include "source/lexer.h"
#include "source/preprocessor.h"
#include "symbols/symbols.h"

namespace qbx::keys {

namespace {

namespace tok = source::tok;
using diagnostics::format;
using diagnostics::Position;
using symbols::Symbol;

constexpr int32_t no_offset = 0xFFFF;
constexpr int32_t item_margin = 2;       // columns around an item's text
constexpr int32_t check_box_margin = 2;  // the check box in front of it
constexpr int32_t value_margin = 3;      // between the text and a value field
constexpr int32_t hint_margin = 3;       // between the text and a key hint

// ---- Header options --------------------------------------------------------------------------------

enum class Option { command, title, noescape, nokeys, width, x, y, history, height, keydef, checkboxes };

struct OptionWord {
    const char* word;
    Option id;
    bool in_menu, in_bar, in_help;  // the forms that allow it
};

constexpr OptionWord option_words[] = {
    {"command", Option::command, true, false, false},   {"title", Option::title, true, false, true},
    {"noescape", Option::noescape, true, false, false}, {"nokeys", Option::nokeys, true, false, false},
    {"width", Option::width, true, false, true},        {"x", Option::x, true, false, true},
    {"y", Option::y, true, false, true},                {"history", Option::history, true, true, false},
    {"height", Option::height, false, false, true},     {"keydef", Option::keydef, true, true, false},
    {"checkboxes", Option::checkboxes, true, false, false},
};

const OptionWord* find_option(const char* word) {
    for (const OptionWord& o : option_words)
        if (symbols::compare_names(word, o.word) == 0) return &o;
    return nullptr;
}

bool allowed(const OptionWord& o, int form) {
    return form == menu_form::menu ? o.in_menu : form == menu_form::menu_bar ? o.in_bar : o.in_help;
}

// ---- Close modes -------------------------------------------------------------------------------------

struct CloseWord {
    const char* word;
    uint32_t flags;
};

constexpr CloseWord close_words[] = {
    {"closebefore", item_flag::close_before},
    {"closeallbefore", item_flag::close_before | item_flag::close_all},
    {"closeafter", item_flag::close_after},
    {"closeallafter", item_flag::close_after | item_flag::close_all},
    {"dontclose", 0},
    {"skip", item_flag::skip},
    {"divide", item_flag::divide},
};

const CloseWord* find_close_word(const source::Token& t) {
    if (t.code != tok::identifier) return nullptr;
    for (const CloseWord& c : close_words)
        if (symbols::compare_names(t.text, c.word) == 0) return &c;
    return nullptr;
}

// ---- The menu being compiled ---------------------------------------------------------------------------

struct MenuItem {
    uint32_t flags = 0;
    int32_t state_offset = no_offset;
    int32_t value_offset = no_offset;
    int32_t value_width = 0;  // signed
    int32_t command = 0;      // binding value
    int32_t command_length = 0;
    uint8_t quick_position = 0;
    uint8_t quick_lower = 0;
    uint8_t quick_upper = 0;
    char text[menu_text_limit] = {};
    int32_t text_length = 0;
    char help[menu_text_limit] = {};
    int32_t help_length = 0;
};

struct Menu {
    MenuHeader header;
    bool bar = false;
    char name[symbols::name_capacity] = {};
    int32_t name_length = 0;
    MenuItem items[menu_item_limit];
    int32_t count = 0;
    bool selectable = false;
};

// ---- Menus waiting for key hints --------------------------------------------------------------------

struct HintMenu {
    int32_t block = 0;  // offset of the data block
    const Symbol* keydef = nullptr;
    int32_t first = 0;  // its items in hint_items
    int32_t count = 0;
};

struct HintItem {
    int32_t word = 0;  // offset of the item's hint word
    int32_t value = 0;
    int32_t body_length = 0;
    int32_t width = 0;
};

struct HintState {
    std::vector<HintMenu> menus;
    std::vector<HintItem> items;
};

// The menu being compiled and the menus laid down so far that wait for their key hints; a fatal
// error may leave both in the middle of a menu.
struct MenuState {
    Menu menu;
    HintState hints;
};

MenuState menu_state;

// ---- Helpers ------------------------------------------------------------------------------------------

int32_t current() { return source::token().code; }

uint8_t low_byte(int32_t value) { return static_cast<uint8_t>(value & 0xFF); }
uint16_t low_word(int32_t value) { return static_cast<uint16_t>(value & 0xFFFF); }

uint8_t lower(char c) {
    const auto u = static_cast<uint8_t>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<uint8_t>(u + ('a' - 'A')) : u;
}

uint8_t upper(char c) {
    const auto u = static_cast<uint8_t>(c);
    return u >= 'a' && u <= 'z' ? static_cast<uint8_t>(u - ('a' - 'A')) : u;
}

int32_t capped_width(int32_t width) { return width < menu_width_limit ? width : menu_width_limit; }

// A constant string expression cut to `capacity` bytes ("String truncated" when longer). False, after
// "constant string required", when it is not constant; its code is discarded either way.
bool read_constant_text(char* out, int32_t capacity, int32_t& length) {
    const Position at = source::token().position;
    codegen::Operand o;
    codegen::string_expression(o);
    length = 0;
    const bool constant = o.constant;
    if (!constant) {
        diagnostics::report(212, at, "constant string required");
    } else {
        length = o.size < capacity ? o.size : capacity;
        std::memcpy(out, codegen::constant_bytes(o), static_cast<size_t>(length));
        if (o.size > capacity) diagnostics::report(105, at, "String truncated");
    }
    codegen::reset_to(o.start);
    return constant;
}

// The body just closed gives a binding value; `length` is its length when it stays, else 0.
int32_t close_command_body(int32_t& length) {
    const int32_t body_length = codegen::codegen_state.body_length;
    bool kept = false;
    const int32_t value = binding_value_of_last_body(kept);
    length = kept ? body_length : 0;
    return value;
}

// A numeric expression compiled as a body closed with RET. A constant's body is discarded and its
// value returned through `value`; otherwise the body's offset is returned and `value` is untouched.
bool compile_numeric_body(int32_t& value, int32_t& offset) {
    declarations::begin_body(0);
    codegen::Operand o;
    codegen::numeric_expression(o);
    declarations::end_body(symbols::type::none, nullptr);
    const int32_t start = codegen::codegen_state.body_start;
    if (o.constant) {
        value = o.value;
        codegen::reset_to(start);
        codegen::drop_stretch(start, start + codegen::codegen_state.body_length);
        return true;
    }
    offset = start;
    return false;
}

void read_title(MenuHeader& header) {
    int32_t length = 0;
    read_constant_text(header.title, menu_text_limit, length);
    header.title_length = length;
}

void read_keydef_option(MenuHeader& header) {
    const source::Token& t = source::token();
    const Symbol* keydef = t.code == tok::identifier ? symbols::lookup_symbol(t.text) : nullptr;
    if (keydef == nullptr || keydef->kind != symbols::kind::keydef) {
        diagnostics::report_here(336, format("'%s' type expected", {"KeyDef"}));
        keydef = nullptr;
    }
    header.keydef = keydef;
    source::next_token();
}

void initial_values(MenuHeader& header, int form) {
    header = MenuHeader{};
    if (form == menu_form::menu) header.flags = menu_flag::escape | menu_flag::key_hints;
    if (form == menu_form::menu_bar) {
        header.flags = menu_flag::escape | menu_flag::bar;
        header.history = 1;
        header.x = 1;
        header.y = 1;
    }
}

// ---- Quick keys ----------------------------------------------------------------------------------------

// Takes the quick-key marks out of `text` (in place): "&c" marks c, "&&" is a plain "&", "\&" is an
// "&" that is marked itself; the last mark wins. A "&" at the very end marks nothing and is dropped.
void take_quick_key(char* text, int32_t& length, uint8_t& key, int32_t& position) {
    key = 0;
    position = 0;
    int32_t out = 0;
    for (int32_t i = 0; i < length; ++i) {
        const char c = text[i];
        const bool has_next = i + 1 < length;
        if (c == '&') {
            if (!has_next) break;
            if (text[i + 1] == '&') {
                text[out++] = '&';
                ++i;
                continue;
            }
            text[out++] = text[i + 1];
            key = lower(text[i + 1]);
            position = out;
            ++i;
            continue;
        }
        if (c == '\\' && has_next && text[i + 1] == '&') {
            text[out++] = '&';
            key = '&';
            position = out;
            ++i;
            continue;
        }
        text[out++] = c;
    }
    length = out;
}

// ---- Items ---------------------------------------------------------------------------------------------

// The text of an item with its quick key. False when the text is not constant.
bool read_item_text(MenuItem& item) {
    char text[source::token_capacity + 1];
    const Position at = source::token().position;
    int32_t length = 0;
    if (!read_constant_text(text, source::token_capacity, length)) return false;
    uint8_t key = 0;
    int32_t position = 0;
    take_quick_key(text, length, key, position);
    if (length > menu_text_limit) {
        diagnostics::report(105, at, "String truncated");
        length = menu_text_limit;
        if (position > length) {
            key = 0;
            position = 0;
        }
    }
    std::memcpy(item.text, text, static_cast<size_t>(length));
    item.text_length = length;
    item.quick_lower = key;
    item.quick_upper = key != 0 ? upper(static_cast<char>(key)) : 0;
    item.quick_position = static_cast<uint8_t>(position);
    return true;
}

void read_help_text(MenuItem& item) {
    Menu& menu = menu_state.menu;
    read_constant_text(item.help, menu_text_limit, item.help_length);
    item.flags |= item_flag::has_help;
    menu.header.flags = static_cast<uint16_t>(menu.header.flags | menu_flag::has_help);
}

// A menu bar item: the text, "," and the menu it opens, then optionally ",," and a help text.
void read_bar_item(MenuItem& item) {
    source::expect_punctuation(tok::comma);
    const source::Token& t = source::token();
    Symbol* target = t.code == tok::identifier ? symbols::lookup_symbol(t.text) : nullptr;
    if (target == nullptr || target->kind != symbols::kind::menu) {
        diagnostics::report_here(336, format("'%s' type expected", {"Menu"}));
        return;  // only a lenient report gets here
    }
    declarations::begin_body(0);
    codegen::emit_opcode(codegen::op::CALLMENU);
    codegen::emit_body_reference_word(*target, true);
    source::next_token();
    declarations::end_body(symbols::type::none, nullptr);
    item.command = close_command_body(item.command_length);
    item.flags |= item_flag::has_command;
    if (current() != tok::comma) return;
    source::next_token();
    source::expect_punctuation(tok::comma);
    read_help_text(item);
}

// "[" expression ":" width "]": the expression as a body, the width a constant.
void read_value_field(MenuItem& item) {
    source::next_token();
    declarations::begin_body(0);
    codegen::Operand o;
    codegen::string_or_numeric_expression(o);
    declarations::end_body(symbols::type::none, nullptr);
    item.value_offset = codegen::codegen_state.body_start;
    item.flags |= item_flag::has_value;
    if ((o.type & symbols::type::string_class) == 0) item.flags |= item_flag::integer_value;
    source::expect_punctuation(tok::colon);
    item.value_width = static_cast<int8_t>(low_byte(codegen::constant_numeric_expression()));
    source::expect_punctuation(tok::rbracket);
}

void read_command_field(MenuItem& item) {
    declarations::begin_body(0);
    codegen::Operand o;
    codegen::expression(o);
    declarations::end_body(symbols::type::none, nullptr);
    item.command = close_command_body(item.command_length);
    item.flags |= item_flag::has_command;
}

uint32_t read_close_field(MenuItem& item) {
    if (const CloseWord* word = find_close_word(source::token())) {
        source::next_token();
        return word->flags;
    }
    int32_t value = 0;
    int32_t offset = no_offset;
    if (compile_numeric_body(value, offset)) return static_cast<uint32_t>(value);
    item.state_offset = offset;
    item.flags |= item_flag::has_state;
    return 0;
}

// A menu item: the text, an optional value field, then up to three fields after commas (command,
// close mode, help text); an empty field is passed over.
void read_menu_item(MenuItem& item) {
    const Menu& menu = menu_state.menu;
    uint32_t close = item_flag::close_before | item_flag::close_all;
    if (current() == tok::lbracket) read_value_field(item);
    for (int field = 1; field <= 3 && current() == tok::comma; ++field) {
        source::next_token();
        if (current() == tok::comma) continue;
        switch (field) {
        case 1: read_command_field(item); break;
        case 2: close = read_close_field(item); break;
        default: read_help_text(item); break;
        }
    }
    item.flags |= close;
    if ((item.flags & item_flag::has_command) == 0 && menu.header.command >= 0) {
        item.command = menu.header.command;
        item.command_length = menu.header.command_length;
        item.flags |= item_flag::has_command;
    }
}

// Reads the items up to `end`; false when the list ended early at a text that is not constant.
void read_items() {
    Menu& menu = menu_state.menu;
    while (current() != tok::kw_end) {
        if (current() == tok::hash) {
            source::handle_directive();
            continue;
        }
        if (current() == tok::end_of_file) diagnostics::report_here(326, "Unexpected end-of-file");
        if (menu.count >= menu_item_limit) diagnostics::report_here(316, "Too many menu options");
        if (current() == tok::end_of_file || menu.count >= menu_item_limit) return;  // a lenient report
        MenuItem& item = menu.items[menu.count];
        item = MenuItem{};
        if (!read_item_text(item)) return;
        ++menu.count;
        if (menu.bar) {
            read_bar_item(item);
        } else {
            read_menu_item(item);
        }
        if ((item.flags & (item_flag::skip | item_flag::divide)) != 0) {
            item.quick_lower = item.quick_upper = item.quick_position = 0;
        } else {
            menu.selectable = true;
        }
    }
}

// ---- The data block ------------------------------------------------------------------------------------

void emit_item(const MenuItem& item, bool key_hints, int32_t hint_width) {
    HintState& hints = menu_state.hints;
    const uint32_t flags = item.flags;
    codegen::emit_dword(static_cast<int32_t>(flags));
    if ((flags & item_flag::has_state) != 0) codegen::emit_checked_word(item.state_offset);
    codegen::emit_byte(item.quick_position);
    codegen::emit_byte(item.text_length);
    codegen::emit_raw_bytes(item.text_length, item.text);
    if ((flags & item_flag::has_help) != 0) {
        codegen::emit_byte(item.help_length);
        codegen::emit_raw_bytes(item.help_length, item.help);
    }
    if ((flags & item_flag::has_value) != 0) {
        codegen::emit_checked_word(item.value_offset);
        codegen::emit_byte(item.value_width & 0xFF);
    }
    if ((flags & item_flag::has_command) == 0) return;
    // A body beyond 65279 has a binding value that no 16-bit field holds.
    codegen::emit_checked_word(item.command);
    if (!key_hints) return;
    HintItem hint;
    hint.word = codegen::code_position();
    hint.value = item.command;
    hint.body_length = item.command_length;
    hint.width = hint_width;
    hints.items.push_back(hint);
    ++hints.menus.back().count;
    codegen::emit_word(no_offset);
}

// Lays the data block down at the current end of the code buffer; returns the menu's width.
int32_t lay_down_block() {
    Menu& menu = menu_state.menu;
    HintState& hints = menu_state.hints;
    MenuHeader& h = menu.header;
    const int32_t block = codegen::code_position();
    codegen::emit_zeros(menu_header::size);
    codegen::emit_byte(menu.name_length);
    codegen::emit_raw_bytes(menu.name_length, menu.name);
    codegen::emit_byte(h.title_length);
    codegen::emit_raw_bytes(h.title_length, h.title);
    const int32_t quick = codegen::code_position();
    codegen::emit_zeros(menu.bar ? 2 * menu.count : menu.count);
    if ((h.flags & menu_flag::computed_history) != 0) codegen::emit_checked_word(h.history_offset);
    const bool key_hints = (h.flags & menu_flag::key_hints) != 0;
    if (key_hints) {
        HintMenu m;
        m.block = block;
        m.keydef = h.keydef;
        m.first = static_cast<int32_t>(hints.items.size());
        hints.menus.push_back(m);
    }

    int32_t width = menu.bar ? 0 : h.width;
    for (int32_t i = 0; i < menu.count; ++i) {
        const MenuItem& item = menu.items[i];
        uint8_t* keys = codegen::buffer().data + quick;
        keys[i] = item.quick_lower;
        if (menu.bar) keys[menu.count + i] = item.quick_upper;
        int32_t item_width = item.text_length + item_margin;
        if ((h.flags & menu_flag::check_boxes) != 0) item_width += check_box_margin;
        if (menu.bar) {
            width += item_width;
        } else {
            if ((item.flags & item_flag::has_value) != 0)
                item_width += (item.value_width < 0 ? -item.value_width : item.value_width) + value_margin;
            if (item_width > width) width = item_width;
        }
        emit_item(item, key_hints, item_width);
    }
    codegen::forget_last_opcode();

    h.items = low_byte(menu.count);
    h.width = static_cast<uint8_t>(capped_width(width));
    store_menu_header(h, block);
    return width;
}

}  // namespace

// ---- Header options --------------------------------------------------------------------------------

void read_menu_options(MenuHeader& header, int form) {
    initial_values(header, form);
    while (true) {
        const source::Token& t = source::token();
        if (t.code == tok::hash) {
            source::handle_directive();
            continue;
        }
        if (t.code != tok::identifier && t.code != tok::kw_proc && t.code != tok::kw_keydef) break;
        const OptionWord* found = find_option(t.text);
        if (found == nullptr || !allowed(*found, form)) {
            const char* word = found != nullptr ? found->word : t.text;
            diagnostics::report_here(207, format("Unknown menu option '%s'", {word}));
            source::next_token();
            if (found != nullptr) source::next_token();
            continue;
        }
        source::next_token();
        switch (found->id) {
        case Option::noescape:
            header.flags = static_cast<uint16_t>(header.flags & ~menu_flag::escape);
            continue;
        case Option::nokeys:
            header.flags = static_cast<uint16_t>(header.flags & ~menu_flag::key_hints);
            continue;
        case Option::checkboxes:
            header.flags = static_cast<uint16_t>(header.flags | menu_flag::check_boxes);
            continue;
        case Option::history:
            header.flags = static_cast<uint16_t>(header.flags | menu_flag::history);
            if (current() == tok::assign) break;
            header.history = 1;
            continue;
        default:
            break;
        }
        source::expect_punctuation(tok::assign);
        switch (found->id) {
        case Option::command:
            declarations::begin_body(0);
            codegen::call_by_name();
            declarations::end_body(symbols::type::none, nullptr);
            header.command = close_command_body(header.command_length);
            break;
        case Option::title: read_title(header); break;
        case Option::width: header.width = low_byte(codegen::constant_numeric_expression()); break;
        case Option::x: header.x = low_word(codegen::constant_numeric_expression()); break;
        case Option::y: header.y = low_word(codegen::constant_numeric_expression()); break;
        case Option::height: header.items = low_byte(codegen::constant_numeric_expression()); break;
        case Option::keydef: read_keydef_option(header); break;
        case Option::history: {
            int32_t value = 0;
            if (compile_numeric_body(value, header.history_offset)) {
                header.history = low_byte(value);
            } else {
                header.flags = static_cast<uint16_t>(header.flags | menu_flag::computed_history);
            }
            break;
        }
        default: break;
        }
    }
    // An axis left at 0 is the editor's to choose.
    if (header.x == 0) header.flags = static_cast<uint16_t>(header.flags | menu_flag::x_free);
    if (header.y == 0) header.flags = static_cast<uint16_t>(header.flags | menu_flag::y_free);
}

void store_menu_header(const MenuHeader& header, int32_t at) {
    uint8_t* h = codegen::buffer().data + at;
    h[0] = menu_header::marker;
    h[menu_header::flags] = static_cast<uint8_t>(header.flags & 0xFF);
    h[menu_header::flags + 1] = static_cast<uint8_t>(header.flags >> 8);
    h[menu_header::items] = header.items;
    h[menu_header::width] = header.width;
    h[menu_header::history] = header.history;
    h[menu_header::x] = static_cast<uint8_t>(header.x & 0xFF);
    h[menu_header::x + 1] = static_cast<uint8_t>(header.x >> 8);
    h[menu_header::y] = static_cast<uint8_t>(header.y & 0xFF);
    h[menu_header::y + 1] = static_cast<uint8_t>(header.y >> 8);
}

// ---- Menu blocks ----------------------------------------------------------------------------------------

void compile_menu() {
    Menu& menu = menu_state.menu;
    const Position at = source::token().position;
    const int32_t start = codegen::code_position();
    menu.bar = current() == tok::kw_menubar;
    menu.count = 0;
    menu.selectable = false;
    symbols::symbol_state.scope_state = symbols::construct::menu;
    source::next_token();
    const char* text = source::token().text;
    menu.name_length = 0;
    while (menu.name_length < symbols::name_capacity - 1 && text[menu.name_length] != 0) {
        menu.name[menu.name_length] = text[menu.name_length];
        ++menu.name_length;
    }
    menu.name[menu.name_length] = 0;
    diagnostics::progress_dot();
    Symbol& symbol = *symbols::declare_definition(symbols::type::integer, symbols::kind::menu);
    // The binding-header export gives every menu a member of its own.
    if (output::output_state.c_export && symbol.kind == symbols::kind::menu) symbol.flags |= symbols::flag::Public;
    source::expect_punctuation(tok::lparen);
    source::expect_punctuation(tok::rparen);

    read_menu_options(menu.header, menu.bar ? menu_form::menu_bar : menu_form::menu);
    read_items();
    expect_block_end(menu.name);
    if (!menu.selectable) diagnostics::report(220, at, "No selectable menu options defined");
    if (source::hook_state.active) source::note_construct(source::construct_kind::menu, menu.name, at);

    // A name taken by another kind has been reported; its record keeps its own address.
    if (symbol.kind == symbols::kind::menu) {
        symbols::resolve_pending_references(symbol);
        symbol.flags |= symbols::flag::Initialized | symbols::flag::Assigned;
    }
    const int32_t width = lay_down_block();
    if (width > menu_width_note) diagnostics::report(4, at, "Menu width may exceed screen width");
    output::write_map_line(codegen::code_position() - start, codegen::frame_size(), menu.name,
                           output::map_category::menu);
}

void compile_menu_head() {
    source::next_token();
    symbols::declare_definition(symbols::type::integer, symbols::kind::menu);
    source::expect_punctuation(tok::lparen);
    source::expect_punctuation(tok::rparen);
}

// ---- Key hints ---------------------------------------------------------------------------------------

void finish_menus() {
    const HintState& hints = menu_state.hints;
    int32_t appended = 0;
    for (const HintMenu& m : hints.menus) {
        for (int32_t i = m.first; i < m.first + m.count; ++i) {
            const HintItem& item = hints.items[static_cast<size_t>(i)];
            KeySequence found;
            if (!find_key(m.keydef, item.value, item.body_length, found)) continue;
            char name[compact_pair_capacity] = {};
            const int32_t shown = compact_pair_name(found.first, found.second, name, compact_pair_capacity);
            if (shown == 0 || name[0] == 0) continue;
            const int32_t at = codegen::code_position();
            const auto size = static_cast<int32_t>(std::strlen(name)) + 1;
            codegen::emit_raw_bytes(size, name);
            appended += size;
            uint8_t* data = codegen::buffer().data;
            data[item.word] = low_byte(at);
            data[item.word + 1] = low_byte(at >> 8);
            const int32_t wanted = capped_width(shown + item.width + hint_margin);
            uint8_t& width = data[m.block + menu_header::width];
            if (wanted > width) width = static_cast<uint8_t>(wanted);
        }
    }
    if (appended > 0) {
        codegen::forget_last_opcode();
        output::add_to_map_total(output::map_category::menu, appended);
    }
    menu_state.hints = HintState{};
}

// Rebuilt in place: the 255 items make the state too large for a temporary on the stack.
void reset_menus() {
    // The menu record's items are cleared one by one as they are read, so its small fields and the
    // menus waiting for hints are all a reset needs: clearing the whole record would cost as much as
    // a small compilation, and a run resets several times.
    Menu& menu = menu_state.menu;
    menu.header = MenuHeader{};
    menu.bar = false;
    menu.name[0] = 0;
    menu.name_length = 0;
    menu.count = 0;
    menu.selectable = false;
    menu_state.hints = HintState{};
}

}  // namespace qbx::keys
