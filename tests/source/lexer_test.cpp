// The lexer: token codes by character class, keywords, identifiers, integer literals and the number
// syntax, named constants, strings, key literals, comments, line ends and positions, the line readers,
// the escape decoder, the ":" 1 injection and the expect operations.
#include <cstring>
#include <string>
#include <vector>

#include "tests/source/source_fixture.h"

namespace qbx::source::test {
namespace {

using Pos = diagnostics::Position;
using Codes = std::vector<int32_t>;

// Runs short source texts through the lexer and compares what comes out: token codes, text,
// length, value, position and the diagnostics printed. A test opens its text, then reads token by
// token; next_token() replaces the one current token, so token() and position() must be checked
// before the next read. Tests that loop over a table start every case with restart(), and their
// expected lines, columns and error counts begin afresh with it. Flags in lexer_state are set
// after the text is opened and before the read they are to affect. Codes are often written as
// plain numbers, which pins the numbering itself as well as the recognition.
class LexerTest : public SourceTest {
protected:
    // Opens `text` as the main source and returns the codes up to the end of file.
    Codes lex(std::string_view text) {
        // A test may call lex() several times, so the source is restarted instead of opened once.
        // The list returned ends with the end-of-file code 89, which the expected lists therefore
        // include.
        restart(text);
        return codes_to_end();
    }
    // Counts errors alone; tests that must see no diagnostic of any kind look at
    // diagnostics_state.total instead.
    static int errors() { return diagnostics::diagnostics_state.errors; }
};

// ---- Operators and punctuation ------------------------------------------------------------------

TEST_F(LexerTest, SingleCharacterTokensCarryTheirCharacter) {
    struct Case {
        int32_t code;
        const char* text;
    };
    // The entries stand in the same order as the characters in the source text below, because the
    // loop reads one token per entry. A new character has to be added at the same place in both.
    const Case cases[] = {
        {19, "&"}, {25, "="}, {20, "^"}, {26, ","}, {102, "#"}, {100, "$"}, {98, "."}, {13, ">"},
        {2, "["},  {3, "("},  {9, "-"},  {10, "+"}, {96, "]"},  {95, ")"},  {91, ";"}, {4, "~"},
        {21, "|"}, {8, "*"},  {7, "/"},  {90, ":"}, {16, "<"},
    };
    // A name first, so that "<" is not at the start of the line.
    open_main("a & = ^ , # $ . > [ ( - + ] ) ; ~ | * / : <");
    ASSERT_EQ(next_token(), tok::identifier);
    // "a" is in column 1 and a blank in column 2, so "&" is in column 3. One character and one
    // blank per token then move the column by 2, which puts the final "<" in column 43.
    int32_t column = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(next_token(), c.code);
        EXPECT_STREQ(token().text, c.text);
        EXPECT_EQ(token().length, 1);
        EXPECT_EQ(position(), (Pos{0, 1, column}));
        column += 2;
    }
    EXPECT_EQ(next_token(), tok::end_of_file);
}

// Pairs are formed greedily from the left, and a blank between the characters prevents them.
TEST_F(LexerTest, TwoCharacterOperatorsOnlyWhenAdjacent) {
    struct Case {
        const char* text;
        Codes codes;
    };
    // In these lists 1 is an identifier, 94 an integer literal and 89 the end of file. "a===b"
    // gives "==" (18) and then "=" (25), and "a...b" gives ".." (99) and then "." (98). In "1..5"
    // the number stops before the first dot, so the range operator survives. A "<" after a name is
    // an operator and does not open a key literal, as "x<y>z" shows.
    const Case cases[] = {
        {"a==b", {1, 18, 1, 89}},
        {"a = = b", {1, 25, 25, 1, 89}},
        {"a===b", {1, 18, 25, 1, 89}},
        {"x<>y", {1, 17, 1, 89}},
        {"x< >y", {1, 16, 13, 1, 89}},
        {"1..5", {94, 99, 94, 89}},
        {"a...b", {1, 99, 98, 1, 89}},
        {"a. .b", {1, 98, 98, 1, 89}},
        {"a<=b>=c", {1, 15, 1, 14, 1, 89}},
        {"a < = b > = c", {1, 16, 25, 1, 13, 25, 1, 89}},
        {"x<y>z", {1, 16, 1, 13, 1, 89}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lex(c.text), c.codes);
    }
}

// A pair keeps only its first character in the text.
TEST_F(LexerTest, TwoCharacterOperatorsKeepTheirFirstCharacter) {
    open_main("a==b>=c<=d<>e..f");
    const char* firsts[] = {"=", ">", "<", "<", "."};
    // "<=" and "<>" both leave "<" as their text, so callers have to tell them apart by the code.
    // The codes are covered by the test above, which is why the result of next_token() is not
    // looked at here.
    for (const char* first : firsts) {
        ASSERT_EQ(next_token(), tok::identifier);
        next_token();
        EXPECT_STREQ(token().text, first);
        EXPECT_EQ(token().length, 1);
    }
}

// ---- Keywords and identifiers -------------------------------------------------------------------

TEST_F(LexerTest, EveryKeywordInAnyCase) {
    // The words stand in the order of their codes. The first seven are operators whose codes lie
    // among the punctuation; from BY (28) to PROTECTED (86) the codes run without a gap, by word
    // length and then by alphabet. A word moved or inserted here shifts every code after it.
    const char* words =
        "NOT MOD SHR SHL IN AND OR BY DO IF ABS ASC CHR DLL END FOR IIF MAX MIN STR VAR CASE ELSE GOTO "
        "HALT LOOP MENU PROC WHEN BREAK COLOR ENDDO ENDIF UNTIL WHILE BINARY CFGINT CFGSTR CHRSET CMDMAP "
        "CONFIG ELSEIF ENDFOR KEYDEF LENGTH PUBLIC REPEAT RETURN SIZEOF STRING TABSET DATADEF ENDCASE "
        "ENDLOOP FORWARD HELPDEF INTEGER KEYNAME MENUBAR CONSTANT CONTINUE ENDWHILE REGISTER ENDCONFIG "
        "OTHERWISE PROTECTED";
    Codes expected = {5, 6, 11, 12, 22, 23, 24};
    for (int32_t code = 28; code <= 86; ++code) expected.push_back(code);
    expected.push_back(tok::end_of_file);
    EXPECT_EQ(lex(words), expected);

    EXPECT_EQ(lex("ENDIF EndIf endif eNDiF"), (Codes{53, 53, 53, 53, 89}));
    // The whole word has to match: "endiff", "endif2" and "_endif" are plain names, and "end if"
    // is two keywords, 35 and 30, not 53.
    EXPECT_EQ(lex("endiff end if endif2 _endif"), (Codes{1, 35, 30, 1, 1, 89}));
}

TEST_F(LexerTest, DefinedIsAKeywordOnlyWhileSwitchedOn) {
    open_main("defined DEFINED Defined defined");
    EXPECT_EQ(next_token(), tok::identifier);
    // The switch applies from the next token read. This works because the lexer has not yet
    // classified the second word when the first one is returned, so the caller can flip the switch
    // between two tokens.
    set_defined_keyword(true);
    EXPECT_EQ(next_token(), tok::kw_defined);
    EXPECT_EQ(next_token(), tok::kw_defined);
    set_defined_keyword(false);
    EXPECT_EQ(next_token(), tok::identifier);
}

TEST_F(LexerTest, IdentifiersKeepSixtyFourCharacters) {
    std::string head(64, 'n');
    std::string first = head + "abcdef";  // 70 letters
    std::string second = head + "UVWXYZ";
    // The number comes first so that a value of 9 is left in the token, and the check for 0 below
    // can show that an identifier clears it.
    open_main("9 " + first + " " + second + " z");
    ASSERT_EQ(next_token(), tok::integer_literal);
    ASSERT_EQ(token().value, 9);

    ASSERT_EQ(next_token(), tok::identifier);
    EXPECT_EQ(token().length, 64);
    EXPECT_EQ(std::string(token().text), head);
    EXPECT_EQ(token().value, 0);
    std::string kept = token().text;
    ASSERT_EQ(next_token(), tok::identifier);
    // Names that differ only after the 64th character end up with the same text and so cannot be
    // told apart.
    EXPECT_EQ(std::string(token().text), kept);
    // The first name starts in column 3 and takes 70 columns, 3 to 72; after the blank in column
    // 73 the second starts in 74. That one ends in 143, which puts "z" in 145.
    EXPECT_EQ(position(), (Pos{0, 1, 74}));

    // The dropped characters are consumed all the same.
    ASSERT_TRUE(next_identifier_at("z", {0, 1, 145}));
}

TEST_F(LexerTest, NamesTakeLettersDigitsAndUnderscores) {
    open_main("a1_b2 x9y 9x");
    ASSERT_EQ(next_token(), tok::identifier);
    EXPECT_STREQ(token().text, "a1_b2");
    ASSERT_EQ(next_token(), tok::identifier);
    EXPECT_STREQ(token().text, "x9y");
    EXPECT_EQ(next_token(), tok::integer_literal);  // a digit starts a number, letters and all
    // Nothing is left after "9x": the "x" was consumed with the number and does not come back as a
    // name.
    EXPECT_EQ(next_token(), tok::end_of_file);
}

// ---- Integer literals and the number syntax -----------------------------------------------------

TEST_F(LexerTest, IntegerLiteralsFollowTheNumberSyntax) {
    struct Case {
        const char* text;
        int32_t value;
        bool valid;
    };
    // A suffix is looked for at the end of the literal and sets the base: in "1bh" the "h" makes
    // "b" a hexadecimal digit, giving 16 + 11 = 27. Conversion stops at the first character that
    // is no digit of the base, and the value up to there is kept: "12b" is binary, takes the 1,
    // stops at the 2 and yields 1. "0FFh" needs its leading zero, since a word starting with a
    // letter is read as a name.
    const Case cases[] = {
        {"255", 255, true},
        {"0xFF", 255, true},
        {"0XfF", 255, true},
        {"0FFh", 255, true},
        {"0ffH", 255, true},
        {"11111111b", 255, true},
        {"101B", 5, true},
        {"08", 8, true},
        {"0", 0, true},
        {"0x", 0, true},
        {"0b", 0, true},              // a binary zero, not a prefix
        {"9h", 9, true},
        {"0x1b", 27, true},           // the prefix wins over the suffix
        {"1bh", 27, true},
        {"12b", 1, false},            // 2 is no binary digit
        {"1e5", 1, false},
        {"12abc", 12, false},
        {"0xg", 0, false},
        {"0x10h", 16, false},         // with the prefix the "h" is no suffix
        {"4294967295", -1, true},     // 32-bit arithmetic that wraps
        {"4294967296", 0, true},
        {"2147483648", -2147483647 - 1, true},
        {"99999999999", 1215752191, true},  // 99999999999 - 23 * 2^32
        {"0xFFFFFFFFF", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The added name shows that reading resumes after the whole literal, including the letters
        // behind the first bad character, as in "12abc".
        restart(std::string(c.text) + " z");
        std::string printed = printed_by([] { EXPECT_EQ(next_token(), tok::integer_literal); });
        EXPECT_EQ(token().value, c.value);
        // A literal written in digits reports length 0, unlike a named constant, which keeps the
        // length of its name.
        EXPECT_EQ(token().length, 0);
        EXPECT_EQ(errors(), c.valid ? 0 : 1);
        // An invalid number is reported at its first character and is not fatal; the token is
        // still an integer literal and the next read goes on.
        EXPECT_EQ(printed, c.valid ? "" : "Error   2205  (1,1)      invalid number\n");
        EXPECT_EQ(next_token(), tok::identifier);
    }
}

// A literal keeps 33 characters for the conversion; the rest are read and dropped unexamined.
TEST_F(LexerTest, IntegerLiteralKeepsThirtyThreeCharacters) {
    // 32 zeros and the "5" fill the 33 places, so the value is 5 and the four nines have no
    // effect.
    std::string cut_digits = std::string(32, '0') + "5" + "9999";
    // The 33 zeros fill the places and "zz" falls behind them, so the letters that would otherwise
    // make the number invalid raise no error.
    std::string cut_letters = std::string(33, '0') + "zz";
    open_main(cut_digits + " " + cut_letters + " q");
    ASSERT_EQ(next_token(), tok::integer_literal);
    EXPECT_EQ(token().value, 5);
    ASSERT_EQ(next_token(), tok::integer_literal);
    EXPECT_EQ(token().value, 0);
    EXPECT_EQ(errors(), 0);
    ASSERT_EQ(next_token(), tok::identifier);
    // The first literal takes columns 1 to 37 and the second 39 to 73, so "q" is in column 75 only
    // if the dropped characters were consumed too.
    EXPECT_EQ(position(), (Pos{0, 1, 75}));
}

// Skipping suppresses the message and the error count but not the conversion: "12b" still yields
// 1, the same value as when it is reported.
TEST_F(LexerTest, InvalidNumberIsSilentWhileSkipping) {
    open_main("12b");
    lexer_state.skipping = true;
    EXPECT_EQ(printed_by([] { next_token(); }), "");
    EXPECT_EQ(token().code, tok::integer_literal);
    EXPECT_EQ(token().value, 1);
    EXPECT_EQ(errors(), 0);
}

// convert_number() works on its arguments alone, so no source is opened. It returns how many
// characters it used and stores the number through its last argument.
TEST(NumberSyntax, ConvertCountsBlanksSignAndSuffixAsUsed) {
    struct Case {
        std::string_view text;
        int32_t used;
        int32_t value;
    };
    // Leading blanks, the sign, the prefix and the suffix all count as used: " -0FFh" is one
    // blank, one sign and four characters, 6 in all. The sign is applied after the wrap to 32
    // bits, so "-4294967295" becomes -1 and then 1.
    const Case cases[] = {
        {"  -12", 5, -12},
        {"\t+0x10", 6, 16},
        {" -0FFh", 6, -255},
        {"-1b", 3, -1},
        {"-2147483648", 11, -2147483647 - 1},
        {"-4294967295", 11, 1},
        {"4294967297", 10, 1},
        {"12 ", 2, 12},   // a trailing blank is not used
        {"b", 0, 0},      // one character: decimal, and "b" is no decimal digit
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        // A start value that no case expects, so that the zeros for "b" and "" must really have
        // been stored.
        int32_t value = 12345;
        EXPECT_EQ(convert_number(c.text.data(), static_cast<int32_t>(c.text.size()), value), c.used);
        EXPECT_EQ(value, c.value);
    }
    // Only the given length is looked at.
    int32_t value = 0;
    // The third digit lies outside the given length, so the result is 12 even though a digit
    // follows in memory.
    EXPECT_EQ(convert_number("123", 2, value), 2);
    EXPECT_EQ(value, 12);
}

// ---- Named constants ----------------------------------------------------------------------------

TEST_F(LexerTest, NamedConstantsAreIntegerLiterals) {
    // A name with an underscore at both ends is looked up as a named constant, in any letter case
    // and without regard to inner underscores. With an underscore at one end only it stays an
    // ordinary identifier.
    open_main("_QUIET_ _Quiet_ _QU_IET_ _quiet quiet_");
    for (const char* text : {"_QUIET_", "_Quiet_", "_QU_IET_"}) {
        SCOPED_TRACE(text);
        ASSERT_EQ(next_token(), tok::integer_literal);
        EXPECT_EQ(token().value, 1);
        // The text keeps the spelling of the source, case and inner underscores included, although
        // the lookup ignores both.
        EXPECT_STREQ(token().text, text);
        EXPECT_EQ(token().length, static_cast<int32_t>(std::strlen(text)));
    }
    EXPECT_EQ(next_token(), tok::identifier);
    EXPECT_EQ(next_token(), tok::identifier);
    EXPECT_EQ(errors(), 0);
}

TEST_F(LexerTest, UnknownNamedConstantIsAnErrorWithValueZero) {
    open_main("x _ZZZ_ y");
    next_token();
    std::string printed = printed_by([] { EXPECT_EQ(next_token(), tok::integer_literal); });
    // The message is placed at the start of the name and quotes it as written. The error is not
    // fatal: the token counts as an integer literal with value 0, and "y" is read next.
    EXPECT_EQ(printed, "Error   2203  (1,3)      Unknown keyword '_ZZZ_'\n");
    EXPECT_EQ(token().value, 0);
    EXPECT_EQ(errors(), 1);
    EXPECT_EQ(next_token(), tok::identifier);
}

// Invalid characters and unknown named constants are not reported while a condition is evaluated
// (name checks off) or while conditional text is skipped; the tokens are the same.
class UncheckedTextTest : public LexerTest {
protected:
    // Expects the text "_ZZZ_ ? z" to be open and one of the two flags to be set. The name at the
    // end matters: with checking on, "?" is fatal and "z" would not be reached. The total is
    // checked as well as the output, so a diagnostic that is counted but not printed fails the
    // test too.
    void expect_silent_tokens() {
        std::string printed = printed_by([] {
            EXPECT_EQ(next_token(), tok::integer_literal);
            EXPECT_EQ(token().value, 0);
            EXPECT_EQ(next_token(), tok::invalid);
            EXPECT_STREQ(token().text, "?");
            EXPECT_EQ(next_token(), tok::identifier);
        });
        EXPECT_EQ(printed, "");
        EXPECT_EQ(diagnostics::diagnostics_state.total, 0);
    }
};

TEST_F(UncheckedTextTest, NameChecksOff) {
    open_main("_ZZZ_ ? z");
    lexer_state.name_check = false;
    expect_silent_tokens();
}

TEST_F(UncheckedTextTest, SkippedText) {
    open_main("_ZZZ_ ? z");
    lexer_state.skipping = true;
    expect_silent_tokens();
}

// ---- Invalid and skipped characters -------------------------------------------------------------

TEST_F(LexerTest, InvalidCharacterIsFatal) {
    open_main("x ?");
    next_token();
    EXPECT_EQ(fatal_output([] { next_token(); }), "Error   2346  (1,3)      Invalid character '?' (0x3f)\n");
    // The token is already marked invalid when the fatal error leaves next_token().
    EXPECT_EQ(token().code, tok::invalid);
}

// The ranges leave out 9, 10, 12, 13 and 26: tab, line feed, form feed, carriage return and
// Control-Z are skipped or end a line. The vertical tab, 11, is not among them and is invalid.
TEST_F(LexerTest, EveryInvalidCharacterClassGivesCodeZero) {
    std::string invalid;
    for (int c = 0; c <= 8; ++c) invalid += static_cast<char>(c);
    invalid += '\x0b';
    for (int c = 14; c <= 25; ++c) invalid += static_cast<char>(c);
    for (int c = 27; c <= 31; ++c) invalid += static_cast<char>(c);
    invalid += "!%?@\\`{}";
    for (int c = 127; c <= 255; ++c) invalid += static_cast<char>(c);

    std::string text;
    // A blank after each character keeps the tokens two columns apart, which the column count
    // below relies on.
    for (char c : invalid) (text += c) += ' ';
    open_main(text);
    // With name checks on, the first invalid character would be fatal and the loop could not go
    // on.
    lexer_state.name_check = false;
    int32_t column = 1;
    for (char c : invalid) {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c)));
        ASSERT_EQ(next_token(), tok::invalid);
        // Compared as a single character because the first one is the zero byte, which a string
        // comparison would take for an empty text.
        EXPECT_EQ(token().text[0], c);
        EXPECT_EQ(token().length, 1);
        EXPECT_EQ(position(), (Pos{0, 1, column}));
        column += 2;
    }
    EXPECT_EQ(next_token(), tok::end_of_file);
}

