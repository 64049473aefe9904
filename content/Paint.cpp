/*
 * Draws procedural pictures straight into the caller's image, from plain fills and scattered marks
 * to whole figures. Helpers that need randomness build their own generator from the seed argument,
 * so equal arguments give equal marks and no state passes between calls. Figures are layered back
 * to front, which makes the order of the drawing calls part of the result. In the per-pixel loops
 * x1 and y1 are exclusive.
 */
#include "content/Paint.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "content/Math.h"
#include "content/Noise.h"
#include "content/Rng.h"

namespace content {

void NoiseFill(Image& img, int x0, int y0, int x1, int y1, Rgba a, Rgba b, float scale, int octaves, uint32_t seed,
               int period) {
    Noise2 noise(seed);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            float n;
            if (period > 0) {
                // With a period, the picture width spans exactly that many noise units and scale
                // is ignored. For a width of 256 and a period of 8, f is 1/32, so x = 256 would
                // land on 8, one full period from the start.
                float f = static_cast<float>(period) / img.Width();
                n = noise.Fbm(x * f, y * f, octaves, 0.5f, period);
            } else {
                n = noise.Fbm(x / scale, y / scale, octaves);
            }
            // Moves noise centred on 0 to a weight centred on 0.5: -1 becomes 0, 0 becomes 0.5 and
            // 1 becomes 1.
            img.Set(x, y, Mix(a, b, 0.5f + 0.5f * n));
        }
}

void Speckle(Image& img, int x0, int y0, int x1, int y1, Rgba c, int count, float radiusMin, float radiusMax,
             uint32_t seed) {
    Rng rng(seed);
    for (int i = 0; i < count; ++i) {
        // x and y are drawn in statements of their own, which fixes their order. As arguments of
        // one call their order would be left to the compiler, and the picture could differ between
        // builds.
        float x = rng.Range(static_cast<float>(x0), static_cast<float>(x1));
        float y = rng.Range(static_cast<float>(y0), static_cast<float>(y1));
        // Only the centre is kept to the rectangle, so a dot near the edge can spill over by its
        // radius.
        img.FillCircle(x, y, rng.Range(radiusMin, radiusMax), c);
    }
}

void Strokes(Image& img, int x0, int y0, int x1, int y1, Rgba c, int count, float length, float dx, float dy,
             uint32_t seed) {
    Rng rng(seed);
    // Scales the direction to length 1 so that the stroke length is in pixels. The caller must not
    // pass (0, 0), since the next lines divide by l.
    float l = std::sqrt(dx * dx + dy * dy);
    dx /= l;
    dy /= l;
    for (int i = 0; i < count; ++i) {
        float x = rng.Range(static_cast<float>(x0), static_cast<float>(x1));
        float y = rng.Range(static_cast<float>(y0), static_cast<float>(y1));
        float len = length * rng.Range(0.5f, 1.0f);
        float wob = rng.Range(-0.3f, 0.3f);
        // (dy, -dx) is at right angles to the direction, so wob tilts the stroke by up to about 17
        // degrees either way. For direction (0, 1) and wob 0.3 the stroke runs along (0.3, 1).
        float ex = x + (dx + wob * dy) * len, ey = y + (dy - wob * dx) * len;
        // The far end is held inside the rectangle, which needs x1 > x0 and y1 > y0 for the clamp
        // bounds to be in order.
        img.Line(x, y, std::clamp(ex, static_cast<float>(x0), static_cast<float>(x1 - 1)),
                 std::clamp(ey, static_cast<float>(y0), static_cast<float>(y1 - 1)), 1.0f, c);
    }
}

void Shade(Image& img, int x0, int y0, int x1, int y1, float topFactor, float bottomFactor) {
    for (int y = y0; y < y1; ++y) {
        // Dividing by the row count less one gives the last row the full bottomFactor: with 5
        // rows, row 4 gets 4/4. The lower bound of 1 keeps a single row from dividing by zero, and
        // that row gets topFactor.
        float f = Lerp(topFactor, bottomFactor, (y - y0) / std::max(1.0f, static_cast<float>(y1 - y0 - 1)));
        for (int x = x0; x < x1; ++x) img.Set(x, y, Scale(img.Get(x, y), f));
    }
}

