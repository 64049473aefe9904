/*
 * Turns lines of UTF-8 text into pictures with an optional outline and drop shadow, and pastes
 * them onto other pictures. DrawLines splits the text, Draw places one line, and Render composes
 * its layers. The font files are looked up once at construction, and opened fonts stay in a map
 * until destruction. Render and Measure hold the lock while they use that map and the font
 * library. Draw and DrawLines must not take it themselves: the mutex is not recursive, and Render
 * locks it further down.
 */
#include "content/TextRenderer.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <tuple>

namespace content {

namespace {

// The file of a DejaVu Sans face, through fontconfig; the Debian path when
// fontconfig finds nothing.
std::string FindFace(bool bold) {
    // Stays empty if a step below fails; an empty result cannot contain the family name, so the
    // fixed path is then used.
    std::string result;
    // A configuration of our own, released again, rather than the library's global one.
    if (FcConfig* config = FcInitLoadConfigAndFonts()) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(bold ? "DejaVu Sans:bold" : "DejaVu Sans"));
        if (pattern) {
            // Matching expects both substitutions to have been applied to the pattern first.
            FcConfigSubstitute(config, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult res = FcResultNoMatch;
            // This is the closest font installed, which may be of another family, hence the check
            // of the name further down.
            FcPattern* match = FcFontMatch(config, pattern, &res);
            if (match) {
                FcChar8* file = nullptr;
                // The string belongs to the match, so it is copied before the match is destroyed.
                if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
                    result = reinterpret_cast<const char*>(file);
                FcPatternDestroy(match);
            }
            FcPatternDestroy(pattern);
        }
        FcConfigDestroy(config);
    }
    // Only a DejaVu face will do: the pictures are laid out for its metrics.
    if (result.find("DejaVu") == std::string::npos || !std::filesystem::exists(result))
        result = bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                      : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    return result;
}

}  // namespace

TextRenderer::TextRenderer() {
    if (TTF_Init() != 0) throw std::runtime_error(std::string("TTF_Init failed: ") + TTF_GetError());
    regularFile_ = FindFace(false);
    boldFile_ = FindFace(true);
}

TextRenderer::~TextRenderer() {
    // Fonts have to be closed while the library is still initialised, so this comes before
    // TTF_Quit.
    for (auto& entry : fonts_) TTF_CloseFont(entry.second);
    TTF_Quit();
}

// Outline width is a setting of the opened font, so it is part of the key: plain and outlined text
// of one size use two handles, and neither changes the other's. A font that fails to open throws
// and leaves no entry behind.
_TTF_Font* TextRenderer::Font(int size, bool bold, int outline) {
    auto key = std::make_tuple(size, bold, outline);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    const std::string& file = bold ? boldFile_ : regularFile_;
    TTF_Font* font = TTF_OpenFont(file.c_str(), size);
    if (!font) throw std::runtime_error("cannot open font " + file + ": " + TTF_GetError());
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    TTF_SetFontOutline(font, outline);
    fonts_[key] = font;
    return font;
}

std::pair<int, int> TextRenderer::Measure(const std::string& text, const TextStyle& style) {
    std::lock_guard<std::mutex> hold(lock_);
    int w = 0, h = 0;
    TTF_SizeUTF8(Font(style.size, style.bold, 0), text.c_str(), &w, &h);
    // The same margins as Render adds. With outline 2 and shadow 3, both sides grow by 2 * 2 + 3 =
    // 7 pixels.
    return {w + 2 * style.outline + style.shadow, h + 2 * style.outline + style.shadow};
}

