/*
 * Builds a repeatable gradient noise field from a seed. The constructor shuffles a table of 0 to
 * 255, At blends the four corner values that Grad reads through it, and Fbm sums At over octaves.
 */
#include "content/Noise.h"

#include <cmath>

#include "content/Rng.h"

namespace content {

Noise2::Noise2(uint32_t seed) {
    uint8_t p[256];
    for (int i = 0; i < 256; ++i) p[i] = static_cast<uint8_t>(i);
    Rng rng(seed);
    for (int i = 255; i > 0; --i) {
        int j = rng.Below(i + 1);
        uint8_t t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
    for (int i = 0; i < 512; ++i) perm_[i] = p[i & 255];
}

float Noise2::Grad(int ix, int iy, float dx, float dy, int period) const {
    // The double modulo keeps negative cells in range: with period 4, ix -1 gives -1, then 3, so
    // it shares a gradient with cell 3.
    if (period > 0) {
        ix = ((ix % period) + period) % period;
        iy = ((iy % period) + period) % period;
    }
    int h = perm_[(perm_[ix & 255] + iy) & 511] & 7;
    static const float gx[8] = {1, -1, 0, 0, 0.7071f, -0.7071f, 0.7071f, -0.7071f};
    static const float gy[8] = {0, 0, 1, -1, 0.7071f, 0.7071f, -0.7071f, -0.7071f};
    return gx[h] * dx + gy[h] * dy;
}

float Noise2::At(float x, float y, int period) const {
    float fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float dx = x - fx, dy = y - fy;
    auto fade = [](float t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    float u = fade(dx), v = fade(dy);
    float n00 = Grad(ix, iy, dx, dy, period);
    float n10 = Grad(ix + 1, iy, dx - 1, dy, period);
    float n01 = Grad(ix, iy + 1, dx, dy - 1, period);
    float n11 = Grad(ix + 1, iy + 1, dx - 1, dy - 1, period);
    float a = n00 + (n10 - n00) * u;
    float b = n01 + (n11 - n01) * u;
    return (a + (b - a) * v) * 1.41f;
}

float Noise2::Fbm(float x, float y, int octaves, float gain, int period) const {
    float sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += At(x, y, period) * amp;
        norm += amp;
        amp *= gain;
        x *= 2;
        y *= 2;
        // The period doubles with the coordinates, so period 4 becomes 8 just as x runs twice as
        // far, and every octave still tiles over the same input span.
        if (period > 0) period *= 2;
    }
    return sum / norm;
}

}  // namespace content
