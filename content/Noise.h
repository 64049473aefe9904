#pragma once
// Deterministic gradient noise for terrain and textures. The periodic form
// tiles with the given period, for seamless textures.

#include <cstdint>

namespace content {

class Noise2 {
public:
    explicit Noise2(uint32_t seed);
    // Gradient noise in about [-1, 1]; period 0 means no wrapping.
    float At(float x, float y, int period = 0) const;
    // Sum of octaves, each twice the frequency and gain times the amplitude.
    float Fbm(float x, float y, int octaves, float gain = 0.5f, int period = 0) const;

private:
    float Grad(int ix, int iy, float dx, float dy, int period) const;
    uint8_t perm_[512];
};

}  // namespace content
