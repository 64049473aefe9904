// DrawText's layout rules, with a font whose every character is 10 pixels wide.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "d3dx9_textlayout.h"
#include "d3dx9core.h"

namespace {

// Checks how LayoutText splits a string into lines and places them in a box. Layout makes the call
// with a fixed line height and a measuring callback under which width is just the character count
// times 10, so expected numbers can be worked out by counting. Lines turns the offsets in the
// result back into strings for comparison with the tables. The tests go from breaking and
// wrapping, through empty input, to alignment, and need neither a device nor a font.
constexpr int kLine = 20;

// The callback ignores the characters and looks at the count alone: "hello world" has 11 and
// measures 110. The result refers to the text by offset, so a caller must keep the same string to
// read the lines back.
d3dx::TextLayout Layout(const std::string& text, DWORD format, int boxW, int boxH = 100) {
    return d3dx::LayoutText(text.data(), text.size(), format, boxW, boxH, kLine,
                            [](const char*, size_t n) { return static_cast<int>(n) * 10; });
}

// The end offset is exclusive, so a line with begin equal to end comes back as "", as between two
// breaks in a row.
std::vector<std::string> Lines(const std::string& text, const d3dx::TextLayout& layout) {
    std::vector<std::string> out;
    for (const d3dx::TextLine& l : layout.lines) out.push_back(text.substr(l.begin, l.end - l.begin));
    return out;
}

}  // namespace

TEST(D3DXTextLayout, LineBreaksAndWordWrap) {
    // The width is that of the widest line, not of the box. The expected height is not listed
    // because it follows from the number of lines.
    struct Case {
        const char* name;
        std::string text;
        DWORD format;
        int boxW;
        std::vector<std::string> lines;
        int width;
    };
    const DWORD wrap = DT_WORDBREAK | DT_NOCLIP;
    // The 110 and 109 rows pin the edge: a line as wide as the box still fits, one pixel less
    // wraps. In the greedy row "a b" takes exactly 30, and adding " c" would need 50.
    const Case cases[] = {
        {"one line", "abc", DT_NOCLIP, 100, {"abc"}, 30},
        {"LF breaks", "ab\ncd", DT_NOCLIP, 100, {"ab", "cd"}, 20},
        {"CR LF is one break", "ab\r\ncd", DT_NOCLIP, 100, {"ab", "cd"}, 20},
        {"CR alone breaks", "ab\rcd", DT_NOCLIP, 100, {"ab", "cd"}, 20},
        {"empty line between", "ab\n\ncd", DT_NOCLIP, 100, {"ab", "", "cd"}, 20},
        {"final break starts no line", "ab\n", DT_NOCLIP, 100, {"ab"}, 20},
        {"single line keeps breaks in", "ab\ncd", DT_SINGLELINE, 100, {"ab\ncd"}, 50},
        {"no wrap without WORDBREAK", "hello world", DT_NOCLIP, 50, {"hello world"}, 110},
        {"wraps before the word crossing the edge", "hello world", wrap, 60, {"hello", "world"}, 50},
        {"exactly fitting stays on one line", "hello world", wrap, 110, {"hello world"}, 110},
        {"one pixel short wraps", "hello world", wrap, 109, {"hello", "world"}, 50},
        {"long word stands alone", "a verylongword b", wrap, 50, {"a", "verylongword", "b"}, 120},
        {"spaces at a break belong to no line", "aa   bb", wrap, 30, {"aa", "bb"}, 20},
        {"greedy fill", "a b c d e", wrap, 30, {"a b", "c d", "e"}, 30},
        {"wrap and breaks together", "aa bb\ncc dd", wrap, 30, {"aa", "bb", "cc", "dd"}, 20},
        {"leading spaces kept", "  ab", wrap, 100, {"  ab"}, 40},
        {"trailing spaces do not count when wrapping", "ab   ", wrap, 100, {"ab"}, 20},
        {"zero-width box puts each word alone", "ab cd", wrap, 0, {"ab", "cd"}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d3dx::TextLayout layout = Layout(c.text, c.format, c.boxW);
        EXPECT_EQ(Lines(c.text, layout), c.lines);
        EXPECT_EQ(layout.width, c.width);
        // Empty lines take up height too: "ab", "" and "cd" give 60, with y at 0, 20 and 40.
        EXPECT_EQ(layout.height, static_cast<int>(c.lines.size()) * kLine);
        for (size_t i = 0; i < layout.lines.size(); ++i) EXPECT_EQ(layout.lines[i].y, static_cast<int>(i) * kLine);
    }
}

TEST(D3DXTextLayout, EmptyTextHasNoLines) {
    d3dx::TextLayout layout = Layout("", DT_WORDBREAK, 100);
    EXPECT_TRUE(layout.lines.empty());
    EXPECT_EQ(layout.height, 0);
    // A null pointer with a length of 5 must also give no lines, so the length alone can't decide
    // whether there is text.
    EXPECT_TRUE(d3dx::LayoutText(nullptr, 5, 0, 100, 100, kLine, [](const char*, size_t) { return 0; }).lines.empty());
}

TEST(D3DXTextLayout, AlignmentInTheBox) {
    struct Case {
        DWORD format;
        int x, y;
    };
    // "ab" is 20 wide and one line of 20 high in a 100 x 100 box: centred it starts at (100 - 20)
    // / 2 = 40, right or bottom aligned at 100 - 20 = 80. The vertical flags take effect here
    // without DT_SINGLELINE.
    const Case cases[] = {
        {DT_LEFT | DT_TOP, 0, 0}, {DT_CENTER, 40, 0}, {DT_RIGHT, 80, 0},
        {DT_VCENTER, 0, 40},      {DT_BOTTOM, 0, 80}, {DT_CENTER | DT_BOTTOM, 40, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        d3dx::TextLayout layout = Layout("ab", c.format, 100, 100);
        // Stops the test before lines[0] is read from an empty list.
        ASSERT_EQ(layout.lines.size(), 1u);
        EXPECT_EQ(layout.lines[0].x, c.x);
        EXPECT_EQ(layout.lines[0].y, c.y);
    }
    // Each line of a block is centred on its own.
    d3dx::TextLayout two = Layout("abcd\nab", DT_CENTER, 100);
    // "abcd" is 40 wide and starts at (100 - 40) / 2 = 30, while "ab" is 20 wide and starts at 40.
    EXPECT_EQ(two.lines[0].x, 30);
    EXPECT_EQ(two.lines[1].x, 40);
}
