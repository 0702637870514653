// Key names and key codes: key literal texts into key codes with their messages, constants used as
// keys, and key codes back into names, compact names and compact pair names.
#include <cstring>
#include <string>

#include "keys/key_names.h"
#include "symbols/symbols.h"
#include "tests/source/source_fixture.h"

namespace qbx::keys {
namespace {

using source::test::printed_by;

struct Parsed {
    bool ok = false;
    uint16_t code = 0;
    std::string printed;
    int32_t token_after = 0;  // the current token's code once parsing is done
    std::string text_after;
};

class KeyNamesTest : public source::test::SourceTest {
protected:
    // Compiles "<text> z" as the main source: the key literal starts the line, so the lexer delivers
    // its text at once; the key text is then parsed as the key-table and menu parsers do.
    Parsed parse(const std::string& text) {
        restart("<" + text + "> z");
        Parsed result;
        EXPECT_EQ(source::next_token(), source::tok::key_literal);
        source::read_key_literal();
        EXPECT_EQ(source::token().text, text);
        result.printed = printed_by([&] {
            result.ok = parse_key_text(source::token().text, source::token().length, result.code);
        });
        result.token_after = source::token().code;
        result.text_after = source::token().text;
        return result;
    }

    static void declare_constant(symbols::Scope& scope, const char* name, int32_t value) {
        bool existed = false;
        symbols::Symbol* record = symbols::declare_symbol(diagnostics::Position{0, 1, 1}, 0, scope, name, existed);
        record->kind = symbols::kind::data;
        record->type = symbols::type::integer;
        record->flags = symbols::flag::ConstantSet;
        record->value = value;
    }
};

std::string name_of(uint16_t code, bool& proper) {
    char buffer[key_name_capacity];
    proper = key_name(code, buffer, key_name_capacity);
    return buffer;
}

// ---- Key texts into key codes -------------------------------------------------------------------

struct KeyCase {
    const char* text;
    uint16_t code;
};

// Key texts that name a key, each with the code worked out from the bits of a key code: Shift 0x100,
// Ctrl 0x200, Alt 0x400, named 0x1000, KeyPad 0x2000, Grey 0x8000 and the character or table code.
const KeyCase named_keys[] = {
    // characters and the shift state
    {"a", 0x0061},
    {"A", 0x0041},
    {"5", 0x0035},              // one digit is a character, not a number
    {">", 0x003E},
    {"Shift a", 0x0041},        // Shift on a letter gives the upper-case letter
    {"Ctrl a", 0x0261},
    {"Ctrl A", 0x0261},         // Ctrl and Alt take the lower-case letter
    {"Alt X", 0x0478},
    {"AltShift a", 0x0561},     // Shift is kept when Ctrl or Alt is held too
    {"CtrlShift 1", 0x0331},
    {"Shift 1", 0x0021},        // the shift pairs
    {"Shift `", 0x007E},
    {"Shift =", 0x002B},
    {"Shift '", 0x0022},
    {"Shift ,", 0x003C},
    {"Shift /", 0x003F},
    {"Shift ~", 0x017E},        // a character of no pair keeps Shift
    // named keys
    {"F1", 0x1070},
    {"Shift F1", 0x1170},
    {"Ctrl F1", 0x1270},
    {"CtrlAltShift F24", 0x1787},
    {"CtrlAlt Del", 0x162E},
    {"Escape", 0x101B},
    {"Control", 0x1011},
    {"LeftBtn", 0x1001},
    {"NumLock", 0x1090},
    {"ScrollLock", 0x1091},
    {"SEPARATOR", 0x106C},
    {"Shift", 0x1110},          // a shift name alone is the key word, with its shift state
    {"Alt", 0x1412},
    // the Grey and KeyPad prefixes
    {"GreyEnter", 0x900D},
    {"GreySEPARATOR", 0x906C},
    {"GreyHELP", 0x902F},
    {"KeyPad5", 0x2035},        // keypad digits and grey operators are characters
    {"KeyPad.", 0x202E},
    {"Grey*", 0x802A},
    {"Grey/", 0x802F},
    {"Shift KeyPad5", 0x2135},
    // the spacebar is the space character
    {"Spacebar", 0x0020},
    {"Ctrl Spacebar", 0x0220},
    {"Shift Spacebar", 0x0120},
    // letter case and blanks do not matter
    {"cTRL f1", 0x1270},
    {"greyenter", 0x900D},
    {"KEYPAD5", 0x2035},
    {"  \tshift \t a\t ", 0x0041},
};

TEST_F(KeyNamesTest, KeyTextsNameTheirKeys) {
    for (const KeyCase& c : named_keys) {
        SCOPED_TRACE(c.text);
        Parsed p = parse(c.text);
        EXPECT_TRUE(p.ok);
        EXPECT_EQ(p.code, c.code);
        EXPECT_EQ(p.printed, "");
        EXPECT_EQ(p.token_after, source::tok::key_literal);  // the caller reads on
    }
}

// Every named key's name reads back as the same key.
TEST_F(KeyNamesTest, NamesOfParsedKeysParseBack) {
    for (const KeyCase& c : named_keys) {
        SCOPED_TRACE(c.text);
        bool proper = false;
        std::string name = name_of(c.code, proper);
        EXPECT_TRUE(proper) << name;
        uint16_t code = 0;
        EXPECT_TRUE(parse_key_text(name.c_str(), static_cast<int32_t>(name.size()), code)) << name;
        EXPECT_EQ(code, c.code) << name;
    }
}

TEST_F(KeyNamesTest, NumericKeysTakeTheLowSixteenBitsAndNameTheKey) {
    struct Case {
        const char* text;
        uint16_t code;
        const char* printed;
    };
    const Case cases[] = {
        {"0x1070", 0x1070, "Note    0005  (1,1)      OXE name for key <0x1070> is <F1>\n"},
        {"4208", 0x1070, "Note    0005  (1,1)      OXE name for key <4208> is <F1>\n"},
        {"1070h", 0x1070, "Note    0005  (1,1)      OXE name for key <1070h> is <F1>\n"},
        {"0x11070", 0x1070, "Note    0005  (1,1)      OXE name for key <0x11070> is <F1>\n"},
        {"1000001b", 0x0041, "Note    0005  (1,1)      OXE name for key <1000001b> is <A>\n"},
        {"97", 0x0061, "Note    0005  (1,1)      OXE name for key <97> is <a>\n"},
        {"0x900d", 0x900D, "Note    0005  (1,1)      OXE name for key <0x900d> is <GreyEnter>\n"},
        {" 0x1070", 0x1070, "Note    0005  (1,1)      OXE name for key < 0x1070> is <F1>\n"},
        // codes without a proper name: no note
        {"0x0201", 0x0201, ""},
        {"0x10000", 0x0000, ""},
        {"08", 0x0008, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Parsed p = parse(c.text);
        EXPECT_TRUE(p.ok);
        EXPECT_EQ(p.code, c.code);
        EXPECT_EQ(p.printed, c.printed);
        EXPECT_EQ(p.token_after, source::tok::key_literal);
    }

    restart("<0x1070>");
    diagnostics::set_warning(diagnostics::find_warning_name("OXEKeyName"), false);
    ASSERT_EQ(source::next_token(), source::tok::key_literal);
    source::read_key_literal();
    uint16_t code = 0;
    EXPECT_EQ(printed_by([&] { EXPECT_TRUE(parse_key_text(source::token().text, source::token().length, code)); }),
              "");
    EXPECT_EQ(code, 0x1070);
}

TEST_F(KeyNamesTest, UnknownKeysAreReportedAndTheNextTokenRead) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"Ctrl Alt Del", "unknown key 'Alt' in <Ctrl Alt Del>"},  // a third word
        {"Shift Foo", "unknown key 'Foo' in <Shift Foo>"},
        {"Ctrl ab", "unknown key 'ab' in <Ctrl ab>"},
        {"Ctrl F1 x", "unknown key 'F1' in <Ctrl F1 x>"},
        {"Ctrl", "unknown key <Ctrl>"},                            // the key is named Control
        {"CtrlAlt", "unknown key <CtrlAlt>"},
        {"F1 F2", "unknown key <F1 F2>"},
        {"Grey Enter", "unknown key <Grey Enter>"},
        {"12x", "unknown key <12x>"},
        {"0x1070 x", "unknown key <0x1070 x>"},
        {"KeyPad*", "unknown key <KeyPad*>"},                      // the prefix must be allowed
        {"Grey5", "unknown key <Grey5>"},
        {"KeyPadEnter", "unknown key <KeyPadEnter>"},
        {"GreyF1", "unknown key <GreyF1>"},
        {"Grey", "unknown key <Grey>"},
        {"KeyPad", "unknown key <KeyPad>"},
        {"Greyhound", "unknown key <Greyhound>"},
        {"Break", "unknown key <Break>"},
        {"Main", "unknown key <Main>"},                            // a proc, though marked Constant
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Parsed p = parse(c.text);
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.code, no_key);
        EXPECT_EQ(p.printed, std::string("Error   2213  (1,1)      ") + c.message + "\n");
        EXPECT_EQ(diagnostics::diagnostics_state.errors, 1);
        EXPECT_EQ(p.token_after, source::tok::identifier);
        EXPECT_EQ(p.text_after, "z");
    }
}

