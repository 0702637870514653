// Key names and key codes: key literal texts into key codes, key codes into names and compact names.
#include "keys/key_names.h"

#include <cstring>
#include <iterator>

#include "diagnostics/diagnostics.h"
#include "source/lexer.h"
#include "symbols/symbols.h"

namespace qbx::keys {

namespace {

constexpr int unknown_key_code = 213;
constexpr int key_name_note_code = 5;

// Which of the prefixes "Grey" and "KeyPad" a key name may carry.
enum class Prefix : uint8_t { none, grey, keypad };

struct KeyEntry {
    uint8_t code;
    const char* name;  // empty: the code has no name
    Prefix prefix;
};

// Codes 1..47, then 91..145; the search by name runs in this order.
constexpr KeyEntry key_table[] = {
#include "keys/key_table.inc"
};
constexpr int32_t low_range_last = 47;
constexpr int32_t high_range_first = 91;
constexpr int32_t high_range_last = 145;
static_assert(std::size(key_table) == low_range_last + (high_range_last - high_range_first + 1));

constexpr bool table_in_code_order() {
    int32_t index = 0;
    for (const KeyEntry& entry : key_table) {
        int32_t expected = index < low_range_last ? index + 1 : high_range_first + index - low_range_last;
        if (entry.code != expected) return false;
        ++index;
    }
    return true;
}
static_assert(table_in_code_order());

constexpr uint8_t spacebar_code = 32;

// Indexed by shift state (bits 8 to 10 of a key code).
constexpr const char* shift_names[] = {"",    "Shift",    "Ctrl",    "CtrlShift",
                                       "Alt", "AltShift", "CtrlAlt", "CtrlAltShift"};
static_assert(std::size(shift_names) == 8);
constexpr int32_t shift_alone = 1;
constexpr int32_t ctrl_alone = 2;
constexpr int32_t ctrl_or_alt = 2 | 4;

// What Shift makes of a non-letter character: the left character becomes the right one.
constexpr char shift_pairs[][2] = {
    {'`', '~'}, {'1', '!'}, {'2', '@'}, {'3', '#'}, {'4', '$'},  {'5', '%'}, {'6', '^'},
    {'7', '&'}, {'8', '*'}, {'9', '('}, {'0', ')'}, {'-', '_'},  {'=', '+'}, {'\\', '|'},
    {'[', '{'}, {']', '}'}, {';', ':'}, {'\'', '"'}, {',', '<'}, {'.', '>'}, {'/', '?'},
};
static_assert(std::size(shift_pairs) == 21);

// The entry of a low byte, or nullptr outside the two ranges of the table.
const KeyEntry* entry_of(uint32_t low) {
    if (low >= 1 && low <= static_cast<uint32_t>(low_range_last)) return &key_table[low - 1];
    if (low >= static_cast<uint32_t>(high_range_first) && low <= static_cast<uint32_t>(high_range_last))
        return &key_table[low - static_cast<uint32_t>(high_range_first) + low_range_last];
    return nullptr;
}

bool is_letter(uint32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
uint32_t lower(uint32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
uint32_t upper(uint32_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

int32_t shift_state_of(uint32_t code) { return static_cast<int32_t>((code >> 8) & 7u); }

// A word of a key text: a run of characters between blanks.
struct Word {
    const char* start = nullptr;
    int32_t length = 0;
};

// The word at or after `cursor`, which moves past it; a word of length 0 when none is left.
Word next_word(const char* text, int32_t length, int32_t& cursor) {
    while (cursor < length && is_blank(text[cursor])) ++cursor;
    Word word{text + cursor, 0};
    while (cursor < length && !is_blank(text[cursor])) ++cursor;
    word.length = static_cast<int32_t>(text + cursor - word.start);
    return word;
}

// Whether `word` equals `name` without regard to letter case.
bool same_name(const char* word, int32_t length, const char* name) {
    for (int32_t i = 0; i < length; ++i, ++name) {
        if (*name == 0) return false;
        if (lower(static_cast<unsigned char>(word[i])) != lower(static_cast<unsigned char>(*name))) return false;
    }
    return *name == 0;
}

bool starts_with(const Word& word, const char* prefix) {
    int32_t n = static_cast<int32_t>(std::strlen(prefix));
    return word.length >= n && same_name(word.start, n, prefix);
}

// The shift state a word names, 0 when it names none.
int32_t shift_state_named(const Word& word) {
    for (int32_t state = 1; state < static_cast<int32_t>(std::size(shift_names)); ++state)
        if (same_name(word.start, word.length, shift_names[state])) return state;
    return 0;
}

const KeyEntry* find_entry(const char* name, int32_t length) {
    if (length == 0) return nullptr;  // the empty names of unnamed codes match nothing
    for (const KeyEntry& entry : key_table)
        if (same_name(name, length, entry.name)) return &entry;
    return nullptr;
}

// A character key in a shift state: Ctrl and Alt take the lower-case letter; Shift alone turns a
// letter or a character of a shift pair into its shifted character and is then dropped.
uint32_t character_key(uint32_t c, int32_t state) {
    if ((state & ctrl_or_alt) != 0) c = lower(c);
    if (state == shift_alone) {
        if (is_letter(c)) {
            c = upper(c);
            state = 0;
        } else {
            for (const auto& pair : shift_pairs) {
                if (c == static_cast<unsigned char>(pair[0])) {
                    c = static_cast<unsigned char>(pair[1]);
                    state = 0;
                    break;
                }
            }
        }
    }
    return static_cast<uint32_t>(state) << 8 | c;
}

// The code of a key word in a shift state, no_key when the word names no key.
uint16_t key_word_code(const Word& word, int32_t state) {
    if (word.length == 1) return static_cast<uint16_t>(character_key(static_cast<unsigned char>(word.start[0]), state));

    Prefix prefix = Prefix::none;
    Word rest = word;
    if (starts_with(word, "Grey")) {
        prefix = Prefix::grey;
        rest.start += 4;
        rest.length -= 4;
    } else if (starts_with(word, "KeyPad")) {
        prefix = Prefix::keypad;
        rest.start += 6;
        rest.length -= 6;
    }
    const KeyEntry* entry = find_entry(rest.start, rest.length);
    if (entry == nullptr) return no_key;
    if (prefix != Prefix::none && entry->prefix != prefix) return no_key;
    uint32_t bits = prefix == Prefix::grey ? bit::grey : prefix == Prefix::keypad ? bit::keypad : 0u;

    // The keypad digits and the grey operators are characters; only a prefix reaches them.
    if (entry->name[1] == 0) return static_cast<uint16_t>(bits | static_cast<uint32_t>(state) << 8 |
                                                          static_cast<unsigned char>(entry->name[0]));
    if (entry->code == spacebar_code) return static_cast<uint16_t>(bits | character_key(' ', state));
    return static_cast<uint16_t>(bits | bit::named | static_cast<uint32_t>(state) << 8 | entry->code);
}

// A text written into a caller's buffer: characters beyond capacity - 1 are counted but not stored.
struct Writer {
    char* data;
    int32_t capacity;
    int32_t length = 0;

    void put(char c) {
        if (length < capacity - 1) data[length] = c;
        ++length;
    }
    void put(const char* text) {
        while (*text != 0) put(*text++);
    }
    void finish() {
        if (capacity > 0) data[length < capacity ? length : capacity - 1] = 0;
    }
};

// A key given as text that is unknown or rejected may still name a constant.
bool constant_named(const char* text, uint16_t& code) {
    const symbols::Symbol* record = symbols::lookup_symbol(text);
    if (record == nullptr || record->kind != symbols::kind::data || (record->flags & symbols::flag::Constant) == 0)
        return false;
    code = static_cast<uint16_t>(static_cast<uint32_t>(record->value) & 0xFFFFu);
    return true;
}

}  // namespace

// key_text = blanks ( number | [shift_name] key_word | shift_name ) blanks
bool parse_key_text(const char* text, int32_t length, uint16_t& code) {
    code = no_key;
    if (length < 0) length = 0;
    if (length > key_text_limit) length = key_text_limit;
    // The messages and the constant lookup need the text terminated; the caller's text may be the
    // token record's, which the next token overwrites.
    char whole[key_text_limit + 1];
    std::memcpy(whole, text, static_cast<size_t>(length));
    whole[length] = 0;

    int32_t cursor = 0;
    Word first = next_word(whole, length, cursor);
    if (first.length == 0) return false;  // blanks only: no key, nothing to report

    uint16_t result = no_key;
    bool known = false;
    bool numeric = first.start[0] >= '0' && first.start[0] <= '9' && first.length >= 2;
    Word key = first;
    bool after_shift_name = false;
    if (numeric) {
        int32_t value = 0;
        if (source::convert_number(first.start, first.length, value) == first.length) {
            result = static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu);
            known = true;
        }
    } else {
        // A shift name alone is itself the key word: <Shift> is the Shift key with Shift held.
        int32_t state = shift_state_named(first);
        if (state != 0) {
            Word next = next_word(whole, length, cursor);
            if (next.length != 0) {
                key = next;
                after_shift_name = true;
            }
        }
        result = key_word_code(key, state);
        known = result != no_key;
    }
    if (next_word(whole, length, cursor).length != 0) known = false;

    if (!known) {
        if (constant_named(whole, code)) return true;
        if (after_shift_name) {
            char word[key_text_limit + 1];
            std::memcpy(word, key.start, static_cast<size_t>(key.length));
            word[key.length] = 0;
            diagnostics::report_here(unknown_key_code,
                                     diagnostics::format("unknown key '%s' in <%s>", {word, whole}));
        } else {
            diagnostics::report_here(unknown_key_code, diagnostics::format("unknown key <%s>", {whole}));
        }
        source::next_token();
        return false;
    }

    code = result;
    if (numeric) {
        char name[key_name_capacity];
        if (key_name(code, name, key_name_capacity))
            diagnostics::report_here(key_name_note_code,
                                     diagnostics::format("OXE name for key <%s> is <%s>", {whole, name}));
    }
    return true;
}

// The name that parse_key_text accepts back: [shift_name " "] ["Grey" | "KeyPad"] name; otherwise "0x"
// and the code in hexadecimal.
bool key_name(uint16_t code, char* buffer, int32_t capacity) {
    // The Alt key with Alt held is named "Alt", the Shift key with Shift held "Shift".
    uint32_t key = code;
    if (key == (bit::named | bit::alt | 18u)) key &= ~static_cast<uint32_t>(bit::alt);
    if (key == (bit::named | bit::shift | 16u)) key &= ~static_cast<uint32_t>(bit::shift);

    Writer out{buffer, capacity};
    int32_t state = shift_state_of(key);
    if (state != 0) {
        out.put(shift_names[state]);
        out.put(' ');
    }
    const uint32_t low = key & 0xFFu;
    const bool named = (key & bit::named) != 0;
    const KeyEntry* entry = entry_of(low);
    // A named key shows "Grey" only when its name may carry it; a code without an entry allows no prefix.
    bool grey_allowed = !named || (entry != nullptr && entry->prefix == Prefix::grey);
    if ((key & bit::grey) != 0 && grey_allowed) {
        out.put("Grey");
    } else if ((key & bit::keypad) != 0) {
        out.put("KeyPad");
    }

    bool proper = false;
    if ((named || low == ' ') && entry != nullptr) {
        if (entry->name[0] != 0) {
            out.put(entry->name);
            proper = true;
        }
    } else if (low >= 0x20) {
        out.put(static_cast<char>(out.length > 0 ? upper(low) : low));
        proper = true;
    }
    if (!proper && low == 0 && named) {
        out.put("Break");
        proper = true;
    }
    if (!proper) {
        out.length = 0;
        out.put("0x");
        char digits[4];
        int32_t count = 0;
        uint32_t rest = code;
        do {
            digits[count++] = "0123456789abcdef"[rest & 0xFu];
            rest >>= 4;
        } while (rest != 0);
        while (count > 0) out.put(digits[--count]);
    }
    out.finish();
    return proper;
}

int32_t compact_key_name(uint16_t code, char* buffer, int32_t capacity, int32_t& length) {
    char name[key_name_capacity];
    if (!key_name(static_cast<uint16_t>(code & ~bit::shift_state), name, key_name_capacity)) return 0;
    const int32_t state = shift_state_of(code);
    const int32_t name_length = static_cast<int32_t>(std::strlen(name));
    const int32_t bytes = (state != 0 ? 1 : 0) + name_length;
    if (length < 0 || capacity - length < bytes + 1) return 0;

    if (name_length == 1) name[0] = static_cast<char>(upper(static_cast<unsigned char>(name[0])));
    int32_t shown = name_length;
    if (state != 0) {
        buffer[length++] = static_cast<char>(state);  // the editor shows the shift name and a blank
        shown += static_cast<int32_t>(std::strlen(shift_names[state])) + 1;
    }
    std::memcpy(buffer + length, name, static_cast<size_t>(name_length));
    length += name_length;
    buffer[length] = 0;
    return shown;
}

int32_t compact_pair_name(uint16_t first, uint16_t second, char* buffer, int32_t capacity) {
    if (capacity > 0) buffer[0] = 0;
    char text[compact_pair_capacity];
    text[0] = 0;
    int32_t length = 0;
    int32_t shown = compact_key_name(first, text, compact_pair_capacity, length);
    if (second != no_key) {
        // Ctrl and a letter after Ctrl and a letter shows as the letter alone.
        auto ctrl_letter = [](uint16_t key) {
            return shift_state_of(key) == ctrl_alone && (key & bit::named) == 0 && is_letter(key & 0xFFu);
        };
        if (ctrl_letter(first) && ctrl_letter(second)) second = static_cast<uint16_t>(second & ~bit::ctrl);
        text[length++] = ' ';
        text[length] = 0;
        int32_t second_shown = compact_key_name(second, text, compact_pair_capacity, length);
        if (second_shown == 0) return 0;
        shown += 1 + second_shown;
    }
    if (length == 0 || length + 1 > capacity) return 0;
    std::memcpy(buffer, text, static_cast<size_t>(length) + 1);
    return shown;
}

}  // namespace qbx::keys
