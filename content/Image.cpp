/*
 * Draws into an RGBA byte buffer in memory and packs the result as PNG, JPEG or BMP bytes. The
 * shapes work out how much of a pixel they cover and hand that coverage to Blend, which clips to
 * the picture and composites over what is there. Set and Fill replace pixels instead, alpha
 * included. Pixels lie row by row, four bytes each, so (x, y) starts at byte (y * width + x) * 4.
 * Colour is not premultiplied by alpha, and later drawing calls land on top of earlier ones.
 */
#include "content/Image.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>

namespace content {

namespace {

// Turns a distance in pixels from an outline, negative inside, into coverage. A pixel centre on
// the outline gives 0.5, one 0.25 inside gives 0.75, and one 0.5 or more outside gives 0.
float Coverage(float signedDistance) {
    // Half a pixel of soft edge on each side of the outline.
    return std::clamp(0.5f - signedDistance, 0.0f, 1.0f);
}

// Write callback for stb_image_write; context is the encoder's output vector. One picture may
// arrive in several chunks, so the bytes are appended.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    auto* bytes = static_cast<uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// Drops alpha without blending the colour against a background, so a transparent pixel shows its
// stored colour. The size must be a multiple of 4.
std::vector<uint8_t> Rgb(const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> rgb(rgba.size() / 4 * 3);
    for (size_t i = 0, j = 0; i < rgba.size(); i += 4, j += 3) {
        rgb[j] = rgba[i];
        rgb[j + 1] = rgba[i + 1];
        rgb[j + 2] = rgba[i + 2];
    }
    return rgb;
}

}  // namespace

// Interpolates the four channels, alpha included. Clamping t lets callers pass noise or gradient
// values outside 0 to 1: from 100 to 200, t = 0.25 gives 125 and t = 1.3 gives 200.
Rgba Mix(Rgba a, Rgba b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    auto m = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
    return Rgba{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

// Leaves alpha alone and caps the colour, so 200 at f = 1.5 becomes 255 instead of wrapping round.
Rgba Scale(Rgba c, float f) {
    auto s = [f](uint8_t x) { return static_cast<uint8_t>(std::clamp(std::lround(x * f), 0L, 255L)); };
    return Rgba{s(c.r), s(c.g), s(c.b), c.a};
}

Image::Image(int w, int h, Rgba fill) : w_(w), h_(h), px_(static_cast<size_t>(w) * h * 4) {
    Fill(fill);
}

// Coordinates outside the picture read the nearest edge pixel, which Cropped relies on. The
// picture must have at least one pixel, or the clamp has no valid range.
Rgba Image::Get(int x, int y) const {
    x = std::clamp(x, 0, w_ - 1);
    y = std::clamp(y, 0, h_ - 1);
    const uint8_t* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
    return Rgba{p[0], p[1], p[2], p[3]};
}

void Image::Set(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    uint8_t* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

// The usual "over" compositing for colours that are not premultiplied. Pixels outside are ignored,
// so the shapes and Draw may reach past the border.
void Image::Blend(int x, int y, Rgba c, float a) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    float sa = std::clamp(a, 0.0f, 1.0f) * (c.a / 255.0f);
    if (sa <= 0) return;
    uint8_t* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
    float da = p[3] / 255.0f;
    // The alpha left behind: 0.5 drawn over a pixel of alpha 0.5 gives 0.5 + 0.5 * 0.5 = 0.75,
    // while an opaque pixel stays opaque.
    float oa = sa + da * (1 - sa);
    auto ch = [&](uint8_t s, uint8_t d) {
        if (oa <= 0) return static_cast<uint8_t>(0);
        // Dividing by the new alpha takes the weighting back out. Over a fully transparent pixel
        // the result is the source colour itself, untinted by the colour stored there.
        float v = (s * sa + d * da * (1 - sa)) / oa;
        return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    };
    p[0] = ch(c.r, p[0]);
    p[1] = ch(c.g, p[1]);
    p[2] = ch(c.b, p[2]);
    p[3] = static_cast<uint8_t>(std::lround(oa * 255));
}

void Image::Fill(Rgba c) {
    for (size_t i = 0; i < px_.size(); i += 4) {
        px_[i] = c.r;
        px_[i + 1] = c.g;
        px_[i + 2] = c.b;
        px_[i + 3] = c.a;
    }
}

// Edges may fall between pixels: the overlap along x times the overlap along y is the coverage.
// From x0 = 2.25 to x1 = 5, pixel 2 gets 0.75 and pixels 3 and 4 get 1.
void Image::FillRect(float x0, float y0, float x1, float y1, Rgba c) {
    int ix0 = std::max(0, static_cast<int>(std::floor(x0)));
    int iy0 = std::max(0, static_cast<int>(std::floor(y0)));
    int ix1 = std::min(w_, static_cast<int>(std::ceil(x1)));
    int iy1 = std::min(h_, static_cast<int>(std::ceil(y1)));
    for (int y = iy0; y < iy1; ++y) {
        float cy = std::min(y + 1.0f, y1) - std::max(static_cast<float>(y), y0);
        for (int x = ix0; x < ix1; ++x) {
            float cx = std::min(x + 1.0f, x1) - std::max(static_cast<float>(x), x0);
            Blend(x, y, c, std::clamp(cx, 0.0f, 1.0f) * std::clamp(cy, 0.0f, 1.0f));
        }
    }
}

// Overwrites the whole picture, not just the rows from y0 to y1: Mix clamps t, so rows above are
// plain top and rows below plain bottom. The minimum height of 1 avoids dividing by zero when y0
// equals y1.
void Image::VerticalGradient(float y0, float y1, Rgba top, Rgba bottom) {
    for (int y = 0; y < h_; ++y) {
        float t = (y + 0.5f - y0) / std::max(1.0f, y1 - y0);
        Rgba c = Mix(top, bottom, t);
        for (int x = 0; x < w_; ++x) Set(x, y, c);
    }
}

void Image::FillCircle(float cx, float cy, float r, Rgba c) {
    FillEllipse(cx, cy, r, r, c);
}

// Measures the distance in units of the radii and scales it back to pixels by the smaller one.
// That is exact for a circle; on a long ellipse the soft edge grows wider toward the ends.
void Image::FillEllipse(float cx, float cy, float rx, float ry, Rgba c) {
    int x0 = std::max(0, static_cast<int>(cx - rx - 2)), x1 = std::min(w_ - 1, static_cast<int>(cx + rx + 2));
    int y0 = std::max(0, static_cast<int>(cy - ry - 2)), y1 = std::min(h_ - 1, static_cast<int>(cy + ry + 2));
    float rm = std::min(rx, ry);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
            float d = (std::sqrt(dx * dx + dy * dy) - 1.0f) * rm;
            float a = Coverage(d);
            if (a > 0) Blend(x, y, c, a);
        }
}

void Image::FillRoundRect(float x0, float y0, float x1, float y1, float radius, Rgba c) {
    int ix0 = std::max(0, static_cast<int>(x0) - 1), ix1 = std::min(w_ - 1, static_cast<int>(x1) + 1);
    int iy0 = std::max(0, static_cast<int>(y0) - 1), iy1 = std::min(h_ - 1, static_cast<int>(y1) + 1);
    float hx = (x1 - x0) / 2, hy = (y1 - y0) / 2, mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    // A radius above half the shorter side is cut to that half, so an oversized radius gives a
    // pill shape.
    radius = std::min({radius, hx, hy});
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) {
            // The position relative to the corner circle's centre, with the four corners folded
            // into one by fabs. When both values are positive the corner arc sets the distance,
            // otherwise the nearest straight side does.
            float qx = std::fabs(x + 0.5f - mx) - (hx - radius);
            float qy = std::fabs(y + 0.5f - my) - (hy - radius);
            float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
            float d = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
            float a = Coverage(d);
            if (a > 0) Blend(x, y, c, a);
        }
}

// Uses the same distance as FillRoundRect, but keeps the band within width / 2 of the outline.
// Half of the stroke therefore lies outside the given rectangle, which is why the pixel bounds
// grow by width.
void Image::StrokeRoundRect(float x0, float y0, float x1, float y1, float radius, float width, Rgba c) {
    int ix0 = std::max(0, static_cast<int>(x0 - width) - 1), ix1 = std::min(w_ - 1, static_cast<int>(x1 + width) + 1);
    int iy0 = std::max(0, static_cast<int>(y0 - width) - 1), iy1 = std::min(h_ - 1, static_cast<int>(y1 + width) + 1);
    float hx = (x1 - x0) / 2, hy = (y1 - y0) / 2, mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    radius = std::min({radius, hx, hy});
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) {
            float qx = std::fabs(x + 0.5f - mx) - (hx - radius);
            float qy = std::fabs(y + 0.5f - my) - (hy - radius);
            float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
            float d = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
            float a = Coverage(std::fabs(d) - width / 2);
            if (a > 0) Blend(x, y, c, a);
        }
}