TEST_F(KeyNamesTest, BlankKeyTextFailsSilently) {
    for (const char* text : {" ", "\t", "  \t "}) {
        SCOPED_TRACE(std::string("<") + text + ">");
        Parsed p = parse(text);
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.code, no_key);
        EXPECT_EQ(p.printed, "");
        EXPECT_EQ(p.token_after, source::tok::key_literal);  // nothing more was read
    }
    uint16_t code = 0;
    EXPECT_FALSE(parse_key_text("", 0, code));
    EXPECT_EQ(code, no_key);
}

// The parser reads no further than the length it is given.
TEST_F(KeyNamesTest, TextEndsAtItsLength) {
    uint16_t code = 0;
    EXPECT_TRUE(parse_key_text("F10", 2, code));
    EXPECT_EQ(code, 0x1070);
    EXPECT_TRUE(parse_key_text("Ctrl a b", 6, code));
    EXPECT_EQ(code, 0x0261);
}

TEST_F(KeyNamesTest, ConstantsStandForKeysThatDoNotExist) {
    struct Case {
        const char* text;
        bool ok;
        uint16_t code;
        const char* printed;
    };
    const Case cases[] = {
        {"MyKey", true, 0x2345, ""},        // low 16 bits of the global constant
        {"mykey", true, 0x2345, ""},        // names without regard to case
        {"Shadowed", true, 7, ""},          // the local scope first
        {"F1", true, 0x1070, ""},           // key names win over constants
        {"Counter", false, no_key, "Error   2213  (1,1)      unknown key <Counter>\n"},  // no constant
        {"Ctrl MyKey", false, no_key, "Error   2213  (1,1)      unknown key 'MyKey' in <Ctrl MyKey>\n"},
        {" MyKey", false, no_key, "Error   2213  (1,1)      unknown key < MyKey>\n"},  // the whole text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        restart(std::string("<") + c.text + "> z");
        declare_constant(symbols::symbol_state.global, "MyKey", 0x12345);
        declare_constant(symbols::symbol_state.global, "F1", 5);
        declare_constant(symbols::symbol_state.global, "Shadowed", 9);
        declare_constant(symbols::symbol_state.local, "Shadowed", 7);
        bool existed = false;
        symbols::Symbol* variable = symbols::declare_symbol(diagnostics::Position{0, 1, 1}, 0,
                                                            symbols::symbol_state.global, "Counter", existed);
        variable->kind = symbols::kind::data;
        variable->type = symbols::type::integer;
        variable->value = 0x41;

        ASSERT_EQ(source::next_token(), source::tok::key_literal);
        source::read_key_literal();
        uint16_t code = 0;
        bool ok = false;
        EXPECT_EQ(printed_by([&] { ok = parse_key_text(source::token().text, source::token().length, code); }),
                  c.printed);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(source::token().code, c.ok ? source::tok::key_literal : source::tok::identifier);
    }
}

