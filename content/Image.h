#pragma once
// RGBA pictures for textures and screens: a few drawing operations (all with
// soft edges where they matter) and writers for the three formats the game
// loads, through stb_image_write.

#include <cstdint>
#include <string>
#include <vector>

namespace content {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};
constexpr Rgba MakeRgb(int r, int g, int b, int a = 255) {
    return Rgba{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), static_cast<uint8_t>(a)};
}
Rgba Mix(Rgba a, Rgba b, float t);
Rgba Scale(Rgba c, float f);

class Image {
public:
    Image() = default;
    Image(int w, int h, Rgba fill = Rgba{});

    int Width() const { return w_; }
    int Height() const { return h_; }
    const std::vector<uint8_t>& Pixels() const { return px_; }
    std::vector<uint8_t>& Pixels() { return px_; }

    Rgba Get(int x, int y) const;
    void Set(int x, int y, Rgba c);
    // Blends c over the pixel with coverage a (0..1) times c's own alpha.
    void Blend(int x, int y, Rgba c, float a = 1.0f);

    void Fill(Rgba c);
    void FillRect(float x0, float y0, float x1, float y1, Rgba c);
    void VerticalGradient(float y0, float y1, Rgba top, Rgba bottom);
    // Anti-aliased shapes.
    void FillCircle(float cx, float cy, float r, Rgba c);
    void FillEllipse(float cx, float cy, float rx, float ry, Rgba c);
    void FillRoundRect(float x0, float y0, float x1, float y1, float radius, Rgba c);
    void StrokeRoundRect(float x0, float y0, float x1, float y1, float radius, float width, Rgba c);
    void Line(float x0, float y0, float x1, float y1, float width, Rgba c);
    // Filled polygon (even-odd), anti-aliased by 4x4 supersampling per pixel row strip.
    void FillPolygon(const std::vector<float>& xy, Rgba c);
    // Draws src with its alpha at (x, y).
    void Draw(const Image& src, int x, int y, float opacity = 1.0f);
    // Soft shadow/glow: a blurred copy of src's alpha in colour c.
    void DrawGlow(const Image& src, int x, int y, int radius, Rgba c);

    Image Resized(int w, int h) const;
    Image Cropped(int x, int y, int w, int h) const;

    // Encoders. JPEG drops the alpha; PNG and BMP keep it when any pixel is
    // not opaque (BMP then 32-bit with an alpha mask, else 24-bit).
    std::vector<uint8_t> EncodePng() const;
    std::vector<uint8_t> EncodeJpg(int quality = 90) const;
    std::vector<uint8_t> EncodeBmp() const;

private:
    int w_ = 0, h_ = 0;
    std::vector<uint8_t> px_;
};

}  // namespace content