void Image::Line(float x0, float y0, float x1, float y1, float width, Rgba c) {
    int ix0 = std::max(0, static_cast<int>(std::min(x0, x1) - width - 1));
    int ix1 = std::min(w_ - 1, static_cast<int>(std::max(x0, x1) + width + 1));
    int iy0 = std::max(0, static_cast<int>(std::min(y0, y1) - width - 1));
    int iy1 = std::min(h_ - 1, static_cast<int>(std::max(y0, y1) + width + 1));
    float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) {
            float px = x + 0.5f - x0, py = y + 0.5f - y0;
            // The nearest point along the segment, from 0 at its start to 1 at its end. The clamp
            // gives round ends, and a segment of zero length becomes a dot.
            float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0.0f;
            float ex = px - t * dx, ey = py - t * dy;
            float a = Coverage(std::sqrt(ex * ex + ey * ey) - width / 2);
            if (a > 0) Blend(x, y, c, a);
        }
}

// Takes x, y pairs and closes the outline from the last point to the first. Each pixel row is cut
// by four horizontal lines, and along a line the overlap with a pixel is exact: half covered on
// two of the four lines gives 0.25.
void Image::FillPolygon(const std::vector<float>& xy, Rgba c) {
    size_t n = xy.size() / 2;
    if (n < 3) return;
    float miny = xy[1], maxy = xy[1];
    for (size_t i = 0; i < n; ++i) {
        miny = std::min(miny, xy[2 * i + 1]);
        maxy = std::max(maxy, xy[2 * i + 1]);
    }
    int y0 = std::max(0, static_cast<int>(std::floor(miny))), y1 = std::min(h_ - 1, static_cast<int>(std::ceil(maxy)));
    const int kSub = 4;
    std::vector<float> cover(static_cast<size_t>(w_));
    std::vector<float> xs;
    for (int y = y0; y <= y1; ++y) {
        // Coverage is summed over the four lines and blended once. Four separate blends of 0.25
        // would reach only 1 - 0.75^4 = 0.68 on a fully covered pixel.
        std::fill(cover.begin(), cover.end(), 0.0f);
        for (int s = 0; s < kSub; ++s) {
            float sy = y + (s + 0.5f) / kSub;
            xs.clear();
            for (size_t i = 0; i < n; ++i) {
                float ax = xy[2 * i], ay = xy[2 * i + 1];
                float bx = xy[2 * ((i + 1) % n)], by = xy[2 * ((i + 1) % n) + 1];
                // Half-open test: a vertex where the outline carries on up or down counts once,
                // and horizontal edges are skipped, so crossings come in pairs and by - ay is not
                // zero in the division.
                if ((ay <= sy && by > sy) || (by <= sy && ay > sy))
                    xs.push_back(ax + (sy - ay) / (by - ay) * (bx - ax));
            }
            std::sort(xs.begin(), xs.end());
            // Sorted crossings pair up as entry and exit, which is the even-odd rule: an area the
            // outline encloses twice stays empty.
            for (size_t k = 0; k + 1 < xs.size(); k += 2) {
                float a = std::max(0.0f, xs[k]), b = std::min(static_cast<float>(w_), xs[k + 1]);
                for (int x = static_cast<int>(a); x < w_ && x < b; ++x) {
                    float l = std::max(a, static_cast<float>(x)), r = std::min(b, x + 1.0f);
                    if (r > l) cover[static_cast<size_t>(x)] += (r - l) / kSub;
                }
            }
        }
        for (int x = 0; x < w_; ++x)
            if (cover[static_cast<size_t>(x)] > 0) Blend(x, y, c, cover[static_cast<size_t>(x)]);
    }
}