// ---- Key codes into names -----------------------------------------------------------------------

TEST_F(KeyNamesTest, KeyNames) {
    struct Case {
        uint16_t code;
        const char* name;
        bool proper;
    };
    const Case cases[] = {
        {0x0061, "a", true},
        {0x0261, "Ctrl A", true},        // a letter after something written is upper case
        {0x0041, "A", true},
        {0x1070, "F1", true},
        {0x900D, "GreyEnter", true},
        {0x2035, "KeyPad5", true},
        {0x2061, "KeyPadA", true},
        {0x802A, "Grey*", true},
        {0x0020, "Spacebar", true},
        {0x0220, "Ctrl Spacebar", true},
        {0x017E, "Shift ~", true},
        {0x162E, "CtrlAlt Del", true},
        {0x1787, "CtrlAltShift F24", true},
        {0x1000, "Break", true},
        {0x1001, "LeftBtn", true},
        {0x1412, "Alt", true},           // the Alt key with Alt held
        {0x1110, "Shift", true},         // the Shift key with Shift held
        {0x1012, "Alt", true},
        {0x1512, "AltShift Alt", true},
        {0x9070, "F1", true},            // F1 may not carry Grey
        {0x370B, "CtrlAltShift KeyPadLeftRightCenterBtn", true},  // the longest name, 37 characters
        {0x0201, "0x201", false},
        {0x0001, "0x1", false},
        {0x0000, "0x0", false},
        {0x1019, "0x1019", false},       // a code of the table without a name
        {0x938C, "0x938c", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool proper = false;
        EXPECT_EQ(name_of(c.code, proper), c.name);
        EXPECT_EQ(proper, c.proper);
    }
    EXPECT_EQ(std::strlen("CtrlAltShift KeyPadLeftRightCenterBtn"), static_cast<size_t>(key_name_limit));
}

// Whatever the capacity, nothing is written past it and the text stays terminated.
TEST_F(KeyNamesTest, KeyNameIsCutAtTheCapacity) {
    struct Case {
        uint16_t code;
        int32_t capacity;
        const char* written;
        bool proper;
    };
    const Case cases[] = {
        {0x900D, 5, "Grey", true},
        {0x900D, 1, "", true},
        {0x1270, 6, "Ctrl ", true},
        {0x0201, 3, "0x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(key_name(c.code, buffer, c.capacity), c.proper);
        EXPECT_STREQ(buffer, c.written);
        for (size_t i = static_cast<size_t>(c.capacity); i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << i;
    }
    char untouched = '#';
    key_name(0x1070, &untouched, 0);
    EXPECT_EQ(untouched, '#');
}

TEST_F(KeyNamesTest, CompactKeyNames) {
    struct Case {
        uint16_t code;
        const char* bytes;  // the shift state as a byte of its own
        int32_t shown;
    };
    const Case cases[] = {
        {0x0061, "A", 1},                  // one character in upper case
        {0x0261, "\x02" "A", 6},           // "Ctrl " and "A"
        {0x0561, "\x05" "A", 10},          // "AltShift " and "A"
        {0x1070, "F1", 2},
        {0x1270, "\x02" "F1", 7},
        {0x1787, "\x07" "F24", 16},        // "CtrlAltShift " and "F24"
        {0x017E, "\x01" "~", 7},
        {0x1412, "\x04" "Alt", 7},
        {0x900D, "GreyEnter", 9},
        {0x2035, "KeyPad5", 7},
        {0x0020, "Spacebar", 8},
        {0x0220, "\x02" "Spacebar", 13},
        {0x1000, "Break", 5},
        {0x0201, "", 0},                   // no proper name: nothing
        {0x1019, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        char buffer[compact_pair_capacity] = "ab";
        int32_t length = 2;
        EXPECT_EQ(compact_key_name(c.code, buffer, compact_pair_capacity, length), c.shown);
        EXPECT_EQ(std::string(buffer), std::string("ab") + c.bytes);  // appended
        EXPECT_EQ(length, 2 + static_cast<int32_t>(std::strlen(c.bytes)));
    }
}

TEST_F(KeyNamesTest, CompactKeyNameThatDoesNotFitIsNotWritten) {
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    int32_t length = 0;
    // "GreyEnter" and its terminating zero need 10 bytes.
    EXPECT_EQ(compact_key_name(0x900D, buffer, 9, length), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(buffer[0], '#');
    // "F1" fits exactly: two characters and the zero.
    length = 5;
    EXPECT_EQ(compact_key_name(0x1070, buffer, 8, length), 2);
    EXPECT_EQ(length, 7);
    EXPECT_EQ(std::string(buffer + 5, 3), std::string("F1\0", 3));
}

TEST_F(KeyNamesTest, CompactPairNames) {
    struct Case {
        uint16_t first;
        uint16_t second;
        const char* bytes;
        int32_t shown;
    };
    const Case cases[] = {
        {0x1070, no_key, "F1", 2},
        {0x0261, no_key, "\x02" "A", 6},
        {0x0261, 0x0262, "\x02" "A B", 8},                 // Ctrl a, Ctrl b: the second as the letter
        {0x0261, 0x0241, "\x02" "A A", 8},
        {0x0261, 0x1070, "\x02" "A F1", 9},
        {0x1270, 0x0261, "\x02" "F1 \x02" "A", 14},        // the first is no letter: Ctrl stays
        {0x0561, 0x0562, "\x05" "A \x05" "B", 21},         // not Ctrl alone: both keep their state
        {0x1070, 0x0201, "", 0},                           // the second has no proper name
        {0x0201, no_key, "", 0},
        {0x0201, 0x1070, " F1", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        char buffer[compact_pair_capacity];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(compact_pair_name(c.first, c.second, buffer, compact_pair_capacity), c.shown);
        EXPECT_EQ(std::string(buffer), c.bytes);
    }
}

// The longest pair fits the capacity offered for it; a smaller buffer gets an empty text.
TEST_F(KeyNamesTest, CompactPairNameBounds) {
    char buffer[compact_pair_capacity + 4];
    std::memset(buffer, '#', sizeof buffer);
    // Both keys "\x07KeyPadLeftRightCenterBtn": 25 bytes each, a blank and the zero.
    EXPECT_EQ(compact_pair_name(0x370B, 0x370B, buffer, compact_pair_capacity), 37 + 1 + 37);
    EXPECT_EQ(std::strlen(buffer), static_cast<size_t>(compact_pair_capacity - 1));
    for (size_t i = compact_pair_capacity; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#');

    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(compact_pair_name(0x1070, 0x1071, buffer, 5), 0);  // "F1 F2" needs 6 bytes
    EXPECT_STREQ(buffer, "");
    for (size_t i = 1; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#');
    EXPECT_EQ(compact_pair_name(0x1070, 0x1071, buffer, 6), 5);
    EXPECT_STREQ(buffer, "F1 F2");
}

}  // namespace
}  // namespace qbx::keys