TEST_F(LexerTest, TabFormFeedControlZAndBlankAreSkipped) {
    // The blank before "b" also ends the hexadecimal escape, which would otherwise take in the "b"
    // as a further digit. The tab, the form feed, Control-Z and the blank take one column each, so
    // "b" is in column 6, and Control-Z does not end the source.
    open_main(std::string("a\t\f\x1a b"));
    ASSERT_EQ(next_token(), tok::identifier);
    ASSERT_EQ(next_token(), tok::identifier);
    EXPECT_EQ(position(), (Pos{0, 1, 6}));
    EXPECT_EQ(next_token(), tok::end_of_file);
}

// ---- String literals ----------------------------------------------------------------------------

TEST_F(LexerTest, StringLiteralsEndAtTheSameQuote) {
    struct Case {
        std::string_view text;
        std::vector<std::string> strings;
    };
    // A doubled quote is no escape: 'it''s' is the string "it" directly followed by the string
    // "s". The other kind of quote is ordinary text inside a string, and so are comment signs.
    const Case cases[] = {
        {"'it''s'", {"it", "s"}},
        {"\"it's\"", {"it's"}},
        {"'say \"hi\"'", {"say \"hi\""}},
        {"'' \"\"", {"", ""}},
        {"'a // b /* c'", {"a // b /* c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        restart(c.text);
        for (const std::string& s : c.strings) {
            ASSERT_EQ(next_token(), tok::string_literal);
            EXPECT_EQ(std::string(token().text), s);
            EXPECT_EQ(token().length, static_cast<int32_t>(s.size()));
        }
        EXPECT_EQ(next_token(), tok::end_of_file);
    }
    lex("x 'it''s'");
    EXPECT_EQ(errors(), 0);
}

TEST_F(LexerTest, StringPositionsAreTheOpeningQuote) {
    open_main("x 'it''s'");
    next_token();
    next_token();
    EXPECT_EQ(position(), (Pos{0, 1, 3}));
    next_token();
    // The first string covers columns 3 to 6 with both its quotes, so the second opens in column
    // 7.
    EXPECT_EQ(position(), (Pos{0, 1, 7}));
}

TEST_F(LexerTest, StringOfTenTwentyThreeCharactersFits) {
    std::string body(1023, 's');
    // Different letters at both ends show that neither the first nor the last character is lost at
    // the limit.
    body[0] = 'A';
    body[1022] = 'Z';
    open_main("'" + body + "' x");
    ASSERT_EQ(next_token(), tok::string_literal);
    EXPECT_EQ(token().length, 1023);
    EXPECT_EQ(std::string(token().text), body);
    EXPECT_EQ(next_token(), tok::identifier);
}

// Each unterminated string is reported at its own position, not where the reading stopped.
TEST_F(LexerTest, UnterminatedStringIsFatal) {
    struct Case {
        const char* name;
        std::string text;
        const char* printed;
    };
    const Case cases[] = {
        {"1024 characters", "ab\n  '" + std::string(1024, 'x') + "'", "Error   2330  (2,3)      String not terminated\n"},
        {"line feed", "ab\nc = 'abc\n'", "Error   2330  (2,5)      String not terminated\n"},
        {"carriage return", "x 'abc\r'", "Error   2330  (1,3)      String not terminated\n"},
        {"end of source", "\"abc", "Error   2330  (1,1)      String not terminated\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart(c.text);
        EXPECT_EQ(fatal_output([] {
                      // The limit on the number of reads ends the loop if the lexer fails to stop
                      // at the bad string, since the end of file repeats for ever.
                      for (int i = 0; i < 10 && next_token() != tok::string_literal;) ++i;
                  }),
                  c.printed);
    }
}

// Skipped text: a line end or the end of the source ends the string, and characters past the limit
// are dropped.
TEST_F(LexerTest, SkippedStringsEndQuietly) {
    // Three endings in one text: the line end closes 'abc, the second string has 1030 characters
    // of which 1023 are kept, and the end of the source closes 'tail.
    open_main("'abc\nd '" + std::string(1030, 'k') + "' e 'tail");
    lexer_state.skipping = true;
    std::string printed = printed_by([] {
        ASSERT_EQ(next_token(), tok::string_literal);
        EXPECT_STREQ(token().text, "abc");
        ASSERT_EQ(next_token(), tok::identifier);
        EXPECT_EQ(position(), (Pos{0, 2, 1}));
        ASSERT_EQ(next_token(), tok::string_literal);
        EXPECT_EQ(token().length, 1023);
        EXPECT_EQ(std::string(token().text), std::string(1023, 'k'));
        ASSERT_EQ(next_token(), tok::identifier);
        EXPECT_STREQ(token().text, "e");
        ASSERT_EQ(next_token(), tok::string_literal);
        EXPECT_STREQ(token().text, "tail");
        EXPECT_EQ(next_token(), tok::end_of_file);
    });
    EXPECT_EQ(printed, "");
    EXPECT_EQ(diagnostics::diagnostics_state.total, 0);
}

// ---- Key literals -------------------------------------------------------------------------------

TEST_F(LexerTest, KeyLiteralAtLineStartIsRecognisedAtOnce) {
    struct Case {
        std::string_view text;
        int32_t line;
        int32_t column;
    };
    const Case cases[] = {
        {"<Alt X> z", 1, 1},
        {"   <Alt X> z", 1, 4},
        {"a\n<Alt X> z", 2, 1},
        {"a\r\n\t<Alt X> z", 2, 2},
        {"/* c */ <Alt X> z", 1, 9},  // a comment is no token
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        restart(c.text);
        // Passes over the leading name in the cases that have one and stops at the first other
        // token.
        while (next_token() == tok::identifier) {
        }
        ASSERT_EQ(token().code, tok::key_literal);
        EXPECT_EQ(position(), (Pos{0, c.line, c.column}));
        // next_token() has only recognised the opening "<"; the name of the key is read by this
        // call, which must come before the next token is asked for.
        read_key_literal();
        EXPECT_EQ(token().code, tok::key_literal);
        EXPECT_STREQ(token().text, "Alt X");
        EXPECT_EQ(token().length, 5);
        ASSERT_EQ(next_token(), tok::identifier);
        // "<Alt X>" is 7 characters and a blank follows, so the name is 8 columns further on.
        EXPECT_EQ(position(), (Pos{0, c.line, c.column + 8}));
    }
}

// After another token on the line "<" is taken for an operator, and a caller that expects a key
// turns it into a key literal with read_key_literal(). If the operator was "<=", the "=" already
// consumed is part of the key and has to reappear at the front of its text: "<=Home>" gives
// "=Home".
TEST_F(LexerTest, KeyLiteralAfterAnotherTokenIsReadByTheCaller) {
    struct Case {
        std::string_view text;
        int32_t first_code;
        const char* key;
    };
    const Case cases[] = {
        {"a <Alt X> z", tok::less, "Alt X"},
        {"a <=> z", tok::less_equal, "="},
        {"a <=Home> z", tok::less_equal, "=Home"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        restart(c.text);
        ASSERT_EQ(next_token(), tok::identifier);
        ASSERT_EQ(next_token(), c.first_code);
        read_key_literal();
        EXPECT_EQ(token().code, tok::key_literal);
        EXPECT_STREQ(token().text, c.key);
        EXPECT_EQ(token().length, static_cast<int32_t>(std::strlen(c.key)));
        ASSERT_EQ(next_token(), tok::identifier);
        EXPECT_STREQ(token().text, "z");
    }
}

// A ">" directly after the opening "<" is the name of the key, and the next ">" closes it. At the
// start of a line the key literal also wins over the operator "<>".
TEST_F(LexerTest, KeyLiteralNamingTheGreaterSign) {
    open_main("<>> z");
    ASSERT_EQ(next_token(), tok::key_literal);
    read_key_literal();
    EXPECT_STREQ(token().text, ">");
    EXPECT_EQ(token().length, 1);
    ASSERT_EQ(next_token(), tok::identifier);
    EXPECT_EQ(position(), (Pos{0, 1, 5}));
}

TEST_F(LexerTest, KeyLiteralLimits) {
    open_main("<" + std::string(1023, 'k') + ">");
    ASSERT_EQ(next_token(), tok::key_literal);
    read_key_literal();
    EXPECT_EQ(token().length, 1023);

    struct Case {
        const char* name;
        std::string text;
        const char* printed;
    };
    // The error is reported at the "<" in every case, whether next_token() returned it as a key
    // literal or, after the "a", as an operator. A ">" on the next line does not close the key.
    const Case cases[] = {
        {"1024 characters", "<" + std::string(1024, 'k') + ">", "Error   2331  (1,1)      Key not closed\n"},
        {"line end", "<Alt X\n>", "Error   2331  (1,1)      Key not closed\n"},
        {"end of source", "a <F2", "Error   2331  (1,3)      Key not closed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart(c.text);
        while (next_token() == tok::identifier) {
        }
        EXPECT_EQ(fatal_output([] { read_key_literal(); }), c.printed);
    }
}

// ---- Comments -----------------------------------------------------------------------------------

TEST_F(LexerTest, CommentsAreSkippedAndCountTheirLines) {
    struct Case {
        std::string_view text;
        Pos last;  // of the final name "b"
    };
    const Case cases[] = {
        {"a // note", {0, 1, 1}},  // no line end at the end of the source: only "a"
        {"a // note\nb", {0, 2, 1}},
        {"a // note /* not a block\nb", {0, 2, 1}},
        {"a /* one\ntwo\r\nthree */ b", {0, 3, 10}},
        {"/*/ a */ b", {0, 1, 10}},
        {"/***/b", {0, 1, 6}},
        {"/* // */ b", {0, 1, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        restart(c.text);
        Pos last{};
        while (next_token() == tok::identifier) last = position();
        EXPECT_EQ(token().code, tok::end_of_file);
        EXPECT_EQ(last, c.last);
    }
}

TEST_F(LexerTest, SlashAloneIsDivision) {
    // The final "/" is the last character of the source, so the lexer must recognise it without a
    // following character to compare.
    EXPECT_EQ(lex("a/b / c\n// x\n/"), (Codes{1, 7, 1, 7, 1, 7, 89}));
}

// Reported at the reading position (the last character of the source), with the line and the column
// of the comment's "*".
TEST_F(LexerTest, UnterminatedBlockCommentIsFatal) {
    open_main("a\n  /* xx\n yy");
    next_token();
    EXPECT_EQ(fatal_output([] { next_token(); }),
              "Error   2326  (3,3)      Unexpected end of file in comment started at (2,4)\n");
}

// ---- Line ends and positions --------------------------------------------------------------------

TEST_F(LexerTest, LineEndsCountedOncePerCrLfOrLoneCharacter) {
    struct Case {
        std::string_view text;
        int32_t line;
    };
    const Case cases[] = {
        {"a\nb", 2},       {"a\r\nb", 2},         {"a\rb", 2},        {"a\n\rb", 3},
        {"a\r\rb", 3},     {"a\r\r\nb", 3},       {"a\r\n\r\nb", 3},  {"a\n\n\nb", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        restart(c.text);
        next_token();
        ASSERT_EQ(next_token(), tok::identifier);
        EXPECT_EQ(position(), (Pos{0, c.line, 1}));
    }
}

TEST_F(LexerTest, TokenPositionsCountFromOne) {
    open_main("ab  cd\n\tef(12)\r\n\r\n   ;");
    const Pos expected[] = {{0, 1, 1}, {0, 1, 5}, {0, 2, 2}, {0, 2, 4}, {0, 2, 5}, {0, 2, 7}, {0, 4, 4}};
    for (const Pos& p : expected) {
        next_token();
        EXPECT_EQ(position(), p) << token().text;
    }
    EXPECT_EQ(next_token(), tok::end_of_file);
}

TEST_F(LexerTest, EndOfFileRepeats) {
    EXPECT_EQ(lex(""), (Codes{89}));
    EXPECT_EQ(next_token(), tok::end_of_file);
    // A line end yields no token of its own.
    EXPECT_EQ(lex("a\n"), (Codes{1, 89}));
    EXPECT_EQ(next_token(), tok::end_of_file);
    EXPECT_EQ(next_token(), tok::end_of_file);
}

// ---- Line readers -------------------------------------------------------------------------------

TEST_F(LexerTest, RestOfLineSkipsOneCharacterAfterTheDollar) {
    struct Case {
        std::string_view text;
        const char* rest;
        int32_t next_code;
    };
    // The character dropped after "$" is normally the separating blank, but it can be any other,
    // as "$hello" shows. A line end is not dropped in this way: "$" alone on a line gives an empty
    // text and does not run on into the next line.
    const Case cases[] = {
        {"$ hello world\nnext", "hello world", tok::identifier},
        {"$ tail\r\nnext", "tail", tok::identifier},
        {"$  two\tblanks \nnext", " two\tblanks ", tok::identifier},
        {"$hello\nnext", "ello", tok::identifier},
        {"$\nnext", "", tok::identifier},
        {"$\r\nnext", "", tok::identifier},
        {"$ at the end", "at the end", tok::end_of_file},
        {"$", "", tok::end_of_file},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        restart(c.text);
        ASSERT_EQ(next_token(), tok::dollar);
        read_rest_of_line();
        EXPECT_STREQ(token().text, c.rest);
        EXPECT_EQ(token().length, static_cast<int32_t>(std::strlen(c.rest)));
        EXPECT_EQ(next_token(), c.next_code);
        if (c.next_code == tok::identifier) {
            EXPECT_EQ(position(), (Pos{0, 2, 1}));
        }
    }
}

TEST_F(LexerTest, RestOfLineKeepsTenTwentyFourCharacters) {
    std::string text(1030, 'r');
    open_main("$ " + text + "\nnext");
    ASSERT_EQ(next_token(), tok::dollar);
    read_rest_of_line();
    // The limit is one higher than the 1023 characters of strings and key literals. The remaining
    // six are read and dropped, so they do not turn up as a name before "next".
    EXPECT_EQ(token().length, 1024);
    EXPECT_EQ(std::string(token().text), std::string(1024, 'r'));
    ASSERT_EQ(next_token(), tok::identifier);
    EXPECT_EQ(position(), (Pos{0, 2, 1}));
}

TEST_F(LexerTest, ReadLineGivesWholeLinesThenMinusOne) {
    open_main("first\r\nsecond\n\nlast");
    char buffer[64];
    const char* lines[] = {"first", "second", "", "last"};
    for (const char* line : lines) {
        // The length leaves out the line end. An empty line therefore gives 0, and only -1 means
        // that the source is used up; a last line without a line end is still delivered.
        EXPECT_EQ(read_line(buffer, sizeof buffer), static_cast<int32_t>(std::strlen(line)));
        EXPECT_STREQ(buffer, line);
    }
    EXPECT_EQ(read_line(buffer, sizeof buffer), -1);
}

// A line longer than the buffer comes in pieces of max - 1 characters.
TEST_F(LexerTest, ReadLineCutsAtTheBufferSize) {
    open_main("abcdef\nx");
    char buffer[4];
    EXPECT_EQ(read_line(buffer, 4), 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(read_line(buffer, 4), 3);
    EXPECT_STREQ(buffer, "def");
    // "def" fills the buffer exactly, and its line end is consumed with it. The next call
    // therefore gives "x" and not an empty line in between.
    EXPECT_EQ(read_line(buffer, 4), 1);
    EXPECT_STREQ(buffer, "x");
    EXPECT_EQ(read_line(buffer, 4), -1);
}

// ---- Escape decoder -----------------------------------------------------------------------------

TEST(EscapeDecoder, DecodesOneCharacterAndAdvancesPastIt) {
    struct Case {
        std::string_view text;
        int32_t value;  // negative: invalid
        int32_t used;   // characters consumed by a valid escape
    };
    // The digit forms take a fixed count: three decimal after "d", two hexadecimal after "x",
    // three octal after "o"; fewer are invalid, and further digits are left for the next call. The
    // value is not limited to a byte: "\d999" gives 999. A backslash before a character with no
    // special meaning gives the character itself.
    const Case cases[] = {
        {"A", 65, 1},
        {"\xe9", 233, 1},     // bytes above 127 are not negative
        {"\\a", 7, 2},
        {"\\b", 8, 2},
        {"\\t", 9, 2},
        {"\\n", 10, 2},
        {"\\v", 11, 2},
        {"\\f", 12, 2},
        {"\\r", 13, 2},
        {"\\N", 10, 2},       // control letters in either case
        {"\\T", 9, 2},
        {"\\d065", 65, 5},
        {"\\d999", 999, 5},
        {"\\d0651", 65, 5},   // exactly three digits
        {"\\x41", 65, 4},
        {"\\xfF", 255, 4},
        {"\\o101", 65, 5},
        {"\\o377", 255, 5},
        {"\\\\", '\\', 2},
        {"\\-", '-', 2},
        {"\\q", 'q', 2},
        {"\\e", 'e', 2},
        {"\\x4", -1, 0},      // too few digits
        {"\\x4g", -1, 0},
        {"\\d06", -1, 0},
        {"\\d6a5", -1, 0},
        {"\\o18", -1, 0},     // 8 is no octal digit
        {"\\", -1, 0},        // a backslash as the last character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        // Passed by reference, so after a valid escape it stands behind the characters consumed.
        const char* cursor = c.text.data();
        int32_t value = decode_escape(cursor, c.text.data() + c.text.size());
        // For an invalid escape just the sign is checked, so the cursor position is left open in
        // that case.
        if (c.value < 0) {
            EXPECT_LT(value, 0);
        } else {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(cursor - c.text.data(), c.used);
        }
    }
}

// ---- ":" 1 injection ----------------------------------------------------------------------------

TEST_F(LexerTest, InjectionDeliversColonOneThenTheSavedToken) {
    open_main("s x");
    ASSERT_EQ(next_token(), tok::identifier);
    // Saves the current token "s" and makes ":" current at once, without a call of next_token().
    // The next two reads give the 1 and then "s" again, before any more source is read.
    inject_colon_one();
    EXPECT_EQ(token().code, tok::colon);

    EXPECT_EQ(next_token(), tok::integer_literal);
    EXPECT_EQ(token().value, 1);
    EXPECT_EQ(token().length, 0);
    // The injected 1 changes the code, value and length; the text and position are still those of
    // the saved token.
    EXPECT_STREQ(token().text, "s");
    EXPECT_EQ(position(), (Pos{0, 1, 1}));

    EXPECT_EQ(next_token(), tok::identifier);
    EXPECT_STREQ(token().text, "s");
    EXPECT_EQ(token().length, 1);
    // The saved token returns whole, so the 1 of the injected literal must not remain in its
    // value.
    EXPECT_EQ(token().value, 0);
    EXPECT_EQ(position(), (Pos{0, 1, 1}));

    EXPECT_TRUE(next_identifier_at("x", {0, 1, 3}));
    EXPECT_EQ(next_token(), tok::end_of_file);
}

// ---- Expect operations --------------------------------------------------------------------------

TEST_F(LexerTest, ExpectAdvancesPastTheExpectedToken) {
    open_main("( name ENDIF 7 ) end");
    // The expect operations test the current token and then read the next one, so the first token
    // has to be read before the first of them.
    next_token();
    expect_punctuation(tok::lparen);
    EXPECT_EQ(token().code, tok::identifier);
    expect_identifier("variable");
    EXPECT_EQ(token().code, 53);
    expect_keyword(53);
    EXPECT_EQ(token().code, tok::integer_literal);
    expect(tok::integer_literal, "number");
    EXPECT_EQ(token().code, tok::rparen);
    expect_punctuation(tok::rparen);
    EXPECT_EQ(token().code, 35);
    EXPECT_EQ(diagnostics::diagnostics_state.total, 0);
}

TEST_F(LexerTest, ExpectReportsWhatWasMissingAtTheCurrentToken) {
    struct Case {
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*call)();
        const char* printed;
    };
    // Keywords are named in lower case in the message. Code 27 belongs to no keyword, so there is
    // no name to print and error 2347 appears instead.
    const Case cases[] = {
        {[] { expect_punctuation(tok::lparen); }, "Error   2336  (1,3)      '(' expected\n"},
        {[] { expect_punctuation(tok::rparen); }, "Error   2336  (1,3)      ')' expected\n"},
        {[] { expect_punctuation(tok::lbracket); }, "Error   2336  (1,3)      '[' expected\n"},
        {[] { expect_punctuation(tok::rbracket); }, "Error   2336  (1,3)      ']' expected\n"},
        {[] { expect_punctuation(tok::comma); }, "Error   2336  (1,3)      ',' expected\n"},
        {[] { expect_punctuation(tok::assign); }, "Error   2336  (1,3)      '=' expected\n"},
        {[] { expect_identifier("variable"); }, "Error   2336  (1,3)      variable identifier expected\n"},
        {[] { expect_identifier("variable or constant"); },
         "Error   2336  (1,3)      variable or constant identifier expected\n"},
        {[] { expect_keyword(53); }, "Error   2336  (1,3)      'endif' keyword expected\n"},
        {[] { expect_keyword(86); }, "Error   2336  (1,3)      'protected' keyword expected\n"},
        {[] { expect(tok::string_literal, "string"); }, "Error   2336  (1,3)      string expected\n"},
        {[] { expect_keyword(27); }, "Error   2347  (1,3)      Unknown keyword\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        // An integer literal matches none of the expectations in the table, and the two blanks put
        // it in column 3, where each message must point.
        restart("  42");
        ASSERT_EQ(next_token(), tok::integer_literal);
        EXPECT_EQ(fatal_output(c.call), c.printed);
    }
}

}  // namespace
}  // namespace qbx::source::test