void Image::Draw(const Image& src, int x, int y, float opacity) {
    for (int j = 0; j < src.h_; ++j)
        for (int i = 0; i < src.w_; ++i) Blend(x + i, y + j, src.Get(i, j), opacity);
}

// Here (x, y) is where src itself would go; the glow starts radius pixels further up and left.
// Call it before Draw to keep the glow behind the picture.
void Image::DrawGlow(const Image& src, int x, int y, int radius, Rgba c) {
    // Box-blurred alpha, two passes, drawn in colour c.
    int w = src.w_ + 2 * radius, h = src.h_ + 2 * radius;
    std::vector<float> a(static_cast<size_t>(w) * h, 0.0f), t(a.size(), 0.0f);
    for (int j = 0; j < src.h_; ++j)
        for (int i = 0; i < src.w_; ++i) a[static_cast<size_t>(j + radius) * w + i + radius] = src.Get(i, j).a / 255.0f;
    for (int pass = 0; pass < 2; ++pass) {
        // Blurs along rows from a into t, then along columns from t back into a, which is far
        // cheaper than summing a square. Samples outside the buffer count as zero because the
        // divisor stays fixed.
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                float s = 0;
                for (int k = -radius; k <= radius; ++k) {
                    int ii = i + k;
                    if (ii >= 0 && ii < w) s += a[static_cast<size_t>(j) * w + ii];
                }
                t[static_cast<size_t>(j) * w + i] = s / (2 * radius + 1);
            }
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                float s = 0;
                for (int k = -radius; k <= radius; ++k) {
                    int jj = j + k;
                    if (jj >= 0 && jj < h) s += t[static_cast<size_t>(jj) * w + i];
                }
                a[static_cast<size_t>(j) * w + i] = s / (2 * radius + 1);
            }
    }
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // Blurring thins the alpha, so it is raised again: 0.5 becomes 0.8, and 0.625 or more
            // becomes solid.
            float v = std::min(1.0f, a[static_cast<size_t>(j) * w + i] * 1.6f);
            if (v > 0.003f) Blend(x - radius + i, y - radius + j, c, v);
        }
}

