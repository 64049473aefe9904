// Internal to the D3DX stand-in: how DrawTextA lays text out, as a pure function of the text,
// the format flags, the box and the glyph widths, so that it can be tested without a font.
//
// Rules (those of DrawText):
//   - without DT_SINGLELINE, "\r\n", "\n" and "\r" each end a line; a break at the very end of
//     the text starts no further line. With DT_SINGLELINE they are part of the one line;
//   - with DT_WORDBREAK (and not DT_SINGLELINE), a line ends before the word that would cross
//     the box's right edge; the spaces at such a break belong to neither line. A word wider than
//     the box stays whole on a line of its own and runs past the edge;
//   - spaces and tabs separate words; in word-wrapped text, spaces that end a line do not count
//     to its width;
//   - an empty text has no lines;
//   - every line is lineHeight high; the height is the number of lines times lineHeight;
//   - DT_CENTER / DT_RIGHT place each line in the box's width; DT_VCENTER / DT_BOTTOM place the
//     whole block in the box's height (DT_TOP / DT_LEFT are 0).
#pragma once

#include <d3d9.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace d3dx {

struct TextLine {
    size_t begin;  // byte offsets into the text: [begin, end)
    size_t end;
    int width;  // pixels
    int x;      // offset of the line from the box's left edge
    int y;      // offset of the line's top from the box's top edge
};

struct TextLayout {
    std::vector<TextLine> lines;
    int width = 0;   // the widest line
    int height = 0;  // lines x line height
};

// Width in pixels of text[0, count) drawn on one line.
typedef std::function<int(const char* text, size_t count)> MeasureText;

TextLayout LayoutText(const char* text, size_t length, DWORD format, int boxWidth, int boxHeight, int lineHeight,
                      const MeasureText& measure);

}  // namespace d3dx
