// DrawText's line breaking and placement.
#include "d3dx9_textlayout.h"

namespace d3dx {

namespace {

// Breaks a text into lines and gives each one an offset in the box, touching neither font nor
// device: widths come from the caller's measuring function. LayoutText cuts the text at line
// breaks and hands each paragraph to Builder, which appends one line, or several when wrapping.
// Only when the list of lines is complete are the total width and height taken, and from them each
// line's x and y.
inline bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

class Builder {
public:
    Builder(const char* text, DWORD format, int boxWidth, const MeasureText& measure)
        : text_(text), format_(format), boxWidth_(boxWidth), measure_(measure) {}

    void Line(size_t begin, size_t end, bool trimSpaces) {
        if (trimSpaces)
            while (end > begin && IsSpace(text_[end - 1])) --end;
        int width = end > begin ? measure_(text_ + begin, end - begin) : 0;
        lines.push_back({begin, end, width, 0, 0});
    }

    // Greedy word wrap of the paragraph [begin, end).
    void Wrap(size_t begin, size_t end) {
        size_t lineStart = begin;
        for (;;) {
            size_t p = lineStart, lineEnd = lineStart;
            bool any = false;
            while (p < end) {
                size_t wordStart = p;
                while (wordStart < end && IsSpace(text_[wordStart])) ++wordStart;
                if (wordStart >= end) break;
                size_t wordEnd = wordStart;
                while (wordEnd < end && !IsSpace(text_[wordEnd])) ++wordEnd;
                // Measured from the line's start, not summed word by word, so inner spaces count.
                // With 10-pixel characters and a box of 50, "one two" measures 70 and the line
                // ends after "one".
                const int width = measure_(text_ + lineStart, wordEnd - lineStart);
                if (any && width > boxWidth_) break;
                lineEnd = wordEnd;
                p = wordEnd;
                any = true;
                if (width > boxWidth_) break;  // a first word wider than the box stands alone
            }
            // No word was found: the paragraph is empty or all spaces, and still gives one line,
            // of width 0.
            if (!any) {
                Line(lineStart, end, true);
                return;
            }
            Line(lineStart, lineEnd, true);
            size_t next = lineEnd;
            while (next < end && IsSpace(text_[next])) ++next;
            if (next >= end) return;
            lineStart = next;
        }
    }

    std::vector<TextLine> lines;

private:
    const char* text_;
    DWORD format_;
    int boxWidth_;
    const MeasureText& measure_;
};

}  // namespace

TextLayout LayoutText(const char* text, size_t length, DWORD format, int boxWidth, int boxHeight, int lineHeight,
                      const MeasureText& measure) {
    TextLayout out;
    if (!text || length == 0) return out;
    Builder b(text, format, boxWidth, measure);
    const bool single = (format & DT_SINGLELINE) != 0;
    const bool wrap = (format & DT_WORDBREAK) != 0 && !single;
    if (single) {
        b.Line(0, length, false);
    } else {
        size_t pos = 0;
        for (;;) {
            size_t end = pos;
            while (end < length && text[end] != '\r' && text[end] != '\n') ++end;
            if (wrap)
                b.Wrap(pos, end);
            else
                b.Line(pos, end, false);
            if (end >= length) break;
            end += (text[end] == '\r' && end + 1 < length && text[end + 1] == '\n') ? 2 : 1;
            // "a\n" stops here with one line, while "a\n\nb" gives three, the middle one empty.
            if (end >= length) break;  // a final break starts no further line
            pos = end;
        }
    }
    out.lines = std::move(b.lines);
    for (const TextLine& l : out.lines)
        if (l.width > out.width) out.width = l.width;
    out.height = static_cast<int>(out.lines.size()) * lineHeight;

    int top = 0;
    // A block taller than the box gets a negative top: 32 pixels in a box of 10 start at -11 when
    // centred and at -22 at the bottom.
    if (format & DT_VCENTER)
        top = (boxHeight - out.height) / 2;
    else if (format & DT_BOTTOM)
        top = boxHeight - out.height;
    for (size_t i = 0; i < out.lines.size(); ++i) {
        TextLine& l = out.lines[i];
        if (format & DT_CENTER)
            l.x = (boxWidth - l.width) / 2;
        else if (format & DT_RIGHT)
            l.x = boxWidth - l.width;
        l.y = top + static_cast<int>(i) * lineHeight;
    }
    return out;
}

}  // namespace d3dx