Image Image::Resized(int w, int h) const {
    // Area averaging (each target pixel takes the mean of the source area it
    // covers), one axis at a time; enough for the generator's scalings.
    auto axis = [](int from, int to) {
        // For each target index: the source indices and their weights.
        std::vector<std::vector<std::pair<int, float>>> taps(static_cast<size_t>(to));
        float ratio = static_cast<float>(from) / to;
        for (int t = 0; t < to; ++t) {
            float a = t * ratio, b = (t + 1) * ratio;
            if (ratio < 1) {
                // Enlarging: linear interpolation between the two nearest.
                float c = (t + 0.5f) * ratio - 0.5f;
                // Enlarging 2 to 4, target 1 sits at c = 0.25 and takes 0.75 of source 0 and 0.25
                // of source 1. Target 0 sits at -0.25 and is clamped to source 0 alone.
                int i0 = std::clamp(static_cast<int>(std::floor(c)), 0, from - 1), i1 = std::min(from - 1, i0 + 1);
                float f = std::clamp(c - i0, 0.0f, 1.0f);
                taps[static_cast<size_t>(t)] = {{i0, 1 - f}, {i1, f}};
                continue;
            }
            // Shrinking 3 to 2, the ratio is 1.5: target 0 takes all of source 0 with weight 0.667
            // and half of source 1 with 0.333. The weights sum to 1, so brightness is kept.
            for (int i = static_cast<int>(std::floor(a)); i < b && i < from; ++i) {
                float cover = std::min(b, i + 1.0f) - std::max(a, static_cast<float>(i));
                if (cover > 0) taps[static_cast<size_t>(t)].push_back({i, cover / ratio});
            }
        }
        return taps;
    };
    auto tx = axis(w_, w), ty = axis(h_, h);
    // Horizontal pass into floats, then vertical.
    std::vector<float> mid(static_cast<size_t>(w) * h_ * 4, 0.0f);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w; ++x)
            for (const auto& tap : tx[static_cast<size_t>(x)])
                for (int k = 0; k < 4; ++k)
                    mid[(static_cast<size_t>(y) * w + x) * 4 + k] +=
                        px_[(static_cast<size_t>(y) * w_ + tap.first) * 4 + k] * tap.second;
    Image out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 4; ++k) {
                float v = 0;
                for (const auto& tap : ty[static_cast<size_t>(y)])
                    v += mid[(static_cast<size_t>(tap.first) * w + x) * 4 + k] * tap.second;
                out.px_[(static_cast<size_t>(y) * w + x) * 4 + k] =
                    static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
            }
    return out;
}

