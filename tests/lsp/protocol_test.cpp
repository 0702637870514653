// The server's own protocol pieces: JSON, message framing over partial reads, file URIs and the
// mapping of positions between the compiler's counting and the client's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/json.h"
#include "lsp/text.h"
#include "lsp/transport.h"
#include "lsp/uri.h"

namespace qbx::lsp {
namespace {

// ---- JSON ---------------------------------------------------------------------------------------------

TEST(Json, ReadsValuesOfEveryKind) {
    json::Value v;
    std::string error;
    ASSERT_TRUE(json::parse(R"( {"a": [1, -2.5e1, 0.5, true, false, null], "b": {"c": "d"}, "e": 0} )", v, error)) << error;
    ASSERT_TRUE(v.is_object());
    const json::Value& a = v["a"];
    ASSERT_EQ(a.items.size(), 6u);
    EXPECT_EQ(a.items[0].integer(), 1);
    // The test for a whole number goes by value and not by spelling: -2.5e1 has a point and an
    // exponent but equals -25, so the integer is given.
    EXPECT_EQ(a.items[1].integer(), -25);
    EXPECT_EQ(a.items[2].number, 0.5);
    EXPECT_EQ(a.items[2].integer(99), 99);  // not a whole number
    EXPECT_TRUE(a.items[3].flag());
    // The argument is a fallback for a value of the wrong kind. Passing true here, and 7 for the
    // zero below, shows that a stored false or 0 is returned as it is and not taken for absent.
    EXPECT_FALSE(a.items[4].flag(true));
    EXPECT_TRUE(a.items[5].is_null());
    EXPECT_EQ(v["b"]["c"].string(), "d");
    EXPECT_EQ(v["e"].integer(7), 0);
    // Looking up an absent key gives a null value that can itself be indexed, so a chain of
    // lookups needs no check at each step.
    EXPECT_TRUE(v["missing"]["deeper"].is_null());
}

TEST(Json, StringEscapesAndSurrogatesBecomeUtf8) {
    struct Case {
        const char* json;
        std::string text;
    };
    // A pair is joined as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, where 0x3D and 0x200 are what
    // remains of D83D and DE00 above D800 and DC00. A half without its partner becomes U+FFFD, and
    // what follows it is still read. In the last case the literal is split before "A", because A
    // is a hex digit and would otherwise extend the \xBD escape.
    const Case cases[] = {
        {R"("a\"b\\c\/d")", "a\"b\\c/d"},
        {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
        {R"("\u0041\u00e9")", "A\xC3\xA9"},                 // A, e acute
        {R"("\u20AC")", "\xE2\x82\xAC"},                    // the euro sign
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},          // a pair: U+1F600
        {R"("\ud83dx")", "\xEF\xBF\xBDx"},                  // a lone high surrogate: U+FFFD
        {R"("\ude00")", "\xEF\xBF\xBD"},                    // a lone low surrogate
        {R"("\ud83d\u0041")", "\xEF\xBF\xBD" "A"},          // a high one before no low one
    };
    for (const Case& c : cases) {
        json::Value v;
        std::string error;
        ASSERT_TRUE(json::parse(c.json, v, error)) << c.json << ": " << error;
        EXPECT_EQ(v.text, c.text) << c.json;
    }
}

TEST(Json, RefusesWhatIsNotJson) {
    const char* const bad[] = {"",        "{",        "[1,]",     "{\"a\" 1}", "tru",      "01",      "1.",
                               "-",       "\"\\x\"",  "\"\\u12\"", "\"a\nb\"", "[1] 2",    "{1:2}",   "nul"};
    for (const char* text : bad) {
        json::Value v;
        std::string error;
        EXPECT_FALSE(json::parse(text, v, error)) << text;
        // A refusal must also leave a reason in error.
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(Json, NestingBeyondTheLimitIsRefused) {
    json::Value v;
    std::string error;
    // The limit is inclusive: exactly depth_limit arrays inside each other still parse, and one
    // more is refused.
    const std::string fits = std::string(json::depth_limit, '[') + std::string(json::depth_limit, ']');
    EXPECT_TRUE(json::parse(fits, v, error)) << error;
    const std::string deep = std::string(json::depth_limit + 1, '[') + std::string(json::depth_limit + 1, ']');
    EXPECT_FALSE(json::parse(deep, v, error));
}

TEST(Json, WriterSeparatesAndEscapes) {
    json::Writer w;
    w.begin_object();
    w.key("s");
    // The stray 0xFF is not valid UTF-8 and comes out as U+FFFD, while the two bytes of e acute
    // pass through unescaped.
    w.string("q\"\\\n\x01\xC3\xA9\xFF");  // a quote, a backslash, a line feed, a control, e acute, a stray byte
    w.key("list");
    // The writer places the commas itself, so an empty object as the last element must neither
    // lose the comma before it nor leave one after it.
    w.begin_array();
    w.number(-3);
    w.boolean(true);
    w.null();
    w.begin_object();
    w.end_object();
    w.end_array();
    w.end_object();
    EXPECT_EQ(w.out, "{\"s\":\"q\\\"\\\\\\n\\u0001\xC3\xA9\xEF\xBF\xBD\",\"list\":[-3,true,null,{}]}");
}

TEST(Json, AValueWrittenBackReadsTheSame) {
    json::Value v;
    std::string error;
    // The input has no blanks, since the result is compared as text. Members must therefore keep
    // their order, and 2.5 its spelling.
    ASSERT_TRUE(json::parse(R"({"id":"x7","n":[1,2.5,{"k":null}]})", v, error));
    json::Writer w;
    w.value(v);
    EXPECT_EQ(w.out, R"({"id":"x7","n":[1,2.5,{"k":null}]})");
}

// ---- Framing ------------------------------------------------------------------------------------------

// Feeds `bytes` in pieces of `piece` bytes and collects every message cut.
std::vector<std::string> cut(const std::string& bytes, size_t piece) {
    // One Framer lives through the whole loop, because a header or body begun in one piece is
    // finished by a later one.
    Framer f;
    std::vector<std::string> bodies;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        // The last piece may be shorter than the others, as substr stops at the end of the bytes.
        // One piece can also complete several messages, so next_frame is called until it gives
        // something other than a message.
        feed(f, std::string_view(bytes).substr(at, piece));
        std::string body;
        while (next_frame(f, body) == Frame::message) bodies.push_back(body);
    }
    return bodies;
}

TEST(Framing, MessagesArriveWholeWhateverThePieces) {
    // The Content-Type line ends in a single CR LF and so joins the header of the second message.
    // The third body is 8 bytes but 7 characters, which fails if the length counts characters.
    const std::string stream = frame("{\"a\":1}") + "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\n" +
                               frame("[]") + frame("{\"\xC3\xA9\":2}");
    // Pieces of 1 byte split every CR LF and the two bytes of e acute, while 4096 delivers the
    // whole stream at once.
    for (size_t piece : {1u, 2u, 3u, 7u, 64u, 4096u}) {
        const std::vector<std::string> bodies = cut(stream, piece);
        ASSERT_EQ(bodies.size(), 3u) << "pieces of " << piece;
        EXPECT_EQ(bodies[0], "{\"a\":1}");
        EXPECT_EQ(bodies[1], "[]");
        EXPECT_EQ(bodies[2], "{\"\xC3\xA9\":2}");
    }
}

TEST(Framing, TheLengthIsReadWithoutRegardToCaseAndBlanks) {
    EXPECT_EQ(cut("content-length:  2 \r\n\r\n{}", 5), std::vector<std::string>{"{}"});
}

TEST(Framing, AHeaderWithoutLengthIsSkipped) {
    Framer f;
    feed(f, "Content-Length: x\r\n\r\n" + frame("{}"));
    std::string body;
    // The bad header is reported once and consumed, so the next call goes on with the message
    // behind it.
    EXPECT_EQ(next_frame(f, body), Frame::bad_header);
    EXPECT_EQ(next_frame(f, body), Frame::message);
    EXPECT_EQ(body, "{}");
}

TEST(Framing, ALengthTooLargeEndsTheBodyAtTheNextHeader) {
    Framer f;
    // The body is 2 bytes though 20 are announced. Taking the length at its word would swallow the
    // first 18 bytes of the next frame.
    feed(f, "Content-Length: 20\r\n\r\n{}" + frame("[1]"));
    std::string body;
    ASSERT_EQ(next_frame(f, body), Frame::message);
    EXPECT_EQ(body, "{}");
    ASSERT_EQ(next_frame(f, body), Frame::message);
    EXPECT_EQ(body, "[1]");
    // With nothing after the body, the input going quiet ends it.
    Framer quiet;
    // Only 19 of the 20 announced bytes are there, 2 of body and 17 of header text, so next_frame
    // has to wait. cut_short then gives the body without that header text.
    feed(quiet, "Content-Length: 20\r\n\r\n{}Content-Length: 3");
    EXPECT_EQ(next_frame(quiet, body), Frame::need_more);
    ASSERT_TRUE(cut_short(quiet, body));
    EXPECT_EQ(body, "{}");
}

TEST(Framing, ABodyOverTheLimitIsReadPastKeepingItsStart) {
    Framer f;
    const size_t size = body_limit + 10;
    feed(f, "Content-Length: " + std::to_string(size) + "\r\n\r\n{\"id\":3,");
    std::string body;
    EXPECT_EQ(next_frame(f, body), Frame::need_more);
    const std::string filler(1 << 20, 'x');
    // The 8 bytes of the body's start were already sent along with the header.
    size_t sent = 8;
    while (sent + filler.size() <= size) {
        feed(f, filler);
        sent += filler.size();
    }
    // The loop feeds without calling next_frame, so feed itself has to drop the bytes of an
    // oversized body as they arrive.
    EXPECT_LT(f.buffer.size(), 64u);  // nothing of the body is kept beyond its start
    // The rest of the body and the next frame come in one feed, so the skipping must stop at
    // exactly the announced byte or the following message is lost.
    feed(f, std::string(size - sent, 'y') + frame("{}"));
    ASSERT_EQ(next_frame(f, body), Frame::too_large);
    // The kept start still holds the id member, although the body as a whole was discarded.
    EXPECT_EQ(body.substr(0, 8), "{\"id\":3,");
    ASSERT_EQ(next_frame(f, body), Frame::message);
    EXPECT_EQ(body, "{}");
}

// ---- URIs ---------------------------------------------------------------------------------------------

TEST(Uri, PosixNames) {
    struct Case {
        const char* uri;
        const char* path;
    };
    const Case cases[] = {
        {"file:///home/me/my%20macros/a.s", "/home/me/my macros/a.s"},
        {"file:///tmp/%C3%A9t%C3%A9.s", "/tmp/\xC3\xA9t\xC3\xA9.s"},
        {"file:///a/b%23c.s", "/a/b#c.s"},
    };
    // Each pair is checked both ways, so the URIs listed must be in the spelling that
    // uri_from_path writes: upper case hex digits, and slashes left unescaped.
    for (const Case& c : cases) {
        EXPECT_EQ(path_from_uri(c.uri, false), c.path) << c.uri;
        EXPECT_EQ(uri_from_path(c.path, false), c.uri) << c.path;
    }
    // The scheme is matched without regard to case and the host localhost is dropped. These
    // spellings are only read, never written back.
    EXPECT_EQ(path_from_uri("FILE://localhost/x.s", false), "/x.s");
    // A URI of another scheme gives an empty path, which callers must take as no file.
    EXPECT_EQ(path_from_uri("untitled:Untitled-1", false), "");
}

TEST(Uri, WindowsNamesWithDriveLettersAndHosts) {
    EXPECT_EQ(path_from_uri("file:///c%3A/Users/Me/a%20b.s", true), "c:\\Users\\Me\\a b.s");
    EXPECT_EQ(path_from_uri("file:///C:/x/y.s", true), "C:\\x\\y.s");
    EXPECT_EQ(path_from_uri("file://server/share/m.s", true), "\\\\server\\share\\m.s");
    // The colon is written unescaped, so a client that sent c%3A gets a different spelling back.
    // Names therefore have to be compared through name_key and not as text.
    EXPECT_EQ(uri_from_path("C:\\Users\\Me\\a b.s", true), "file:///C:/Users/Me/a%20b.s");
    EXPECT_EQ(uri_from_path("\\\\server\\share\\m.s", true), "file://server/share/m.s");
    // Both spellings of one file are the same file.
    EXPECT_EQ(name_key(path_from_uri("file:///c%3A/X/Y.s", true), true),
              name_key(path_from_uri("file:///C:/x/y.s", true), true));
}

// ---- Positions ----------------------------------------------------------------------------------------

TEST(Positions, LinesEndAtCrLfCrAndLf) {
    const std::string text = "a\r\nbb\rccc\nd";
    const Lines lines = index_lines(text);
    // The lines start at 0, 3, 6 and 10. Counting CR LF as two line ends would give five.
    ASSERT_EQ(lines.starts.size(), 4u);
    EXPECT_EQ(line_text(text, lines, 0), "a");
    EXPECT_EQ(line_text(text, lines, 1), "bb");
    EXPECT_EQ(line_text(text, lines, 2), "ccc");
    EXPECT_EQ(line_text(text, lines, 3), "d");
    // An index past the last line gives an empty text.
    EXPECT_EQ(line_text(text, lines, 4), "");
}

TEST(Positions, ColumnsInEachUnit) {
    // A tab, e acute (2 bytes), the euro sign (3 bytes), U+1F600 (4 bytes, a surrogate pair), "x".
    const std::string line = "\t\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80x";
    struct Case {
        int32_t byte;
        int32_t utf8, utf16, utf32;
    };
    // Each row is the start of a character or the end of the line. The units part at byte 10:
    // behind the 4-byte character UTF-16 has counted 5 and UTF-32 only 4. The tab counts as one
    // column.
    const Case cases[] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {3, 3, 2, 2}, {6, 6, 3, 3}, {10, 10, 5, 4}, {11, 11, 6, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(client_column(line, c.byte, Encoding::utf8, Units::utf8), c.utf8) << c.byte;
        EXPECT_EQ(client_column(line, c.byte, Encoding::utf8, Units::utf16), c.utf16) << c.byte;
        EXPECT_EQ(client_column(line, c.byte, Encoding::utf8, Units::utf32), c.utf32) << c.byte;
        EXPECT_EQ(byte_offset(line, c.utf16, Encoding::utf8, Units::utf16), c.byte) << c.byte;
        EXPECT_EQ(byte_offset(line, c.utf32, Encoding::utf8, Units::utf32), c.byte) << c.byte;
    }
    // Inside a surrogate pair, the character's start; past the end, the line's length.
    EXPECT_EQ(byte_offset(line, 4, Encoding::utf8, Units::utf16), 6);
    EXPECT_EQ(byte_offset(line, 99, Encoding::utf8, Units::utf16), 11);
}

TEST(Positions, SingleByteSourceEncodings) {
    // "é€" in Windows-1252: two bytes, each one character; in UTF-8 units, 2 and 3 bytes.
    const std::string line = "\xE9\x80x";
    EXPECT_EQ(client_column(line, 2, Encoding::cp1252, Units::utf16), 2);
    // The columns count the bytes the text would have in UTF-8, not those in the file: 2 for e
    // acute and 3 for the euro sign make 5.
    EXPECT_EQ(client_column(line, 2, Encoding::cp1252, Units::utf8), 5);
    EXPECT_EQ(byte_offset(line, 5, Encoding::cp1252, Units::utf8), 2);
    EXPECT_EQ(decode(line, Encoding::cp1252), "\xC3\xA9\xE2\x82\xACx");
    // Byte 0x80 is the euro sign in Windows-1252 but the control character U+0080 in Latin-1, so
    // the two encodings cannot stand in for each other.
    EXPECT_EQ(decode(line, Encoding::latin1), "\xC3\xA9\xC2\x80x");
    EXPECT_EQ(encode("\xC3\xA9\xE2\x82\xAC\xE2\x98\x83", Encoding::cp1252), "\xE9\x80?");  // a snowman has no byte
    EXPECT_EQ(encoding_named("Windows-1252"), Encoding::cp1252);
    EXPECT_EQ(encoding_named("ISO-8859-1"), Encoding::latin1);
    EXPECT_EQ(encoding_named("utf8"), Encoding::utf8);
}

TEST(Positions, AClientPositionIsAByteOffsetOfTheText) {
    const std::string text = "ab\r\n\xC3\xA9z\n";
    const Lines lines = index_lines(text);
    EXPECT_EQ(text_offset(text, lines, 0, 1, Encoding::utf8, Units::utf16), 1u);
    EXPECT_EQ(text_offset(text, lines, 1, 1, Encoding::utf8, Units::utf16), 6u);
    EXPECT_EQ(text_offset(text, lines, 1, 9, Encoding::utf8, Units::utf16), 7u);  // past the end: before the line end
    // A line past the end of the text gives the text's size, so the offset stays in range.
    EXPECT_EQ(text_offset(text, lines, 7, 0, Encoding::utf8, Units::utf16), text.size());
}

TEST(Positions, LinesMoveByTheChangedRegion) {
    const std::string before = "a\nb\nc\nd\n";
    const std::string after = "a\nX\nY\nc\nd\n";  // b became two lines
    const LineShift s = shift_lines(before, after);
    EXPECT_EQ(new_line(s, 0), 0);
    EXPECT_EQ(new_line(s, 1), -1);  // b was changed
    // Line c lies behind the change, which put two lines in place of one, so it moves by 1, from 2
    // to 3.
    EXPECT_EQ(new_line(s, 2), 3);
    EXPECT_EQ(new_line(s, 3), 4);
    EXPECT_EQ(old_line(s, 4), 3);
    EXPECT_EQ(old_line(s, 2), -1);
}

}  // namespace
}  // namespace qbx::lsp
