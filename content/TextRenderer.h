#pragma once
// Text for the screen pictures, rendered with SDL2_ttf from the DejaVu faces
// (found through fontconfig) into the generator's pictures.

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "content/Image.h"

struct _TTF_Font;

namespace content {

enum class Align { Left, Centre, Right };

struct TextStyle {
    int size = 24;
    bool bold = true;
    Rgba colour = MakeRgb(255, 255, 255);
    int outline = 0;  // outline width in pixels, 0 for none
    Rgba outlineColour = MakeRgb(0, 0, 0);
    int shadow = 0;  // drop-shadow offset in pixels, 0 for none
    Rgba shadowColour = MakeRgb(0, 0, 0, 160);
};

// Safe to share between threads: the font library is used by one at a time.
class TextRenderer {
public:
    TextRenderer();
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // One line of text as a picture of its own size.
    Image Render(const std::string& text, const TextStyle& style);
    // Draws one line with its top at y; x is the left edge, the centre or the
    // right edge by align. Returns the width drawn.
    int Draw(Image& target, float x, float y, const std::string& text, const TextStyle& style,
             Align align = Align::Left);
    // Draws lines (split at '\n') from the top y, each line height apart.
    void DrawLines(Image& target, float x, float y, const std::string& text, const TextStyle& style, Align align,
                   float lineHeight);
    // The size a line takes.
    std::pair<int, int> Measure(const std::string& text, const TextStyle& style);

private:
    _TTF_Font* Font(int size, bool bold, int outline);  // with lock_ held
    std::mutex lock_;
    std::string regularFile_, boldFile_;
    std::map<std::tuple<int, bool, int>, _TTF_Font*> fonts_;
};

}  // namespace content