// Where the area reaches past the picture, its edge pixels are repeated, since Get clamps.
Image Image::Cropped(int x, int y, int w, int h) const {
    Image out(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) out.Set(i, j, Get(x + i, y + j));
    return out;
}

std::vector<uint8_t> Image::EncodePng() const {
    // A lighter compression than stb's default keeps the generator quick;
    // opaque pictures are stored without their alpha channel.
    static const bool configured = (stbi_write_png_compression_level = 5, true);
    (void)configured;
    std::vector<uint8_t> out;
    bool opaque = true;
    for (size_t i = 3; i < px_.size() && opaque; i += 4) opaque = px_[i] == 255;
    if (opaque) {
        std::vector<uint8_t> rgb = Rgb(px_);
        stbi_write_png_to_func(AppendBytes, &out, w_, h_, 3, rgb.data(), w_ * 3);
    } else {
        stbi_write_png_to_func(AppendBytes, &out, w_, h_, 4, px_.data(), w_ * 4);
    }
    return out;
}

// Transparent areas come out in their stored colour, so draw onto an opaque background first if
// that matters.
std::vector<uint8_t> Image::EncodeJpg(int quality) const {
    std::vector<uint8_t> out;
    std::vector<uint8_t> rgb = Rgb(px_);
    stbi_write_jpg_to_func(AppendBytes, &out, w_, h_, 3, rgb.data(), quality);
    return out;
}

std::vector<uint8_t> Image::EncodeBmp() const {
    // An opaque picture is written as 24-bit; one with any alpha below 255 as
    // 32-bit with an alpha mask, so that its alpha reaches the game.
    std::vector<uint8_t> out;
    bool opaque = true;
    for (size_t i = 3; i < px_.size() && opaque; i += 4) opaque = px_[i] == 255;
    if (opaque) {
        std::vector<uint8_t> rgb = Rgb(px_);
        stbi_write_bmp_to_func(AppendBytes, &out, w_, h_, 3, rgb.data());
    } else {
        stbi_write_bmp_to_func(AppendBytes, &out, w_, h_, 4, px_.data());
    }
    return out;
}

}  // namespace content
