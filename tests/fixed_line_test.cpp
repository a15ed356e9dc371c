/*
 * Checks that pieces streamed into a line come out joined and ended by one newline, and that text
 * beyond the fixed capacity is cut.
 */
#include "app/fixed_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FixedLine, EndsEveryLineWithOneNewline) {
    const struct {
        const char* name;
        // Pieces left out are empty strings, so the first case streams three of them and still
        // expects a newline.
        std::string pieces[3];
        std::string line;
    } cases[] = {
        {"empty", {}, "\n"},
        {"pieces joined", {"Lost the connection to the X display ", ":7", ""},
         "Lost the connection to the X display :7\n"},
        {"a newline of its own kept", {"Can not create XImage\n", "", ""},
         "Can not create XImage\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixedLine line;
        for (const std::string& piece : c.pieces) {
            line << piece.c_str();
        }
        EXPECT_EQ(line.terminated(), c.line);
    }
}

// A DISPLAY or an error text can be any length; the line is cut, never its end or the buffer.
TEST(FixedLine, CutsAnOverlongTextAndKeepsItsEnd) {
    const std::string long_text(FixedLine::capacity * 2, 'x');
    FixedLine line("Cannot open the X display ");
    line << long_text.c_str() << ": no X server";
    const std::string text = line.terminated();
    // The newline is counted here, so at most capacity - 2 characters of text survive.
    EXPECT_EQ(text.size(), FixedLine::capacity - 1);
    EXPECT_EQ(text.rfind("Cannot open the X display xxx", 0), 0u);
    EXPECT_EQ(text.back(), '\n');
    // The long text has already filled the line, so nothing streamed after it appears.
    EXPECT_EQ(text.find(": no X server"), std::string::npos);
}

}  // namespace
