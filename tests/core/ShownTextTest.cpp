/*
 * Checks that ShownText::Of, ShownText::Length and ShownText::Print agree on how text is shown.
 * Printable ASCII and well-formed UTF-8 stand as they are. Controls, including C1 controls encoded
 * as UTF-8, and every byte of an ill-formed sequence become "\x" and two upper-case hex digits.
 * Length must equal the size of the expected shown text, and Print must write exactly that text.
 */
#include "core/ShownText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace quorrel {

namespace {

// What Print wrote to a temporary file.
std::string Printed(const std::string& text) {
    // Where no temporary file can be made, the returned text matches no expectation, so the test
    // fails instead of crashing.
    std::FILE* file = std::tmpfile();
    if (file == nullptr) return "(no temporary file)";
    ShownText::Print(file, text);
    std::rewind(file);
    std::string read;
    // Reads byte by byte so that an embedded NUL that Print writes is kept.
    for (int c; (c = std::fgetc(file)) != EOF;) read.push_back(static_cast<char>(c));
    std::fclose(file);
    return read;
}

// A byte alone: ASCII stands as it is but for its controls; a byte from 0x80 up is never UTF-8
// by itself.
TEST(ShownTextTest, SingleBytesEscapedAreControlsAndNonText) {
    // The loop starts at 1 because NUL is not escaped: the next test expects it to pass through
    // unchanged. Every byte from 0x80 up is escaped as well, since it is ill-formed UTF-8 on its
    // own. For example, c = 0x9B shows as "a\x9Bb".
    for (int c = 1; c < 256; ++c) {
        const std::string byte(1, static_cast<char>(c));
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
        const bool control = c < 0x20 || c >= 0x7F;
        const std::string expected = "a" + (control ? escaped : byte) + "b";
        EXPECT_EQ(ShownText::Of("a" + byte + "b"), expected) << c;
        EXPECT_EQ(ShownText::Length("a" + byte + "b"), expected.size()) << c;
        EXPECT_EQ(Printed("a" + byte + "b"), expected) << c;
    }
}

TEST(ShownTextTest, PrintWritesEveryByteAroundTheEscapes) {
    // The explicit length 19 keeps the embedded NUL. With DEL added there are 20 bytes, and ESC,
    // CR, LF and DEL each grow from one byte to four, so 20 + 3 × 4 = 32, the length of the
    // expected string.
    const std::string text = std::string("\x1B[2Jname\0with nul\r\n", 19) + "\x7F";
    EXPECT_EQ(Printed(text), ShownText::Of(text));
    EXPECT_EQ(ShownText::Of(text), std::string("\\x1B[2Jname\0with nul\\x0D\\x0A\\x7F", 32));
}

TEST(ShownTextTest, Utf8StandsAsItIsAndEverythingElseIsEscapedBytewise) {
    struct Case {
        const char* what;
        std::string text;
        std::string shown;
    };
    // U+0080 to U+009F (C2 80 to C2 9F) are well formed but escaped as controls, while C2 A0 is
    // not. In an ill-formed sequence, each byte is escaped alone and scanning resumes at the next
    // byte, so "\xC3(" keeps its "(" and a letter after a bad byte still stands.
    const Case cases[] = {
        {"two-byte letter", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"three-byte sign", "\xE2\x82\xAC 5", "\xE2\x82\xAC 5"},
        {"four-byte symbol", "\xF0\x9F\x93\x88.lpt", "\xF0\x9F\x93\x88.lpt"},
        {"first C1 control",
         "a\xC2\x80"
         "b",
         "a\\xC2\\x80b"},
        {"CSI, a C1 control",
         "\xC2\x9B"
         "2J",
         "\\xC2\\x9B2J"},
        {"last C1 control", "\xC2\x9F", "\\xC2\\x9F"},
        {"no-break space follows the C1 range", "\xC2\xA0", "\xC2\xA0"},
        {"lone continuation byte", "\x80x", "\\x80x"},
        {"lead byte cut off by the end", "ab\xC3", "ab\\xC3"},
        {"lead byte before ASCII", "\xC3(", "\\xC3("},
        {"three-byte sequence cut short", "\xE2\x82x", "\\xE2\\x82x"},
        {"overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
        {"overlong three-byte", "\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
        {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"Latin-1 name", "plot\xFF.png", "plot\\xFF.png"},
        {"valid after invalid", "\xFF\xC3\xA9\x1B", "\\xFF\xC3\xA9\\x1B"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShownText::Of(c.text), c.shown) << c.what;
        EXPECT_EQ(ShownText::Length(c.text), c.shown.size()) << c.what;
        EXPECT_EQ(Printed(c.text), c.shown) << c.what;
    }
}

}  // namespace

}  // namespace quorrel