void SnowFlakes(Image& img, int count, uint32_t seed, float maxRadius) {
    Rng rng(seed);
    for (int i = 0; i < count; ++i) {
        float x = rng.Range(0.0f, static_cast<float>(img.Width()));
        float y = rng.Range(0.0f, static_cast<float>(img.Height()));
        // The smallest flake has radius 0.6, so maxRadius is expected to be at least that.
        float r = rng.Range(0.6f, maxRadius);
        img.FillCircle(x, y, r, MakeRgb(255, 255, 255, static_cast<int>(rng.Range(120, 230))));
    }
}

void Mountains(Image& img, float baseY, float peakY, Rgba body, Rgba snowCap, uint32_t seed, float roughness) {
    Noise2 noise(seed);
    int w = img.Width();
    std::vector<float> top(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) {
        // The second coordinate is fixed, so the noise is read along one line and gives one
        // skyline height per column.
        float n = noise.Fbm(x / 180.0f, 0.5f, 5, roughness);
        // Smaller y is higher up. Noise of 0 gives a summit halfway between baseY and peakY, and
        // 0.6 gives 1.04, which is clamped to 1 and so stops at peakY.
        top[static_cast<size_t>(x)] = Lerp(baseY, peakY, Clamp(0.5f + 0.9f * n, 0.0f, 1.0f));
    }
    for (int x = 0; x < w; ++x) {
        float t = top[static_cast<size_t>(x)];
        for (int y = static_cast<int>(t); y < static_cast<int>(baseY) + 1 && y < img.Height(); ++y) {
            // A summit may lie above the picture, so rows there are skipped and the column still
            // fills from row 0 down.
            if (y < 0) continue;
            // The top row is blended by the share of it that the mountain covers: a skyline at
            // 10.3 gives row 10 a cover of 0.7, which softens the outline.
            float cover = y == static_cast<int>(t) ? 1.0f - (t - std::floor(t)) : 1.0f;
            // Snow on the upper part of each peak, with a ragged edge.
            float depth = (y - t) / std::max(1.0f, baseY - peakY);
            float edge = 0.12f + 0.06f * noise.At(x / 9.0f, y / 9.0f);
            Rgba c = depth < edge ? snowCap : Mix(body, Scale(body, 0.75f), depth);
            img.Blend(x, y, c, cover);
        }
    }
}

void PineTree(Image& img, float x, float groundY, float height, Rgba needles, Rgba snow) {
    // Half the trunk's width, as it is applied to both sides of x. The trunk is drawn first so
    // that the lowest layer of needles covers its top.
    float trunkW = height * 0.07f;
    img.FillRect(x - trunkW, groundY - height * 0.18f, x + trunkW, groundY, MakeRgb(92, 64, 40));
    for (int layer = 0; layer < 4; ++layer) {
        // Layers are stacked from the bottom up, each narrower and overlapping the one below.
        // Layer 0 spans 0.12 to 0.57 of the height including its tip. Layer 3 ends at 1.11, so the
        // tree stands a little taller than height.
        float top = groundY - height * (0.45f + 0.18f * layer);
        float bottom = groundY - height * (0.12f + 0.18f * layer);
        float half = height * (0.36f - 0.07f * layer);
        std::vector<float> tri = {x, top - height * 0.12f, x + half, bottom, x - half, bottom};
        img.FillPolygon(tri, needles);
        // The snow shares the tip of the triangle and ends in a zigzag partway down, so it must be
        // painted after the needles.
        std::vector<float> cap = {x,
                                  top - height * 0.12f,
                                  x + half * 0.55f,
                                  top + height * 0.05f,
                                  x + half * 0.15f,
                                  top + height * 0.01f,
                                  x - half * 0.2f,
                                  top + height * 0.06f,
                                  x - half * 0.55f,
                                  top + height * 0.04f};
        img.FillPolygon(cap, snow);
        img.FillEllipse(x, bottom - 1, half * 0.9f, height * 0.02f, snow);
    }
}