Image TextRenderer::Render(const std::string& text, const TextStyle& style) {
    // Copies a surface into an Image and leaves the surface for the caller to free. RGBA32 puts
    // the bytes in the order r, g, b, a on either endianness.
    auto toImage = [](SDL_Surface* s) {
        SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        Image img(conv->w, conv->h, MakeRgb(0, 0, 0, 0));
        SDL_LockSurface(conv);
        for (int y = 0; y < conv->h; ++y) {
            // Rows can be padded, so each one starts at a multiple of the pitch, not of 4 * w.
            const uint8_t* row = static_cast<const uint8_t*>(conv->pixels) + y * conv->pitch;
            for (int x = 0; x < conv->w; ++x)
                img.Set(x, y, Rgba{row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]});
        }
        SDL_UnlockSurface(conv);
        SDL_FreeSurface(conv);
        return img;
    };
    // Empty text gives one transparent pixel whatever the style, so Draw returns a width of 1 for
    // it.
    if (text.empty()) return Image(1, 1, MakeRgb(0, 0, 0, 0));
    std::lock_guard<std::mutex> hold(lock_);
    auto colour = [](Rgba c) { return SDL_Color{c.r, c.g, c.b, c.a}; };
    SDL_Surface* fill = TTF_RenderUTF8_Blended(Font(style.size, style.bold, 0), text.c_str(), colour(style.colour));
    if (!fill) throw std::runtime_error(std::string("text rendering failed: ") + TTF_GetError());
    Image body = toImage(fill);
    SDL_FreeSurface(fill);
    int o = style.outline, sh = style.shadow;
    // Layers go on from back to front: shadow, outline, then body. The body sits at (o, o) to
    // leave room for the outline on all sides, and the shadow lies sh further right and down.
    Image out(body.Width() + 2 * o + sh, body.Height() + 2 * o + sh, MakeRgb(0, 0, 0, 0));
    if (sh > 0) {
        Image shadowImg = body;
        for (int y = 0; y < shadowImg.Height(); ++y)
            for (int x = 0; x < shadowImg.Width(); ++x) {
                Rgba p = shadowImg.Get(x, y);
                Rgba c = style.shadowColour;
                // The glyph's coverage scales the shadow's own opacity: 128 under a shadow of 160
                // gives 128 * 160 / 255 = 80.
                c.a = static_cast<uint8_t>(p.a * style.shadowColour.a / 255);
                shadowImg.Set(x, y, c);
            }
        out.Draw(shadowImg, o + sh, o + sh);
    }
    if (o > 0) {
        // The outlined font's glyphs reach o pixels further out on each side, so this layer goes
        // at (0, 0) to surround the body at (o, o). If it cannot be rendered, the text goes out
        // without its outline but with the same size.
        SDL_Surface* ring =
            TTF_RenderUTF8_Blended(Font(style.size, style.bold, o), text.c_str(), colour(style.outlineColour));
        if (ring) {
            out.Draw(toImage(ring), 0, 0);
            SDL_FreeSurface(ring);
        }
    }
    out.Draw(body, o, o);
    return out;
}

// Alignment works on the whole picture, margins included. Centred on x = 100, a picture 31 wide
// has its left edge at 84.5, which rounds to 85.
int TextRenderer::Draw(Image& target, float x, float y, const std::string& text, const TextStyle& style, Align align) {
    Image line = Render(text, style);
    float left = x;
    if (align == Align::Centre) left = x - line.Width() / 2.0f;
    if (align == Align::Right) left = x - line.Width();
    target.Draw(line, static_cast<int>(std::lround(left)), static_cast<int>(std::lround(y)));
    return line.Width();
}

void TextRenderer::DrawLines(Image& target, float x, float y, const std::string& text, const TextStyle& style,
                             Align align, float lineHeight) {
    size_t start = 0;
    int row = 0;
    // The <= lets a final empty line count as a row; the loop ends because the last line sets
    // start to size + 1. Empty lines draw nothing but still take up height: for "a\n\nb" with y =
    // 100 and a line height of 30, b lands at 160.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty()) Draw(target, x, y + row * lineHeight, line, style, align);
        ++row;
        start = end + 1;
    }
}

}  // namespace content
