#include "content/GroundTextures.h"

#include <cmath>

#include "content/Noise.h"
#include "content/Paint.h"
#include "content/Rng.h"

namespace content {

namespace {

// Tiling noise over the whole picture: the period is in noise cells across it.
float Tiled(const Noise2& n, int x, int y, int size, int cells, int octaves) {
    float f = static_cast<float>(cells) / size;
    return n.Fbm(x * f, y * f, octaves, 0.5f, cells);
}

}  // namespace

std::vector<TextureAsset> BuildGroundTextures() {
    std::vector<TextureAsset> out;
    const int S = 256;
    {
        // Snow: bright, faintly blue in the hollows, with wind ripples and glints.
        Image t(S, S);
        Noise2 n1(701), n2(702);
        for (int y = 0; y < S; ++y)
            for (int x = 0; x < S; ++x) {
                float a = Tiled(n1, x, y, S, 4, 5);
                float ripple = std::sin((x + 40 * Tiled(n2, x, y, S, 2, 2)) * 2 * kPi * 6 / S);
                float v = 0.5f + 0.35f * a + 0.06f * ripple;
                t.Set(x, y, Mix(MakeRgb(200, 214, 234), MakeRgb(250, 252, 255), v));
            }
        Rng rng(703);
        for (int i = 0; i < 160; ++i) {
            int x = rng.Below(S), y = rng.Below(S);
            t.Blend(x, y, MakeRgb(255, 255, 255), 0.9f);
            t.Blend((x + 1) % S, y, MakeRgb(255, 255, 255), 0.4f);
        }
        out.push_back({"Textures/snow.jpg", t, ImageFormat::Jpg});
    }
    {
        // Cliff: grey layered rock with snow caught on its ledges.
        Image t(S, S);
        Noise2 n1(711), n2(712), n3(713);
        for (int y = 0; y < S; ++y)
            for (int x = 0; x < S; ++x) {
                float a = Tiled(n1, x, y, S, 4, 5);
                // Ridged noise for cracks and edges in the rock.
                float ridge = 1.0f - std::fabs(Tiled(n2, x, y, S, 3, 4));
                Rgba rock = Mix(MakeRgb(74, 76, 84), MakeRgb(150, 150, 158), 0.45f + 0.4f * a + 0.25f * (ridge - 0.5f));
                // Patches of snow caught on the rock.
                float snow = Tiled(n3, x, y, S, 5, 4);
                if (snow > 0.18f) rock = Mix(rock, MakeRgb(232, 238, 248), Clamp((snow - 0.18f) / 0.12f, 0, 1));
                t.Set(x, y, rock);
            }
        out.push_back({"Textures/cliff.jpg", t, ImageFormat::Jpg});
    }
    {
        // Ice: pale blue-green with a few white cracks.
        Image t(S, S);
        Noise2 n1(721);
        for (int y = 0; y < S; ++y)
            for (int x = 0; x < S; ++x) {
                float a = Tiled(n1, x, y, S, 3, 4);
                t.Set(x, y, Mix(MakeRgb(150, 196, 220), MakeRgb(206, 236, 246), 0.5f + 0.45f * a));
            }
        Rng rng(722);
        for (int c = 0; c < 9; ++c) {
            float x = rng.Range(0, S), y = rng.Range(0, S), dir = rng.Range(0, 2 * kPi);
            for (int k = 0; k < 10; ++k) {
                float len = rng.Range(8, 22);
                float nx = x + std::cos(dir) * len, ny = y + std::sin(dir) * len;
                // Draw wrapped so that the picture still tiles.
                for (int ox = -1; ox <= 1; ++ox)
                    for (int oy = -1; oy <= 1; ++oy)
                        t.Line(x + ox * S, y + oy * S, nx + ox * S, ny + oy * S, 1.2f, MakeRgb(240, 250, 255, 200));
                x = std::fmod(nx + S, static_cast<float>(S));
                y = std::fmod(ny + S, static_cast<float>(S));
                dir += rng.Range(-0.8f, 0.8f);
            }
        }
        out.push_back({"Textures/ice.jpg", t, ImageFormat::Jpg});
    }
    return out;
}

}  // namespace content