// Each measure is a multiple of r, so the badge scales as a whole. The head disc is painted over
// the inner part of the ears, and the scarf goes last, over the chin. The drawing reaches 1.2 r to
// each side because of the ears, and 1.08 r below the centre because of the scarf.
void MonkeyFace(Image& img, float cx, float cy, float r) {
    Rgba fur = MakeRgb(150, 118, 92), face = MakeRgb(236, 170, 160), dark = MakeRgb(40, 26, 20);
    img.FillCircle(cx - r * 0.92f, cy - r * 0.05f, r * 0.28f, fur);
    img.FillCircle(cx + r * 0.92f, cy - r * 0.05f, r * 0.28f, fur);
    img.FillCircle(cx - r * 0.92f, cy - r * 0.05f, r * 0.15f, face);
    img.FillCircle(cx + r * 0.92f, cy - r * 0.05f, r * 0.15f, face);
    img.FillCircle(cx, cy, r, fur);
    img.FillEllipse(cx, cy + r * 0.12f, r * 0.68f, r * 0.62f, face);
    img.FillEllipse(cx - r * 0.27f, cy - r * 0.08f, r * 0.12f, r * 0.15f, MakeRgb(255, 255, 255));
    img.FillEllipse(cx + r * 0.27f, cy - r * 0.08f, r * 0.12f, r * 0.15f, MakeRgb(255, 255, 255));
    // Both pupils sit 0.02 r to the right of the middle of their eye whites, which gives a slight
    // sideways glance.
    img.FillCircle(cx - r * 0.25f, cy - r * 0.05f, r * 0.07f, dark);
    img.FillCircle(cx + r * 0.29f, cy - r * 0.05f, r * 0.07f, dark);
    img.FillEllipse(cx - r * 0.07f, cy + r * 0.2f, r * 0.04f, r * 0.03f, dark);
    img.FillEllipse(cx + r * 0.07f, cy + r * 0.2f, r * 0.04f, r * 0.03f, dark);
    img.Line(cx - r * 0.25f, cy + r * 0.42f, cx, cy + r * 0.5f, r * 0.05f, dark);
    img.Line(cx, cy + r * 0.5f, cx + r * 0.25f, cy + r * 0.42f, r * 0.05f, dark);
    // Scarf.
    img.FillRoundRect(cx - r * 0.8f, cy + r * 0.82f, cx + r * 0.8f, cy + r * 1.08f, r * 0.12f, MakeRgb(200, 36, 40));
}

void BananaIcon(Image& img, float cx, float cy, float size, float angle) {
    // A crescent made of overlapping discs along an arc.
    Rgba yellow = MakeRgb(250, 214, 40), shade = MakeRgb(214, 170, 20), tip = MakeRgb(90, 62, 20);
    float ca = std::cos(angle), sa = std::sin(angle);
    auto at = [&](float t, float& x, float& y) {
        // Maps t from 0..1 to a from -1..1 and bends it into a parabola: ly is -0.098 of the size
        // in the middle and 0.182 at both ends. The point is then turned by the angle about the
        // centre.
        float a = Lerp(-1.0f, 1.0f, t);
        float lx = a * size * 0.5f, ly = (a * a - 0.35f) * size * 0.28f;
        x = cx + lx * ca - ly * sa;
        y = cy + lx * sa + ly * ca;
    };
    // The darker crescent goes first, slightly larger and shifted, so that a rim of it stays
    // visible beside the yellow one.
    for (int i = 0; i <= 40; ++i) {
        float t = i / 40.0f, x, y;
        at(t, x, y);
        float r = size * 0.11f * std::sin(kPi * (0.08f + 0.84f * t));
        img.FillCircle(x + size * 0.02f, y + size * 0.03f, r, shade);
    }
    for (int i = 0; i <= 40; ++i) {
        float t = i / 40.0f, x, y;
        at(t, x, y);
        // The sine runs from 0.08 to 0.92 of a half turn, so the ends taper to about a quarter of
        // the full radius instead of vanishing.
        float r = size * 0.1f * std::sin(kPi * (0.08f + 0.84f * t));
        img.FillCircle(x, y, r, yellow);
    }
    float x0, y0, x1, y1;
    at(0.02f, x0, y0);
    at(0.98f, x1, y1);
    img.FillCircle(x0, y0, size * 0.035f, tip);
    img.FillCircle(x1, y1, size * 0.03f, tip);
}

}  // namespace content
