#include "ShownText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// What Print wrote to a temporary file.
std::string Printed(const std::string& text) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) return "(no temporary file)";
    ShownText::Print(file, text);
    std::rewind(file);
    std::string read;
    for (int c; (c = std::fgetc(file)) != EOF;) read.push_back(static_cast<char>(c));
    std::fclose(file);
    return read;
}

TEST(ShownTextTest, OnlyControlCharactersAreEscaped) {
    for (int c = 1; c < 256; ++c) {
        const std::string byte(1, static_cast<char>(c));
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
        const bool control = c < 0x20 || c == 0x7F;
        const std::string expected = "a" + (control ? escaped : byte) + "b";
        EXPECT_EQ(ShownText::Of("a" + byte + "b"), expected) << c;
        EXPECT_EQ(ShownText::Length("a" + byte + "b"), expected.size()) << c;
        EXPECT_EQ(Printed("a" + byte + "b"), expected) << c;
    }
}

TEST(ShownTextTest, PrintWritesEveryByteAroundTheEscapes) {
    const std::string text = std::string("\x1B[2Jname\0with nul\r\n", 19) + "\x7F";
    EXPECT_EQ(Printed(text), ShownText::Of(text));
    EXPECT_EQ(ShownText::Of(text), std::string("\\x1B[2Jname\0with nul\\x0D\\x0A\\x7F", 32));
}

}  // namespace
